// The real program on a virtual display, closed as a window manager closes it while its live-TV
// request waits for a receiver that never answers: the time from the close to the process's end
// (goal: under a second).
#include "bench/QtBenchMain.h"
#include "tests/mainwindow/HeldPlaylist.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void BM_CloseToExitWhileARequestWaits(benchmark::State &state)
{
    mainwindowtest::VirtualDisplay display;
    if (display.name().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    testsupport::SimulatedReceiver receiver;
    QTemporaryDir home;
    mainwindowtest::holdLiveTvPlaylist(receiver, home.path());

    double worstMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        receiver.clearRequests();
        QProcess program;
        mainwindowtest::startProgram(program, display.name());
        if (!program.waitForStarted(30000) ||
            !testsupport::waitFor([&] { return mainwindowtest::playlistRequestWaits(receiver); }, 120000)) {
            program.kill();
            program.waitForFinished(5000);
            state.SkipWithError("live TV did not ask for its playlist");
            return;
        }
        // The player's engine, loaded meanwhile, is ready; the request still waits.
        testsupport::settle(3000);
        if (mainwindowtest::closeProgramWindows(display.name(), program.processId(),
                                                "QuillhavenSuite Version") != 1) {
            program.kill();
            program.waitForFinished(5000);
            state.SkipWithError("the program's window was not found");
            return;
        }
        QElapsedTimer sinceClose;
        sinceClose.start();
        const bool ended = mainwindowtest::programEnds(program, 60000);
        const double tookMs = double(sinceClose.nsecsElapsed()) / 1e6;
        if (!ended) {
            state.SkipWithError("the program did not end by itself");
            return;
        }
        worstMs = std::max(worstMs, tookMs);
        totalMs += tookMs;
    }
    state.counters["close_to_exit_ms"] =
        totalMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["worst_ms"] = worstMs;
    state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_CloseToExitWhileARequestWaits)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QHS_SOURCE_DIR"))
        qputenv("QHS_SOURCE_DIR", QHS_BENCH_SOURCE_DIR);
    // The program of this build, or of the build in QHS_BIN_DIR (another version's figures).
    if (qEnvironmentVariableIsEmpty("QHS_BIN_DIR"))
        qputenv("QHS_BIN_DIR",
                QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath().toLocal8Bit() + "/../bin");
    return RunWidgetBenchmarks(argc, argv);
}
