#pragma once
// A TCP socket over IPv4 whose calls return only when done, failed or timed out: the stand-in for
// the blocking socket control of the raw FTP engine. One object is one socket: a connection made
// with connect(), or a listening socket that accept() turns into the accepted connection.
//
// The buffer size is the engine's read block size; the kernel's own buffers keep their automatic
// sizing, so small blocks do not throttle the connection.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace qhs::socket {

class BlockingSocket
{
public:
    // Values for setAction, as the engine writes them.
    enum Action : int { ActionClose = 7, ActionAbort = 8 };

    BlockingSocket() = default;
    ~BlockingSocket();
    BlockingSocket(const BlockingSocket &) = delete;
    BlockingSocket &operator=(const BlockingSocket &) = delete;

    // Settings; they take effect at the next connect() or listen().
    void setHostName(const QString &host) { m_hostName = host; }
    void setRemotePort(quint16 port) { m_remotePort = port; }
    // The local address to listen at; empty listens on every address.
    void setLocalAddress(const QString &address) { m_localAddressSetting = address; }
    void setLocalPort(quint16 port) { m_localPort = port; }
    // Time-out of connect, accept, reads and writes in ms; 0 waits without limit.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    void setBufferSize(int bytes) { m_bufferSize = bytes; }
    int bufferSize() const { return m_bufferSize; }
    // accept() takes only a connection from this address (dotted IPv4); anything else is closed
    // and the wait goes on. Empty accepts any peer.
    void setAcceptOnlyFrom(const QString &address) { m_acceptOnlyFrom = address; }

    bool isConnected() const { return m_fd >= 0 && m_connected; }
    bool isListening() const { return m_fd >= 0 && m_listening; }
    // True while a connection is open and can carry data.
    bool isBusy() const { return isConnected(); }
    // Dotted local and peer address of the connection (or of the listening socket), empty if none.
    QString localAddress() const;
    QString peerAddress() const;
    quint16 localPortInUse() const;
    // The listening address and port as the FTP PORT command writes them: "h1,h2,h3,h4,p1,p2".
    QString portCommandAddress() const;

    // Connects to host name and remote port. 0 on success, else an errno value.
    int connect();
    // Binds the local address and port and listens for one connection. 0 on success.
    int listen();
    // Waits for the incoming connection and takes it over: the socket is the connection
    // afterwards and no longer listens. False when none came in time or the wait failed.
    bool accept();

    // Reads at most maxBytes into buffer: the count read, 0 when the peer closed, -1 on failure or
    // time-out.
    int read(char *buffer, int maxBytes);
    // Reads at most maxChars bytes of text into text (replacing it); the count, below 1 when
    // nothing could be read.
    int readText(QByteArray &text, int maxChars);
    // Acknowledges what arrives next at once instead of with a delay: a peer that holds a small
    // answer until the one before it is acknowledged (Nagle) then sends it a round trip later, not
    // after the delayed acknowledgement's 40 ms or more. Lasts until the system's next delayed one.
    void acknowledgeAtOnce();
    // Writes all of data: the count written, or -1 on failure.
    int write(const QByteArray &data);

    // Ends the running wait (connect, accept, read, write) within a moment and fails every later
    // one; callable from any thread while the object exists.
    void interrupt() { m_interrupted = true; }
    // Called between the slices of a wait (connect, accept, write) on the waiting thread; true ends
    // that wait as interrupted, without failing the later ones. Empty: none.
    void setBetweenSlices(std::function<bool()> stop) { m_betweenSlices = std::move(stop); }

    void setAction(int action);
    // Closes the socket; a later connect() or listen() opens a new one.
    void close();
    // Drops the connection at once (a reset rather than an orderly close).
    void abort();

    // Whether the peer sent anything (bytes, its close, a reset) that was not read yet; no wait.
    bool hasInput() const;

    // The text of the last failure.
    QString lastError() const { return m_lastError; }

private:
    bool waitFor(short events, int timeoutMs);
    int fail(int error, const QString &where);

    int m_fd = -1;
    bool m_connected = false;
    bool m_listening = false;
    QString m_hostName;
    quint16 m_remotePort = 0;
    QString m_localAddressSetting;
    quint16 m_localPort = 0;
    int m_timeoutMs = 0;
    int m_appliedReadTimeoutMs = 0;
    int m_bufferSize = 4096;
    QString m_acceptOnlyFrom;
    QString m_lastError;
    std::atomic<bool> m_interrupted{false};
    std::function<bool()> m_betweenSlices;
    // The last wait ended by interrupt() or m_betweenSlices.
    bool m_waitStopped = false;
};

} // namespace qhs::socket
