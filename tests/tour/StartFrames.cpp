#include "tests/tour/StartFrames.h"

#include "tests/mainwindow/XDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>

namespace tour {

namespace {

// The most frames kept (a frame of 1600x1000 takes 6 MB), and the blocks an unpainted area is
// looked for in.
constexpr int kMostFrames = 40;
constexpr int kBlock = 32;

// Whether two frames differ in more than a small share (a moving logo's), looked at every 4th pixel.
bool changedMuch(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return true;
    qint64 changed = 0, seen = 0;
    for (int y = 0; y < a.height(); y += 4)
        for (int x = 0; x < a.width(); x += 4, ++seen)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed * 100 > seen;
}

bool allOf(const QImage &image, const QRect &block, QRgb colour)
{
    for (int y = block.top(); y <= block.bottom(); ++y)
        for (int x = block.left(); x <= block.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (colour & 0xffffff))
                return false;
    return true;
}

} // namespace

StartFrames::StartFrames(const QString &display) : m_display(display)
{
    m_thread = std::thread([this] { look(); });
}

StartFrames::~StartFrames()
{
    stop();
}

QList<StartFrames::Frame> StartFrames::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_frames;
}

void StartFrames::look()
{
    const qint64 pid = QCoreApplication::applicationPid();
    std::uint32_t main = 0;
    QElapsedTimer shown;
    while (!m_stop && m_frames.size() < kMostFrames) {
        if (!main) {
            main = mainwindowtest::mainProgramWindow(m_display, pid);
            if (!main)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // The splash is a window of the program's own, over it (a frameless one the window manager
        // does not stack); a frame under it is not looked at for unpainted areas. Asked before and
        // after the picture: what went while it was taken may be in it.
        const auto coveredNow = [&] {
            return !mainwindowtest::windowsOver(m_display, main).isEmpty() ||
                   mainwindowtest::programWindows(m_display, pid, QByteArray()).size() > 1;
        };
        const bool coveredBefore = coveredNow();
        const QSize size = mainwindowtest::nativeWindow(m_display, main).geometry.size();
        const QImage image = mainwindowtest::windowPixels(m_display, main, QRect(QPoint(), size));
        if (image.isNull())
            continue;
        if (!shown.isValid())
            shown.start();
        const bool covered = coveredNow() || coveredBefore;
        if (m_frames.isEmpty() || m_frames.last().covered != covered ||
            changedMuch(m_frames.last().image, image))
            m_frames << Frame{shown.elapsed(), image, covered};
    }
}

QRect StartFrames::unpainted(const QImage &frame, const QImage &settled, QRgb colour, int *blocks)
{
    QRect found;
    int count = 0;
    if (frame.size() == settled.size())
        for (int y = 0; y + kBlock <= frame.height(); y += kBlock)
            for (int x = 0; x + kBlock <= frame.width(); x += kBlock) {
                const QRect block(x, y, kBlock, kBlock);
                if (allOf(frame, block, colour) && !allOf(settled, block, colour)) {
                    found = found.united(block);
                    ++count;
                }
            }
    if (blocks)
        *blocks = count;
    return found;
}

} // namespace tour
