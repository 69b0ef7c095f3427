// The telnet button and the telnet pane in the window: outside clients through stand-in programs,
// one telnet window server per click through a stand-in registered under its ProgID, and the
// terminal in the window against the simulated receiver's telnet login.
#include "tests/core/DialogScript.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/mainwindow/RecordingTelnetClient.h"

#include "core/helpers/mdLanguage.h"
#include "mainwindow/TelnetPaneView.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "terminal/Telnet.h"
#include "terminal/VT100Control.h"
#include "tests/support/FullListener.h"
#include "tests/support/PrintQString.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace qhs;

namespace mainwindowtest {

namespace {

// This is the limit for waits that depend on started processes or network round trips.
constexpr int kGenerousMs = 20000;

QString text(qint16 id)
{
    return mdLanguage::LoadLanguageString(id);
}

// The receiver's telnet record without the option negotiation.
QStringList telnetLog(const testsupport::SimulatedReceiver &receiver)
{
    // Only lines starting with these words are kept, so tests compare the login sequence without
    // the option negotiation lines.
    return receiver.telnetLog().filter(
        QRegularExpression(QStringLiteral("^(connect|login|password|command|close)")));
}

QString screenText(const VT100Control &terminal)
{
    QStringList rows;
    // Rows are numbered from 1 through RowCount inclusive.
    for (int row = 1; row <= terminal.Screen().RowCount(); ++row)
        rows << QString::fromLatin1(terminal.Screen().RowText(row).c_str());
    return rows.join(QLatin1Char('\n'));
}

// The fixture points component server lookups at the test binaries and gives the profile the user
// and password that the simulated receiver's login accepts.
class TelnetPaneTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        component::setProgramFolder(testsupport::binDir());
        CurrentProfile->ProfileName = QStringLiteral("Box");
        CurrentProfile->UserName = QStringLiteral("root");
        CurrentProfile->Passwort = QStringLiteral("dreambox");
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        component::registerServerProgram(QStringLiteral("Brackwater.cBrackwater"),
                                         QStringLiteral("brackwater"));
        component::setProgramFolder(QString());
    }
    void clickView(const char *key)
    {
        window().cToolbarHaupt->ClickButton(window().cToolbarHaupt->ButtonIndex(QString::fromLatin1(key)));
    }
    bool bandShown(const char *key)
    {
        return window().cReBarHaupt->BandVisible(
            window().cReBarHaupt->BandIndexForKey(QString::fromLatin1(key)));
    }
    // The receiver starts with telnet enabled, and the profile takes its host and port. Each test
    // here calls this before open(), so the window starts with those values.
    void startReceiver()
    {
        testsupport::SimulatedReceiver::Options options;
        options.telnet = true;
        receiver.emplace(options);
        CurrentProfile->IP = receiver->host();
        CurrentProfile->TelnetPort = QString::number(receiver->telnetPort());
    }
    // Opens the telnet view with the terminal in the window and waits until the shell answers.
    void openLoggedIn()
    {
        // These are the settings that taking the built-in terminal leaves behind, as
        // AMissingClientsMessageOffersTheBuiltInTerminal checks. The prompt shows only after the
        // terminal has answered the login prompts.
        UserSettings.ExternalTelnet = 2;
        UserSettings.TelnetAutoLogin = 0;
        startReceiver();
        open();
        clickView("Telnet");
        // If the prompt never shows, the receiver's login log is printed to show how far the login
        // got.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return screenText(*window().VT100Control1).contains(QStringLiteral("root@dreambox:~#")); },
            kGenerousMs))
            << telnetLog(*receiver).join(QLatin1Char('|')).toStdString();
    }

    QTemporaryDir m_dir;
    // The receiver is optional, so tests that never connect start none; startReceiver fills it.
    std::optional<testsupport::SimulatedReceiver> receiver;
};

} // namespace

