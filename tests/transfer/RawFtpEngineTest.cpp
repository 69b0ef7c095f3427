// The raw FTP engine against a scripted peer (reply reading, login, data connection checks) and
// against pyftpdlib (transfers, missing files, a dropped session, cancel).
#include "transfer/engine/RawFtpEngine.h"
#include "core/helpers/ByteSizeText.h"
#include "tests/support/FullListener.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StallProbe.h"
#include "tests/transfer/FtpPeer.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using qhs::transfer::RawFtpEngine;
using namespace transfertest;

namespace {

class TestEngine : public RawFtpEngine
{
public:
    TestEngine() : RawFtpEngine([](int number) { return QStringLiteral("T%1 ").arg(number); })
    {
        controlTimeoutMs = 10000;
        dataTimeoutMs = 10000;
        connect(this, &RawFtpEngine::Message,
                [this](const QString &t) { messages << QStringLiteral("M:") + t; });
        connect(this, &RawFtpEngine::ErrorMessage,
                [this](const QString &t) { messages << QStringLiteral("E:") + t; });
    }

    QStringList messages;
    QString log;
    QStringList shownErrors;
    bool cancelOnFirstBlock = false;

protected:
    void LogMessageHook(const QString &piece) override { log += piece; }
    void ShowErrorHook(const QString &error) override { shownErrors << error; }
    void StatusTimerHook(bool enabled) override
    {
        if (enabled && cancelOnFirstBlock)
            gBoolFTPCancel = true;
    }
};

struct ReplyCase
{
    const char *name;
    QList<QByteArray> pieces;
    qint16 code;
    const char *text;
    qint16 nextCode = -1; // the reply after it, when the case holds one
};

} // namespace

TEST(RawFtpEngineReplies, JoinsLinesAndPiecesAsTheReceiverSendsThem)
{
    const ReplyCase cases[] = {
        {"multi-line reply in one piece",
         {"220-Welcome\r\n220-to the box\r\n220 ready\r\n"},
         220,
         "Welcome to the box ready"},
        {"multi-line reply over two pieces", {"213-first\r\n", "213 second\r\n"}, 213, "first second"},
        {"line split inside the code and the text", {"21", "3 split", "ted\r\n"}, 213, "splitted"},
        {"a following reply in the same piece waits for its turn",
         {"150 go\r\n226 done\r\n"},
         150,
         "go",
         226},
        {"short one-line reply", {"25\r\n"}, 25, ""},
        // A multi-line reply ends only at a line of its own code and a blank; the lines inside may
        // hold any text.
        {"inner lines of any text",
         {"220-Welcome\r\nto the box\r\n 220 indented\r\n25\r\n220-still inside\r\n", "220 ready\r\n"},
         220,
         "Welcome to the box  220 indented 25 still inside ready"},
        {"inner line with another code",
         {"211-Features:\r\n213 SIZE\r\n211 End\r\n"},
         211,
         "Features: 213 SIZE End"},
        {"missing file", {"550 No such file\r\n"}, 550, "No such file"},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&c](ScriptedPeer &p) {
            p.sendPiece("220 hi\r\n");
            if (p.command() != "NOOP")
                return;
            for (const QByteArray &piece : c.pieces)
                p.sendPiece(piece);
            p.command();
        });
        TestEngine engine;
        ASSERT_TRUE(engine.FtpConnect(QStringLiteral(" 127.0.0.1 "), peer.port()));
        QString text;
        EXPECT_EQ(engine.FtpCommandEx(QStringLiteral("NOOP"), text), c.code);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        if (c.nextCode >= 0) {
            EXPECT_EQ(engine.FtpGetResult(text), c.nextCode);
            EXPECT_EQ(text, QStringLiteral("done"));
        }
        engine.SockDisconnect();
    }
}

