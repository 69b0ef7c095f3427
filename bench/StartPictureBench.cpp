// The main window's show at the start with its picture as the native background before the first
// paint, beside the same show without it (the window's colour until the paint): on a 1600x1000
// virtual display with a window manager, maximised and not, in interleaved pairs. Each figure is
// the time from the show to the first look (from another connection) that finds the window filled,
// its bars drawn; and what the process wrote to the X server meanwhile. Goals: filled no later than
// without the picture (ratio at most 1), at most 3 MB sent.
#include "bench/WindowBenchMain.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/MaximisedShow.h"
#include "platform/ui/NativeBackground.h"
#include "tests/mainwindow/XDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPalette>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>
#include <vector>

using namespace qhs;

namespace {

std::unique_ptr<mainwindowtest::VirtualDisplay> BenchDisplay;

// What this process wrote so far (the X connection's requests among it).
qint64 WrittenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// Its bars drawn: the top rows are more than the window's colour the server fills in, and not black.
bool Filled(const QImage &top, QRgb colour)
{
    if (top.isNull())
        return false;
    qint64 bare = 0, black = 0;
    for (int y = 0; y < top.height(); ++y)
        for (int x = 0; x < top.width(); ++x) {
            const QRgb pixel = top.pixel(x, y) & 0xffffff;
            bare += pixel == (colour & 0xffffff);
            black += pixel == 0;
        }
    const qint64 all = qint64(top.width()) * top.height();
    return bare < all * 95 / 100 && black < all / 2;
}

struct Show
{
    double filledMs = 0;
    qint64 written = 0;
};

// The start's show of a loaded main window, with or without the picture; the time until a look
// from another connection finds it filled.
Show ShowOnce(bool maximised, bool picture)
{
    UserSettings.WindowState = maximised ? 2 : 0;
    FirstActivatePending = true;
    auto window = std::make_unique<frmQuillhavenSuite>();
    const QRgb colour = window->palette().color(QPalette::Window).rgb();
    const QString display = BenchDisplay->name();
    QElapsedTimer clock;
    clock.start();
    const qint64 writtenBefore = WrittenBytes();
    ui::FillBeforePaint(*window);
    const auto id = std::uint32_t(window->winId());
    std::atomic<qint64> filledNs{-1};
    std::atomic<bool> stop{false};
    std::thread watch([&] {
        while (!stop && filledNs < 0)
            if (Filled(mainwindowtest::windowPixels(display, id, QRect(0, 0, 600, 60)), colour))
                filledNs = clock.nsecsElapsed();
    });
    if ((!maximised || ui::SizeForMaximisedShow(*window)) && picture)
        ui::PictureBeforePaint(*window);
    window->show();
    const bool painted = ui::PaintWhenExposed(*window);
    Show result;
    result.written = WrittenBytes() - writtenBefore;
    QElapsedTimer bound;
    bound.start();
    while (painted && filledNs < 0 && bound.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stop = true;
    watch.join();
    result.filledMs = filledNs < 0 ? -1 : double(filledNs) / 1e6;
    window.reset();
    FirstActivatePending = false;
    return result;
}

void BM_StartShowWithPictureBesideWithout(benchmark::State &state)
{
    if (!BenchDisplay || BenchDisplay->name().isEmpty()) {
        state.SkipWithError("Xvfb or openbox did not start");
        return;
    }
    const bool maximised = state.range(0) == 1;
    ShowOnce(maximised, true);
    double withMs = 0, withoutMs = 0;
    qint64 mostWritten = 0, withoutWritten = 0;
    // A busy machine now and then holds one start up for tens of ms, which moves the sums: the
    // median of the pairs' ratios says what most pairs show.
    std::vector<double> pairRatios;
    for (auto _ : state) {
        const Show without = ShowOnce(maximised, false);
        const Show with = ShowOnce(maximised, true);
        if (without.filledMs < 0 || with.filledMs < 0) {
            state.SkipWithError("the window was not seen filled");
            return;
        }
        withMs += with.filledMs;
        withoutMs += without.filledMs;
        pairRatios.push_back(with.filledMs / without.filledMs);
        mostWritten = std::max(mostWritten, with.written);
        withoutWritten = std::max(withoutWritten, without.written);
    }
    ReportPairs(state, "with_picture_ms", withMs, "without_ms", withoutMs, 1.0);
    std::nth_element(pairRatios.begin(), pairRatios.begin() + qsizetype(pairRatios.size() / 2),
                     pairRatios.end());
    state.counters["median_pair_ratio"] = pairRatios.empty() ? 0 : pairRatios[pairRatios.size() / 2];
    state.counters["with_picture_sent_mb"] = double(mostWritten) / 1e6;
    state.counters["without_sent_mb"] = double(withoutWritten) / 1e6;
    state.counters["goal_sent_mb"] = 3;
}
BENCHMARK(BM_StartShowWithPictureBesideWithout)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("maximised")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

} // namespace

int main(int argc, char **argv)
{
    BenchDisplay =
        std::make_unique<mainwindowtest::VirtualDisplay>(QStringLiteral("openbox"), QSize(1600, 1000));
    qputenv("DISPLAY", BenchDisplay->name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    const int result = RunWindowBenchmarks(argc, argv, [] {
        CurrentProfile = std::make_shared<cProfiles>();
        ProfileList = std::make_shared<cProfileSettings>();
        // The window manager answers once it has come up.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            QWidget probe;
            if (ui::FrameForShow(probe))
                break;
        }
    });
    BenchDisplay.reset();
    return result;
}
