/*
 * Two separate paths to file dates. The blocking one keeps a formMain in m_worker: Connect
 * replaces any previous one and logs in, FtpGetFileDate sends one MDTM on it, and DisConnect drops
 * it; worker throws when there is none. The asynchronous one starts a FileDateWorker thread. Its
 * results reach this object through m_sessionContext, a child QObject used as the receiver, and
 * come out as the signals.
 */
#include "transfer/stovey/cStovey.h"

#include "core/errors/RunTimeError.h"
#include "transfer/stovey/FileDateWorker.h"
#include "transfer/stovey/formMain.h"

#include <QMessageBox>

using qhs::stovey::FileDateWorker;
using qhs::stovey::formMain;

cStovey::cStovey(QObject *parent) : QObject(parent) {}

cStovey::~cStovey()
{
    CancelSession();
}

bool cStovey::Connect(const QString &aIP, const QString &aLogin, const QString &aPassword,
                      const QString &aPort)
{
    m_worker = std::make_unique<formMain>();
    m_worker->controlTimeoutMs = m_timeoutMs;
    m_worker->aIP = aIP;
    m_worker->aPassword = aPassword;
    m_worker->aLogin = aLogin;
    m_worker->aPort = aPort;
    return cmdConnectClick();
}

bool cStovey::cmdConnectClick()
{
    return m_worker->ConnectAndLogin();
}

QString cStovey::FtpGetFileDate(const QString &aFileName)
{
    formMain &w = worker("FtpGetFileDate");
    try {
        w.clearLastReplyLine();
        return w.FileDateOfReply(w.FtpCommand(QStringLiteral("MDTM ") + aFileName));
    } catch (...) {
        return {};
    }
}

void cStovey::DisConnect()
{
    // Throws before the reset when there is no connection, so a second DisConnect throws.
    worker("DisConnect").SockDisconnect();
    m_worker.reset();
}

formMain &cStovey::worker(const char *procedure)
{
    if (!m_worker)
        throw qhs::RunTimeError(91, QStringLiteral("Object variable not set: no connection (Connect first)"),
                                QStringLiteral("cStovey.") + QLatin1String(procedure));
    return *m_worker;
}

void cStovey::BeginSession(const QString &aIP, const QString &aLogin, const QString &aPassword,
                           const QString &aPort)
{
    CancelSession();
    // Each session gets a fresh receiver. Deleting it on cancel drops the old session's queued
    // results, so they never reach a later session's signals.
    m_sessionContext = new QObject(this);
    FileDateWorker::Events events;
    events.opened = [this](bool loggedIn) { emit SessionOpened(loggedIn); };
    events.date = [this](qint64 key, const QString &date) { emit FileDate(key, date); };
    events.failed = [this](qhs::stovey::DateFault fault) { emit DatesFailed(fault); };
    events.error = [](const QString &error) {
        QMessageBox::warning(nullptr, QStringLiteral("FTP"), error, QMessageBox::Ok);
    };
    // Clearing the pointers makes SessionRuns false; the thread object itself goes through the
    // finished connection below.
    events.ended = [this] {
        m_sessionContext->deleteLater();
        m_sessionContext = nullptr;
        m_session = nullptr;
        emit SessionEnded();
    };
    // stallMs keeps its default of 3000; only the timeout is taken from this object.
    m_session = new FileDateWorker({aIP, aLogin, aPassword, aPort, m_timeoutMs}, m_sessionContext, events);
    // The thread object goes once its thread has ended, also when the session was cancelled while
    // it still connected.
    QObject::connect(m_session, &QThread::finished, m_session, &QObject::deleteLater);
    m_session->start();
}

void cStovey::AskFileDate(qint64 key, const QString &aFileName)
{
    if (!m_session)
        throw qhs::RunTimeError(91,
                                QStringLiteral("Object variable not set: no session (BeginSession first)"),
                                QStringLiteral("cStovey.AskFileDate"));
    m_session->Ask(key, aFileName);
}

void cStovey::EndSession()
{
    if (m_session)
        m_session->End();
}

// Doesn't wait for the thread or delete it: Detach makes it end soon, and finished deletes it. The
// destructor relies on this so it never blocks.
void cStovey::CancelSession()
{
    if (!m_session)
        return;
    // Ends its waits, a connect included: the thread ends within a moment.
    m_session->Detach();
    m_session = nullptr;
    delete m_sessionContext;
    m_sessionContext = nullptr;
}
