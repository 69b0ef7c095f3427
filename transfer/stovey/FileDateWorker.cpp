#include "transfer/stovey/FileDateWorker.h"

#include "transfer/stovey/formMain.h"

#include <QMutexLocker>

#include <algorithm>

namespace qhs::stovey {

FileDateWorker::FileDateWorker(const Session &session, QObject *receiver, Events events)
    : m_session(session), m_events(std::move(events)), m_receiver(receiver)
{
}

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
    while (m_queue.empty() && !m_ending && !m_detached)
        m_wake.wait(&m_mutex);
    std::deque<Request> batch;
    if (m_detached)
        return batch;
    while (!m_queue.empty() && int(batch.size()) < kPipeline) {
        batch.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return batch;
}

void FileDateWorker::answerBatch(formMain &engine, bool loggedIn, const std::deque<Request> &batch)
{
    QStringList commands;
    std::vector<size_t> sent;
    for (size_t i = 0; i < batch.size(); ++i) {
        const QString command = QStringLiteral("MDTM ") + batch[i].path;
        // A path with a line end is never sent: its date stays empty.
        if (loggedIn && engine.sockCmd.isConnected() && formMain::IsSafeCommand(command)) {
            commands << command;
            sent.push_back(i);
        }
    }
    if (!commands.isEmpty() && engine.FtpSendCommands(commands)) {
        // The replies come in the order of the commands; each date is posted as it is read.
        for (const size_t i : sent) {
            engine.clearLastReplyLine();
            QString reply;
            const qint16 code = engine.FtpGetResult(reply);
            post([date = m_events.date, key = batch[i].key, value = engine.FileDateOfReply(code)] {
                date(key, value);
            });
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            if (std::find(sent.begin(), sent.end(), i) == sent.end())
                post([date = m_events.date, key = batch[i].key] { date(key, QString()); });
        }
        return;
    }
    for (const Request &request : batch)
        post([date = m_events.date, key = request.key] { date(key, QString()); });
}

void FileDateWorker::run()
{
    formMain engine;
    engine.controlTimeoutMs = m_session.timeoutMs;
    engine.aIP = m_session.ip;
    engine.aLogin = m_session.login;
    engine.aPassword = m_session.password;
    engine.aPort = m_session.port;
    engine.ShowError = [this](const QString &text) { post([error = m_events.error, text] { error(text); }); };
    {
        QMutexLocker lock(&m_mutex);
        if (m_detached)
            return;
        m_engine = &engine;
    }
    const bool loggedIn = engine.ConnectAndLogin();
    post([opened = m_events.opened, loggedIn] { opened(loggedIn); });
    for (;;) {
        const std::deque<Request> batch = takeBatch();
        if (batch.empty())
            break;
        answerBatch(engine, loggedIn, batch);
    }
    engine.SockDisconnect();
    {
        QMutexLocker lock(&m_mutex);
        m_engine = nullptr;
    }
    post(m_events.ended);
}

} // namespace qhs::stovey
