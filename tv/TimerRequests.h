#pragma once
// The receiver commands of the timer list and the timer dialogs, built as path and query. Values
// are percent-encoded as query values (servers::QueryValue) from their UTF-8 bytes, with NUL
// characters removed. The receiver decodes a description twice, so it is encoded twice.
#include <QString>
#include <array>

namespace qhs::tv::TimerRequests {

// The request parameters of the seven weekday boxes, Monday to Sunday.
const std::array<QString, 7> &DayTags();
// The after-event value for the index of the "Nothing / Standby / Shutdown" list.
QString AfterEventValue(int index);
// A text value as it goes into a query (UTF-8 bytes, NUL removed, percent-encoded once).
QString Value(const QString &text);
// A description for a page that decodes it twice.
QString DescriptionValue(const QString &text);

struct AddTimer
{
    QString channelRef;
    QString channelName;
    qint64 start = 0;
    qint64 duration = 0;
    QString description;
    QString action; // as the list shows it ("DVR")
    int afterEventIndex = 0;
    bool recurring = false;
    std::array<bool, 7> days{};
};
// "/addTimerEvent?type=regular&ref=..."; an empty description goes out as "No description available".
QString AddTimerEvent(const AddTimer &timer);

struct ChangeTimer
{
    bool recurring = false;
    std::array<bool, 7> days{};
    QString channelRef;
    int sday = 1, smonth = 1, syear = 1970, shour = 0, smin = 0;
    int eday = 1, emonth = 1, eyear = 1970, ehour = 0, emin = 0;
    QString description;
    int afterEventIndex = 0;
    QString action;
    QString oldType;
    QString oldStart;
};
// "/changeTimerEvent?type=...": weekday tags before the reference, local date parts, old type
// and start last.
QString ChangeTimerEvent(const ChangeTimer &timer);

// "/deleteTimerEvent?ref=...&start=...&type=...&force=yes|no".
QString DeleteTimerEvent(const QString &reference, const QString &start, const QString &typedata, bool force);

} // namespace qhs::tv::TimerRequests
