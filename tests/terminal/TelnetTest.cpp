// The telnet client against a loopback peer: the negotiation byte for byte, data stripping,
// sending and the connection's life.
#include "terminal/Telnet.h"
#include "tests/support/FullListener.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::waitFor;

// Builds bytes from int values so that telnet bytes such as 255 can be written as plain numbers.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

struct Peer
{
    QTcpServer server;
    QTcpSocket *client = nullptr;
    QByteArray received;

    Peer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] { received += client->readAll(); });
        });
    }
    qint32 Port() const { return server.serverPort(); }
    void Send(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }
    // Everything received up to the end marker (IAC WONT 99, the answer to the probe DO 99).
    QByteArray AnswerTo(const QByteArray &bytes)
    {
        received.clear();
        // The probe DO 99 asks for an option the client does not support, so it answers WONT 99;
        // because the client answers in order, everything before that marker is its answer to
        // bytes.
        Send(bytes + Bytes({255, 253, 99}));
        const QByteArray marker = Bytes({255, 252, 99});
        if (!waitFor([&] { return received.endsWith(marker); }))
            return "<no answer>";
        return received.chopped(marker.size());
    }
};

// What the client sends on connecting, in telnet terms: IAC DO ECHO, DO SGA, WILL NAWS, WILL
// TTYPE, WILL TSPEED.
const QByteArray kOffers = Bytes({255, 253, 1, 255, 253, 3, 255, 251, 31, 255, 251, 24, 255, 251, 32});

struct Session
{
    Peer peer;
    Telnet telnet;
    bool connected = false;
    // The defaults, echo on and terminal VT100, produce exactly kOffers.
    explicit Session(bool echo = true, const QString &terminal = QStringLiteral("VT100"))
    {
        telnet.Echo = echo;
        telnet.Terminal = terminal;
        connected = telnet.Connect(QStringLiteral("127.0.0.1"), peer.Port());
        // Waits for the accepted socket so that tests can write through peer.client.
        waitFor([this] { return peer.client != nullptr; });
    }
};

TEST(Telnet, OffersAtConnectionInOrder)
{
    Session s;
    ASSERT_TRUE(s.connected);
    EXPECT_TRUE(s.telnet.IsConnected());
    ASSERT_TRUE(waitFor([&] { return s.peer.received.size() >= kOffers.size(); }));
    EXPECT_EQ(s.peer.received, kOffers);
}

TEST(Telnet, OffersWithoutEchoAndTerminal)
{
    Session s(false, QString());
    ASSERT_TRUE(s.connected);
    // Without echo the first offer becomes DONT ECHO, and without a terminal name there is no WILL
    // TTYPE.
    const QByteArray expected = Bytes({255, 254, 1, 255, 253, 3, 255, 251, 31, 255, 251, 32});
    ASSERT_TRUE(waitFor([&] { return s.peer.received.size() >= expected.size(); }));
    EXPECT_EQ(s.peer.received, expected);
    // With no terminal name, DO TTYPE is refused with WONT TTYPE; with echo off, WILL ECHO is
    // refused with DONT ECHO.
    EXPECT_EQ(s.peer.AnswerTo(Bytes({255, 253, 24})), Bytes({255, 252, 24}));
    EXPECT_EQ(s.peer.AnswerTo(Bytes({255, 251, 1})), Bytes({255, 254, 1}));
}