TEST_F(TelnetPaneTest, OutsideClientsGetTheirArgumentsAndLeaveTheView)
{
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString record = m_dir.filePath(QStringLiteral("record.txt"));
    // The terminal's telnet is looked for too, though only the stand-in terminal runs.
    for (const char *name : {"x-terminal-emulator", "telnet", "puttytel", "myclient"})
        ASSERT_TRUE(writeRecordingClient(bin + QLatin1Char('/') + QString::fromLatin1(name)));
    // PATH and QHS_RECORD are set as StartTelnetTest sets them, but the window starts the clients
    // through its Telnet button.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    qputenv("QHS_RECORD", QFile::encodeName(record));
    CurrentProfile->IP = QStringLiteral("receiver.local");
    CurrentProfile->TelnetPort = QStringLiteral("2323");
    open();

    struct Case
    {
        qint32 choice;
        QString externalPath;
        QStringList expected;
    };
    const Case cases[] = {
        {0, QString(), {bin + "/x-terminal-emulator", "-e", "telnet", "receiver.local", "2323"}},
        {1, QString(), {bin + "/puttytel", "-telnet", "receiver.local", "-P", "2323"}},
        {3, bin + "/myclient --host receiver.local", {bin + "/myclient", "--host", "receiver.local"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        UserSettings.ExternalTelnet = c.choice;
        // Auto-login is on, and the password must still stay out of every outside client's
        // arguments.
        UserSettings.TelnetAutoLogin = 1;
        UserSettings.TelnetExternalPath = c.externalPath;
        QFile::remove(record);
        clickView("Telnet");
        const QStringList recorded = waitForRecord(record);
        EXPECT_EQ(recorded, c.expected);
        EXPECT_FALSE(recorded.join(QLatin1Char(' ')).contains(CurrentProfile->Passwort));
        // After an outside client starts, the window shows view 1 and leaves the terminal in the
        // window unconnected.
        EXPECT_EQ(window().CurrentView, 1);
        EXPECT_TRUE(window().pctMainVistrel->isVisible());
        EXPECT_FALSE(window().myTelnet->IsConnected());
    }
    qputenv("PATH", oldPath);
    qunsetenv("QHS_RECORD");
}

TEST_F(TelnetPaneTest, AnOutsideClientThatIsNotInstalledIsNamedInAPlainMessage)
{
    // Nothing on the search path: neither puttytel nor the desktop's terminal is installed.
    const QString bin = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(bin);
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only an empty folder, so neither puttytel nor x-terminal-emulator can be found.
    qputenv("PATH", QFile::encodeName(bin));
    CurrentProfile->IP = QStringLiteral("receiver.local");
    open();
    for (const qint32 choice : {1, 0}) {
        SCOPED_TRACE(choice);
        UserSettings.ExternalTelnet = choice;
        dialogtest::DialogScript script;
        QString shown;
        // Whatever dialog shows is closed; when it is a message box, its text is kept for the
        // checks below.
        script.then([&](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                shown = box->text();
            dialog->close();
        });
        clickView("Telnet");
        ASSERT_TRUE(testsupport::waitFor([&] { return script.seen.size() == 1; }, kGenerousMs));
        // The short settle gives a second dialog time to appear, so that unexpected can count it.
        testsupport::settle(200);
        EXPECT_EQ(script.unexpected, 0) << "only the one plain message";
        // The message names the missing program after a colon and a space.
        EXPECT_TRUE(shown.contains(QStringLiteral(": ") + (choice == 1 ? "puttytel" : "x-terminal-emulator")))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(text(905))) << shown.toStdString();
    }
    qputenv("PATH", oldPath);
}

// The message about a missing client offers the terminal in the window; taking it opens the telnet
// view logged in, and the choice stays.
TEST_F(TelnetPaneTest, AMissingClientsMessageOffersTheBuiltInTerminal)
{
    const QString bin = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(bin);
    const QByteArray oldPath = qgetenv("PATH");
    // Only the empty folder is on PATH, so puttytel is missing and the message appears.
    qputenv("PATH", QFile::encodeName(bin));
    startReceiver();
    open();
    UserSettings.ExternalTelnet = 1;
    UserSettings.TelnetAutoLogin = 1;
    dialogtest::DialogScript script;
    // The handler answers the message by clicking the button named cmdBuiltInTerminal.
    script.then([&](QWidget *dialog) {
        auto *builtIn = dialog->findChild<QPushButton *>(QStringLiteral("cmdBuiltInTerminal"));
        ASSERT_NE(builtIn, nullptr);
        EXPECT_TRUE(qobject_cast<QMessageBox *>(dialog)->text().contains(text(3750)));
        builtIn->click();
    });
    clickView("Telnet");
    qputenv("PATH", oldPath);
    // These checks follow the click with no wait, so they assume the dialog was shown and answered
    // within the click.
    EXPECT_EQ(script.seen.size(), 1);
    // Taking the offer stores choice 2 and turns auto-login off, so the choice holds for later
    // clicks.
    EXPECT_EQ(UserSettings.ExternalTelnet, 2);
    EXPECT_EQ(UserSettings.TelnetAutoLogin, 0);
    EXPECT_EQ(window().CurrentView, 5);
    EXPECT_TRUE(window().cToolbarHaupt->ButtonPressed(QStringLiteral("Telnet")));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return screenText(*window().VT100Control1).contains(QStringLiteral("root@dreambox:~#")); },
        kGenerousMs));
}

