// The notifying socket against real loopback peers.
#include "platform/socket/CSocket.h"
#include "platform/socket/SocketModule.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::waitFor;

// A loopback peer that accepts one connection.
struct Peer
{
    // The accepted connection and everything read from it so far; received only grows, and tests
    // clear or chop it themselves.
    QTcpServer server;
    QTcpSocket *client = nullptr;
    QByteArray received;

    Peer()
    {
        // Port 0 lets the system pick a free loopback port, which Port() reads back.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // Only the latest pending connection is kept; each test connects to a peer once.
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] { received += client->readAll(); });
        });
    }
    qint32 Port() const { return server.serverPort(); }
};

struct Connected
{
    Peer peer;
    CSocket socket;
    // Waits until both ends see the connection; waitFor may time out, so tests still assert State
    // before relying on it.
    Connected()
    {
        socket.Connect(QStringLiteral("127.0.0.1"), peer.Port());
        waitFor([this] { return socket.State == CSocket::StateConnected && peer.client; });
    }
};

TEST(CSocket, ConnectsAndReportsBothEnds)
{
    Peer peer;
    CSocket socket;
    QSignalSpy connected(&socket, &CSocket::Connected);
    socket.Connect(QStringLiteral("127.0.0.1"), peer.Port());
    // Connect returns before the connection is made: State stays Connecting until the Connected
    // signal arrives.
    EXPECT_EQ(socket.State, CSocket::StateConnecting);
    ASSERT_TRUE(waitFor([&] { return connected.count() == 1; }));
    EXPECT_EQ(socket.State, CSocket::StateConnected);
    EXPECT_EQ(socket.RemoteHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(socket.RemotePort, peer.Port());
    EXPECT_GT(socket.LocalPort, 0);
}

TEST(CSocket, UnresolvableHostEndsAtOnceWithoutEvent)
{
    const qint16 users = SocketModule::WinsockUsers();
    CSocket socket;
    QSignalSpy errors(&socket, &CSocket::Error);
    QSignalSpy connected(&socket, &CSocket::Connected);
    // An empty host cannot be resolved, so Connect gives up before creating a handle or a
    // notification channel and leaves the user count unchanged.
    socket.Connect(QString(), 23);
    EXPECT_EQ(socket.State, CSocket::StateClosed);
    EXPECT_EQ(socket.SocketHandle, 0);
    EXPECT_FALSE(socket.HasNotificationChannel());
    EXPECT_EQ(SocketModule::WinsockUsers(), users);
    // Events are processed before counting so that any queued Error or Connected signal would be
    // delivered and counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.count() + connected.count(), 0);
}

TEST(CSocket, RefusedConnectionRaisesErrorAndReconnectReleasesOldChannel)
{
    const quint16 closedPort = testsupport::freeLoopbackPort();
    const qint16 users = SocketModule::WinsockUsers();
    CSocket socket;
    QSignalSpy errors(&socket, &CSocket::Error);
    socket.Connect(QStringLiteral("127.0.0.1"), closedPort);
    ASSERT_TRUE(waitFor([&] { return errors.count() == 1; }));
    // The second signal argument carries the error text; a refusal gives the Winsock text for
    // 10061.
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Connection refused."));
    EXPECT_EQ(socket.State, CSocket::StateClosed);
    // After a refusal the notification channel stays open and counts as one more socket user until
    // it is released.
    EXPECT_TRUE(socket.HasNotificationChannel());
    EXPECT_EQ(SocketModule::WinsockUsers(), users + 1);

    socket.Connect(QStringLiteral("127.0.0.1"), closedPort);
    EXPECT_EQ(SocketModule::WinsockUsers(), users + 1); // the old channel went first
    ASSERT_TRUE(waitFor([&] { return errors.count() == 2; }));
    // Disconnect releases the channel, bringing the user count back to where it started.
    socket.Disconnect();
    EXPECT_EQ(SocketModule::WinsockUsers(), users);
}

TEST(CSocket, SendDataBuildsBytesByType)
{
    struct SendCase
    {
        QVariant data;
        QString separator;
        QByteArray expected;
    };
    // An empty string with no separator sends nothing, while with a separator it sends the
    // separator alone; text becomes one byte per character, not UTF-8; a byte array is sent
    // unchanged, with no separator added even when one is set.
    const std::vector<SendCase> cases = {
        {QString(), QString(), QByteArray()},
        {QString(), QStringLiteral("\r\n"), QByteArray("\r\n")},
        {QStringLiteral("ab"), QStringLiteral("\r\n"), QByteArray("ab\r\n")},
        {QString::fromUtf16(u"\u00e9\u20ac"), QString(), QByteArray("\xe9\x80")},
        {QVariant::fromValue<qint16>(5), QString(), QByteArray("\x35\x00", 2)},
        {QVariant::fromValue<uchar>(255), QString(), QByteArray("\xff")},
        {QByteArray("\x00\x01\xff", 3), QStringLiteral("\r\n"), QByteArray("\x00\x01\xff", 3)},
    };
    for (const auto &c : cases) {
        Connected link;
        ASSERT_EQ(link.socket.State, CSocket::StateConnected);
        link.socket.LineSeparator = c.separator;
        // SendData returns 0 when the send succeeds.
        EXPECT_EQ(link.socket.SendData(c.data), 0);
        // The "|" marker is sent after the case's bytes: waiting for it shows they have all
        // arrived, chopping it leaves exactly them, and it gives the empty cases something to wait
        // for.
        link.socket.SendData(QByteArray("|"));
        ASSERT_TRUE(waitFor([&] { return link.peer.received.endsWith('|'); }));
        // The type name identifies which case failed.
        EXPECT_EQ(link.peer.received.chopped(1), c.expected) << c.data.typeName();
    }
}

TEST(CSocket, LineModeJoinsSplitLinesAndDropsTextAfterZero)
{
    Connected link;
    link.socket.LineSeparator = QStringLiteral("\r\n");
    QSignalSpy lines(&link.socket, &CSocket::LineDataArrival);
    link.peer.client->write("first li");
    link.peer.client->flush();
    // The pause lets "first li" be read on its own, so the socket must hold the unfinished line
    // until "ne\r\n" completes it as "first line".
    testsupport::settle(100);
    link.peer.client->write("ne\r\nsecond\r\nthird\r\n");
    ASSERT_TRUE(waitFor([&] { return lines.count() == 3; }));
    EXPECT_EQ(lines.at(0).at(0).toString(), QStringLiteral("first line"));
    EXPECT_EQ(lines.at(1).at(0).toString(), QStringLiteral("second"));
    EXPECT_EQ(lines.at(2).at(0).toString(), QStringLiteral("third"));
    EXPECT_EQ(lines.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));

    // 17 bytes with a zero byte after "lost": "kept" ends normally, and then the zero drops
    // "tail\r\n", separator included.
    link.peer.client->write(QByteArray("kept\r\nlost\0tail\r\n", 17));
    link.peer.client->flush();
    testsupport::settle(200);
    link.peer.client->write("end\r\n");
    ASSERT_TRUE(waitFor([&] { return lines.count() == 5; }));
    EXPECT_EQ(lines.at(3).at(0).toString(), QStringLiteral("kept"));
    // With its separator dropped, "lost" waited in the buffer and was completed by the next
    // block's "end\r\n", giving "lostend".
    EXPECT_EQ(lines.at(4).at(0).toString(), QStringLiteral("lostend"));
}

