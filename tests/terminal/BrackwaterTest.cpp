// The telnet window server against the simulated receiver: automatic login on the receiver's
// prompts, the prompt on the screen, the command buttons, and the server program's life.
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "terminal/brackwater/cBrackwater.h"
#include "tests/support/FullListener.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

namespace {

using testsupport::waitFor;

// Options for a simulated receiver that also serves telnet; every test in this file that talks to
// a receiver needs that, and the other options stay at their defaults.
testsupport::SimulatedReceiver::Options TelnetReceiver()
{
    testsupport::SimulatedReceiver::Options options;
    options.telnet = true;
    return options;
}

QStringList TelnetLog(const testsupport::SimulatedReceiver &receiver)
{
    return receiver.telnetLog();
}

// Joins rows 1 to DefaultRows of the terminal's screen, each ending in a newline, so a contains()
// check finds text on any row and a failure message shows the whole screen.
QString ScreenText(const VT100Control &terminal)
{
    QString text;
    for (int r = 1; r <= vt100::DefaultRows; ++r)
        text += QString::fromStdString(terminal.Screen().RowText(r)) + QLatin1Char('\n');
    return text;
}

TEST(Brackwater, LogsInOnThePromptsAndShowsTheShellPrompt)
{
    testsupport::SimulatedReceiver receiver(TelnetReceiver());
    cBrackwater server;
    // The port is passed as text, like the other four arguments, and the receiver's own host, user
    // and password are used so the automatic login can succeed.
    server.Initialisieren(QStringLiteral("Box"), receiver.host(), receiver.user(), receiver.password(),
                          QString::number(receiver.telnetPort()));
    frmTelnet *window = server.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QuillhavenSuite - Telnet Session"));
    // The status line names the address connected to and the name given as the first argument,
    // here "Box".
    EXPECT_EQ(window->StatusText(), QStringLiteral("Connected to 127.0.0.1 (Box)"));

    ASSERT_TRUE(waitFor([&] { return ScreenText(*window->terminal()).contains("root@dreambox:~# "); }))
        << ScreenText(*window->terminal()).toStdString();
    const QStringList log = TelnetLog(receiver);
    // The log must show the terminal type VT100 (subnegotiation 24) and the window size 80x25
    // (subnegotiation 31) that the client sent while negotiating.
    EXPECT_TRUE(log.contains(QStringLiteral("subneg 24 VT100"))) << log.join('|').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("subneg 31 80x25"))) << log.join('|').toStdString();
    // Filtering down to the login and password lines checks that each was answered exactly once
    // and in that order; a repeated answer would add a line and fail the comparison.
    EXPECT_EQ(log.filter(QRegularExpression("^(login|password)")),
              (QStringList{QStringLiteral("login root"), QStringLiteral("password ok")}));

    // A command button types its command line; the answer lands on the screen.
    auto *mem = window->findChild<QAction *>(QStringLiteral("Mem"));
    ASSERT_NE(mem, nullptr);
    // The Mem action is looked up by object name; the receiver logs the command it received, and
    // its output must then reach the screen.
    mem->trigger();
    ASSERT_TRUE(waitFor([&] { return TelnetLog(receiver).contains(QStringLiteral("command free")); }));
    ASSERT_TRUE(waitFor([&] { return ScreenText(*window->terminal()).contains("Mem:"); }));

    // File > Close disconnects and unloads the window.
    QPointer<frmTelnet> alive(window);
    auto *close = window->findChild<QAction *>(QStringLiteral("mnuFile_0"));
    ASSERT_NE(close, nullptr);
    close->trigger();
    // A QPointer turns null when the window object is deleted, so this waits for the window to be
    // destroyed, not merely hidden.
    ASSERT_TRUE(waitFor([&] { return alive.isNull(); }));
    // The receiver logs "close" when it sees the connection end, which shows that closing the
    // window also disconnected.
    ASSERT_TRUE(waitFor([&] { return TelnetLog(receiver).contains(QStringLiteral("close")); }));
}

TEST(Brackwater, WrongPasswordIsNotRepeatedAndEmptyPasswordIsNotSent)
{
    struct LoginCase
    {
        QString password;
        QStringList expected;
    };
    // A wrong password is sent once and not again at a later prompt; an empty password is never
    // sent at all, so that case logs the login line alone.
    const std::vector<LoginCase> cases = {
        {QStringLiteral("wrong"), {QStringLiteral("login root"), QStringLiteral("password wrong")}},
        {QString(), {QStringLiteral("login root")}},
    };
    for (const auto &c : cases) {
        testsupport::SimulatedReceiver receiver(TelnetReceiver());
        cBrackwater server;
        server.Initialisieren(QStringLiteral("Box"), receiver.host(), receiver.user(), c.password,
                              QString::number(receiver.telnetPort()));
        ASSERT_TRUE(waitFor([&] { return TelnetLog(receiver).contains(QStringLiteral("login root")); }));
        // Time for a second (blind) answer that must not come.
        waitFor([] { return false; }, 1000);
        EXPECT_EQ(TelnetLog(receiver).filter(QRegularExpression("^(login|password)")), c.expected)
            << c.password.toStdString();
        // Closing the window left by one case, and waiting until the server no longer has one,
        // keeps a case's connection from overlapping the next case's receiver.
        if (server.window())
            server.window()->close();
        waitFor([&] { return server.window() == nullptr; });
    }
}

