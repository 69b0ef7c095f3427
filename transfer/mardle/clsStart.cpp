#include "transfer/mardle/clsStart.h"

#include "transfer/mardle/frmMardle.h"

#include <QCoreApplication>

using qhs::mardle::frmMardle;

namespace {

// A new window for one transfer; it deletes itself once closed after the transfer call. One the
// user cancelled while messages were processed is not shown: its call ends at once as cancelled.
frmMardle *newWindow(const QString &local, const QString &remote, const QString &ip, const QString &user,
                     const QString &password, const QString &port, const QString &caption)
{
    auto *window = new frmMardle;
    window->Initialisieren(local, remote, ip, user, password, port, caption);
    QCoreApplication::processEvents();
    if (!window->Cancelled())
        window->show();
    return window;
}

} // namespace

clsStart::clsStart(QObject *parent) : QObject(parent) {}

clsStart::~clsStart() = default;

QString clsStart::GetTextFile()
{
    return newWindow(m_localFile, m_remoteFile, m_ip, m_userName, m_password, m_port,
                     QStringLiteral("Download"))
        ->GetTextFile(m_displayMessage);
}

bool clsStart::GetFile()
{
    return newWindow(m_localFile, m_remoteFile, m_ip, m_userName, m_password, m_port,
                     QStringLiteral("Download"))
        ->GetFile(m_displayMessage);
}

bool clsStart::PutFile()
{
    return newWindow(m_localFile, m_remoteFile, m_ip, m_userName, m_password, m_port,
                     QStringLiteral("Upload"))
        ->PutFile(m_displayMessage);
}