TEST(Telnet, AnswersNegotiationByteForByte)
{
    struct Step
    {
        const char *what;
        QByteArray sent;
        QByteArray answer;
    };
    // IAC SB TTYPE IS "VT100" IAC SE, the answer to both DO TTYPE and TTYPE SEND.
    const QByteArray ttype = Bytes({255, 251, 24, 255, 250, 24, 0, 86, 84, 49, 48, 48, 255, 240});
    // The terminal speed subnegotiation carries the text "57600,57600".
    const QByteArray tspeed = Bytes({255, 251, 32, 255, 250, 32, 0}) + "57600,57600" + Bytes({255, 240});
    // One session: the order matters for the SGA flags.
    const std::vector<Step> steps = {
        {"DO unsupported", Bytes({255, 253, 39}), Bytes({255, 252, 39})},
        {"WILL BINARY", Bytes({255, 251, 0}), Bytes({255, 254, 0})},
        {"WONT BINARY", Bytes({255, 252, 0}), {}},
        {"DO SGA", Bytes({255, 253, 3}), Bytes({255, 251, 3})},
        {"DO SGA again", Bytes({255, 253, 3}), {}},
        {"WONT SGA", Bytes({255, 252, 3}), {}},
        {"DO SGA after WONT", Bytes({255, 253, 3}), Bytes({255, 251, 3})},
        {"DONT SGA", Bytes({255, 254, 3}), {}},
        {"WILL SGA", Bytes({255, 251, 3}), {}},
        {"WILL ECHO", Bytes({255, 251, 1}), Bytes({255, 253, 1})},
        {"WILL ECHO again", Bytes({255, 251, 1}), {}},
        {"WONT ECHO", Bytes({255, 252, 1}), Bytes({255, 254, 1})},
        {"WONT ECHO again", Bytes({255, 252, 1}), {}},
        {"DONT other", Bytes({255, 254, 5}), {}},
        {"DONT NAWS", Bytes({255, 254, 31}), Bytes({255, 252, 31})},
        {"DONT NAWS again", Bytes({255, 254, 31}), {}},
        {"DO NAWS", Bytes({255, 253, 31}), Bytes({255, 250, 31, 0, 80, 0, 25, 255, 240})},
        {"DO TTYPE", Bytes({255, 253, 24}), ttype},
        {"TTYPE SEND", Bytes({255, 250, 24, 1, 255, 240}), ttype},
        {"DO TSPEED", Bytes({255, 253, 32}), tspeed},
        {"TSPEED SEND", Bytes({255, 250, 32, 1, 255, 240}), tspeed},
        {"DO AUTHENTICATION", Bytes({255, 253, 37}),
         Bytes({255, 251, 37, 255, 250, 37, 0, 0, 0, 0, 255, 240})},
        {"other subnegotiation", Bytes({255, 250, 24, 0, 65, 255, 240}), {}},
        {"overlong subnegotiation", Bytes({255, 250, 24, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 255, 240}),
         ttype},
        {"IAC NOP", Bytes({255, 241}), {}},
        {"DO SE", Bytes({255, 253, 240}), {}},
    };
    // Repeating a request already in force gets no answer: the second DO SGA is silent, yet after
    // WONT SGA the next DO SGA is answered again. The overlong subnegotiation is still read as
    // TTYPE SEND and answered with the terminal type, while NOP and DO SE get nothing.
    Session s;
    ASSERT_TRUE(s.connected);
    ASSERT_TRUE(waitFor([&] { return s.peer.received.size() >= kOffers.size(); }));
    // Comparing hex strings makes a failing step show the differing bytes.
    for (const auto &step : steps)
        EXPECT_EQ(s.peer.AnswerTo(step.sent).toHex(' '), step.answer.toHex(' ')) << step.what;
}

// The terminal's size goes to the server once it asked for it (DO NAWS) and at every change after,
// a byte 255 doubled; after DONT NAWS nothing more.
TEST(Telnet, TheWindowSizeGoesOutWhenAskedAndAtEveryChange)
{
    Session s;
    ASSERT_TRUE(s.connected);
    ASSERT_TRUE(waitFor([&] { return s.peer.received.size() >= kOffers.size(); }));
    // What a size change sends, up to the answer of a probe sent after it.
    auto sentFor = [&](int columns, int rows) {
        s.peer.received.clear();
        s.telnet.SetWindowSize(columns, rows);
        const QByteArray marker = Bytes({255, 252, 99});
        s.peer.Send(Bytes({255, 253, 99}));
        if (!waitFor([&] { return s.peer.received.endsWith(marker); }))
            return QByteArray("<no answer>").toHex(' ');
        return s.peer.received.chopped(marker.size()).toHex(' ');
    };
    // Before DO NAWS a change sends nothing, but the size is kept: DO NAWS is then answered with
    // 80x30.
    EXPECT_EQ(sentFor(80, 30), QByteArray());
    EXPECT_EQ(s.peer.AnswerTo(Bytes({255, 253, 31})).toHex(' '),
              Bytes({255, 250, 31, 0, 80, 0, 30, 255, 240}).toHex(' '));
    // For 132x255 the height byte 255 is sent doubled as 255 255, giving ten bytes in all.
    EXPECT_EQ(sentFor(132, 255), Bytes({255, 250, 31, 0, 132, 0, 255, 255, 255, 240}).toHex(' '));
    // Setting the same size again sends nothing.
    EXPECT_EQ(sentFor(132, 255), QByteArray());
    EXPECT_EQ(s.peer.AnswerTo(Bytes({255, 254, 31})).toHex(' '), Bytes({255, 252, 31}).toHex(' '));
    // Once DONT NAWS has been answered with WONT NAWS, size changes are no longer sent.
    EXPECT_EQ(sentFor(80, 40), QByteArray());
}

