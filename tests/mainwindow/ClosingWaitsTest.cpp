// The main window in the program's own event loop, closed while one of its requests waits for a
// receiver that took the request and never answers: the request and the event loop end within a
// second of the close, so the process ends with them.
#include "tests/mainwindow/MainWindowFixture.h"

#include "platform/ui/Toolbar.h"
#include "recordings/RecordingCommands.h"
#include "recordings/RecordingsView.h"
#include "recordings/ScreenshotsView.h"
#include "servers/screenshot/CorvathClient.h"
#include "tests/support/SimulatedReceiver.h"
#include "tv/frmRC.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

using qhs::frmQuillhavenSuite;

struct WaitRow
{
    const char *name;
    const char *heldPath; // the receiver takes requests for this path and never answers them
    std::function<void(frmQuillhavenSuite &)> start;
};

void pressRemoteKey(frmQuillhavenSuite &form)
{
    form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QStringLiteral("Vistrel")));
    form.cToolbarCorvath->ClickButton(form.cToolbarCorvath->ButtonIndex(QStringLiteral("ShowRC")));
    auto *remote = qobject_cast<qhs::frmRC *>(form.RCWindow.data());
    ASSERT_NE(remote, nullptr);
    remote->imgAction_Click(1);
}

class ClosingWaitsTest : public mainwindowtest::MainWindowTest, public ::testing::WithParamInterface<WaitRow>
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        answerer.continueErrors();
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

TEST_P(ClosingWaitsTest, ClosingTheWindowEndsTheWaitAndTheEventLoopWithinASecond)
{
    const WaitRow &row = GetParam();
    frmQuillhavenSuite &form = open();
    form.Screenshots().CreateServer = [] { return qhs::corvath::CorvathClient::createInProcess(); };
    receiver->setData({{"hold", QJsonObject{{"paths", QJsonArray{row.heldPath}}, {"seconds", 20}}}});

    QElapsedTimer sinceClose;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sinceClose.isValid() && held()) {
            sinceClose.start();
            form.close(); // as the window manager's close
        }
    });
    // Nothing keeps the test when the close ends nothing.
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
    const qint64 tookMs = sinceClose.isValid() ? sinceClose.elapsed() : -1;

    EXPECT_TRUE(returned);
    EXPECT_GE(tookMs, 0) << "the request never reached the receiver";
    EXPECT_LT(tookMs, 1000);
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ClosingWaitsTest,
    ::testing::Values(WaitRow{"RemoteControlKey", "/cgi-bin/rc", pressRemoteKey},
                      WaitRow{"DeleteRecording", "/cgi-bin/deleteMovie",
                              [](frmQuillhavenSuite &form) {
                                  form.Recordings().Commands()->DeleteMovieOnBox(
                                      QStringLiteral("1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/a.ts"),
                                      *qhs::CurrentProfile);
                              }}),
    [](const ::testing::TestParamInfo<WaitRow> &info) { return std::string(info.param.name); });