TEST(Brackwater, AConnectionThatFailsOrNeverCompletesIsReportedAndUnloadsTheWindow)
{
    // A listener whose connections never complete, used for the "never accepted" case; its port
    // stays 0 if it could not be opened, which the assertion catches.
    testsupport::FullListener full;
    ASSERT_NE(full.port, 0);
    const struct
    {
        const char *name;
        quint16 port;
    } cases[] = {{"refused", testsupport::freeLoopbackPort()}, {"never accepted", full.port}};
    for (const auto &c : cases) {
        cBrackwater server;
        // One second bounds the wait in the never accepted case, which would otherwise run to the
        // server's default time limit.
        server.ConnectTimeoutMs = 1000;
        EXPECT_THROW(server.Initialisieren(QStringLiteral("Box"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("root"), QStringLiteral("dreambox"),
                                           QString::number(c.port)),
                     qhs::component::ComponentError)
            << c.name;
        // Even though Initialisieren threw, the window it opened must still unload by itself.
        EXPECT_TRUE(waitFor([&] { return server.window() == nullptr; })) << c.name;
    }
}

TEST(BrackwaterProgram, AFailedConnectionFailsTheCallBeforeTheServerEnds)
{
    qhs::component::setProgramFolder(testsupport::binDir());
    // The object lives in a separate server program, looked up by its ProgID in the folder set
    // just above.
    auto object =
        qhs::component::ComponentObject::createOutOfProcess(QStringLiteral("Brackwater.cBrackwater"));
    QStringList heard;
    QObject::connect(object.get(), &qhs::component::ComponentObject::callFailed,
                     [&](const QString &method) { heard << "callFailed " + method; });
    QObject::connect(object.get(), &qhs::component::ComponentObject::failed,
                     [&](const QString &) { heard << "failed"; });
    object->call(QStringLiteral("Initialisieren"),
                 {QStringLiteral("Box"), QStringLiteral("127.0.0.1"), QStringLiteral("root"),
                  QStringLiteral("dreambox"), QString::number(testsupport::freeLoopbackPort())});
    // Waits until the program has ended and both signals have arrived; the order of the two
    // entries in heard then shows callFailed came before failed.
    ASSERT_TRUE(waitFor([&] { return !object->isAlive() && heard.size() == 2; }))
        << heard.join('|').toStdString();
    EXPECT_EQ(heard, (QStringList{"callFailed Initialisieren", "failed"}));
}

TEST(BrackwaterProgram, CreatedByProgIdLogsInAndEndsWhenTheConnectionCloses)
{
    testsupport::SimulatedReceiver receiver(TelnetReceiver());
    qhs::component::setProgramFolder(testsupport::binDir());
    auto object =
        qhs::component::ComponentObject::createOutOfProcess(QStringLiteral("Brackwater.cBrackwater"));
    QString failure;
    QObject::connect(object.get(), &qhs::component::ComponentObject::failed,
                     [&](const QString &message) { failure = message; });
    object->call(QStringLiteral("Initialisieren"),
                 {QStringLiteral("Box"), receiver.host(), receiver.user(), receiver.password(),
                  QString::number(receiver.telnetPort())});
    ASSERT_TRUE(waitFor([&] { return TelnetLog(receiver).contains(QStringLiteral("password ok")); }))
        << TelnetLog(receiver).join('|').toStdString() << failure.toStdString();
    // After a successful login the server program keeps running.
    EXPECT_TRUE(object->isAlive());
    // The receiver goes away: the window unloads and the server program ends.
    receiver.stop();
    EXPECT_TRUE(waitFor([&] { return !object->isAlive(); }));
}

TEST(BrackwaterProgram, WindowOutlivesTheReleasedObject)
{
    testsupport::SimulatedReceiver receiver(TelnetReceiver());
    qhs::component::setProgramFolder(testsupport::binDir());
    auto object =
        qhs::component::ComponentObject::createOutOfProcess(QStringLiteral("Brackwater.cBrackwater"));
    object->call(QStringLiteral("Initialisieren"),
                 {QStringLiteral("Box"), receiver.host(), receiver.user(), receiver.password(),
                  QString::number(receiver.telnetPort())});
    ASSERT_TRUE(waitFor([&] { return TelnetLog(receiver).contains(QStringLiteral("password ok")); }));
    // The process id is kept because the object is released below, after which the process can
    // only be watched directly.
    const pid_t pid = static_cast<pid_t>(object->serverProcessId());
    ASSERT_GT(pid, 0);

    object.reset();
    // Longer than the grace a released server gets before it is killed.
    testsupport::settle(1500);
    // kill with signal 0 sends nothing and only checks that the process exists; 0 means it is
    // still running after the release.
    EXPECT_EQ(::kill(pid, 0), 0) << "the telnet window ended with the released object";

    // The window still ends by itself when its connection closes.
    receiver.stop();
    // A non-zero result from kill means the process is gone.
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0; }));
}

} // namespace

namespace {

TEST(BrackwaterDeathTest, CrashEndsTheProcessThroughTheWindowsExceptionHandler)
{
    // The threadsafe style runs the statement in a freshly started copy of the test program rather
    // than a plain fork; the empty pattern accepts any output, so only the exit code EXIT_FAILURE
    // is checked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without the window's handler the signal would kill the process; with it, the process ends itself.
    EXPECT_EXIT(
        {
            qhs::cProfiles profile;
            frmTelnet window(profile);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

} // namespace
