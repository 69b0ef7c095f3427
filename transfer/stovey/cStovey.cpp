#include "transfer/stovey/cStovey.h"

#include "core/errors/RunTimeError.h"
#include "transfer/stovey/formMain.h"

using qhs::stovey::formMain;

cStovey::cStovey(QObject *parent) : QObject(parent) {}

cStovey::~cStovey() = default;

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
    formMain &w = *m_worker;
    w.txtLog.clear();
    if (!w.FtpConnect(w.aIP, w.aPort.trimmed().toUShort()))
        return false;
    if (!w.FtpLogin(w.aLogin, w.aPassword)) {
        w.sockCmd.setAction(qhs::socket::BlockingSocket::ActionClose);
        return false;
    }
    return true;
}

QString cStovey::FtpGetFileDate(const QString &aFileName)
{
    formMain &w = worker("FtpGetFileDate");
    try {
        w.clearLastReplyLine();
        if (w.FtpCommand(QStringLiteral("MDTM ") + aFileName) != 213)
            return {};
        // "213 20231231235959": the digits after the code, as a number.
        const QString value = w.lastReplyLine().mid(3).trimmed();
        qsizetype digits = 0;
        while (digits < value.size() && value.at(digits).isDigit())
            ++digits;
        bool ok = false;
        const qulonglong number = value.left(digits).toULongLong(&ok);
        return ok ? QString::number(number) : QString();
    } catch (...) {
        return {};
    }
}

void cStovey::DisConnect()
{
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
