// The telnet button and the telnet pane in the window: outside clients through stand-in programs,
// one telnet window server per click through a stand-in registered under its ProgID, and the
// terminal in the window against the simulated receiver's telnet login.
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/mainwindow/RecordingTelnetClient.h"

#include "core/helpers/mdLanguage.h"
#include "mainwindow/TelnetPaneView.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "terminal/Telnet.h"
#include "terminal/VT100Control.h"
#include "tests/support/PrintQString.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qhs;

namespace mainwindowtest {

namespace {

constexpr int kGenerousMs = 20000;

QString text(qint16 id)
{
    return mdLanguage::LoadLanguageString(id);
}

// The receiver's telnet record without the option negotiation.
QStringList telnetLog(const testsupport::SimulatedReceiver &receiver)
{
    return receiver.telnetLog().filter(
        QRegularExpression(QStringLiteral("^(connect|login|password|command|close)")));
}

QString screenText(const VT100Control &terminal)
{
    QStringList rows;
    for (int row = 1; row <= 25; ++row)
        rows << QString::fromLatin1(terminal.Screen().RowText(row).c_str());
    return rows.join(QLatin1Char('\n'));
}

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
        UserSettings.ExternalTelnet = 2;
        UserSettings.TelnetAutoLogin = 0;
        startReceiver();
        open();
        clickView("Telnet");
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return screenText(*window().VT100Control1).contains(QStringLiteral("root@dreambox:~#")); },
            kGenerousMs))
            << telnetLog(*receiver).join(QLatin1Char('|')).toStdString();
    }

    QTemporaryDir m_dir;
    std::optional<testsupport::SimulatedReceiver> receiver;
};

// A listener whose accept queue is full: one more connect waits for ever.
class FullListener
{
public:
    FullListener()
    {
        m_fds[0] = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fds[0], reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_fds[0], 0) != 0 ||
            ::getsockname(m_fds[0], reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        for (int i = 1; i < 3; ++i) {
            m_fds[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(m_fds[i], reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
        testsupport::settle(200);
    }
    ~FullListener()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;
    quint16 port = 0;

private:
    int m_fds[3] = {-1, -1, -1};
};

} // namespace

TEST_F(TelnetPaneTest, OutsideClientsGetTheirArgumentsAndLeaveTheView)
{
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString record = m_dir.filePath(QStringLiteral("record.txt"));
    for (const char *name : {"x-terminal-emulator", "puttytel", "myclient"})
        ASSERT_TRUE(writeRecordingClient(bin + QLatin1Char('/') + QString::fromLatin1(name)));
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
        UserSettings.TelnetAutoLogin = 1;
        UserSettings.TelnetExternalPath = c.externalPath;
        QFile::remove(record);
        clickView("Telnet");
        const QStringList recorded = waitForRecord(record);
        EXPECT_EQ(recorded, c.expected);
        EXPECT_FALSE(recorded.join(QLatin1Char(' ')).contains(CurrentProfile->Passwort));
        EXPECT_EQ(window().CurrentView, 1);
        EXPECT_TRUE(window().pctMainVistrel->isVisible());
        EXPECT_FALSE(window().myTelnet->IsConnected());
    }
    qputenv("PATH", oldPath);
    qunsetenv("QHS_RECORD");
}

TEST_F(TelnetPaneTest, TelnetWindowChoiceCreatesOneServerObjectPerClick)
{
    const QString record = m_dir.filePath(QStringLiteral("brackwater.txt"));
    qputenv("QHS_BRACKWATER_RECORD", QFile::encodeName(record));
    component::registerServerProgram(QStringLiteral("Brackwater.cBrackwater"),
                                     QStringLiteral("../tests/qhs-brackwater-standin"));
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 1;
    CurrentProfile->IP = QStringLiteral("192.0.2.7");
    CurrentProfile->TelnetPort = QStringLiteral("23");
    open();
    clickView("Corvath");
    ASSERT_TRUE(bandShown("Corvath"));

    auto lines = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    };
    clickView("Telnet");
    ASSERT_TRUE(testsupport::waitFor([&] { return lines().size() == 1; }, kGenerousMs));
    clickView("Telnet");
    ASSERT_TRUE(testsupport::waitFor([&] { return lines().size() == 2; }, kGenerousMs));

    const QStringList calls = lines();
    QStringList pids;
    for (const QString &line : calls) {
        QStringList fields = line.split(QLatin1Char('|'));
        pids << fields.takeFirst();
        EXPECT_EQ(fields, QStringList({"Box", "192.0.2.7", "root", "<password>", "23"}));
    }
    EXPECT_NE(pids.at(0), pids.at(1)) << "each click starts its own server";
    // The view stays; its band is hidden until the next switch.
    EXPECT_EQ(window().CurrentView, 4);
    EXPECT_FALSE(bandShown("Corvath"));
    EXPECT_FALSE(bandShown("TelnetCommands"));
    EXPECT_FALSE(window().myTelnet->IsConnected());
    qunsetenv("QHS_BRACKWATER_RECORD");
}

TEST_F(TelnetPaneTest, TerminalInTheWindowLogsInByThePromptsAndKeepsItsConnection)
{
    openLoggedIn();
    EXPECT_EQ(window().CurrentView, 5);
    EXPECT_TRUE(window().pctTelnet->isVisible());
    EXPECT_TRUE(bandShown("TelnetCommands"));
    EXPECT_TRUE(testsupport::waitFor([&] { return telnetLog(*receiver).contains("password ok"); }));
    EXPECT_EQ(telnetLog(*receiver), QStringList({"connect", "login root", "password ok"}));

    // A second click and a detour through another view leave the connection as it is.
    clickView("Telnet");
    clickView("Vistrel");
    clickView("Telnet");
    testsupport::settle(300);
    EXPECT_TRUE(window().myTelnet->IsConnected());
    EXPECT_EQ(telnetLog(*receiver).count("connect"), 1);
    EXPECT_TRUE(screenText(*window().VT100Control1).contains(QStringLiteral("BusyBox")));
}

TEST_F(TelnetPaneTest, ToolbarKeysTypeTheirLinesCharacterByCharacterAndGiveTheTerminalFocus)
{
    openLoggedIn();
    QSignalSpy typed(window().VT100Control1, &VT100Control::SendData);
    qhs::ui::Toolbar &bar = *window().cToolbarTelnet;
    bar.ClickButton(bar.ButtonIndex(QStringLiteral("ls")));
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
    window().TelnetPane().SendCommand(QStringLiteral("exit"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !window().myTelnet->IsConnected(); }, kGenerousMs));
    EXPECT_EQ(window().StatusText(), text(1420));
    EXPECT_TRUE(screenText(*window().VT100Control1).contains(QStringLiteral(".profile")));

    // The next click connects again, to a fresh screen.
    clickView("Telnet");
    ASSERT_TRUE(
        testsupport::waitFor([&] { return telnetLog(*receiver).count("password ok") == 2; }, kGenerousMs));
    EXPECT_FALSE(screenText(*window().VT100Control1).contains(QStringLiteral(".profile")));

    // Leaving the terminal (the options chose another client) is not the receiver closing it.
    window().SetStatusText(QString());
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
    FullListener full;
    ASSERT_NE(full.port, 0);
    const Case cases[] = {{"refused", testsupport::freeLoopbackPort()}, {"never accepted", full.port}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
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
