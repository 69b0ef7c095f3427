// The TV view against the simulated receiver: a channel EPG page of 50,000 events (about 13.5 MB)
// from the request to the filled grid, with the longest time the window's event loop did not run
// ("stall_ms") beside the time until the grid holds every event ("shown_ms").
#include "bench/WindowBenchMain.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/Grid.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StallProbe.h"
#include "tests/support/WaitFor.h"
#include "tv/ChannelsView.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace qhs;

namespace {

constexpr int Events = 50000;

void Prepare()
{
    component::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
}

void BM_FiftyThousandEventEpg(benchmark::State &state)
{
    testsupport::SimulatedReceiver receiver;
    ProfileList = std::make_shared<cProfileSettings>();
    CurrentProfile =
        ProfileList->Add(QStringLiteral("Bench"), receiver.host(), receiver.user(), receiver.password(),
                         QStringLiteral("23"), QString::number(receiver.httpPort()));
    UserSettings.StartVLCStreamingAfterStarting = 0;
    UserSettings.EPGEntries = -1;
    FirstActivatePending = true;
    frmQuillhavenSuite window;
    window.resize(1600, 1000);
    window.show();
    window.Form_Activate();
    ChannelsView &view = window.Channels();
    ui::Grid &epg = *window.grdThisEPG;
    // The start-up chain to the first (small) EPG, then the large pages.
    if (!view.Initialisieren() ||
        !testsupport::waitFor([&] { return view.m_bListsReady && epg.Rows() > 0 && !FirstTVListPending; },
                              60000)) {
        state.SkipWithError("the TV view did not start");
        return;
    }
    receiver.setData(QJsonObject{{"tvlist", QJsonObject{{"generated_events", Events}}}});
    window.grdThis->SetSelectedRow(1);
    window.TimerEPGInfo.stop();
    qint64 stall = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        epg.Clear();
        testsupport::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        view.TimerEPGInfo_Timer();
        if (!testsupport::waitFor([&] { return epg.Rows() >= Events; }, 120000)) {
            state.SkipWithError("the EPG grid did not fill");
            break;
        }
        shown = std::max(shown, clock.elapsed());
        testsupport::settle(100); // what follows the fill counts too
        stall = std::max(stall, probe.longestStallMs());
    }
    state.counters["stall_ms"] = double(stall);
    state.counters["shown_ms"] = double(shown);
    FirstActivatePending = false;
}
BENCHMARK(BM_FiftyThousandEventEpg)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWindowBenchmarks(argc, argv, Prepare);
}