TEST(CSocket, BlocksArriveWholeAndPeerCloseRaisesClosed)
{
    Connected link;
    QSignalSpy blocks(&link.socket, &CSocket::DataArrival);
    QSignalSpy closed(&link.socket, &CSocket::Closed);
    // 5000 bytes are more than one block can hold, so several DataArrival signals are expected.
    const QByteArray payload(5000, 'x');
    link.peer.client->write(payload);
    link.peer.client->flush();
    QByteArray got;
    // Each poll rebuilds the whole from every block received so far, since more blocks may have
    // arrived since the last poll.
    ASSERT_TRUE(waitFor([&] {
        got.clear();
        for (const auto &args : blocks)
            got += args.at(0).toByteArray();
        return got.size() == payload.size();
    }));
    EXPECT_EQ(got, payload);
    for (const auto &args : blocks)
        EXPECT_LE(args.at(0).toByteArray().size(), 2000);
    link.peer.client->close();
    ASSERT_TRUE(waitFor([&] { return closed.count() == 1; }));
    EXPECT_EQ(link.socket.State, CSocket::StateClosed);
    // When the peer closes, State becomes Closed and the handle is reset to 0.
    EXPECT_EQ(link.socket.SocketHandle, 0);
}

TEST(CSocket, HardSendFailureEndsTheLoopWithTheError)
{
    Connected link;
    ASSERT_EQ(link.socket.State, CSocket::StateConnected);
    // The peer resets the connection; no events run, so the socket still believes it is connected.
    const int peerFd = static_cast<int>(link.peer.client->socketDescriptor());
    // Linger on with a zero timeout makes the close below reset the connection instead of ending
    // it normally.
    linger hard{1, 0};
    setsockopt(peerFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    link.peer.client->abort();
    QSignalSpy errors(&link.socket, &CSocket::Error);
    qint32 result = 0;
    QElapsedTimer clock;
    clock.start();
    // The first sends after the reset can still succeed because the local side has not yet heard
    // of it, so sending repeats every 10 ms until one fails or WaitMs passes.
    while (result == 0 && clock.elapsed() < testsupport::WaitMs) {
        result = link.socket.SendData(QByteArray(1000, 'y'));
        QThread::msleep(10);
    }
    EXPECT_NE(result, 0);
    // Only the failing send raises Error, so exactly one signal is expected, carrying a non-empty
    // text.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_FALSE(errors.at(0).at(1).toString().isEmpty());
}

TEST(CSocket, AcceptTakesPendingConnectionAndFailedAcceptIsNotConnected)
{
    // A listening socket on loopback, handed to a CSocket as its handle.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address has port 0, so bind picks a free loopback port, which getsockname then writes
    // back into address.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 5), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);

    CSocket server;
    // The raw listening handle is set directly so that Accept on another CSocket takes connections
    // from it.
    server.SocketHandle = listener;
    CSocket failed;
    QSignalSpy failedErrors(&failed, &CSocket::Error);
    failed.Accept(server); // nothing pending: the accept fails
    EXPECT_EQ(failed.State, CSocket::StateClosed);
    EXPECT_EQ(failed.SocketHandle, 0);
    EXPECT_FALSE(failed.HasNotificationChannel());
    EXPECT_EQ(failedErrors.count(), 1);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, ntohs(address.sin_port));
    ASSERT_TRUE(client.waitForConnected(testsupport::WaitMs));
    // The short pause gives the client's connection time to reach the listener's queue before
    // Accept is called.
    QThread::msleep(50);
    CSocket accepted;
    accepted.Accept(server);
    EXPECT_EQ(accepted.State, CSocket::StateConnected);
    EXPECT_EQ(accepted.RemoteHost, QStringLiteral("127.0.0.1"));
    QSignalSpy blocks(&accepted, &CSocket::DataArrival);
    client.write("hi");
    ASSERT_TRUE(waitFor([&] { return blocks.count() == 1; }));
    EXPECT_EQ(blocks.at(0).at(0).toByteArray(), QByteArray("hi"));
    // The handle is taken back from server before the descriptor is closed here, so the CSocket no
    // longer refers to it.
    server.SocketHandle = 0;
    ::close(listener);
}

