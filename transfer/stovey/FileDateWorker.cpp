/*
 * The worker thread's side of the date session, together with the locking it shares with the
 * caller's thread. Ask, End and Detach run on the caller's thread; they change only the queue and
 * the flags under m_mutex and wake takeBatch. run builds its own formMain on the worker thread,
 * opens the session, answers batches until takeBatch returns empty, then disconnects. Every result
 * goes out through post, which queues it onto the receiver's thread unless Detach came first.
 * m_engine is set under the lock so that Detach can end the engine's blocking waits.
 */
#include "transfer/stovey/FileDateWorker.h"

#include "transfer/stovey/formMain.h"

#include <QMutexLocker>
#include <QScopeGuard>

namespace qhs::stovey {

FileDateWorker::FileDateWorker(const Session &session, QObject *receiver, Events events)
    : m_session(session), m_events(std::move(events)), m_receiver(receiver)
{
}

// Detach first ends any socket wait, so wait() does not sit out a slow server; run uses members,
// so the object must outlive the thread.
FileDateWorker::~FileDateWorker()
{
    Detach();
    wait();
}

void FileDateWorker::Ask(qint64 key, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_queue.push_back({key, path});
    m_wake.wakeAll();
}

void FileDateWorker::End()
{
    QMutexLocker lock(&m_mutex);
    m_ending = true;
    m_wake.wakeAll();
}

void FileDateWorker::Detach()
{
    QMutexLocker lock(&m_mutex);
    m_detached = true;
    m_receiver.clear();
    if (m_engine)
        m_engine->StopWaits();
    m_wake.wakeAll();
}

void FileDateWorker::post(std::function<void()> call)
{
    // Under the lock: Detach on the receiver's thread cannot come between the test and the post,
    // and a receiver deleted afterwards drops what was posted to it.
    QMutexLocker lock(&m_mutex);
    if (!m_detached && m_receiver)
        QMetaObject::invokeMethod(m_receiver.data(), std::move(call), Qt::QueuedConnection);
}

std::deque<FileDateWorker::Request> FileDateWorker::takeBatch()
{
    QMutexLocker lock(&m_mutex);
    // Sleeps until there is a path, End or Detach. After End the queue is still drained: 250 asked
    // paths give batches of 100, 100 and 50, then an empty one.
    while (m_queue.empty() && !m_ending && !m_detached)
        m_wake.wait(&m_mutex);
    std::deque<Request> batch;
    // After Detach the paths still queued are dropped unanswered.
    if (m_detached)
        return batch;
    while (!m_queue.empty() && int(batch.size()) < kPipeline) {
        batch.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return batch;
}

void FileDateWorker::postDate(qint64 key, const QString &date)
{
    post([call = m_events.date, key, date] { call(key, date); });
}

void FileDateWorker::fail(DateFault fault)
{
    // Clearing the login makes every later request get an empty date without being sent.
    m_loggedIn = false;
    if (m_events.failed)
        post([call = m_events.failed, fault] { call(fault); });
}

bool FileDateWorker::open(formMain &engine)
{
    const std::optional<DateFault> fault = engine.OpenSession();
    m_loggedIn = !fault;
    if (fault)
        fail(*fault);
    return m_loggedIn;
}

void FileDateWorker::answerBatch(formMain &engine, std::deque<Request> batch)
{
    // A path with a line end is never sent: its date stays empty.
    for (auto it = batch.begin(); it != batch.end();) {
        if (formMain::IsSafeCommand(QStringLiteral("MDTM ") + it->path)) {
            ++it;
        } else {
            postDate(it->key, QString());
            it = batch.erase(it);
        }
    }
    // Pipelining is tried only until the first stall; after that, every later batch goes one by
    // one.
    if (!m_oneByOne && m_loggedIn && !batch.empty()) {
        // Drops the answered prefix. If 100 were sent and only 1 reply came, 99 remain; they go
        // over a new connection, or get empty dates if the send failed or the new login fails.
        batch.erase(batch.begin(), batch.begin() + qsizetype(answerPipelined(engine, batch)));
        if (!batch.empty() && m_loggedIn) {
            // The replies stopped: the rest go one at a time over a fresh session.
            m_oneByOne = true;
            engine.SockDisconnect();
            open(engine);
        }
    }
    for (const Request &request : batch)
        postDate(request.key, m_loggedIn ? answerOne(engine, request.path) : QString());
}

size_t FileDateWorker::answerPipelined(formMain &engine, const std::deque<Request> &batch)
{
    QStringList commands;
    for (const Request &request : batch)
        commands << QStringLiteral("MDTM ") + request.path;
    if (!engine.FtpSendCommands(commands)) {
        fail(DateFault::ConnectionLost);
        return 0;
    }
    // The replies come in the order of the commands; each date is posted as it is read. A pause
    // of stallMs between them ends the wait (and the connection).
    engine.sockCmd.setTimeout(qMin(m_session.stallMs, m_session.timeoutMs));
    const auto restore = qScopeGuard([&] { engine.sockCmd.setTimeout(m_session.timeoutMs); });
    size_t answered = 0;
    for (const Request &request : batch) {
        // Cleared so that FileDateOfReply reads this reply's line, not an earlier one's.
        engine.clearLastReplyLine();
        QString reply;
        const qint16 code = engine.FtpGetResult(reply);
        // No reply within the stall time: this is not marked as a fault, so m_loggedIn stays true
        // and the caller retries the rest one by one.
        if (code == 0)
            break;
        postDate(request.key, engine.FileDateOfReply(code));
        ++answered;
    }
    return answered;
}

QString FileDateWorker::answerOne(formMain &engine, const QString &path)
{
    engine.clearLastReplyLine();
    const qint16 code = engine.FtpCommand(QStringLiteral("MDTM ") + path);
    // A lost reply ends the login, so the later paths of the session get empty dates.
    if (code == 0)
        fail(DateFault::ConnectionLost);
    return engine.FileDateOfReply(code);
}

void FileDateWorker::run()
{
    // The engine and its socket live and die on the worker thread.
    formMain engine;
    engine.controlTimeoutMs = m_session.timeoutMs;
    engine.aIP = m_session.ip;
    engine.aLogin = m_session.login;
    engine.aPassword = m_session.password;
    engine.aPort = m_session.port;
    engine.ShowError = [this](const QString &text) { post([error = m_events.error, text] { error(text); }); };
    {
        QMutexLocker lock(&m_mutex);
        // A Detach before the thread got here means no connection is made at all.
        if (m_detached)
            return;
        m_engine = &engine;
    }
    const bool loggedIn = open(engine);
    // Posted even without a login; asked paths are then still taken, and each one gets an empty
    // date.
    post([opened = m_events.opened, loggedIn] { opened(loggedIn); });
    for (;;) {
        const std::deque<Request> batch = takeBatch();
        if (batch.empty())
            break;
        answerBatch(engine, batch);
    }
    engine.SockDisconnect();
    {
        QMutexLocker lock(&m_mutex);
        m_engine = nullptr;
    }
    // Posted last, after every date, and only if not detached.
    post(m_events.ended);
}

} // namespace qhs::stovey
