// The busy indicator's finish: the rest of the cycle at 1 ms a frame (FinishCycleFast) against the
// frames' own delays (StopAnimate at the first frame). Six frames at their own 50 ms take 300 ms;
// the fast finish should stay well under 250 ms.
#include "bench/QtBenchMain.h"
#include "components/busyindicator/SpinnowLoad.h"

#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// Runs one finish from frame 2 and gives the time from the call until the indicator stopped.
void finishFromFrameTwo(benchmark::State &state, const std::function<void(SpinnowLoad &)> &finish)
{
    for (auto _ : state) {
        SpinnowLoad indicator;
        indicator.LoadFile({}, true);
        indicator.RestartAnimate();
        while (indicator.CurrentFrame() != 2)
            QTest::qWait(1);
        QElapsedTimer timer;
        timer.start();
        finish(indicator);
        while (indicator.TimerStatus())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (indicator.CurrentFrame() != 1)
            state.SkipWithError("the finish did not end on frame 1");
    }
}

void BM_FinishCycleFast(benchmark::State &state)
{
    finishFromFrameTwo(state, [](SpinnowLoad &indicator) { indicator.FinishCycleFast(); });
}

void BM_FinishCycleAtOwnSpeed(benchmark::State &state)
{
    finishFromFrameTwo(state, [](SpinnowLoad &indicator) { indicator.StopAnimate(true, false); });
}

} // namespace

BENCHMARK(BM_FinishCycleFast)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FinishCycleAtOwnSpeed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
