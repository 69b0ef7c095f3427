#pragma once
// The timer list read off the window's thread: the request, the cleaning and parsing of the answer
// and the time cells run in a worker while the window's event loop keeps running, so a large list
// or a slow receiver never holds the window. Only the filling of the tree is left to the window.
#include "servers/http/HttpClientSettings.h"
#include "tv/TimerListXml.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <atomic>
#include <memory>

namespace qhs::tv {

// Where the list is asked for: the active profile's receiver, read on the window's thread.
struct TimerListSource
{
    QString ip;
    QString userName;
    QString password;
    qint16 port = 0;
    HttpClientSettings settings;
};

// One timer with its start and end cells as the list shows them.
struct TimerListEntry
{
    TimerRecord record;
    QString startText;
    QString endText;
};

struct TimerListRead
{
    bool answered = false; // false: no answer came (or the reading was cancelled)
    bool refused = false;  // the answer holds "Error 401"
    bool parsed = false;   // the cleaned answer is an XML document
    QList<TimerListEntry> timers;
};

// The reading itself, on the calling thread; ends with no answer once `cancelled` is set.
TimerListRead ReadTimerListPage(const TimerListSource &source, const QTimeZone &zone,
                                const std::shared_ptr<std::atomic_bool> &cancelled);

// ReadTimerListPage in a worker; the caller's event loop runs until the worker is done. The reading
// is cancelled when that loop is told to end before (the program closes).
TimerListRead ReadTimerListInWorker(const TimerListSource &source, const QTimeZone &zone,
                                    const std::shared_ptr<std::atomic_bool> &cancelled);

} // namespace qhs::tv
