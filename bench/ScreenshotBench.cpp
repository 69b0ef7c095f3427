// Composing a type-0 screenshot (TV picture with OSD) at 720 x 576 from the server's files, with the
// aspect button checked (rescale through the converter, letterbox, overlay) and unchecked (overlay
// only). The remote control asks for a screenshot per key, so this should stay well under 20 ms.
//
// Saving a screenshot as a 1920 x 1080 PNG on a disk whose every flush takes 100 ms: the longest
// time the window's event loop did not run ("window_ms", goal at most 100) beside the time until the
// picture is written and reported ("written_ms") and the same save done on the window's thread
// ("on_window_ms").
#include "recordings/ScreenshotComposer.h"
#include "recordings/ScreenshotSaving.h"
#include "servers/imageconvert/ImageConverter.h"
#include "tests/support/StallProbe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Every flush of this program takes 100 ms while set, as on a slow or busy disk.
std::atomic<bool> slowFlushes{false};

} // namespace

extern "C" int fsync(int fd)
{
    if (slowFlushes)
        QThread::msleep(100);
    return int(::syscall(SYS_fsync, fd));
}

namespace {

// A TV picture with detail (so the JPEG work is realistic) and an OSD bar on a transparent key.
void writeScreenshotFiles(const QString &cache)
{
    QImage tv(720, 576, QImage::Format_RGB32);
    for (int y = 0; y < tv.height(); ++y)
        for (int x = 0; x < tv.width(); ++x)
            tv.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    tv.save(qhs::recordings::TvPicturePath(cache), "BMP");
    QImage osd(720, 576, QImage::Format_ARGB32);
    osd.fill(qRgba(0, 0, 0, 0));
    for (int y = 460; y < 540; ++y)
        for (int x = 40; x < 680; ++x)
            osd.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(20, 40, 120) : qRgb(230, 230, 230));
    QString error;
    qhs::servers::ImageConverter::writeGif(osd, qhs::recordings::OsdPicturePath(cache), &error);
}

void BM_ComposeTvWithOsd(benchmark::State &state)
{
    QTemporaryDir dir;
    writeScreenshotFiles(dir.path());
    const bool checked = state.range(0) != 0;
    for (auto _ : state) {
        const QImage frame =
            qhs::recordings::RenderScreenShot(dir.path(), 0, checked, QStringLiteral("16:9"), 720);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ComposeTvWithOsd)->Arg(1)->Arg(0)->ArgName("checked")->Unit(benchmark::kMillisecond);

QImage detailedFrame()
{
    QImage frame(720, 576, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    return frame;
}

void BM_SaveFullHdPngWithSlowFlushes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QImage frame = detailedFrame();
    const QString target = dir.filePath(QStringLiteral("shot.png"));
    qhs::recordings::ScreenshotSaving saving;
    // The fonts are loaded once per program, at its first caption, not per save.
    benchmark::DoNotOptimize(qhs::recordings::StampScreenShot(frame).constBits());
    slowFlushes = true;
    qint64 window = 0;
    qint64 written = 0;
    qint64 onWindow = 0;
    for (auto _ : state) {
        testsupport::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        saving.SaveAs(frame, target, 1920, 1080, 100, nullptr);
        while (saving.Writing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        written = std::max(written, clock.elapsed());
        window = std::max(window, probe.longestStallMs());

        clock.restart();
        qhs::recordings::StampAndConvert(frame, target, 1920, 1080, 100);
        onWindow = std::max(onWindow, clock.elapsed());
    }
    slowFlushes = false;
    state.counters["window_ms"] = double(window);
    state.counters["written_ms"] = double(written);
    state.counters["on_window_ms"] = double(onWindow);
}
BENCHMARK(BM_SaveFullHdPngWithSlowFlushes)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
