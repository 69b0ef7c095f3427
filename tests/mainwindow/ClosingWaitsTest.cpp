// The main window in the program's own event loop, closed while one of its requests waits for a
// receiver that took the request and never answers: the request and the event loop end at once after
// the close, not at the request's own limit, so the process ends with them.
#include "tests/mainwindow/HeldRequestFixture.h"

#include "recordings/RecordingCommands.h"
#include "recordings/RecordingsView.h"
#include "recordings/ScreenshotsView.h"
#include "servers/screenshot/CorvathClient.h"
#include "tests/support/WaitFor.h"
#include "tv/LiveTVView.h"
#include "tv/TimersView.h"

#include <QElapsedTimer>

namespace {

using qhs::frmQuillhavenSuite;

struct WaitRow
{
    const char *name;
    const char *heldPath; // the receiver takes requests for this path and never answers them
    std::function<void(frmQuillhavenSuite &)> start;
};

using mainwindowtest::pressRemoteKey;

class ClosingWaitsTest : public mainwindowtest::HeldRequestTest, public ::testing::WithParamInterface<WaitRow>
{
};

} // namespace

TEST_P(ClosingWaitsTest, ClosingTheWindowEndsTheWaitAndTheEventLoopAtOnce)
{
    const WaitRow &row = GetParam();
    frmQuillhavenSuite &form = open();
    form.Screenshots().CreateServer = [] { return qhs::corvath::CorvathClient::createInProcess(); };
    hold(row.heldPath);

    QElapsedTimer sinceClose;
    const bool returned = closeWhileHeld(form, row.start, [&] { sinceClose.start(); });
    const qint64 tookMs = sinceClose.isValid() ? sinceClose.elapsed() : -1;

    EXPECT_TRUE(returned);
    EXPECT_GE(tookMs, 0) << "the request never reached the receiver";
    EXPECT_LT(tookMs, testsupport::AtOnceMs);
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
                              }},
                      WaitRow{"CleanUpTimerList", "/cleanupTimerList",
                              [](frmQuillhavenSuite &form) { form.Timers().CleanUpTimerList(); }},
                      WaitRow{"LiveTVPlaylist", "/video.m3u",
                              [](frmQuillhavenSuite &form) { form.LiveTV().StartTV_VLC_Streaming(); }}),
    [](const ::testing::TestParamInfo<WaitRow> &info) { return std::string(info.param.name); });
