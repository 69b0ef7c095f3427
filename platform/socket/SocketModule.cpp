/*
 * Shared support for every CSocket: a registry of live objects, a count of held notification
 * channels, IPv4 name and address lookups, mapping of errno values to socket error codes and their
 * texts, and 16-bit word packing. SocketWindowProc is the dispatcher CSocket::Post calls. It
 * unpacks the code and error, finds the object whose SocketHandle matches, reads pending data for
 * FD_READ, and passes each notification on to CSocket::WindowProc. Addresses travel between these
 * functions as a qint32 holding the in_addr value in network byte order, with -1 for a failed
 * resolution.
 */
#include "platform/socket/SocketModule.h"

#include "platform/socket/CSocket.h"

#include <QPointer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketModule {

QList<CSocket *> &SocketList()
{
    // A function-local static is built on first use, so it exists before the first CSocket
    // registers, whatever the order of static initialisation.
    static QList<CSocket *> list;
    return list;
}

qint16 &WinsockUsers()
{
    // Incremented by CSocket::InitWinsock and decremented by CSocket::CleanupWinsock.
    static qint16 users = 0;
    return users;
}

static void ClearSockAddr(sockaddr_in &address)
{
    std::memset(&address, 0, sizeof address);
}

qint32 ResolveHost(const QString &host)
{
    // Characters outside Latin-1 become '?' before the lookup.
    const QByteArray name = host.toLatin1();
    if (name.isEmpty())
        return -1;
    // inet_addr handles dotted literals without a lookup; a literal equal to INADDR_NONE falls
    // through to getaddrinfo.
    const in_addr_t dotted = inet_addr(name.constData());
    if (dotted != INADDR_NONE)
        return static_cast<qint32>(dotted);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // Only the first IPv4 result is used.
    if (name.isEmpty() || getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return -1;
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    // The value is kept in network byte order.
    const qint32 result = static_cast<qint32>(address->sin_addr.s_addr);
    freeaddrinfo(found);
    return result;
}

QString AddressToString(qint32 address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = static_cast<in_addr_t>(address);
    if (!inet_ntop(AF_INET, &in, text, sizeof text))
        return {};
    // A dotted IPv4 form never exceeds 15 characters, so the cut to 32 leaves it whole.
    return QString::fromLatin1(text).left(32);
}

QString GetHostNameByAddress(qint32 address)
{
    sockaddr_in sa;
    ClearSockAddr(sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = static_cast<in_addr_t>(address);
    char name[257] = {};
    // NI_NAMEREQD makes the call fail when no name is known instead of returning the numeric form,
    // so the result is empty then. Passing one byte less than the buffer keeps a final NUL.
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&sa), sizeof sa, name, 256, nullptr, 0, NI_NAMEREQD) !=
        0)
        return {};
    return QString::fromLatin1(name);
}

QString GetIPOfHost(const QString &host)
{
    return AddressToString(ResolveHost(host));
}

static bool PeerName(qint32 handle, sockaddr_in &sa)
{
    ClearSockAddr(sa);
    socklen_t length = sizeof sa;
    return getpeername(handle, reinterpret_cast<sockaddr *>(&sa), &length) == 0;
}

static bool SockName(qint32 handle, sockaddr_in &sa)
{
    ClearSockAddr(sa);
    socklen_t length = sizeof sa;
    return getsockname(handle, reinterpret_cast<sockaddr *>(&sa), &length) == 0;
}

QString GetPeerAddress(qint32 handle)
{
    sockaddr_in sa;
    PeerName(handle, sa);
    const auto *b = reinterpret_cast<const unsigned char *>(&sa.sin_addr.s_addr);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

qint32 GetPeerPort(qint32 handle)
{
    sockaddr_in sa;
    PeerName(handle, sa);
    return ntohs(sa.sin_port);
}

QString GetLocalAddress(qint32 handle)
{
    sockaddr_in sa;
    SockName(handle, sa);
    // Returns the host name of the local address, not its dotted form, and empty when the address
    // has no name.
    return GetHostNameByAddress(static_cast<qint32>(sa.sin_addr.s_addr));
}

qint32 GetLocalPort(qint32 handle)
{
    sockaddr_in sa;
    SockName(handle, sa);
    return ntohs(sa.sin_port);
}

qint32 ErrorCodeFromErrno(int err)
{
    // The socket error numbers are 10000 plus the classic BSD errno numbers, which differ from Linux's.
    switch (err) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
    // A send on a closed connection (EPIPE) gets the same code as ESHUTDOWN.
    case EPIPE:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    case EUSERS:
        return 10068;
    case EDQUOT:
        return 10069;
    case ESTALE:
        return 10070;
    case EREMOTE:
        return 10071;
    default:
        // Unlisted values get the same 10000 offset; errno 0 stays 0, so success never turns into
        // an error code.
        return err == 0 ? 0 : 10000 + err;
    }
}

