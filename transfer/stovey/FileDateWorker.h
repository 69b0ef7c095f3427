#pragma once
// One asynchronous file-date session on the library's own thread: it connects and logs in, answers
// the asked paths by MDTM commands sent back to back (up to kPipeline before their replies are
// read, so a slow network costs one round trip per batch, not per file) and disconnects.
// A server that takes one command per read answers only the first of them: when the replies
// pause for stallMs, the session goes on one command at a time on a fresh connection.
//
// Results are posted to the receiver object's thread as the calls of Events; Detach stops posting.
#include "transfer/stovey/DateFault.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>

namespace qhs::stovey {

class formMain;

class FileDateWorker : public QThread
{
    Q_OBJECT
public:
    // MDTM commands sent before their replies are read.
    static constexpr int kPipeline = 100;

    struct Session
    {
        QString ip;
        QString login;
        QString password;
        QString port;
        int timeoutMs = 60000;
        // How long replies to commands sent back to back may pause.
        int stallMs = 3000;
    };

    // Run on the receiver's thread, while the receiver exists and Detach was not called.
    struct Events
    {
        std::function<void(bool loggedIn)> opened;
        std::function<void(qint64 key, const QString &date)> date;
        std::function<void(const QString &error)> error;
        // Why dates of the session stay empty; before the dates it concerns.
        std::function<void(DateFault fault)> failed;
        std::function<void()> ended;
    };

    FileDateWorker(const Session &session, QObject *receiver, Events events);
    ~FileDateWorker() override;

    void Ask(qint64 key, const QString &path);
    // No more paths: the session closes once the asked ones are answered.
    void End();
    // Ends every wait at once and posts nothing more; the thread ends by itself.
    void Detach();

protected:
    void run() override;

private:
    struct Request
    {
        qint64 key;
        QString path;
    };

    // The next batch; empty when the session is to close.
    std::deque<Request> takeBatch();
    void answerBatch(formMain &engine, std::deque<Request> batch);
    // Sends the batch back to back and posts the dates of the replies that came; the count of them.
    size_t answerPipelined(formMain &engine, const std::deque<Request> &batch);
    // One command and its reply; the date, empty when there is none.
    QString answerOne(formMain &engine, const QString &path);
    // Opens the session; false (the fault posted) when it could not.
    bool open(formMain &engine);
    void fail(DateFault fault);
    void postDate(qint64 key, const QString &date);
    void post(std::function<void()> call);

    const Session m_session;
    Events m_events;
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Request> m_queue;
    bool m_ending = false;
    bool m_detached = false;
    QPointer<QObject> m_receiver;
    formMain *m_engine = nullptr;
    // Worker-thread state: the session is logged in; commands go one at a time.
    bool m_loggedIn = false;
    bool m_oneByOne = false;
};

} // namespace qhs::stovey
