// The main window in the program's own event loop, closed while a command waits for the receiver:
// what the command would do after its request (fetch the recordings list anew, take a screenshot)
// starts no server program once the program is ending.
#include "tests/mainwindow/HeldRequestFixture.h"

#include "platform/component/ClassRegistry.h"
#include "recordings/RecordingCommands.h"
#include "recordings/RecordingsView.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestPaths.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSet>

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

class ClosingStartsNoServerTest : public mainwindowtest::HeldRequestTest,
                                  public ::testing::WithParamInterface<CommandRow>
{
protected:
    void SetUp() override
    {
        HeldRequestTest::SetUp();
        qhs::component::setProgramFolder(testsupport::binDir());
        // The command's question is answered Yes.
        answerer.then([](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                box->button(QMessageBox::Yes)->click();
        });
    }
};

} // namespace

TEST_P(ClosingStartsNoServerTest, TheCommandsNextStepStartsNoServerAfterTheClose)
{
    const CommandRow &row = GetParam();
    const QString program = QString::fromLatin1(row.server);
    frmQuillhavenSuite &form = open();
    hold(row.heldPath);

    bool closed = false;
    QSet<qint64> before;
    const bool returned = closeWhileHeld(form, row.start, [&] {
        closed = true;
        before = runningServers(program);
    });
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);

    ASSERT_TRUE(closed) << "the request never reached the receiver";
    EXPECT_TRUE(returned);
    EXPECT_EQ(runningServers(program) - before, QSet<qint64>()) << row.server << " started after the close";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClosingStartsNoServerTest,
    ::testing::Values(
        CommandRow{"RecoverRecordings", "/cgi-bin/recoverRecordings", "wendmoor",
                   [](frmQuillhavenSuite &form) { form.Recordings().Commands()->RecoverMovies(); }},
        CommandRow{"RemoteControlKey", "/cgi-bin/rc", "corvath", mainwindowtest::pressRemoteKey}),
    [](const ::testing::TestParamInfo<CommandRow> &info) { return std::string(info.param.name); });