TEST(CSocket, NotificationForUnknownHandleIsIgnored)
{
    // 987654 is not the handle of any socket here, so the read notification is ignored and the
    // procedure returns 0.
    EXPECT_EQ(SocketModule::SocketWindowProc(987654, SocketModule::kNotifyMessage,
                                             SocketModule::MakeLParam(SocketModule::FD_READ, 0)),
              0);
    // A zero handle with an empty lParam is likewise ignored.
    EXPECT_EQ(SocketModule::SocketWindowProc(0, SocketModule::kNotifyMessage, 0), 0);
}

TEST(SocketModule, ErrorTextsAndWords)
{
    // Known Winsock codes map to their texts, and an unknown code such as 12345 maps to an empty
    // string.
    EXPECT_EQ(SocketModule::GetWinsockErrorText(10061), QStringLiteral("Connection refused."));
    EXPECT_EQ(SocketModule::GetWinsockErrorText(11001), QStringLiteral("Host not found."));
    EXPECT_EQ(SocketModule::GetWinsockErrorText(12345), QString());
    // errno values are translated into the matching Winsock codes.
    EXPECT_EQ(SocketModule::ErrorCodeFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(SocketModule::ErrorCodeFromErrno(ETIMEDOUT), 10060);
    // MakeLParam packs the event into the low word and the error into the high word; LoWord and
    // HiWord take them apart again.
    EXPECT_EQ(SocketModule::LoWord(SocketModule::MakeLParam(16, 10061)), 16);
    EXPECT_EQ(SocketModule::HiWord(SocketModule::MakeLParam(16, 10061)), 10061);
    // ResolveHost returns the address in network byte order, the same value htonl gives for
    // loopback.
    EXPECT_EQ(SocketModule::ResolveHost(QStringLiteral("127.0.0.1")),
              static_cast<qint32>(htonl(INADDR_LOOPBACK)));
    EXPECT_EQ(SocketModule::GetIPOfHost(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
}

} // namespace
