#pragma once
// Test fixtures for the transfer tests: a pyftpdlib server over a temporary root (ftp_peer.py) and
// a scripted FTP peer whose every byte the test decides.
#include "tests/support/LoopbackListen.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace transfertest {

// pyftpdlib on 127.0.0.1 serving a temporary root; ends with the object.
class FtpPeer
{
public:
    // `options` go to ftp_peer.py as they are (--cut NAME:BYTES, --size-answer TEXT).
    explicit FtpPeer(const QString &user = QStringLiteral("root"),
                     const QString &password = QStringLiteral("dreambox"), int dropAfter = 65536,
                     bool portBelow32768 = false, const QStringList &options = {})
    {
        if (!m_root.isValid())
            throw std::runtime_error("no temporary folder");
        QDir(m_root.path()).mkpath(QStringLiteral("hdd/movie"));
        const QString script = testsupport::sourceDir() + QStringLiteral("/tests/transfer/ftp_peer.py");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList arguments =
            QStringList{script,
                        QStringLiteral("--root"),
                        m_root.path(),
                        QStringLiteral("--user"),
                        user,
                        QStringLiteral("--password"),
                        password,
                        QStringLiteral("--drop-after"),
                        QString::number(dropAfter),
                        QStringLiteral("--lifetime"),
                        QStringLiteral("600"),
                        QStringLiteral("--port"),
                        portBelow32768 ? QStringLiteral("-1") : QStringLiteral("0")} +
            options;
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(testsupport::WaitMs))
            throw std::runtime_error("ftp_peer.py did not start");
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(testsupport::WaitMs))
                throw std::runtime_error("ftp_peer.py did not get ready");
        }
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("READY "))
            throw std::runtime_error("ftp_peer.py: unexpected " + line.toStdString());
        m_port = quint16(line.mid(6).toUInt());
    }

    ~FtpPeer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    quint16 port() const { return m_port; }
    QString root() const { return m_root.path(); }

    // Writes a file below the root (remote path like "/hdd/movie/x.ts").
    void put(const QString &remotePath, const QByteArray &content) const
    {
        QFile file(m_root.path() + remotePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            throw std::runtime_error("cannot write " + remotePath.toStdString());
    }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    quint16 m_port = 0;
};

// A content of n bytes that shows where each byte came from.
inline QByteArray pattern(qsizetype n, char seed)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        data[i] = char(seed + (i * 7 + i / 251) % 61);
    return data;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An FTP peer on 127.0.0.1 that plays one control connection from a script run on its own
// thread. The script talks through the helpers below.
class ScriptedPeer
{
public:
    using Script = std::function<void(ScriptedPeer &)>;

    // Plays `script` on each of up to `sessions` control connections, each on a thread of its own.
    explicit ScriptedPeer(Script script, int sessions = 1)
    {
        // The peer's sockets stay out of every process the test starts (a server's spare would
        // keep a connection open past its close).
        m_listen = testsupport::ListenOnLoopback(sessions, m_port);
        if (m_listen < 0)
            throw std::runtime_error("scripted peer cannot listen");
        ::fcntl(m_listen, F_SETFD, FD_CLOEXEC);
        m_several = sessions > 1;
        m_thread = std::thread([this, script, sessions] {
            timeval limit{20, 0};
            setsockopt(m_listen, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            for (int session = 0; session < sessions; ++session) {
                const int control = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (control < 0)
                    return;
                setsockopt(control, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                setsockopt(control, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                if (sessions == 1) {
                    m_control = control;
                    script(*this);
                    ::close(m_control);
                    return;
                }
                m_sessions.push_back(std::unique_ptr<ScriptedPeer>(new ScriptedPeer(control, script)));
            }
        });
    }

    ~ScriptedPeer()
    {
        finish();
        ::close(m_listen);
    }

    quint16 port() const { return m_port; }
    // The control connection, for scripts that send on their own.
    int socket() const { return m_control; }
    // Waits until the script has ended; a peer of several sessions takes no further one.
    void finish()
    {
        if (m_listen >= 0 && m_several)
            ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        for (const auto &session : m_sessions)
            session->finish();
    }

    void send(const QByteArray &bytes)
    {
        ::send(m_control, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    // Sends the bytes and waits a moment, so the next send arrives as a piece of its own.
    void sendPiece(const QByteArray &bytes)
    {
        send(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    // The next command line without CR LF; empty when the client closed.
    QByteArray command()
    {
        QByteArray line;
        char c;
        while (::recv(m_control, &c, 1, 0) == 1) {
            line += c;
            if (line.endsWith("\r\n"))
                return line.chopped(2);
        }
        return {};
    }
    // Connects to the address of a PORT argument "h1,h2,h3,h4,p1,p2" from the given local address;
    // the socket, or -1 when the connection could not be made.
    static int connectData(const QByteArray &portArgument, const char *fromAddress)
    {
        const QList<QByteArray> parts = portArgument.split(',');
        if (parts.size() != 6)
            return -1;
        const QByteArray host = parts[0] + '.' + parts[1] + '.' + parts[2] + '.' + parts[3];
        const int port = parts[4].toInt() * 256 + parts[5].toInt();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, fromAddress, &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(quint16(port));
        inet_pton(AF_INET, host.constData(), &remote.sin_addr);
        // A client that stops reading without closing must not hold the script (and the test
        // that waits for it) past the test's own time-outs.
        timeval limit{20, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
            ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) == 0)
            return fd;
        ::close(fd);
        return -1;
    }
    // connectData, then sends the data and closes; false when the connection could not be made.
    static bool connectAndSend(const QByteArray &portArgument, const char *fromAddress,
                               const QByteArray &data)
    {
        const int fd = connectData(portArgument, fromAddress);
        if (fd < 0)
            return false;
        ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
        ::close(fd);
        return true;
    }

private:
    // One session of several: the script on an accepted control connection.
    ScriptedPeer(int control, const Script &script) : m_control(control)
    {
        m_thread = std::thread([this, script] {
            script(*this);
            ::close(m_control);
        });
    }

    int m_listen = -1;
    int m_control = -1;
    quint16 m_port = 0;
    bool m_several = false;
    std::thread m_thread;
    std::vector<std::unique_ptr<ScriptedPeer>> m_sessions;
};

} // namespace transfertest
