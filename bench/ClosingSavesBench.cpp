// Closing the main window on a disk whose every flush takes 100 ms (a USB stick, a network home):
// how long the window's thread is held by the close, beside the time until the close's files are
// on the disk. Goal: the window's thread under 100 ms; the files are written and flushed behind it.
#include "bench/SlowFlushes.h"
#include "bench/WindowBenchMain.h"
#include "core/settings/ProgramState.h"
#include "mainwindow/ClosingSaves.h"
#include "mainwindow/frmQuillhavenSuite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

std::unique_ptr<qhs::frmQuillhavenSuite> OpenWindow()
{
    qhs::FirstActivatePending = true;
    auto window = std::make_unique<qhs::frmQuillhavenSuite>();
    window->resize(1000, 700);
    window->show();
    window->Form_Activate();
    while (qhs::FirstActivatePending)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return window;
}

void BM_CloseWithSlowFlushes(benchmark::State &state)
{
    double windowMs = 0;
    double writtenMs = 0;
    int flushes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = OpenWindow();
        FlushDelayMs = int(state.range(0));
        Flushes = 0;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        window->close();
        const double held = double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        qhs::ClosingSaves::Finish(window.get());
        writtenMs += double(clock.nsecsElapsed()) / 1e6;
        windowMs += held;
        flushes += Flushes;
        FlushDelayMs = 0;
        state.SetIterationTime(held / 1000);
        window.reset();
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["window_thread_ms"] = windowMs / n;
    state.counters["until_written_ms"] = writtenMs / n;
    state.counters["flushes"] = flushes / n;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_CloseWithSlowFlushes)
    ->Arg(100)
    ->ArgName("flush_ms")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunWindowBenchmarks(argc, argv);
}
