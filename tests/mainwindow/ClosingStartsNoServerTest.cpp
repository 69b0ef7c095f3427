// The main window in the program's own event loop, closed while a command waits for the receiver:
// what the command would do after its request (fetch the recordings list anew, take a screenshot)
// starts no server program once the program is ending.
#include "tests/mainwindow/MainWindowFixture.h"

#include "platform/component/ClassRegistry.h"
#include "platform/ui/Toolbar.h"
#include "recordings/RecordingCommands.h"
#include "recordings/RecordingsView.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tv/frmRC.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

using qhs::frmQuillhavenSuite;

struct CommandRow
{
    const char *name;
    const char *heldPath; // the receiver takes requests for this path and never answers them
    const char *server;   // the program the command would start after its request
    std::function<void(frmQuillhavenSuite &)> start;
};

void PrintTo(const CommandRow &row, std::ostream *out)
{
    *out << row.name;
}

// The running children of this process that run one of the server programs.
QSet<qint64> runningServers(const QString &program)
{
    const QList<qint64> pids =
        testsupport::childCommandLines(QCoreApplication::applicationPid(), program).keys();
    return {pids.cbegin(), pids.cend()};
}

class ClosingStartsNoServerTest : public mainwindowtest::MainWindowTest,
                                  public ::testing::WithParamInterface<CommandRow>
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        qhs::component::setProgramFolder(testsupport::binDir());
        answerer.continueErrors();
        // The command's question is answered Yes.
        answerer.then([](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                box->button(QMessageBox::Yes)->click();
        });
        receiver.emplace();
        qhs::CurrentProfile->IP = receiver->host();
        qhs::CurrentProfile->UserName = receiver->user();
        qhs::CurrentProfile->Passwort = receiver->password();
        qhs::CurrentProfile->HTTPPort = QString::number(receiver->httpPort());
    }
    bool held() const
    {
        for (const QJsonObject &entry : receiver->httpRequests())
            if (entry.value("event").toString() == QLatin1String("held"))
                return true;
        return false;
    }

    coretest::ModalAnswerer answerer;
    std::optional<testsupport::SimulatedReceiver> receiver;
};

} // namespace

TEST_P(ClosingStartsNoServerTest, TheCommandsNextStepStartsNoServerAfterTheClose)
{
    const CommandRow &row = GetParam();
    const QString program = QString::fromLatin1(row.server);
    frmQuillhavenSuite &form = open();
    receiver->setData({{"hold", QJsonObject{{"paths", QJsonArray{row.heldPath}}, {"seconds", 20}}}});

    bool closed = false;
    QSet<qint64> before;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closed && held()) {
            closed = true;
            before = runningServers(program);
            form.close(); // as the window manager's close
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::quit(); });
    guard.start(60000);
    bool returned = false;
    QTimer::singleShot(0, [&] {
        watch.start(20);
        row.start(form);
        returned = true;
    });
    QApplication::exec();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);

    ASSERT_TRUE(closed) << "the request never reached the receiver";
    EXPECT_TRUE(returned);
    EXPECT_EQ(runningServers(program) - before, QSet<qint64>()) << row.server << " started after the close";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClosingStartsNoServerTest,
    ::testing::Values(CommandRow{"RecoverRecordings", "/cgi-bin/recoverRecordings", "wendmoor",
                                 [](frmQuillhavenSuite &form) {
                                     form.Recordings().Commands()->RecoverMovies();
                                 }},
                      CommandRow{"RemoteControlKey", "/cgi-bin/rc", "corvath",
                                 [](frmQuillhavenSuite &form) {
                                     form.cToolbarHaupt->ClickButton(
                                         form.cToolbarHaupt->ButtonIndex(QStringLiteral("Vistrel")));
                                     form.cToolbarCorvath->ClickButton(
                                         form.cToolbarCorvath->ButtonIndex(QStringLiteral("ShowRC")));
                                     auto *remote = qobject_cast<qhs::frmRC *>(form.RCWindow.data());
                                     ASSERT_NE(remote, nullptr);
                                     remote->imgAction_Click(1);
                                 }}),
    [](const ::testing::TestParamInfo<CommandRow> &info) { return std::string(info.param.name); });
