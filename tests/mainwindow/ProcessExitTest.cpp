// The real program on a virtual display, closed as a window manager closes it while a request waits
// for a receiver that took it and never answers: the process ends without waiting for the request.
// How fast it ends is a figure of bench_processexit.
#include "tests/mainwindow/HeldPlaylist.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Live TV starts after the first channel EPG and asks the receiver for its playlist, which never
// comes; the user closes the window meanwhile.
TEST(ProcessExit, TheProgramEndsAtTheCloseWithoutWaitingForARequest)
{
    mainwindowtest::VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    testsupport::SimulatedReceiver receiver;
    QTemporaryDir home;
    mainwindowtest::holdLiveTvPlaylist(receiver, home.path());

    QProcess program;
    mainwindowtest::startProgram(program, display.name());
    ASSERT_TRUE(program.waitForStarted(testsupport::WaitMs));
    const bool waiting =
        testsupport::waitFor([&] { return mainwindowtest::playlistRequestWaits(receiver); }, 120000);
    if (!waiting)
        program.kill();
    ASSERT_TRUE(waiting) << receiver.httpPaths().join(" ").toStdString();
    // The player's engine, loaded meanwhile, is ready; the request still waits.
    testsupport::settle(3000);

    ASSERT_EQ(
        mainwindowtest::closeProgramWindows(display.name(), program.processId(), "QuillhavenSuite Version"),
        1);
    QElapsedTimer sinceClose;
    sinceClose.start();
    const ::testing::AssertionResult ended = mainwindowtest::programEnds(program, 60000);
    const qint64 tookMs = sinceClose.elapsed();
    ASSERT_TRUE(ended);
    // A close that waited for the request would end with the request's 60-s stall limit; well below
    // it, so that a busy machine's slow way out is no failure. More under the sanitizers, whose
    // servers check for leaks on their way out.
    EXPECT_LT(tookMs, qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 30000 : 10000);
}
