#pragma once
// Mardle: moves one file between the PC and an FTP server (the receiver) while a small window
// shows the log, the progress, the speed and the times. Each call returns when the transfer
// has ended; the window closes then, or stays with "&Schließen" when DisplayMessage is set.
#include <QObject>
#include <QString>

#if defined(QHS_MARDLE_LIBRARY)
#define QHS_MARDLE_EXPORT Q_DECL_EXPORT
#else
#define QHS_MARDLE_EXPORT Q_DECL_IMPORT
#endif

class QHS_MARDLE_EXPORT clsStart : public QObject
{
    Q_OBJECT
public:
    explicit clsStart(QObject *parent = nullptr);
    ~clsStart() override;

    // Write-only session data, handed to the window unchanged.
    void setPort(const QString &value) { m_port = value; }
    void setLocalFile(const QString &value) { m_localFile = value; }
    void setRemoteFile(const QString &value) { m_remoteFile = value; }
    void setIP(const QString &value) { m_ip = value; }
    void setPassword(const QString &value) { m_password = value; }
    void setUserName(const QString &value) { m_userName = value; }
    void setDisplayMessage(bool value) { m_displayMessage = value; }

    // The remote file as text; empty when the connection failed.
    QString GetTextFile();
    // Download to LocalFile; true when local and remote sizes are equal afterwards.
    bool GetFile();
    // Upload of LocalFile; true when both sizes are equal afterwards.
    bool PutFile();

private:
    QString m_port, m_localFile, m_remoteFile, m_ip, m_password, m_userName;
    bool m_displayMessage = false;
};