TEST(Telnet, DataBytesArriveStrippedBetweenCursorEvents)
{
    Session s;
    ASSERT_TRUE(s.connected);
    QList<QString> events;
    QObject::connect(&s.telnet, &Telnet::CharArrival,
                     [&](uchar ch) { events.append(QStringLiteral("c%1").arg(ch)); });
    QObject::connect(&s.telnet, &Telnet::Cursor, [&](bool visible) {
        events.append(visible ? QStringLiteral("on") : QStringLiteral("off"));
    });
    // 'a', then 255 255 (one data byte 255), then IAC WILL ECHO, a command that must not reach the
    // data, then 'b'.
    s.peer.Send(Bytes({'a', 255, 255, 255, 251, 1, 'b'}));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("c98")); }));
    // The cursor is turned back on after the last character, so the test waits for all five
    // events.
    waitFor([&] { return events.size() >= 5; });
    // The cursor is hidden before the first character of the block and shown again after the last.
    EXPECT_EQ(events, (QList<QString>{"off", "c97", "c255", "c98", "on"}));
}

TEST(Telnet, BlockArrivingDuringProcessingIsKept)
{
    Session s;
    ASSERT_TRUE(s.connected);
    QByteArray seen;
    bool sentSecond = false;
    QObject::connect(&s.telnet, &Telnet::CharArrival, [&](uchar ch) {
        seen.append(static_cast<char>(ch));
        if (!sentSecond) {
            // The handler runs the event loop, as a handler showing a dialog would.
            sentSecond = true;
            s.peer.Send("second");
            // settle runs the event loop inside the handler, so "second" arrives while "first" is
            // still being handed out, and it must be appended rather than lost.
            testsupport::settle(300);
        }
    });
    s.peer.Send("first");
    // 11 is the five bytes of "first" plus the six of "second".
    ASSERT_TRUE(waitFor([&] { return seen.size() == 11; }));
    EXPECT_EQ(seen, QByteArray("firstsecond"));
}

TEST(Telnet, SendDataDoublesByte255AndAddsNothing)
{
    Session s;
    ASSERT_TRUE(s.connected);
    ASSERT_TRUE(waitFor([&] { return s.peer.received.size() >= kOffers.size(); }));
    s.peer.received.clear();
    // Latin-1 "\xff" becomes byte 255, which goes out doubled; no line end is added.
    s.telnet.SendData(QString::fromLatin1("x\xff"
                                          "y"));
    ASSERT_TRUE(waitFor([&] { return s.peer.received.size() >= 4; }));
    EXPECT_EQ(s.peer.received, Bytes({'x', 255, 255, 'y'}));
}

TEST(Telnet, FailedConnectionsReturnFalse)
{
    Telnet telnet;
    QSignalSpy closed(&telnet, &Telnet::Closed);
    EXPECT_FALSE(telnet.Connect(QString(), 23)); // not resolvable: no event
    EXPECT_EQ(closed.count(), 0);
    // A refused port returns false and raises Closed exactly once.
    EXPECT_FALSE(telnet.Connect(QStringLiteral("127.0.0.1"), testsupport::freeLoopbackPort()));
    EXPECT_EQ(closed.count(), 1);
    telnet.SendData(QStringLiteral("ignored")); // not connected: nothing happens
    EXPECT_FALSE(telnet.IsConnected());
}

