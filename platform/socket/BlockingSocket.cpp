/*
 * Wraps one IPv4 TCP descriptor in calls that return only when done, failed or timed out.
 * connect() or accept() produce the connected descriptor, read() and write() move data over it,
 * and close() or abort() release it and reset the flags that isConnected() and isListening()
 * check. Connect, accept and timed writes wait through waitFor, which polls in short slices so
 * interrupt() and the between-slices callback can end the wait. read instead relies on a kernel
 * receive time-out, applied lazily to each descriptor. Failures go through fail, which records the
 * text for lastError and hands back the errno value.
 */
#include "platform/socket/BlockingSocket.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace qhs::socket {

namespace {

QString dotted(const sockaddr_in &address)
{
    // INET_ADDRSTRLEN holds the longest dotted IPv4 form plus its terminator, so inet_ntop has
    // room for any AF_INET address.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// Resolves host to an IPv4 address; false when it has none.
bool resolve(const QString &host, in_addr &out)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // The hints limit results to IPv4 stream addresses, so the first result's ai_addr can be read
    // as a sockaddr_in; only that first result is used.
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    out = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// How long one poll waits at most before an interrupt is looked at.
constexpr int kInterruptSliceMs = 50;

int remainingMs(const QDeadlineTimer &deadline)
{
    // -1 is poll's value for no limit; waitFor turns it into endless slices of kInterruptSliceMs.
    if (deadline.isForever())
        return -1;
    // An expired deadline gives 0, not a negative count, so the next poll returns at once.
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

BlockingSocket::~BlockingSocket()
{
    // Closing here means a destroyed object never keeps its descriptor open.
    close();
}

QString BlockingSocket::localAddress() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    return dotted(address);
}

QString BlockingSocket::peerAddress() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    return dotted(address);
}

quint16 BlockingSocket::localPortInUse() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    // After a bind or listen with local port 0, this reports the port the kernel chose; 0 when
    // there is no descriptor.
    return ntohs(address.sin_port);
}

QString BlockingSocket::portCommandAddress() const
{
    QString address = localAddress();
    if (address.isEmpty())
        return {};
    const quint16 port = localPortInUse();
    return address.replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(",%1,%2").arg(port >> 8).arg(port & 0xFF);
}

int BlockingSocket::fail(int error, const QString &where)
{
    // Only the text is stored; returning the code lets callers write "return fail(...)".
    m_lastError = where + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    return error;
}

bool BlockingSocket::hasInput() const
{
    // POLLRDHUP also reports the peer's half-close, so an unread end of stream counts as input;
    // timeout 0 makes poll return at once.
    pollfd entry{m_fd, POLLIN | POLLRDHUP, 0};
    return m_fd >= 0 && ::poll(&entry, 1, 0) > 0;
}

bool BlockingSocket::waitFor(short events, int timeoutMs)
{
    // Polled in short slices, so interrupt() from another thread ends the wait within one of them.
    const QDeadlineTimer deadline =
        timeoutMs >= 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    pollfd entry{m_fd, events, 0};
    // Cleared first, so after a false return the caller can tell a stopped wait from a time-out or
    // poll failure.
    m_waitStopped = false;
    for (;;) {
        if (m_interrupted) {
            m_waitStopped = true;
            fail(ECANCELED, QStringLiteral("wait"));
            return false;
        }
        const int left = remainingMs(deadline);
        // Example: a 120 ms timeout polls 50, 50, then about 20 ms; an endless wait keeps polling
        // 50 ms slices.
        const int slice = left < 0 ? kInterruptSliceMs : qMin(left, kInterruptSliceMs);
        const int ready = ::poll(&entry, 1, slice);
        if (ready > 0)
            return true;
        if (ready == 0) {
            // When the slice just polled covered all the time left, the deadline has passed: left
            // 20 polls 20 ms and ends here with ETIMEDOUT.
            if (left >= 0 && left <= kInterruptSliceMs) {
                fail(ETIMEDOUT, QStringLiteral("wait"));
                return false;
            }
            // The callback runs only after an empty slice that did not reach the deadline, and on
            // the waiting thread.
            if (m_betweenSlices && m_betweenSlices()) {
                m_waitStopped = true;
                fail(ECANCELED, QStringLiteral("wait"));
                return false;
            }
            continue;
        }
        // A signal that interrupted poll just restarts the slice; any other poll error ends the
        // wait.
        if (errno != EINTR) {
            fail(errno, QStringLiteral("poll"));
            return false;
        }
    }
}

int BlockingSocket::connect()
{
    // Any earlier descriptor is dropped first, so a failed connect leaves the object closed.
    close();
    in_addr host{};
    // A blank host name fails as unreachable without any lookup.
    if (m_hostName.trimmed().isEmpty() || !resolve(m_hostName.trimmed(), host))
        return fail(EHOSTUNREACH, QStringLiteral("resolve ") + m_hostName);
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail(errno, QStringLiteral("socket"));
    // Port 0 leaves the source port to the kernel; any other value is bound before connecting.
    if (m_localPort != 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(m_localPort);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            const int error = errno;
            close();
            return fail(error, QStringLiteral("bind"));
        }
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(m_remotePort);
    remote.sin_addr = host;

    // Connect without blocking so the time-out holds, then go back to blocking calls.
    const int flags = fcntl(m_fd, F_GETFL);
    fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(m_fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote);
    // A nonblocking connect normally answers EINPROGRESS; 0 means it finished at once.
    int error = result == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        // A timeout of 0 means no limit and reaches waitFor as -1.
        if (!waitFor(POLLOUT, m_timeoutMs > 0 ? m_timeoutMs : -1)) {
            close();
            // waitFor has already stored the failure text, so only the code is returned here.
            return m_waitStopped ? ECANCELED : ETIMEDOUT;
        }
        socklen_t length = sizeof error;
        // Once the socket is writable, SO_ERROR holds the outcome of the pending connect, 0 on
        // success.
        getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error != 0) {
        close();
        return fail(error, QStringLiteral("connect"));
    }
    // Restoring the original flags makes later reads and writes block again.
    fcntl(m_fd, F_SETFL, flags);
    const int on = 1;
    // Disabling Nagle's algorithm sends small writes at once instead of holding them until earlier
    // data is acknowledged.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_connected = true;
    return 0;
}

