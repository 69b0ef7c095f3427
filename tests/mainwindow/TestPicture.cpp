/*
 * Finds the test picture's yellow bar in a virtual display's native windows, and computes where
 * that bar belongs once the picture is fitted into a pane. testPicture walks the viewable leaf
 * windows under an outer window and takes yellowBar's box of yellow pixels in each one that is
 * large enough. It accepts a box only when the pixel half a bar to its right is cyan. Tests
 * compare the result with fittedYellowBar through nearBar.
 */
#include "tests/mainwindow/TestPicture.h"

#include "tests/mainwindow/XDisplay.h"

#include <QList>
#include <algorithm>
#include <cstdlib>

namespace mainwindowtest {

namespace {

// The viewable native windows inside `window` that have none inside them, at any depth.
void leafWindows(const QString &display, std::uint32_t window, QList<std::uint32_t> &found)
{
    for (const std::uint32_t child : childWindows(display, window)) {
        // A child that is not viewable is skipped together with everything under it; a child whose
        // recursion adds nothing to `found` counts as a leaf itself.
        if (!nativeWindow(display, child).viewable)
            continue;
        const qsizetype before = found.size();
        leafWindows(display, child, found);
        if (found.size() == before)
            found << child;
    }
}

bool cyan(QRgb pixel)
{
    return qRed(pixel) < 70 && qGreen(pixel) > 140 && qBlue(pixel) > 140;
}

} // namespace

QRect yellowBar(const QImage &frame)
{
    QRect found;
    for (int y = 0; y < frame.height(); ++y) {
        // Each scan line is read as QRgb values, so the frame must hold 32 bits per pixel.
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        int left = -1;
        int right = -1;
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(line[x]) > 140 && qGreen(line[x]) > 140 && qBlue(line[x]) < 70) {
                // The row's first and last yellow pixels bound one strip one pixel high, with any
                // gaps between them included; the union of all rows' strips is the bounding box.
                left = left < 0 ? x : left;
                right = x;
            }
        if (left >= 0)
            found |= QRect(left, y, right - left + 1, 1);
    }
    return found;
}

QRect fittedYellowBar(const QSize &pane)
{
    // Example: an 800x450 pane gives width min(800, 600) = 600, height 450, left 100 and top 0, so
    // the bar is 75x300 at (175, 0), the second of eight columns and two thirds high.
    const double width = std::min(double(pane.width()), pane.height() * 4.0 / 3.0);
    const double height = width * 3.0 / 4.0;
    const double left = (pane.width() - width) / 2;
    const double top = (pane.height() - height) / 2;
    return QRect(int(left + width / 8), int(top), int(width / 8), int(height * 2 / 3));
}

bool nearBar(const QRect &seen, const QRect &wanted)
{
    // Each of the four edges may differ by up to 3 px; QRect's right() and bottom() are the last
    // pixel inside the rectangle.
    const int slack = 3;
    return std::abs(seen.left() - wanted.left()) <= slack &&
           std::abs(seen.right() - wanted.right()) <= slack && std::abs(seen.top() - wanted.top()) <= slack &&
           std::abs(seen.bottom() - wanted.bottom()) <= slack;
}

std::pair<QSize, QRect> testPicture(const QString &display, std::uint32_t outer)
{
    QList<std::uint32_t> leaves;
    leafWindows(display, outer, leaves);
    for (const std::uint32_t leaf : leaves) {
        const QSize size = nativeWindow(display, leaf).geometry.size();
        if (size.width() < 100 || size.height() < 50)
            continue;
        const QImage frame = windowPixels(display, leaf, QRect(QPoint(), size));
        const QRect bar = frame.isNull() ? QRect() : yellowBar(frame);
        // This is the middle of the next bar: for a bar from x 175 to 249 it is x 286. An empty
        // bar is rejected before this point is used.
        const QPoint beside(bar.right() + bar.width() / 2, bar.center().y());
        if (!bar.isEmpty() && frame.rect().contains(beside) && cyan(frame.pixel(beside)))
            return {size, bar};
    }
    // A default QSize is invalid (-1 x -1), which is how a caller tells that no pane shows the
    // picture.
    return {};
}

} // namespace mainwindowtest
