#include "transfer/stovey/formMain.h"

#include <QMessageBox>

namespace qhs::stovey {

formMain::formMain() : RawFtpEngine(nullptr)
{
    // Dates only: no data connection, small reads.
    giBufferSize = 1024;
}

std::optional<DateFault> formMain::OpenSession()
{
    LogClearHook();
    if (!FtpConnect(aIP, aPort.trimmed().toUShort()))
        return connectionMade() ? DateFault::NoAnswer : DateFault::NoConnection;
    if (!FtpLogin(aLogin, aPassword)) {
        // A reply that never came closed the connection already; a refusal leaves it open.
        const bool refused = sockCmd.isConnected();
        sockCmd.setAction(qhs::socket::BlockingSocket::ActionClose);
        return refused ? DateFault::LoginRefused : DateFault::NoAnswer;
    }
    return std::nullopt;
}

QString formMain::FileDateOfReply(qint16 code) const
{
    if (code != 213)
        return {};
    // "213 20231231235959": the digits after the code, as a number.
    const QString value = lastReplyLine().mid(3).trimmed();
    qsizetype digits = 0;
    while (digits < value.size() && value.at(digits).isDigit())
        ++digits;
    bool ok = false;
    const qulonglong number = value.left(digits).toULongLong(&ok);
    return ok ? QString::number(number) : QString();
}

void formMain::LogMessageHook(const QString &piece)
{
    txtLog += piece;
    if (txtLog.size() > kLogTail)
        txtLog.remove(0, txtLog.size() - kLogTail);
}

void formMain::ShowErrorHook(const QString &strError)
{
    if (ShowError)
        ShowError(strError);
    else
        QMessageBox::warning(nullptr, QStringLiteral("FTP"), strError, QMessageBox::Ok);
}

} // namespace qhs::stovey
