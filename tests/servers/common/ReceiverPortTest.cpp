// The servers take every HTTP port the profile editor accepts: 1 to 65535, above 32767 too.
#include "servers/common/ReceiverPage.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers one request with "OK" on a loopback port above 32767.
class HighPortPeer
{
public:
    // Tries ports from 40000 plus the process id modulo 2000, in steps of 7, and stops at the
    // first one that binds. For process id 12345 the first try is 40345. Each socket that fails to
    // bind is closed.
    HighPortPeer()
    {
        for (quint16 port = 40000 + quint16(::getpid() % 2000); port < 65535 && !m_port; port += 7) {
            m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(port);
            if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                ::listen(m_listener, 1) == 0)
                m_port = port;
            else
                ::close(m_listener);
        }
        if (m_port)
            m_thread = std::thread([this] { serveOne(); });
    }
    // shutdown wakes a thread still blocked in accept, so that it can be joined.
    ~HighPortPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 port() const { return m_port; }
    QByteArray request;

private:
    void serveOne()
    {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        char buffer[4096];
        // Reads until the blank line that ends the headers, or until the peer closes or fails.
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        // sizeof minus one leaves out the string's terminating NUL.
        const char answer[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";
        ::send(peer, answer, sizeof answer - 1, 0);
        ::close(peer);
    }
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(ReceiverPort, AHighPortIsFetchedFromAndNoPortIsRefused)
{
    HighPortPeer peer;
    // The port must be above 32767, the top of a signed 16-bit field.
    ASSERT_GT(peer.port(), 32767);
    EXPECT_EQ(qhs::servers::FetchReceiverPage(QStringLiteral("127.0.0.1"), QString::number(peer.port()),
                                              QStringLiteral("root"), QStringLiteral("dreambox"),
                                              QStringLiteral("/xml/boxstatus")),
              QStringLiteral("OK"));
    EXPECT_TRUE(peer.request.startsWith("GET /xml/boxstatus HTTP/1.0\r\n")) << peer.request.constData();

    // Zero, above 65535, negative, fractional, non-numeric and empty ports are each refused with
    // runtime_error.
    for (const char *port : {"0", "65536", "-80", "80.5", "abc", ""}) {
        SCOPED_TRACE(port);
        EXPECT_THROW(qhs::servers::FetchReceiverPage(QStringLiteral("127.0.0.1"), QString::fromLatin1(port),
                                                     QString(), QString(), QStringLiteral("/")),
                     std::runtime_error);
    }
}