TEST_F(TelnetPaneTest, TelnetWindowChoiceCreatesOneServerObjectPerClick)
{
    const QString record = m_dir.filePath(QStringLiteral("brackwater.txt"));
    qputenv("QHS_BRACKWATER_RECORD", QFile::encodeName(record));
    component::registerServerProgram(QStringLiteral("Brackwater.cBrackwater"),
                                     QStringLiteral("../tests/qhs-brackwater-standin"));
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 1;
    // Nothing connects to this address; the servers only record what they were given.
    CurrentProfile->IP = QStringLiteral("192.0.2.7");
    CurrentProfile->TelnetPort = QStringLiteral("23");
    open();
    // The Corvath view is opened first, so the checks below can show that the Telnet clicks leave
    // it and its band in place.
    clickView("Corvath");
    ASSERT_TRUE(bandShown("Corvath"));

    // A missing record reads as no lines, so the waits below simply keep polling.
    auto lines = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    };
    clickView("Telnet");
    ASSERT_TRUE(testsupport::waitFor([&] { return lines().size() == 1; }, kGenerousMs));
    clickView("Telnet");
    // Each click is waited on until exactly one more line shows, so both objects are counted.
    ASSERT_TRUE(testsupport::waitFor([&] { return lines().size() == 2; }, kGenerousMs));

    const QStringList calls = lines();
    QStringList pids;
    for (const QString &line : calls) {
        QStringList fields = line.split(QLatin1Char('|'));
        pids << fields.takeFirst();
        // The pid is followed by profile name, address, user, the literal <password> and port.
        EXPECT_EQ(fields, QStringList({"Box", "192.0.2.7", "root", "<password>", "23"}));
    }
    // Two different pids show that the second click did not reuse the first server.
    EXPECT_NE(pids.at(0), pids.at(1)) << "each click starts its own server";
    // The view stays, with its command band.
    EXPECT_EQ(window().CurrentView, 4);
    EXPECT_TRUE(bandShown("Corvath"));
    EXPECT_FALSE(bandShown("TelnetCommands"));
    EXPECT_FALSE(window().myTelnet->IsConnected());
    qunsetenv("QHS_BRACKWATER_RECORD");
}

TEST_F(TelnetPaneTest, TelnetWindowReportsAFailedConnectionAndNothingWhenItCloses)
{
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 1;
    startReceiver();
    open();
    clickView("Corvath");

    // A window that logs in, then ends with its connection: no word in the status bar.
    window().SetStatusText(QStringLiteral("before"));
    clickView("Telnet");
    ASSERT_TRUE(
        testsupport::waitFor([&] { return telnetLog(*receiver).contains("password ok"); }, kGenerousMs));
    // Stopping the receiver ends the connection from its side, which ends the server object.
    receiver->stop();
    ASSERT_TRUE(testsupport::waitFor([&] { return !window().lcBrackwater->isAlive(); }, kGenerousMs));
    testsupport::settle(300);
    EXPECT_EQ(window().StatusText(), QStringLiteral("before"));

    // A window that cannot connect says so, naming the address.
    CurrentProfile->TelnetPort = QString::number(testsupport::freeLoopbackPort());
    clickView("Telnet");
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return window().StatusText() == text(2005) + CurrentProfile->IP + QStringLiteral("..."); },
        kGenerousMs))
        << window().StatusText().toStdString();
    // The failure text must still stand after the server ends, not be replaced by a closing
    // report.
    ASSERT_TRUE(testsupport::waitFor([&] { return !window().lcBrackwater->isAlive(); }, kGenerousMs));
    testsupport::settle(300);
    EXPECT_EQ(window().StatusText(), text(2005) + CurrentProfile->IP + QStringLiteral("..."));
}

