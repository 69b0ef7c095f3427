#pragma once
// One IPv4 TCP socket that never blocks on the network: readiness of the socket is turned into
// events on the thread that owns the object, through the Qt event loop.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

class QSocketNotifier;

class CSocket : public QObject
{
    Q_OBJECT
public:
    enum : qint32 { StateClosed = 1, StateListening = 2, StateConnecting = 3, StateConnected = 4 };

    explicit CSocket(QObject *parent = nullptr);
    ~CSocket() override;

    qint32 SocketHandle = 0;
    qint32 State = StateClosed;
    qint32 LocalPort = 0;
    QString LocalIP;
    QString RemoteHost;
    qint32 RemotePort = 0;
    // Empty: data arrives in blocks; otherwise as lines, and every sent text gets it appended.
    QString LineSeparator;

    void Connect(const QString &host, qint32 port);
    void Listen();
    void Accept(CSocket &server);
    // Returns 0, or the socket error code when a send failed hard (Error is raised then too).
    qint32 SendData(const QVariant &data);
    void Disconnect();
    // Handles one notification; reached through SocketModule::SocketWindowProc.
    void WindowProc(qint32 wsaEvent, const QByteArray &binData);

    // Closes the handle of an attempt that failed; the notification channel stays until the next
    // Connect or Disconnect.
    void CloseFailedConnection();

    // True while this object holds a notification channel (the stand-in for its hidden window).
    bool HasNotificationChannel() const { return m_channel; }

signals:
    // The socket's "Connect" event: the outgoing connection is established.
    void Connected();
    void Closed();
    void SendComplete();
    void DataArrival(const QByteArray &binData, const QString &remoteHostIP);
    void LineDataArrival(const QString &lineData, const QString &remoteHostIP);
    void Error(qint32 error, const QString &description);
    void ConnectionRequest();

private:
    void InitWinsock();
    void CleanupWinsock();
    bool SelectNotifications(qint32 mask);
    void DropNotifiers();
    void CloseHandle();
    void OnReadable();
    void OnWritable();
    void FinishConnect();
    void Post(qint32 code, qint32 error = 0);

    bool m_channel = false;
    bool m_connectPending = false;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QString m_lineBuffer;
};
