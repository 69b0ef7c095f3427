// Composing a type-0 screenshot (TV picture with OSD) at 720 x 576 from the server's files, with the
// aspect button checked (rescale through the converter, letterbox, overlay) and unchecked (overlay
// only). The remote control asks for a screenshot per key, so this should stay well under 20 ms.
#include "recordings/ScreenshotComposer.h"
#include "servers/imageconvert/ImageConverter.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