TEST_F(TelnetPaneTest, TerminalInTheWindowLogsInByThePromptsAndKeepsItsConnection)
{
    openLoggedIn();
    EXPECT_EQ(window().CurrentView, 5);
    EXPECT_TRUE(window().pctTelnet->isVisible());
    EXPECT_TRUE(bandShown("TelnetCommands"));
    EXPECT_TRUE(testsupport::waitFor([&] { return telnetLog(*receiver).contains("password ok"); }));
    // Exactly one connect, then login as root and an accepted password.
    EXPECT_EQ(telnetLog(*receiver), QStringList({"connect", "login root", "password ok"}));

    // A second click and a detour through another view leave the connection as it is.
    clickView("Telnet");
    clickView("Vistrel");
    clickView("Telnet");
    testsupport::settle(300);
    EXPECT_TRUE(window().myTelnet->IsConnected());
    // Three more clicks and a change of view still leave a single connect in the log.
    EXPECT_EQ(telnetLog(*receiver).count("connect"), 1);
    EXPECT_TRUE(screenText(*window().VT100Control1).contains(QStringLiteral("BusyBox")));
}

TEST_F(TelnetPaneTest, TheTerminalsTopRowAndLeftColumnStayInsideItsPane)
{
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 0;
    CurrentProfile->IP = QStringLiteral("127.0.0.1");
    // Nothing listens on this port, so only the layout is checked; the short timeout ends the
    // attempt sooner.
    CurrentProfile->TelnetPort = QString::number(testsupport::freeLoopbackPort());
    open(1600, 1000);
    window().TelnetPane().ConnectTimeoutMs = 1000;
    clickView("Telnet");
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 700), QSize(800, 500)}) {
        window().resize(size);
        testsupport::settle(100);
        const QWidget &terminal = *window().VT100Control1;
        const QRect pane = window().pctTopTelnet->contentsRect();
        EXPECT_GE(terminal.y(), pane.top()) << size.width();
        EXPECT_GE(terminal.x(), pane.left()) << size.width();
        // Centred where the pane has room for it.
        if (pane.height() >= terminal.height()) {
            // Centring is allowed 2 px of rounding. For example, a pane 600 high with a terminal
            // 500 high wants the terminal's top 50 px below the pane's top.
            EXPECT_LE(std::abs((pane.height() - terminal.height()) / 2 - (terminal.y() - pane.top())), 2)
                << size.width();
        }
    }
}

// The terminal has the rows its pane holds at each size, so the newest line is in sight; the
// host that asked for the window size (DO NAWS) hears each size.
TEST_F(TelnetPaneTest, TheTerminalsRowsFollowThePaneAndTheHostHearsTheSize)
{
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
    QTcpSocket *peer = nullptr;
    QByteArray received;
    // The host sends DO NAWS as soon as a client connects and gathers every byte sent back.
    QObject::connect(&host, &QTcpServer::newConnection, [&] {
        peer = host.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { received += peer->readAll(); });
        peer->write(QByteArray("\xff\xfd\x1f", 3)); // DO NAWS
    });
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 0;
    CurrentProfile->IP = QStringLiteral("127.0.0.1");
    CurrentProfile->TelnetPort = QString::number(host.serverPort());
    open(1024, 700);
    clickView("Telnet");
    ASSERT_TRUE(testsupport::waitFor([&] { return peer != nullptr; }, kGenerousMs));
    const VT100Control &terminal = *window().VT100Control1;
    // Only the byte char(rows) differs between the expected replies for different sizes.
    auto naws = [](int rows) {
        return QByteArray("\xff\xfa\x1f\x00\x50\x00", 6) + char(rows) + QByteArray("\xff\xf0", 2);
    };
    // Going back to 1024x700 checks that a smaller size is reported too, not just a larger one.
    for (const QSize size : {QSize(1024, 700), QSize(1600, 1000), QSize(1024, 700)}) {
        SCOPED_TRACE(size.width());
        window().resize(size);
        testsupport::settle(200);
        const QRect pane = window().pctTopTelnet->contentsRect();
        const int rows = terminal.Screen().RowCount();
        // The row count is the pane height divided by the cell height, rounded down; 600 / 16
        // gives 37.
        EXPECT_EQ(rows, int(pane.height() / terminal.CellHeight()));
        EXPECT_GE(terminal.y(), pane.top());
        EXPECT_LE(terminal.geometry().bottom(), pane.bottom());
        // The check uses endsWith, so it is the latest report that must carry the current row
        // count.
        EXPECT_TRUE(testsupport::waitFor([&] { return received.endsWith(naws(rows)); }, kGenerousMs))
            << received.toHex(' ').toStdString();
    }
}