int BlockingSocket::listen()
{
    close();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Port 0 lets the kernel pick one, which localPortInUse then reports.
    local.sin_port = htons(m_localPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Only a dotted IPv4 literal is accepted here; names are not resolved.
    if (!m_localAddressSetting.isEmpty() &&
        inet_pton(AF_INET, m_localAddressSetting.toLatin1().constData(), &local.sin_addr) != 1)
        return fail(EINVAL, QStringLiteral("listen address ") + m_localAddressSetting);
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail(errno, QStringLiteral("socket"));
    // Backlog 1: a single pending connection is expected.
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || ::listen(m_fd, 1) != 0) {
        const int error = errno;
        close();
        return fail(error, QStringLiteral("listen"));
    }
    m_listening = true;
    return 0;
}

bool BlockingSocket::accept()
{
    if (!isListening()) {
        fail(ENOTCONN, QStringLiteral("accept"));
        return false;
    }
    // One deadline spans every retry, so refused peers do not restart the time-out.
    const QDeadlineTimer deadline =
        m_timeoutMs > 0 ? QDeadlineTimer(m_timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (;;) {
        if (!waitFor(POLLIN, remainingMs(deadline)))
            return false;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int incoming = ::accept4(m_fd, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
        if (incoming < 0) {
            // ECONNABORTED means the pending connection vanished before it was taken; waiting
            // resumes on the same deadline.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            fail(errno, QStringLiteral("accept"));
            return false;
        }
        // The peer is compared as dotted text, so m_acceptOnlyFrom must be written in exactly that
        // form.
        if (!m_acceptOnlyFrom.isEmpty() && dotted(peer) != m_acceptOnlyFrom) {
            // Someone other than the server we asked: refuse and keep waiting for the server.
            ::close(incoming);
            continue;
        }
        ::close(m_fd);
        // The listening descriptor is replaced by the connection, so no further connections are
        // taken.
        m_fd = incoming;
        // The new descriptor has no receive time-out yet; zeroing this makes the next read apply a
        // non-zero setting.
        m_appliedReadTimeoutMs = 0;
        m_listening = false;
        m_connected = true;
        return true;
    }
}

int BlockingSocket::read(char *buffer, int maxBytes)
{
    if (!isConnected()) {
        fail(ENOTCONN, QStringLiteral("read"));
        return -1;
    }
    // setsockopt runs only when the setting changed since it was last applied to this descriptor.
    if (m_appliedReadTimeoutMs != m_timeoutMs) {
        // The kernel keeps the time-out, so a read is one system call.
        const timeval limit{m_timeoutMs / 1000, (m_timeoutMs % 1000) * 1000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        m_appliedReadTimeoutMs = m_timeoutMs;
    }
    // interrupt() is looked at before the call; recv itself waits up to the kernel time-out.
    if (m_interrupted) {
        fail(ECANCELED, QStringLiteral("recv"));
        return -1;
    }
    for (;;) {
        const ssize_t count = ::recv(m_fd, buffer, size_t(maxBytes), 0);
        if (count >= 0)
            return int(count);
        // An expired kernel time-out shows as EAGAIN or EWOULDBLOCK and is reported as ETIMEDOUT.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            fail(ETIMEDOUT, QStringLiteral("recv"));
            return -1;
        }
        if (errno != EINTR) {
            fail(errno, QStringLiteral("recv"));
            return -1;
        }
    }
}

void BlockingSocket::acknowledgeAtOnce()
{
    const int on = 1;
    if (m_fd >= 0)
        setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

int BlockingSocket::readText(QByteArray &text, int maxChars)
{
    // Grown to maxChars so recv can write into it, then cut to the bytes read; a failed read
    // leaves it empty.
    text.resize(maxChars);
    const int count = read(text.data(), maxChars);
    text.resize(qMax(0, count));
    return count;
}

int BlockingSocket::write(const QByteArray &data)
{
    if (!isConnected()) {
        fail(ENOTCONN, QStringLiteral("send"));
        return -1;
    }
    qsizetype done = 0;
    while (done < data.size()) {
        // With a time-out set, each send first waits for writability; without one, send blocks as
        // long as it needs.
        if (m_timeoutMs > 0 && !waitFor(POLLOUT, m_timeoutMs))
            return -1;
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure instead of a SIGPIPE; a
        // partial send continues from done.
        const ssize_t count = ::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, QStringLiteral("send"));
            return -1;
        }
        done += count;
    }
    return int(done);
}

void BlockingSocket::setAction(int action)
{
    // Any other value is ignored.
    if (action == ActionAbort)
        abort();
    else if (action == ActionClose)
        close();
}

void BlockingSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_connected = false;
    m_listening = false;
    // A new descriptor starts without a receive time-out, so the next read must set it again.
    m_appliedReadTimeoutMs = 0;
}

void BlockingSocket::abort()
{
    if (m_fd >= 0 && m_connected) {
        // Linger on with a zero time makes the following close reset the connection instead of
        // shutting it down in order; this is applied only to a connected socket.
        const linger reset{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    close();
}

} // namespace qhs::socket