// The program ends while a connection to a receiver that does not answer is under way: the wait
// ends with the event loop instead of running on to its give-up, and nothing is left connecting.
TEST(Telnet, TheProgramsEndEndsTheConnectWait)
{
    testsupport::FullListener silent;
    ASSERT_NE(silent.port, 0);
    Telnet telnet;
    bool connected = true;
    qint64 afterQuit = -1;
    QElapsedTimer sinceQuit;
    // Connect runs inside exec, so the quit scheduled 300 ms later happens while Connect is still
    // waiting on the silent listener.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(300, [&] {
            sinceQuit.start();
            QCoreApplication::quit();
        });
        // The 60-second time limit is far longer than the test is allowed to take, so only the
        // quit can end the wait in time.
        connected = telnet.Connect(QStringLiteral("127.0.0.1"), silent.port, 60000);
        // afterQuit stays -1 if Connect returned before the quit ever happened.
        afterQuit = sinceQuit.isValid() ? sinceQuit.elapsed() : -1;
    });
    QCoreApplication::exec();
    EXPECT_FALSE(connected);
    EXPECT_GE(afterQuit, 0) << "the connect ended before the quit";
    // Connect must return within five seconds of the quit.
    EXPECT_LT(afterQuit, 5000);
    EXPECT_FALSE(telnet.IsConnected());
    // A later connect, with the program's loop gone, still works.
    Peer peer;
    EXPECT_TRUE(telnet.Connect(QStringLiteral("127.0.0.1"), peer.Port()));
}

TEST(Telnet, DisconnectAndPeerCloseRaiseClosed)
{
    Session s;
    ASSERT_TRUE(s.connected);
    QSignalSpy closed(&s.telnet, &Telnet::Closed);
    s.telnet.Disconnect();
    // Disconnect raises Closed at once, before any events run.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(s.telnet.IsConnected());
    // A second Disconnect on a closed connection raises nothing more.
    s.telnet.Disconnect();
    EXPECT_EQ(closed.count(), 1);

    Session other;
    ASSERT_TRUE(other.connected);
    QSignalSpy otherClosed(&other.telnet, &Telnet::Closed);
    // This time the peer ends the connection, and Closed must follow.
    other.peer.client->close();
    ASSERT_TRUE(waitFor([&] { return otherClosed.count() == 1; }));
    EXPECT_FALSE(other.telnet.IsConnected());
}

} // namespace

// A receiver whose telnet refuses every option but terminal type and window size: the refusals end
// the negotiation instead of starting an endless exchange of option messages.
TEST(Telnet, ARefusingReceiverGetsABoundedNegotiation)
{
    testsupport::SimulatedReceiver::Options options;
    options.telnet = true;
    // In "refusing" mode the simulated receiver refuses every option but terminal type and window
    // size.
    options.telnetMode = QStringLiteral("refusing");
    testsupport::SimulatedReceiver receiver(options);
    Telnet telnet;
    QByteArray text;
    QObject::connect(&telnet, &Telnet::CharArrival, [&](uchar c) { text.append(char(c)); });
    ASSERT_TRUE(telnet.Connect(receiver.host(), receiver.telnetPort()));
    // The login prompt is allowed up to 20 seconds to appear.
    ASSERT_TRUE(waitFor([&] { return text.contains("login: "); }, 20000));
    testsupport::settle(1000);
    // Counts the option messages the simulated receiver recorded among its requests.
    const auto optionMessages = [&] {
        int count = 0;
        for (const QJsonObject &r : receiver.requests())
            count += r.value("cmd").toString() == "option" ? 1 : 0;
        return count;
    };
    const int settled = optionMessages();
    // The whole negotiation, once settled, has at most 12 option messages.
    EXPECT_LE(settled, 12);
    testsupport::settle(500);
    EXPECT_EQ(optionMessages(), settled) << "the exchange has stopped";
    telnet.Disconnect();
}
