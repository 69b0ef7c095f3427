// Live TV's first fitted picture with the first-picture hold beside the same without it: the player
// control, alone in a window on a virtual display with a window manager, plays the simulated
// receiver's live stream with live TV's options; the time from the play to the first look at the
// pane that shows the test picture fitted. Interleaved pairs; goal: the hold adds at most 150 ms
// (the median of the pairs' differences).
#include "platform/player/LibVlcBackend.h"
#include "platform/player/VLCPlugin.h"
#include "tests/mainwindow/TestPicture.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"
#include "tv/LiveTVStream.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using qhs::player::LibVlcBackend;
using qhs::player::VLCPlugin;

std::unique_ptr<mainwindowtest::VirtualDisplay> BenchDisplay;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from the play to the first fitted picture; none when it did not come in 30 s.
std::optional<double> firstFittedPicture(const QString &address, std::chrono::milliseconds hold)
{
    QWidget window;
    window.resize(800, 560);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *player = new VLCPlugin(&window);
    layout->addWidget(player);
    player->setBackend(std::make_unique<LibVlcBackend>(hold));
    window.show();
    testsupport::settle(500);
    const QString display = BenchDisplay->name();
    const auto outer = std::uint32_t(window.winId());
    player->addTarget(address, qhs::LiveTVStream::TVOptions(1, 0), VLCPlugin::PlayListAppend,
                      VLCPlugin::PlayListEnd);
    QElapsedTimer watch;
    watch.start();
    player->play();
    std::optional<double> found;
    while (!found && watch.elapsed() < 30000) {
        QCoreApplication::processEvents();
        const auto [pane, seen] = mainwindowtest::testPicture(display, outer);
        if (!pane.isEmpty() && mainwindowtest::nearBar(seen, mainwindowtest::fittedYellowBar(pane)))
            found = double(watch.nsecsElapsed()) / 1e6;
    }
    player->stop();
    return found;
}

void BM_FirstFittedPictureWithTheHold(benchmark::State &state)
{
    if (!BenchDisplay || BenchDisplay->name().isEmpty()) {
        state.SkipWithError("Xvfb or openbox did not start");
        return;
    }
    testsupport::SimulatedReceiver::Options options;
    options.lifetimeSeconds = 900;
    testsupport::SimulatedReceiver receiver(options);
    const int streamPort = receiver.readyInfo().value(QStringLiteral("stream_port")).toInt();
    const QString address = QStringLiteral("http://127.0.0.1:%1/0,0064,0065,0066").arg(streamPort);
    // The engine's modules load once, outside the figures.
    firstFittedPicture(address, std::chrono::milliseconds(0));
    std::vector<double> held;
    std::vector<double> unheld;
    std::vector<double> added;
    for (auto _ : state) {
        const auto without = firstFittedPicture(address, std::chrono::milliseconds(0));
        const auto with = firstFittedPicture(address, LibVlcBackend::FirstPictureHoldLength);
        if (!without || !with) {
            state.SkipWithError("no fitted picture came");
            return;
        }
        unheld.push_back(*without);
        held.push_back(*with);
        added.push_back(*with - *without);
    }
    state.counters["held_ms"] = median(held);
    state.counters["unheld_ms"] = median(unheld);
    state.counters["added_ms"] = median(added);
    state.counters["goal_added_ms"] = 150;
}
BENCHMARK(BM_FirstFittedPictureWithTheHold)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QHS_SOURCE_DIR"))
        qputenv("QHS_SOURCE_DIR", QHS_BENCH_SOURCE_DIR);
    // The player draws on a display of the bench's own, framed by a window manager as on a desktop.
    BenchDisplay =
        std::make_unique<mainwindowtest::VirtualDisplay>(QStringLiteral("openbox"), QSize(1024, 768));
    qputenv("DISPLAY", BenchDisplay->name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QHS_VLC_ARGS", "--aout=dummy");
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    BenchDisplay.reset();
    return 0;
}