TEST_F(TelnetPaneTest, ToolbarKeysTypeTheirLinesCharacterByCharacterAndGiveTheTerminalFocus)
{
    openLoggedIn();
    QSignalSpy typed(window().VT100Control1, &VT100Control::SendData);
    qhs::ui::Toolbar &bar = *window().cToolbarTelnet;
    bar.ClickButton(bar.ButtonIndex(QStringLiteral("ls")));
    // "ls -al" has six characters, and a carriage return makes the seventh send.
    EXPECT_EQ(typed.size(), 7);
    QStringList sends;
    for (const QList<QVariant> &call : typed)
        sends << call.first().toString();
    EXPECT_EQ(sends, QStringList({"l", "s", " ", "-", "a", "l", "\r"}));
    EXPECT_EQ(window().focusWidget(), window().VT100Control1);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return telnetLog(*receiver).contains("command ls -al"); }, kGenerousMs));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return screenText(*window().VT100Control1).contains(QStringLiteral(".profile")); },
        kGenerousMs));

    for (const char *key : {"Mem", "df", "ps"})
        bar.ClickButton(bar.ButtonIndex(QString::fromLatin1(key)));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return telnetLog(*receiver).contains("command ps"); }, kGenerousMs));
    const QStringList log = telnetLog(*receiver);
    // Lines sent earlier are cut off at the first command, and the three keys must arrive in the
    // order they were clicked.
    EXPECT_EQ(log.mid(log.indexOf("command ls -al")),
              QStringList({"command ls -al", "command free", "command df -k", "command ps"}));
}

TEST_F(TelnetPaneTest, ClosedConnectionIsReportedAndTheTerminalKeepsItsScreen)
{
    openLoggedIn();
    window().TelnetPane().SendCommand(QStringLiteral("ls -al"));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return screenText(*window().VT100Control1).contains(QStringLiteral(".profile")); },
        kGenerousMs));
    // The shell ends the session itself, so the close comes from the receiver's side.
    window().TelnetPane().SendCommand(QStringLiteral("exit"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !window().myTelnet->IsConnected(); }, kGenerousMs));
    EXPECT_EQ(window().StatusText(), text(1420));
    // The screen keeps its last contents after the connection closes.
    EXPECT_TRUE(screenText(*window().VT100Control1).contains(QStringLiteral(".profile")));

    // The next click connects again, to a fresh screen.
    clickView("Telnet");
    ASSERT_TRUE(
        testsupport::waitFor([&] { return telnetLog(*receiver).count("password ok") == 2; }, kGenerousMs));
    // The new connection starts on a cleared screen, so the old listing is gone.
    EXPECT_FALSE(screenText(*window().VT100Control1).contains(QStringLiteral(".profile")));

    // Leaving the terminal (the options chose another client) is not the receiver closing it.
    window().SetStatusText(QString());
    // Disconnecting on purpose must not show the closed-connection text that a close by the
    // receiver brings.
    window().TelnetPane().DisconnectTerminal();
    EXPECT_FALSE(window().myTelnet->IsConnected());
    EXPECT_TRUE(window().StatusText().isEmpty());
}

TEST_F(TelnetPaneTest, ConnectThatFailsOrNeverCompletesNamesTheAddress)
{
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 0;
    open();
    CurrentProfile->IP = QStringLiteral("127.0.0.1");
    struct Case
    {
        const char *name;
        quint16 port;
    };
    // FullListener's port never accepts, so its case fails only through the connect timeout.
    testsupport::FullListener full;
    ASSERT_NE(full.port, 0);
    const Case cases[] = {{"refused", testsupport::freeLoopbackPort()}, {"never accepted", full.port}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The status is checked right after the click with no wait, so these checks assume the
        // click returns only after the attempt has failed or its 1000 ms have passed.
        window().TelnetPane().ConnectTimeoutMs = 1000;
        CurrentProfile->TelnetPort = QString::number(c.port);
        window().SetStatusText(QString());
        clickView("Telnet");
        EXPECT_EQ(window().CurrentView, 5);
        EXPECT_FALSE(window().myTelnet->IsConnected());
        EXPECT_EQ(window().StatusText(), text(2005) + QStringLiteral("127.0.0.1..."));
    }
}

} // namespace mainwindowtest
