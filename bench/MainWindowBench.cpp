// The main window: start-up from mdStart::Main to the end of the first activation, the whole load,
// a cycle through the five views, and the layout per view at a new window size.
#include "bench/WindowBenchMain.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/SimulatedReceiver.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace qhs;

namespace {

std::unique_ptr<testsupport::SimulatedReceiver> Receiver;

// A data folder as a returning user has it: the language chosen, one profile at the simulated
// receiver, the in-window terminal chosen.
void PrepareDataFolder()
{
    Receiver = std::make_unique<testsupport::SimulatedReceiver>();
    ProfileList = std::make_shared<cProfileSettings>();
    ProfileList->Add(QStringLiteral("Bench"), Receiver->host(), Receiver->user(), Receiver->password(),
                     QStringLiteral("23"), QString::number(Receiver->httpPort()));
    ProfileList->WriteProfilesFile();
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 0;
    mdSettings::WriteSettingsFile(0);
}

void BM_StartToFirstActivation(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = mdStart::Main([] { return std::make_unique<frmQuillhavenSuite>(); });
        while (FirstActivatePending)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstActivation)->Unit(benchmark::kMillisecond);

void BM_MainWindowLoad(benchmark::State &state)
{
    for (auto _ : state) {
        FirstActivatePending = true;
        frmQuillhavenSuite window;
        benchmark::DoNotOptimize(window.cReBarHaupt);
    }
    FirstActivatePending = false;
}
BENCHMARK(BM_MainWindowLoad)->Unit(benchmark::kMillisecond);

// One round through the recordings, timer, screenshot, telnet and TV views.
void BM_FiveViewCycle(benchmark::State &state)
{
    FirstActivatePending = true;
    frmQuillhavenSuite window;
    window.resize(1200, 800);
    window.show();
    window.Form_Activate();
    for (auto _ : state)
        for (const char *key : {"Marrowby", "TimerManager", "Corvath", "Telnet", "Vistrel"})
            window.cToolbarHaupt->ClickButton(window.cToolbarHaupt->ButtonIndex(QString::fromLatin1(key)));
    if (window.CurrentView != 1)
        state.SkipWithError("the cycle did not end in the TV view");
}
BENCHMARK(BM_FiveViewCycle)->Unit(benchmark::kMillisecond);

void BM_FormResize(benchmark::State &state)
{
    const qint32 view = qint32(state.range(0));
    FirstActivatePending = true;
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
    const int result = RunWindowBenchmarks(argc, argv, PrepareDataFolder);
    Receiver.reset();
    return result;
}