// A 4xx or 5xx reply is the refusal of the command it answers, whatever its number; only a positive
// reply that command cannot get is out of step, and ends the session.
TEST(RawFtpEngineReplies, ARefusalFitsAnyCommandAndOnlyAPositiveReplyIsOutOfStep)
{
    using To = RawFtpEngine::ReplyTo;
    const struct
    {
        To to;
        QByteArray reply;
        bool outOfStep;
    } cases[] = {
        {To::Port, "425 Can't open data connection", false},
        {To::Size, "450 Busy", false},
        {To::Size, "451 Local error", false},
        {To::TransferStart, "451 Local error", false},
        {To::TransferStart, "425 No data connection", false},
        {To::Type, "553 Odd", false},
        {To::TransferEnd, "426 Aborted", false},
        {To::Size, "213 94000", false},
        {To::Port, "150 Opening", true},
        {To::Size, "226 Done", true},
        {To::TransferStart, "213 94000", true},
        {To::Type, "221 Goodbye", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        ScriptedPeer peer([&c](ScriptedPeer &p) {
            p.sendPiece("220 hi\r\n");
            p.command();
            p.send(c.reply + "\r\n");
            p.command();
        });
        TestEngine engine;
        ASSERT_TRUE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
        ASSERT_TRUE(engine.FtpSendCommands({QStringLiteral("NOOP")}));
        QString text;
        const qint16 code = engine.FtpGetResultTo(c.to, text);
        EXPECT_EQ(engine.answeredOutOfStep(), c.outOfStep);
        EXPECT_EQ(code, c.outOfStep ? 0 : c.reply.left(3).toShort());
        EXPECT_EQ(engine.sockCmd.isConnected(), !c.outOfStep);
        engine.SockDisconnect();
        peer.finish();
    }
}

// A reply line of 1 MiB is no reply: the engine gives the connection up instead of reading on.
TEST(RawFtpEngineReplies, AnOverlongReplyLineIsRefused)
{
    ScriptedPeer peer([](ScriptedPeer &p) {
        p.send("220 " + QByteArray(1 << 20, 'x') + "\r\n");
        p.command();
    });
    TestEngine engine;
    EXPECT_FALSE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
    EXPECT_FALSE(engine.sockCmd.isConnected());
    EXPECT_EQ(engine.shownErrors, QStringList{QStringLiteral("The server's reply line is too long")});
}

// A reply of endless continuation lines (each short) is refused once the reply passes 1 MiB,
// long before the 64 MiB the server would send; the log holds no more than was read.
TEST(RawFtpEngineReplies, AnOverlongContinuationIsRefusedEarly)
{
    std::atomic<qint64> sent{0};
    ScriptedPeer peer([&sent](ScriptedPeer &p) {
        const QByteArray line = "220-" + QByteArray(1020, 'x') + "\r\n";
        const QByteArray block = line.repeated(64);
        while (sent < (qint64(64) << 20)) {
            if (::send(p.socket(), block.constData(), size_t(block.size()), MSG_NOSIGNAL) <= 0)
                break;
            sent += block.size();
        }
    });
    TestEngine engine;
    EXPECT_FALSE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
    EXPECT_FALSE(engine.sockCmd.isConnected());
    EXPECT_EQ(engine.shownErrors, QStringList{QStringLiteral("The server's reply is too long")});
    EXPECT_LE(engine.log.size(), (1 << 20) + 64 * 1024);
    EXPECT_LT(sent.load(), qint64(64) << 20);
}

// A line end or NUL in a command's argument would make a command of its own: nothing is sent.
TEST(RawFtpEngineReplies, CommandsWithLineEndsOrNulAreRefusedAndNotSent)
{
    QList<QByteArray> commands;
    ScriptedPeer peer([&commands](ScriptedPeer &p) {
        p.sendPiece("220 hi\r\n");
        for (QByteArray c = p.command(); !c.isEmpty(); c = p.command()) {
            commands << c;
            p.send("200 ok\r\n");
        }
    });
    TestEngine engine;
    ASSERT_TRUE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
    const QString refused[] = {
        QStringLiteral("MDTM /hdd/movie/a.eit\r\nDELE /hdd/movie/b.ts"),
        QStringLiteral("MDTM /hdd/movie/a.eit\nDELE /hdd/movie/b.ts"),
        QStringLiteral("MDTM /hdd/movie/a.eit\rDELE /hdd/movie/b.ts"),
        QStringLiteral("MDTM /hdd/movie/a") + QChar(0) + QStringLiteral("b.ts"),
    };
    for (const QString &command : refused) {
        EXPECT_EQ(engine.FtpCommand(command), 0) << command.toStdString();
        EXPECT_FALSE(engine.FtpSendCommands({QStringLiteral("NOOP"), command}));
    }
    EXPECT_EQ(engine.FtpCommand(QStringLiteral("MDTM /hdd/movie/a.ts")), 200);
    engine.SockDisconnect();
    peer.finish();
    EXPECT_EQ(commands, QList<QByteArray>{"MDTM /hdd/movie/a.ts"});
    EXPECT_EQ(engine.messages.count(QStringLiteral("E:T3200 ")), 8);
}

// Also where the server kept quiet a while first: the close ends the wait at once, not its time-out.
TEST(RawFtpEngineReplies, ClosedControlConnectionGivesCodeZeroAndClosesTheSocket)
{
    for (const int quietMs : {0, 700}) {
        SCOPED_TRACE(quietMs);
        ScriptedPeer peer([quietMs](ScriptedPeer &p) {
            p.sendPiece("220 hi\r\n");
            p.command();
            std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
            p.send("200 half a rep");
        });
        TestEngine engine;
        engine.controlTimeoutMs = 600000;
        ASSERT_TRUE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
        QString text;
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(engine.FtpCommandEx(QStringLiteral("NOOP"), text), 0);
        EXPECT_LT(waited.elapsed(), 30000);
        EXPECT_FALSE(engine.sockCmd.isConnected());
        // A command on the dropped connection is reported through the error hook.
        EXPECT_EQ(engine.FtpCommand(QStringLiteral("NOOP")), 0);
        EXPECT_EQ(engine.shownErrors,
                  QStringList{QStringLiteral("Connection with the server has been terminated")});
    }
}

TEST(RawFtpEngineSession, LoginAcceptsUserAnsweredWith230WithoutPassword)
{
    QList<QByteArray> commands;
    ScriptedPeer peer([&commands](ScriptedPeer &p) {
        p.sendPiece("220 hi\r\n");
        commands << p.command();
        p.sendPiece("230 welcome\r\n");
        commands << p.command();
    });
    TestEngine engine;
    engine.aIP = QStringLiteral("127.0.0.1");
    engine.aPort = QString::number(peer.port());
    engine.aLogin = QStringLiteral(" root ");
    engine.aPassword = QStringLiteral("secret");
    EXPECT_TRUE(engine.SockConnect());
    engine.SockDisconnect();
    // The peer's list is whole (and no longer written) once its thread has ended.
    peer.finish();
    EXPECT_EQ(commands, (QList<QByteArray>{"USER root", ""}));
}

// The login of a row: PASS goes only to a server that asked for it with 331, and the owner's batch
// goes out in the password's write (or alone after a USER answered with 230). USER's reply decides;
// a greeting given as two 220 replies is one greeting, not USER's answer.
TEST(RawFtpEngineSession, APasswordGoesOnlyToAServerThatAskedForIt)
{
    const struct
    {
        const char *name;
        QByteArray greeting;
        QByteArray userReply;
        QByteArray passReply; // empty: the receiver closes after USER's reply
        const char *message;  // the login's last message, where it fails
        QList<QByteArray> commands;
    } cases[] = {
        {"USER 331, PASS 230",
         "220 ready",
         "331 password please",
         "230 in",
         nullptr,
         {"USER root", "PASS dreambox", "NOOP", ""}},
        {"a greeting in two 220 lines",
         "220 ready\r\n220 welcome",
         "331 password please",
         "230 in",
         nullptr,
         {"USER root", "PASS dreambox", "NOOP", ""}},
        {"USER 230 at once", "220 ready", "230 no password needed", "", nullptr, {"USER root", "NOOP", ""}},
        {"USER refused, then closed", "220 ready", "530 no such user", "", "M:T2004 ", {"USER root", ""}},
        {"USER 421, then closed", "220 ready", "421 too many users", "", "M:T4421 ", {"USER root", ""}},
        {"PASS refused",
         "220 ready",
         "331 password please",
         "530 wrong password",
         "M:T2004 ",
         {"USER root", "PASS dreambox", ""}},
        {"PASS 421",
         "220 ready",
         "331 password please",
         "421 too many users",
         "M:T4421 ",
         {"USER root", "PASS dreambox", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> commands;
        ScriptedPeer peer([&](ScriptedPeer &p) {
            p.send(c.greeting + "\r\n");
            for (QByteArray line = p.command();; line = p.command()) {
                commands << line;
                if (line.startsWith("USER"))
                    p.send(c.userReply + "\r\n");
                else if (line.startsWith("PASS") && !c.passReply.isEmpty())
                    p.send(c.passReply + "\r\n");
                else if (line == "NOOP")
                    p.send("200 noop\r\n");
                else
                    return;
            }
        });
        TestEngine engine;
        engine.loginInOneWrite = true;
        engine.controlTimeoutMs = 2000;
        engine.aIP = QStringLiteral("127.0.0.1");
        engine.aPort = QString::number(peer.port());
        engine.aLogin = QStringLiteral("root");
        engine.aPassword = QStringLiteral("dreambox");
        const bool in = engine.SockConnect();
        EXPECT_EQ(in, c.message == nullptr);
        if (in)
            EXPECT_EQ(engine.FtpCommand(QStringLiteral("NOOP")), 200);
        else
            EXPECT_EQ(engine.messages.last(), QString::fromLatin1(c.message));
        engine.SockDisconnect();
        peer.finish();
        EXPECT_EQ(commands, c.commands);
    }
}

TEST(RawFtpEngineSession, FailuresReportTheirTexts)
{
    FtpPeer server;
    struct Case
    {
        const char *name;
        QString host;
        QString password;
        QStringList messages;
    };
    const Case cases[] = {
        {"empty host",
         QStringLiteral("  "),
         QStringLiteral("dreambox"),
         {QStringLiteral("M:T2300   ..."), QStringLiteral("M:T2005   ")}},
        {"refused login",
         QStringLiteral("127.0.0.1"),
         QStringLiteral("wrong"),
         {QStringLiteral("M:T2300 127.0.0.1..."), QStringLiteral("M:T2004 ")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine engine;
        engine.aIP = c.host;
        engine.aPort = QString::number(server.port());
        engine.aLogin = QStringLiteral("root");
        engine.aPassword = c.password;
        EXPECT_FALSE(engine.SockConnect());
        EXPECT_EQ(engine.messages, c.messages);
        EXPECT_FALSE(engine.sockCmd.isConnected());
    }
}

// A receiver that greets and then answers the login with nothing, silent until the time-out or
// closing the connection, has refused nothing: the text says there was no answer.
TEST(RawFtpEngineSession, ALoginWithoutAnAnswerIsNoRefusal)
{
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closed after the greeting" : "silent after the greeting");
        ScriptedPeer peer([closes](ScriptedPeer &p) {
            p.send("220 ready\r\n");
            if (closes)
                return;
            // USER, then nothing more until the client goes.
            while (!p.command().isEmpty()) {
            }
        });
        TestEngine engine;
        // The time-out is what is tested here: the engine's own wait for the reply.
        engine.controlTimeoutMs = 500;
        engine.aIP = QStringLiteral("127.0.0.1");
        engine.aPort = QString::number(peer.port());
        engine.aLogin = QStringLiteral("root");
        engine.aPassword = QStringLiteral("dreambox");
        EXPECT_FALSE(engine.SockConnect());
        EXPECT_EQ(engine.messages,
                  (QStringList{QStringLiteral("M:T2300 127.0.0.1..."), QStringLiteral("M:T4280 ")}));
        EXPECT_FALSE(engine.sockCmd.isConnected());
        peer.finish();
    }
}

// A receiver that serves no further session answers the login with 421, to USER or to PASS, and
// may close at once: the text says it is busy, not that the user name or password is wrong.
TEST(RawFtpEngineSession, ALoginTurnedAwayWith421SaysTheReceiverIsBusy)
{
    const struct
    {
        const char *name;
        bool atPass;
        bool closes;
    } cases[] = {{"421 to USER", false, false},
                 {"421 to USER, then closed", false, true},
                 {"421 to PASS, then closed", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&c](ScriptedPeer &p) {
            p.send("220 ready\r\n");
            p.command();
            if (c.atPass) {
                p.send("331 password please\r\n");
                p.command();
            }
            p.send("421 Too many users, try again later\r\n");
            if (c.closes)
                return;
            while (!p.command().isEmpty()) {
            }
        });
        TestEngine engine;
        engine.aIP = QStringLiteral("127.0.0.1");
        engine.aPort = QString::number(peer.port());
        engine.aLogin = QStringLiteral("root");
        engine.aPassword = QStringLiteral("dreambox");
        EXPECT_FALSE(engine.SockConnect());
        EXPECT_EQ(engine.messages,
                  (QStringList{QStringLiteral("M:T2300 127.0.0.1..."), QStringLiteral("M:T4421 ")}));
        EXPECT_FALSE(engine.sockCmd.isConnected());
        peer.finish();
    }
}

// A receiver that serves no further session may say so in its greeting: that it is busy, not that it
// did not answer; also where a row's USER went out with the connection and the receiver closes with it
// unread.
TEST(RawFtpEngineSession, AGreetingOf421SaysTheReceiverIsBusy)
{
    for (const bool userAhead : {false, true}) {
        SCOPED_TRACE(userAhead ? "USER sent with the connection" : "USER after the greeting");
        ScriptedPeer peer([](ScriptedPeer &p) {
            p.send("421 Too many connections, try again later\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        TestEngine engine;
        engine.loginInOneWrite = userAhead;
        engine.aIP = QStringLiteral("127.0.0.1");
        engine.aPort = QString::number(peer.port());
        engine.aLogin = QStringLiteral("root");
        EXPECT_FALSE(engine.SockConnect());
        EXPECT_EQ(engine.messages,
                  (QStringList{QStringLiteral("M:T2300 127.0.0.1..."), QStringLiteral("M:T4421 ")}));
        peer.finish();
    }
}

TEST(RawFtpEngineSession, RefusedConnectionReportsTheAddress)
{
    TestEngine engine;
    engine.aIP = QStringLiteral("127.0.0.1");
    engine.aPort = QString::number(testsupport::freeLoopbackPort());
    EXPECT_FALSE(engine.SockConnect());
    EXPECT_EQ(engine.messages.last(), QStringLiteral("M:T2005 127.0.0.1"));
}

class RawFtpEngineTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.aIP = QStringLiteral("127.0.0.1");
        engine.aPort = QString::number(server.port());
        engine.aLogin = QStringLiteral("root");
        engine.aPassword = QStringLiteral("dreambox");
        engine.giBufferSize = 16000;
        ASSERT_TRUE(engine.SockConnect());
        local.setFileName(folder.filePath(QStringLiteral("y.ts")));
        ASSERT_TRUE(local.open(QIODevice::ReadWrite));
    }

    FtpPeer server;
    TestEngine engine;
    QTemporaryDir folder;
    QFile local;
};

TEST_F(RawFtpEngineTransfer, ReceivesAPartAndAppendsTheNextOne)
{
    const QByteArray first = pattern(100000, 'a');
    const QByteArray second = pattern(5000, 'A');
    server.put(QStringLiteral("/hdd/movie/x.ts"), first);
    server.put(QStringLiteral("/hdd/movie/x.ts.001"), second);
    local.write("stale content that must go");

    EXPECT_TRUE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/x.ts"), local, 105000, 1));
    EXPECT_TRUE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/x.ts.001"), local, 105000, 2));
    local.close();
    EXPECT_EQ(readAll(local.fileName()), first + second);
    EXPECT_FALSE(engine.gboolFTPError);
    EXPECT_EQ(engine.gdblBytesDone, 105000);
    EXPECT_EQ(engine.gstrPercent, QStringLiteral("100"));
    EXPECT_EQ(engine.gstrBytes, RawFtpEngine::FormatByteSize(105000) + QStringLiteral("T472 ") +
                                    RawFtpEngine::FormatByteSize(105000));
    // Whether the whole file arrived is for the owner to say, not each part.
    EXPECT_EQ(engine.messages.mid(1), QStringList());
}

TEST_F(RawFtpEngineTransfer, MissingRemoteFileIsNoErrorAndLeavesTheLocalFile)
{
    local.write("kept");
    local.flush();
    EXPECT_FALSE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/none.eit"), local, 0, 0));
    EXPECT_FALSE(engine.gboolFTPError);
    EXPECT_EQ(engine.lastRetrCode(), 550);
    EXPECT_EQ(engine.messages.size(), 1); // the session text only: no event for the missing file
    local.close();
    EXPECT_EQ(readAll(local.fileName()), QByteArray("kept"));

    // The session is still in step: the next file comes whole.
    server.put(QStringLiteral("/hdd/movie/x.eit"), "event");
    ASSERT_TRUE(local.open(QIODevice::ReadWrite));
    EXPECT_TRUE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/x.eit"), local, 0, 0));
    local.close();
    EXPECT_EQ(readAll(local.fileName()), QByteArray("event"));
}

TEST_F(RawFtpEngineTransfer, EmptyRemoteFileGivesAnEmptyPart)
{
    server.put(QStringLiteral("/hdd/movie/empty.ts"), {});
    local.write("old");
    EXPECT_TRUE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/empty.ts"), local, 10, 1));
    EXPECT_EQ(local.size(), 0);
}

TEST_F(RawFtpEngineTransfer, WithoutATotalBytesAreCountedButNoProgressChanges)
{
    server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(40000, 'b'));
    EXPECT_TRUE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/x.ts"), local, 0, 1));
    EXPECT_EQ(engine.gdblBytesDone, 40000);
    EXPECT_TRUE(engine.gstrPercent.isEmpty());
    EXPECT_TRUE(engine.gstrBytes.isEmpty());
    EXPECT_TRUE(engine.strTimeElapsed.isEmpty());
}

TEST_F(RawFtpEngineTransfer, CancelEndsThePartAfterTheBlockInHand)
{
    server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(2000000, 'c'));
    engine.cancelOnFirstBlock = true;
    EXPECT_TRUE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/x.ts"), local, 2000000, 1));
    EXPECT_FALSE(engine.gboolFTPError);
    EXPECT_EQ(engine.messages.last(), QStringLiteral("M:T2304 "));
    EXPECT_EQ(engine.gdblBytesDone, local.size());
    EXPECT_LE(local.size(), 16000 * RawFtpEngine::kBuffersPerRead);
    EXPECT_GT(local.size(), 0);
}

TEST(RawFtpEngineDrop, SessionDroppedMidTransferIsAFailedPart)
{
    FtpPeer server(QStringLiteral("root"), QStringLiteral("dreambox"), 50000);
    server.put(QStringLiteral("/hdd/movie/drop.ts"), pattern(500000, 'd'));
    TestEngine engine;
    engine.aIP = QStringLiteral("127.0.0.1");
    engine.aPort = QString::number(server.port());
    engine.aLogin = QStringLiteral("root");
    engine.aPassword = QStringLiteral("dreambox");
    ASSERT_TRUE(engine.SockConnect());
    QTemporaryDir folder;
    QFile local(folder.filePath(QStringLiteral("y.ts")));
    ASSERT_TRUE(local.open(QIODevice::ReadWrite));
    EXPECT_FALSE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/drop.ts"), local, 500000, 1));
    EXPECT_TRUE(engine.gboolFTPError);
    EXPECT_LT(local.size(), 500000);
}

// A receiver that stops sending mid-transfer without closing: a cancel ends the part at once and as
// cancelled, although neither connection would time out for minutes.
TEST(RawFtpEngineStall, ACancelDuringAStallEndsThePart)
{
    testsupport::SimulatedReceiver receiver;
    {
        QFile remote(receiver.localPath("/hdd/movie/stall.ts"));
        ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
        remote.write(pattern(300000, 's'));
    }
    receiver.setData(QJsonObject{{"ftp", QJsonObject{{"stall_after", 65536}, {"match", "stall"}}}});
    TestEngine engine;
    engine.controlTimeoutMs = 600000;
    engine.dataTimeoutMs = 600000;
    engine.aIP = receiver.host();
    engine.aPort = QString::number(receiver.ftpPort());
    engine.aLogin = receiver.user();
    engine.aPassword = receiver.password();
    ASSERT_TRUE(engine.SockConnect());
    QTemporaryDir folder;
    QFile local(folder.filePath(QStringLiteral("y.ts")));
    ASSERT_TRUE(local.open(QIODevice::ReadWrite));
    // The cancel comes while the transfer hangs (as the user's click does, through the event loop).
    QTimer::singleShot(1500, [&] { engine.gBoolFTPCancel = true; });
    engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/stall.ts"), local, 300000, 1);
    EXPECT_FALSE(engine.gboolFTPError);
    EXPECT_EQ(engine.messages.last(), QStringLiteral("M:T2304 "));
    EXPECT_EQ(local.size(), 65536);
}

TEST(RawFtpEngineDataConnection, ListensOnTheControlAddressAndTakesDataOnlyFromTheServer)
{
    QByteArray portArgument;
    bool foreignConnected = false;
    ScriptedPeer peer([&](ScriptedPeer &p) {
        p.sendPiece("220 hi\r\n");
        portArgument = p.command().mid(5);
        p.sendPiece("200 PORT ok\r\n");
        p.command();
        p.sendPiece("200 binary\r\n");
        p.command();
        p.sendPiece("150 opening\r\n");
        // Someone else on the network gets there first; then the server sends the file.
        foreignConnected = ScriptedPeer::connectAndSend(portArgument, "127.0.0.2", "FOREIGN");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ScriptedPeer::connectAndSend(portArgument, "127.0.0.1", "recording");
        p.sendPiece("226 done\r\n");
    });
    TestEngine engine;
    ASSERT_TRUE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
    QTemporaryDir folder;
    QFile local(folder.filePath(QStringLiteral("y.ts")));
    ASSERT_TRUE(local.open(QIODevice::ReadWrite));
    EXPECT_TRUE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/x.ts"), local, 0, 1));
    local.close();
    EXPECT_EQ(readAll(local.fileName()), QByteArray("recording"));
    peer.finish();
    EXPECT_TRUE(portArgument.startsWith("127,0,0,1,")) << portArgument.constData();
    EXPECT_TRUE(foreignConnected);
}

// A server that never opens the data connection (a firewall in between): a cancel ends the wait
// within the read slice, and the event loop runs meanwhile.
TEST(RawFtpEngineDataConnection, ACancelEndsTheWaitForTheDataConnection)
{
    ScriptedPeer peer([](ScriptedPeer &p) {
        p.sendPiece("220 hi\r\n");
        p.command();
        p.sendPiece("200 PORT ok\r\n");
        p.command();
        p.sendPiece("200 binary\r\n");
        p.command();
        p.sendPiece("150 opening\r\n");
        // The server gives up on the data connection once the client aborted it.
        p.command();
    });
    TestEngine engine;
    engine.dataTimeoutMs = 20000;
    ASSERT_TRUE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
    QTemporaryDir folder;
    QFile local(folder.filePath(QStringLiteral("y.ts")));
    ASSERT_TRUE(local.open(QIODevice::ReadWrite));
    testsupport::StallProbe probe;
    QTimer::singleShot(100, [&] { engine.gBoolFTPCancel = true; });
    EXPECT_FALSE(engine.FTPGetFile(local.fileName(), QStringLiteral("/hdd/movie/x.ts"), local, 0, 1));
    EXPECT_LT(probe.longestStallMs(), testsupport::StallProbe::BoundMs());
    EXPECT_FALSE(engine.gboolFTPError);
    EXPECT_EQ(engine.messages.last(), QStringLiteral("M:T2304 "));
    engine.SockDisconnect();
}

// StopWaits from another thread ends a wait for a reply that never comes.
TEST(RawFtpEngineReplies, StopWaitsEndsAWaitForASilentServer)
{
    ScriptedPeer peer([](ScriptedPeer &p) { p.command(); });
    TestEngine engine;
    engine.controlTimeoutMs = 600000;
    std::thread stopper([&engine] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        engine.StopWaits();
    });
    EXPECT_FALSE(engine.FtpConnect(QStringLiteral("127.0.0.1"), peer.port()));
    stopper.join();
    EXPECT_FALSE(engine.sockCmd.isConnected());
}

// A reply whose lines keep coming has one bound for the whole of it, and a cancel ends every wait of
// the control connection: its connect, a silent reply and one that trickles. The receiver here would
// hold each of them for many seconds.
TEST(RawFtpEngineReplies, AReplyHasOneBoundAndACancelEndsEveryWait)
{
    // Continuation lines of a greeting, one every 100 ms for 15 s, while the client listens.
    const auto trickle = [](ScriptedPeer &p) {
        p.send("220-hello\r\n");
        for (int i = 0; i < 150; ++i) {
            if (::send(p.socket(), " more\r\n", 7, MSG_NOSIGNAL) != 7)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        p.send("220 end\r\n");
    };
    // No greeting at all for 15 s, while the client stays.
    const auto silent = [](ScriptedPeer &p) {
        for (int i = 0; i < 750; ++i) {
            char c;
            if (::recv(p.socket(), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const struct
    {
        const char *name;
        std::function<void(ScriptedPeer &)> script; // empty: a host that never takes the connection
        bool cancel;
        bool cancelledBefore = false; // the cancel came before the connect
    } cases[] = {
        {"a greeting that never ends", trickle, false},
        {"a cancel while the greeting trickles", trickle, true},
        {"a cancel before the greeting's wait began", trickle, true, true},
        {"a cancel while the server is silent", silent, true},
        {"a cancel during the connect", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ScriptedPeer> peer;
        testsupport::FullListener full;
        quint16 port = full.port;
        if (c.script) {
            peer = std::make_unique<ScriptedPeer>(c.script);
            port = peer->port();
        }
        TestEngine engine;
        // Without a cancel the whole reply's bound ends it; with one, nothing but the cancel could.
        engine.controlTimeoutMs = c.cancel ? 20000 : 1000;
        engine.gBoolFTPCancel = c.cancelledBefore;
        if (c.cancel)
            QTimer::singleShot(300, [&engine] { engine.gBoolFTPCancel = true; });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(engine.FtpConnect(QStringLiteral("127.0.0.1"), port));
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(engine.sockCmd.isConnected());
        engine.SockDisconnect();
        if (peer)
            peer->finish();
    }
}

TEST(RawFtpEngineFormat, ByteSizesAndSeconds)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RawFtpEngine::FormatByteSize(QString()), QString());
    EXPECT_EQ(RawFtpEngine::FormatByteSize(0), QStringLiteral("0.00 Bytes"));
    EXPECT_EQ(RawFtpEngine::FormatByteSize(1023), QStringLiteral("1,023.00 Bytes"));
    EXPECT_EQ(RawFtpEngine::FormatByteSize(1536), QStringLiteral("1.50 KB"));
    EXPECT_EQ(RawFtpEngine::FormatByteSize(Q_INT64_C(5) * 1024 * 1024), QStringLiteral("5.00 MB"));
    // Recordings beyond 4 GiB keep their size.
    EXPECT_EQ(RawFtpEngine::FormatByteSize(Q_INT64_C(6) * 1024 * 1024 * 1024), QStringLiteral("6.00 GB"));
    EXPECT_EQ(RawFtpEngine::FormatByteSize(Q_INT64_C(3000) * 1024 * 1024 * 1024),
              QStringLiteral("3,000.00 GB"));
    // Never shown as more than it is: the most a recording can have is no 16 TiB, a byte short of
    // 1 MiB no whole MiB.
    EXPECT_EQ(RawFtpEngine::FormatByteSize(qhs::kMostRecordingBytes), QStringLiteral("16,383.99 GB"));
    EXPECT_EQ(RawFtpEngine::FormatByteSize(1024 * 1024 - 1), QStringLiteral("1,023.99 KB"));
    EXPECT_EQ(RawFtpEngine::FormatByteSize(QStringLiteral("1177.6")), QStringLiteral("1.15 KB"));
    EXPECT_EQ(RawFtpEngine::FormatSeconds(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(RawFtpEngine::FormatSeconds(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(RawFtpEngine::FormatSeconds(360000), QStringLiteral("100:00:00"));
}
