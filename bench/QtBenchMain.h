#pragma once
// The main of a benchmark that needs widgets: an offscreen application unless a display is asked
// for, then the benchmarks; `warmUp` runs once before them, outside the figures.
#include <QApplication>
#include <QTemporaryDir>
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

// The same with the program's data and cache folders in a temporary folder, so a benchmark never
// reads or writes the user's settings.
inline int RunWidgetBenchmarksInTemporaryHome(int argc, char **argv, const std::function<void()> &warmUp = {})
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    return RunWidgetBenchmarks(argc, argv, warmUp);
}