QString GetWinsockErrorText(qint32 code)
{
    switch (code) {
    case 10004:
        return QStringLiteral("Interrupted system call.");
    case 10009:
        return QStringLiteral("Bad file number.");
    case 10013:
        return QStringLiteral("Permission Denied.");
    case 10014:
        return QStringLiteral("Bad Address.");
    case 10022:
        return QStringLiteral("Invalid Argument.");
    case 10024:
        return QStringLiteral("Too many open files.");
    case 10035:
        return QStringLiteral("Operation would block.");
    case 10036:
        return QStringLiteral("Operation now in progress.");
    case 10037:
        return QStringLiteral("Operation already in progress.");
    case 10038:
        return QStringLiteral("Socket operation on nonsocket.");
    case 10039:
        return QStringLiteral("Destination address required.");
    case 10040:
        return QStringLiteral("Message too long.");
    case 10041:
        return QStringLiteral("Protocol wrong type for socket.");
    case 10042:
        return QStringLiteral("Protocol not available.");
    case 10043:
        return QStringLiteral("Protocol not supported.");
    case 10044:
        return QStringLiteral("Socket type not supported.");
    case 10045:
        return QStringLiteral("Operation not supported on socket.");
    case 10046:
        return QStringLiteral("Protocol family not supported.");
    case 10047:
        return QStringLiteral("Address family not supported by protocol family.");
    case 10048:
        return QStringLiteral("Address already in use.");
    case 10049:
        return QStringLiteral("Can't assign requested address.");
    case 10050:
        return QStringLiteral("Network is down.");
    case 10051:
        return QStringLiteral("Network is unreachable.");
    case 10052:
        return QStringLiteral("Network dropped connection.");
    case 10053:
        return QStringLiteral("Software caused connection abort.");
    case 10054:
        return QStringLiteral("Connection reset by peer.");
    case 10055:
        return QStringLiteral("No buffer space available.");
    case 10056:
        return QStringLiteral("Socket is already connected.");
    case 10057:
        return QStringLiteral("Socket is not connected.");
    case 10058:
        return QStringLiteral("Can't send after socket shutdown.");
    case 10059:
        return QStringLiteral("Too many references: can't splice.");
    case 10060:
        return QStringLiteral("Connection timed out.");
    case 10061:
        return QStringLiteral("Connection refused.");
    case 10062:
        return QStringLiteral("Too many levels of symbolic links.");
    case 10063:
        return QStringLiteral("File name too long.");
    case 10064:
        return QStringLiteral("Host is down.");
    case 10065:
        return QStringLiteral("No route to host.");
    case 10066:
        return QStringLiteral("Directory not empty.");
    case 10067:
        return QStringLiteral("Too many processes.");
    case 10068:
        return QStringLiteral("Too many users.");
    case 10069:
        return QStringLiteral("Disk quota exceeded.");
    case 10070:
        return QStringLiteral("Stale NFS file handle.");
    case 10071:
        return QStringLiteral("Too many levels of remote in path.");
    case 10091:
        return QStringLiteral("Network subsystem is unusable.");
    case 10092:
        return QStringLiteral("Winsock DLL cannot support this application.");
    case 10093:
        return QStringLiteral("Winsock not initialized.");
    case 10101:
        return QStringLiteral("Disconnect.");
    case 11001:
        return QStringLiteral("Host not found.");
    case 11002:
        return QStringLiteral("Nonauthoritative host not found.");
    case 11003:
        return QStringLiteral("Nonrecoverable error.");
    case 11004:
        return QStringLiteral("Valid name, no data record of requested type.");
    default:
        // A code without a text gives an empty string, so an Error signal may carry no
        // description.
        return {};
    }
}

qint16 LoWord(qint32 value)
{
    // Casting to unsigned first keeps the shift and mask free of sign extension; as a qint16 the
    // result may still be negative.
    return static_cast<qint16>(static_cast<quint32>(value) & 0xFFFF);
}

qint16 HiWord(qint32 value)
{
    // Example: MakeLParam(code, 10061) gives 10061 back here; a high half of 32768 or more comes
    // out negative, which SocketWindowProc masks back.
    return static_cast<qint16>((static_cast<quint32>(value) >> 16) & 0xFFFF);
}

qint32 MakeLParam(qint32 low, qint32 high)
{
    // The low part is masked to 16 bits, and anything above 16 bits in the high part is lost.
    return static_cast<qint32>((static_cast<quint32>(high) << 16) | (static_cast<quint32>(low) & 0xFFFF));
}

static CSocket *FindSocket(qint32 handle)
{
    CSocket *found = nullptr;
    for (CSocket *socket : SocketList())
        if (socket->SocketHandle == handle)
            found = socket; // the last match wins
    return found;
}

qint32 SocketWindowProc(qint32 wParam, qint32 message, qint32 lParam)
{
    // Handle 0 means no socket.
    if (wParam == 0)
        return 0;
    // The QPointer notices if a handler deletes the object during dispatch.
    QPointer<CSocket> socket = FindSocket(wParam);
    if (!socket || message != kNotifyMessage)
        return 0;
    // A fault in a handler must not unwind into the event loop.
    try {
        const qint32 code = LoWord(lParam);
        // Masked because HiWord returns a signed 16-bit value.
        const qint32 error = HiWord(lParam) & 0xFFFF;
        switch (code) {
        case FD_READ:
            // Drains everything pending in kReceiveBlock pieces. It stops when recv returns 0 or
            // fails, which includes nothing more waiting; the end of stream is reported by the
            // next peek in OnReadable.
            for (;;) {
                QByteArray buffer(kReceiveBlock, Qt::Uninitialized);
                const ssize_t received = ::recv(wParam, buffer.data(), kReceiveBlock, MSG_DONTWAIT);
                if (received < 1)
                    break;
                // The block is cut to the number of bytes actually received.
                buffer.truncate(static_cast<qsizetype>(received));
                socket->WindowProc(FD_READ, buffer);
                // A handler may have closed or destroyed the socket.
                if (!socket || socket->SocketHandle != wParam)
                    break;
            }
            break;
        case FD_WRITE:
        case FD_ACCEPT:
        case FD_CLOSE:
            socket->WindowProc(code, {});
            break;
        case FD_CONNECT:
            if (error != 0) {
                // The text is taken before CloseFailedConnection; WindowProc with code 0 then sets
                // State to closed and raises Error with it.
                const QString text = GetWinsockErrorText(error);
                socket->CloseFailedConnection();
                socket->WindowProc(0, text.toLatin1());
            } else {
                socket->WindowProc(FD_CONNECT, {});
            }
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return 0;
}

} // namespace SocketModule
