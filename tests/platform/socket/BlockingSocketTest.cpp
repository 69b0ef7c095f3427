// The blocking socket on loopback: time-outs, end of data, and whom the listening socket takes.
#include "platform/socket/BlockingSocket.h"
#include "tests/support/TestPaths.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using qhs::socket::BlockingSocket;

namespace {

// Connects from fromAddress to the listening socket and sends text; the connection stays open
// for holdMs, then closes.
void connectFrom(const char *fromAddress, quint16 port, const QByteArray &text, int holdMs = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, fromAddress, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) == 0)
        ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    ::close(fd);
}

} // namespace

TEST(BlockingSocket, ListeningSocketTakesOnlyTheAllowedPeer)
{
    BlockingSocket listener;
    listener.setLocalAddress(QStringLiteral("127.0.0.1"));
    listener.setAcceptOnlyFrom(QStringLiteral("127.0.0.1"));
    listener.setTimeout(5000);
    ASSERT_EQ(listener.listen(), 0);
    ASSERT_TRUE(listener.isListening());
    const quint16 port = listener.localPortInUse();
    // The address in dotted parts followed by the port's high and low byte, all joined by commas:
    // port 40000 gives "156,64", as 156 * 256 + 64 = 40000.
    EXPECT_EQ(listener.portCommandAddress(),
              QStringLiteral("127,0,0,1,%1,%2").arg(port >> 8).arg(port & 0xFF));

    std::thread peers([port] {
        // The refused peer connects first and stays open for 200 ms, so accept must pass over it
        // and wait for the second connection.
        connectFrom("127.0.0.2", port, "intruder", 200);
        connectFrom("127.0.0.1", port, "server");
    });
    ASSERT_TRUE(listener.accept());
    EXPECT_TRUE(listener.isConnected());
    // Once a peer is taken, the same socket is connected and no longer listening.
    EXPECT_FALSE(listener.isListening());
    EXPECT_EQ(listener.peerAddress(), QStringLiteral("127.0.0.1"));
    QByteArray all;
    char block[64];
    int count;
    // read returns 0 once the peer has closed and a negative count on error or time-out.
    while ((count = listener.read(block, sizeof block)) > 0)
        all.append(block, count);
    peers.join();
    EXPECT_EQ(count, 0); // the peer closed
    EXPECT_EQ(all, QByteArray("server"));
}

TEST(BlockingSocket, WaitsEndWithTheirTimeOut)
{
    BlockingSocket listener;
    listener.setLocalAddress(QStringLiteral("127.0.0.1"));
    listener.setTimeout(200);
    ASSERT_EQ(listener.listen(), 0);
    // With no peer, accept gives up after the 200 ms time-out.
    EXPECT_FALSE(listener.accept()); // nobody comes

    // The socket can listen again after an accept that timed out.
    ASSERT_EQ(listener.listen(), 0);
    const quint16 port = listener.localPortInUse();
    BlockingSocket client;
    client.setHostName(QStringLiteral("127.0.0.1"));
    client.setRemotePort(port);
    client.setTimeout(200);
    ASSERT_EQ(client.connect(), 0);
    ASSERT_TRUE(listener.accept());
    QByteArray text;
    // A read on a silent peer ends with its time-out and returns less than 1.
    EXPECT_LT(client.readText(text, 512), 1); // the peer stays silent
    EXPECT_EQ(client.write("hello"), 5);
    EXPECT_EQ(listener.readText(text, 512), 5);
    EXPECT_EQ(text, QByteArray("hello"));
    client.close();
    // A write after close returns -1.
    EXPECT_EQ(client.write("late"), -1);
}

TEST(BlockingSocket, ConnectToAClosedPortOrNoHostFails)
{
    BlockingSocket client;
    client.setHostName(QStringLiteral("127.0.0.1"));
    // Nothing listens on this port, so the connect is refused.
    client.setRemotePort(testsupport::freeLoopbackPort());
    client.setTimeout(2000);
    EXPECT_NE(client.connect(), 0);
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.lastError().isEmpty());
    // A blank host name cannot be connected to either.
    client.setHostName(QStringLiteral("  "));
    EXPECT_NE(client.connect(), 0);
}
