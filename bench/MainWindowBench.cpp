// Building the main window (the whole load) and laying it out, per view, at a new window size.
#include "core/settings/ProgramState.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qhs;

namespace {

void BM_MainWindowLoad(benchmark::State &state)
{
    for (auto _ : state) {
        frmQuillhavenSuite window;
        benchmark::DoNotOptimize(window.cReBarHaupt);
    }
}
BENCHMARK(BM_MainWindowLoad)->Unit(benchmark::kMillisecond);

void BM_FormResize(benchmark::State &state)
{
    const qint32 view = qint32(state.range(0));
    frmQuillhavenSuite window;
    window.resize(1000, 700);
    window.show();
    window.Form_Activate();
    for (qint32 v = 1; v <= 5; ++v)
        window.ViewContainer(v)->setVisible(v == view);
    window.CurrentView = view;
    int step = 0;
    for (auto _ : state) {
        // Alternate sizes so every pane really moves.
        window.resize(step % 2 ? 1000 : 1200, step % 2 ? 700 : 800);
        ++step;
        window.Form_Resize();
    }
}
BENCHMARK(BM_FormResize)->DenseRange(1, 5)->ArgName("view")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    FirstActivatePending = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
