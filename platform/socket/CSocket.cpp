/*
 * Drives a nonblocking IPv4 TCP socket from QSocketNotifier activations on the owner's thread.
 * Each activation becomes a coded notification that Post hands synchronously to
 * SocketModule::SocketWindowProc, which finds this object by SocketHandle in SocketList and calls
 * WindowProc, where State is updated and signals are emitted. Connect, Listen and Accept each take
 * a notification channel counted in WinsockUsers, and Disconnect or CleanupWinsock gives it back.
 * Signal handlers run inside notifier slots and may close or delete the object, so notifiers are
 * removed with deleteLater and QPointer guards are checked after each Post or emit. SocketHandle 0
 * means no descriptor throughout.
 */
#include "platform/socket/CSocket.h"

#include "core/helpers/ByteText.h"
#include "platform/socket/SocketModule.h"

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace SocketModule;

namespace {

sockaddr_in MakeAddress(qint32 address, qint32 port)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<quint16>(port));
    // The address is taken as already in network byte order, as ResolveHost returns it; only the
    // port is converted.
    sa.sin_addr.s_addr = static_cast<in_addr_t>(address);
    return sa;
}

bool SetNonBlocking(int fd)
{
    // The current flags are read first so the other status flags are kept.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

CSocket::CSocket(QObject *parent) : QObject(parent)
{
    // Registration lets SocketWindowProc find this object by its handle; the destructor removes it
    // again.
    SocketList().append(this);
}

CSocket::~CSocket()
{
    // Disconnect closes the handle and gives back the channel, so CleanupWinsock only drops
    // anything left.
    Disconnect();
    CleanupWinsock();
    SocketList().removeOne(this);
}

// Stand-in for the hidden notification window: one channel per Connect, Listen or Accept.
void CSocket::InitWinsock()
{
    // Releasing first keeps this object counted once in WinsockUsers even when it is called again
    // without Disconnect.
    CleanupWinsock();
    m_channel = true;
    ++WinsockUsers();
}

void CSocket::CleanupWinsock()
{
    DropNotifiers();
    // Notifiers are dropped even without a channel; the counter changes only when one was held.
    if (!m_channel)
        return;
    m_channel = false;
    --WinsockUsers();
}

void CSocket::DropNotifiers()
{
    // deleteLater: this may run inside a notifier's own signal.
    for (QSocketNotifier **notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
}

bool CSocket::SelectNotifications(qint32 mask)
{
    // A handle of 0 or below means none; nonblocking mode keeps recv and send from stalling the
    // event loop.
    if (SocketHandle <= 0 || !SetNonBlocking(SocketHandle))
        return false;
    DropNotifiers();
    // The read notifier is always made, a write notifier only when the mask asks for connect
    // completion, so an accepted socket never gets FD_WRITE from one.
    m_readNotifier = new QSocketNotifier(SocketHandle, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &CSocket::OnReadable);
    if (mask & FD_CONNECT) {
        m_writeNotifier = new QSocketNotifier(SocketHandle, QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &CSocket::OnWritable);
    }
    return true;
}

void CSocket::CloseHandle()
{
    DropNotifiers();
    if (SocketHandle > 0)
        ::close(SocketHandle);
    // 0 marks that no handle is held.
    SocketHandle = 0;
}

void CSocket::Post(qint32 code, qint32 error)
{
    // MakeLParam packs the code into the low 16 bits and the error into the high 16; e.g.
    // FD_CONNECT with 10061 puts 10061 in the high half. The handlers have run by the time Post
    // returns.
    SocketWindowProc(SocketHandle, kNotifyMessage, MakeLParam(code, error));
}

void CSocket::OnReadable()
{
    // A failed nonblocking connect can show as readable; either way its outcome is taken from
    // SO_ERROR.
    if (m_connectPending) {
        FinishConnect();
        return;
    }
    if (State == StateListening) {
        // Re-armed by Accept, as a pending request is announced once.
        m_readNotifier->setEnabled(false);
        Post(FD_ACCEPT);
        return;
    }
    char probe = 0;
    // Peeking one byte without consuming it tells data from end of stream; SocketWindowProc then
    // reads the data itself.
    const ssize_t peeked = ::recv(SocketHandle, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0) {
        Post(FD_READ);
    } else if (peeked == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // Zero bytes is an orderly close, reported with error 0; EAGAIN, EWOULDBLOCK and EINTR
        // count as spurious wake-ups and report nothing.
        const qint32 error = peeked == 0 ? 0 : ErrorCodeFromErrno(errno);
        // Notifiers go before the report so a closed socket stops firing.
        DropNotifiers();
        Post(FD_CLOSE, error);
    }
}

void CSocket::OnWritable()
{
    // A socket stays writable, so the notifier is disabled to fire only once instead of in a loop.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    if (m_connectPending)
        FinishConnect();
    else
        Post(FD_WRITE);
}

void CSocket::FinishConnect()
{
    m_connectPending = false;
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR gives the result of the nonblocking connect; if getsockopt itself fails, its own
    // errno is reported instead.
    if (getsockopt(SocketHandle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    const qint32 handle = SocketHandle;
    if (error != 0) {
        // SocketWindowProc answers a nonzero error with CloseFailedConnection and an Error signal.
        Post(FD_CONNECT, ErrorCodeFromErrno(error));
        return;
    }
    QPointer<CSocket> self(this);
    Post(FD_CONNECT);
    // The Connected handler may delete this object, disconnect or start another connection;
    // FD_WRITE follows only if the same object still holds the same connected handle.
    if (self && SocketHandle == handle && State == StateConnected)
        Post(FD_WRITE);
}

void CSocket::CloseFailedConnection()
{
    // Closed here once; the later Disconnect must not close a number that may be reused by then.
    m_connectPending = false;
    CloseHandle();
}

void CSocket::Connect(const QString &host, qint32 port)
{
    // Any previous handle or channel is released first.
    if (SocketHandle != 0 || m_channel)
        Disconnect();
    InitWinsock();
    SocketHandle = 0;
    State = StateConnecting;

    const qint32 address = ResolveHost(host);
    // ResolveHost gives -1 when the name cannot be resolved.
    bool ok = address != -1;
    int immediateError = 0;
    if (ok) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        // A descriptor of 0 counts as a failure too, since 0 means no handle here.
        SocketHandle = fd > 0 ? fd : 0;
        ok = fd > 0;
    }
    if (ok && LocalPort > 0) {
        const sockaddr_in local = MakeAddress(INADDR_ANY, LocalPort);
        ok = ::bind(SocketHandle, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0;
    }
    // Notifiers and nonblocking mode are set up before connect, so connect answers EINPROGRESS
    // instead of blocking and completion is not missed.
    if (ok)
        ok = SelectNotifications(kConnectMask);
    if (ok) {
        const sockaddr_in remote = MakeAddress(address, port);
        if (::connect(SocketHandle, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0 ||
            errno == EINPROGRESS) {
            // Even an immediate success is finished through FinishConnect, so Connected always
            // comes from a notifier.
            m_connectPending = true; // completion arrives as writability
        } else {
            immediateError = ErrorCodeFromErrno(errno);
        }
    }
    // A setup failure closes everything and raises no signal.
    if (!ok) {
        Disconnect();
        State = StateClosed;
        LocalPort = 0;
        return;
    }
    if (immediateError != 0) {
        // Failed at once: report it the way a failed pending attempt is reported.
        Post(FD_CONNECT, immediateError);
    }
}

void CSocket::Listen()
{
    if (SocketHandle != 0 || m_channel)
        Disconnect();
    InitWinsock();
    SocketHandle = 0;
    LocalIP.clear();
    RemotePort = 0;

    const sockaddr_in local = MakeAddress(INADDR_ANY, LocalPort);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    SocketHandle = fd > 0 ? fd : 0;
    bool ok = fd > 0;
    if (ok) {
        const int reuse = 1;
        // SO_REUSEADDR lets the port be bound again while an earlier connection on it is in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        ok = ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0;
    }
    // Backlog 5; SelectNotifications also makes the socket nonblocking.
    ok = ok && SelectNotifications(kListenMask) && ::listen(fd, 5) == 0;
    if (!ok) {
        Disconnect();
        return;
    }
    State = StateListening;
    // Read back so a requested port 0 shows the port the kernel chose.
    LocalPort = GetLocalPort(SocketHandle);
    // GetLocalAddress does a reverse name lookup of the bound address, and GetIPOfHost resolves
    // that name forward again.
    LocalIP = GetIPOfHost(GetLocalAddress(SocketHandle));
}

void CSocket::Accept(CSocket &server)
{
    // The channel is taken for this object, which receives the connection; the server keeps its
    // own.
    InitWinsock();
    // Only a pending connection is taken; accept never waits for one.
    pollfd pending{server.SocketHandle, POLLIN, 0};
    // A zero-timeout poll checks for a pending request; without one, errno is set so the error
    // text reads as a would-block failure.
    const int fd = server.SocketHandle > 0 && ::poll(&pending, 1, 0) == 1 && (pending.revents & POLLIN)
                       ? ::accept4(server.SocketHandle, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)
                       : (errno = EWOULDBLOCK, -1);
    // Re-enabled whether or not a connection was taken, so the next request is announced again.
    if (server.m_readNotifier)
        server.m_readNotifier->setEnabled(true);
    if (fd <= 0) {
        // Nothing was accepted: the object stays closed instead of claiming a connection.
        const qint32 error = ErrorCodeFromErrno(errno);
        SocketHandle = 0;
        CleanupWinsock();
        // The signal's code is 0; the converted code only selects the text.
        emit Error(0, GetWinsockErrorText(error));
        return;
    }
    SocketHandle = fd;
    RemoteHost = GetPeerAddress(SocketHandle);
    RemotePort = GetPeerPort(SocketHandle);
    // With FD_CONNECT left out no write notifier is made; accept4 already made the handle
    // nonblocking.
    SelectNotifications(kConnectMask & ~FD_CONNECT);
    // No Connected signal is raised for an accepted connection.
    State = StateConnected;
}

qint32 CSocket::SendData(const QVariant &data)
{
    if (SocketHandle == 0)
        return 0;
    QByteArray bytes;
    switch (data.typeId()) {
    case QMetaType::QString:
        // Text is converted by ByteText with LineSeparator appended; the other types are sent
        // without a separator.
        bytes = qhs::ByteText::ToBytes(data.toString() + LineSeparator);
        break;
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
        bytes.append(static_cast<char>(data.value<uchar>()));
        break;
    case QMetaType::QByteArray:
        bytes = data.toByteArray();
        break;
    default: {
        const QString text = data.toString();
        // Any other type is sent as the raw UTF-16 code units of its string, two bytes per
        // character in host byte order; "AB" becomes 4 bytes.
        bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        break;
    }
    }
    qsizetype sent = 0;
    // Loops until every byte is out, so the calling thread is held while the peer's window stays
    // full.
    while (sent < bytes.size()) {
        const ssize_t result = ::send(SocketHandle, bytes.constData() + sent,
                                      static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (result > 0) {
            sent += result;
        } else if (result == 0) {
            // A zero-byte send ends the loop, and the call still returns 0.
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            // Waits up to 100 ms for room and then tries again; there is no overall limit.
            pollfd waiter{SocketHandle, POLLOUT, 0};
            ::poll(&waiter, 1, 100);
        } else {
            // A hard failure ends the loop instead of repeating it for ever.
            const qint32 error = ErrorCodeFromErrno(errno);
            emit Error(0, GetWinsockErrorText(error));
            return error;
        }
    }
    return 0;
}

void CSocket::Disconnect()
{
    // Any pending connect is abandoned, so CloseFailedConnection logic no longer applies.
    m_connectPending = false;
    // State and LocalPort change only when a handle was open.
    if (SocketHandle != 0) {
        CloseHandle();
        State = StateClosed;
        LocalPort = 0;
    }
    CleanupWinsock();
}

void CSocket::WindowProc(qint32 wsaEvent, const QByteArray &binData)
{
    switch (wsaEvent) {
    case 0:
        // Code 0 carries an error text in binData, as SocketWindowProc sends it for a failed
        // connect.
        State = StateClosed;
        emit Error(0, QString::fromLatin1(binData));
        break;
    case FD_READ:
        if (LineSeparator.isEmpty()) {
            // In block mode each received block is passed on unchanged.
            emit DataArrival(binData, RemoteHost);
        } else {
            QString text = qhs::ByteText::FromBytes(binData);
            // Any text after a NUL character in a block is dropped.
            const qsizetype zero = text.indexOf(QChar(0));
            if (zero >= 0)
                text.truncate(zero);
            // Incomplete text waits in m_lineBuffer for the next block; with separator "\r\n",
            // "a\r\nb" emits "a" and keeps "b".
            m_lineBuffer += text;
            QPointer<CSocket> self(this);
            qsizetype at;
            // Checked on each pass because a LineDataArrival handler may delete the object or
            // clear LineSeparator.
            while (self && !LineSeparator.isEmpty() && (at = m_lineBuffer.indexOf(LineSeparator)) >= 0) {
                const QString line = m_lineBuffer.left(at);
                m_lineBuffer = m_lineBuffer.mid(at + LineSeparator.size());
                emit LineDataArrival(line, RemoteHost);
            }
        }
        break;
    case FD_WRITE:
        emit SendComplete();
        break;
    case FD_ACCEPT:
        emit ConnectionRequest();
        break;
    case FD_CONNECT:
        // Peer and local addresses are filled in before Connected so its handlers can read them.
        State = StateConnected;
        RemoteHost = GetPeerAddress(SocketHandle);
        RemotePort = GetPeerPort(SocketHandle);
        LocalPort = GetLocalPort(SocketHandle);
        emit Connected();
        break;
    case FD_CLOSE: {
        State = StateClosed;
        QPointer<CSocket> self(this);
        // Disconnect follows only if the object still exists, since a Closed handler may delete
        // it.
        emit Closed();
        if (self)
            Disconnect();
        break;
    }
    default:
        break;
    }
}
