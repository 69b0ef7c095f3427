#pragma once
// Process-wide part of the notifying socket: the list of live sockets, the notification
// dispatcher, name resolution, address helpers and the socket error texts.
#include <QList>
#include <QString>
#include <cstdint>

class CSocket;

namespace SocketModule {

// Notification message and codes, as the socket class expects them.
constexpr qint32 kNotifyMessage = 2000;
constexpr qint32 FD_READ = 1;
constexpr qint32 FD_WRITE = 2;
constexpr qint32 FD_ACCEPT = 8;
constexpr qint32 FD_CONNECT = 16;
constexpr qint32 FD_CLOSE = 32;
constexpr qint32 kConnectMask = 0x33;
constexpr qint32 kListenMask = 0x2B;
constexpr int kReceiveBlock = 2000;

// Every live socket in creation order.
QList<CSocket *> &SocketList();
// Number of notification channels that exist.
qint16 &WinsockUsers();

// Address in network byte order, or -1 when the host is neither a dotted address nor resolvable.
qint32 ResolveHost(const QString &host);
QString AddressToString(qint32 address);
QString GetHostNameByAddress(qint32 address);
QString GetIPOfHost(const QString &host);
QString GetPeerAddress(qint32 handle);
qint32 GetPeerPort(qint32 handle);
QString GetLocalAddress(qint32 handle);
qint32 GetLocalPort(qint32 handle);

// Socket error code (10000 + the classic BSD number) of a system errno value.
qint32 ErrorCodeFromErrno(int err);
QString GetWinsockErrorText(qint32 code);

qint16 LoWord(qint32 value);
qint16 HiWord(qint32 value);
qint32 MakeLParam(qint32 low, qint32 high);

// Handles one notification for the socket with handle wParam; unknown handles are ignored.
qint32 SocketWindowProc(qint32 wParam, qint32 message, qint32 lParam);

} // namespace SocketModule
