// The timer view against the simulated receiver: from GetTimerList to the filled list for 5,000 and
// 10,000 timers, with the longest time the window's event loop did not run ("stall_ms") beside the
// time until the list is shown ("list_ms"). The timer view is the shown one, and the stall counts the
// events that follow the fill too (the tree's layout and first paint of the new rows).
#include "bench/WindowBenchMain.h"
#include "core/settings/ProgramState.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StallProbe.h"
#include "tv/TimersView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace qhs;

namespace {

// A receiver holding `count` timers (a list this long goes in as its data file), made the active
// profile's.
std::unique_ptr<testsupport::SimulatedReceiver> ReceiverWithTimers(int count, const QTemporaryDir &folder)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"reference", "1:0:1:6dca:44d:1:c00000:0:0:0:"},
                                {"channel", "Das Erste"},
                                {"description", QStringLiteral("Serie %1").arg(i)},
                                {"start", 1800000000 + qint64(i) * 3600},
                                {"duration", 1800},
                                {"type", i % 10 ? 44 : 262188}});
    QFile data(folder.filePath(QStringLiteral("timers.json")));
    if (!data.open(QIODevice::WriteOnly))
        return nullptr;
    data.write(QJsonDocument(QJsonObject{{"timers", list}}).toJson(QJsonDocument::Compact));
    data.close();
    testsupport::SimulatedReceiver::Options options;
    options.dataFile = data.fileName();
    auto receiver = std::make_unique<testsupport::SimulatedReceiver>(options);
    CurrentProfile->IP = receiver->host();
    CurrentProfile->UserName = receiver->user();
    CurrentProfile->Passwort = receiver->password();
    CurrentProfile->HTTPPort = QString::number(receiver->httpPort());
    return receiver;
}

int ListedTimers(const QTreeWidget &tree)
{
    int count = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        count += tree.topLevelItem(i)->childCount();
    return count;
}

void BM_TimerList(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir folder;
    const std::unique_ptr<testsupport::SimulatedReceiver> receiver = ReceiverWithTimers(count, folder);
    if (!receiver) {
        state.SkipWithError("cannot write the receiver's data file");
        return;
    }
    FirstActivatePending = true;
    frmQuillhavenSuite window;
    window.resize(1600, 1000);
    window.show();
    // The list is read in the shown timer view, as a user sees it filled.
    window.Form_Activate();
    window.cToolbarHaupt->ClickButton(window.cToolbarHaupt->ButtonIndex(QStringLiteral("TimerManager")));
    if (window.CurrentView != 3) {
        state.SkipWithError("the timer view is not shown");
        FirstActivatePending = false;
        return;
    }
    qint64 stall = 0;
    qint64 listed = 0;
    for (auto _ : state) {
        // The commands read the list again with their row still selected.
        QTreeWidgetItem *single = window.tvwColumns->topLevelItem(0);
        if (single && single->childCount() > 0)
            window.tvwColumns->setCurrentItem(single->child(0));
        testsupport::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        window.Timers().GetTimerList();
        listed = std::max(listed, clock.elapsed());
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        stall = std::max(stall, probe.longestStallMs());
    }
    if (ListedTimers(*window.tvwColumns) != count)
        state.SkipWithError("the list does not show every timer");
    state.counters["stall_ms"] = double(stall);
    state.counters["list_ms"] = double(listed);
}
BENCHMARK(BM_TimerList)->Arg(5000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWindowBenchmarks(argc, argv);
}
