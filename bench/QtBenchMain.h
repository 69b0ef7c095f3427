#pragma once
// The main of a benchmark that needs widgets: an offscreen application unless a display is asked
// for, then the benchmarks; `warmUp` runs once before them, outside the figures.
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

inline int RunWidgetBenchmarks(int argc, char **argv, const std::function<void()> &warmUp = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (warmUp)
        warmUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The figures of a bench that times the program's own code beside a reference in interleaved
// pairs: each mean per iteration, their ratio and the goal for it.
inline void ReportPairs(benchmark::State &state, const char *ownName, double ownMs, const char *referenceName,
                        double referenceMs, double goal)
{
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters[ownName] = ownMs / n;
    state.counters[referenceName] = referenceMs / n;
    state.counters["ratio"] = referenceMs > 0 ? ownMs / referenceMs : 0;
    state.counters["goal"] = goal;
}
