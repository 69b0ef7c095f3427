// The real program started maximised on a large and a small virtual screen with a window manager,
// live TV starting by itself: the simulated receiver's test picture (colour bars above a black band,
// 4:3) is fitted into the player's pane from the first frame the pane shows on.
#include "core/settings/mdSettings.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Where a frame shows the yellow bar, the second of eight across the picture's upper two thirds;
// empty when it shows none (no picture yet).
QRect yellowBar(const QImage &frame)
{
    QRect found;
    for (int y = 0; y < frame.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        int left = -1;
        int right = -1;
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(line[x]) > 140 && qGreen(line[x]) > 140 && qBlue(line[x]) < 70) {
                left = left < 0 ? x : left;
                right = x;
            }
        if (left >= 0)
            found |= QRect(left, y, right - left + 1, 1);
    }
    return found;
}

// Where the yellow bar lies in a 4:3 picture fitted into the pane and centred in it.
QRect fittedYellowBar(const QSize &pane)
{
    const double width = std::min(double(pane.width()), pane.height() * 4.0 / 3.0);
    const double height = width * 3.0 / 4.0;
    const double left = (pane.width() - width) / 2;
    const double top = (pane.height() - height) / 2;
    return QRect(int(left + width / 8), int(top), int(width / 8), int(height * 2 / 3));
}

bool near(const QRect &seen, const QRect &wanted)
{
    const int slack = 3;
    return std::abs(seen.left() - wanted.left()) <= slack &&
           std::abs(seen.right() - wanted.right()) <= slack && std::abs(seen.top() - wanted.top()) <= slack &&
           std::abs(seen.bottom() - wanted.bottom()) <= slack;
}

QString text(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The viewable native windows inside `window` that have none inside them, at any depth.
void leafWindows(const QString &display, std::uint32_t window, QList<std::uint32_t> &found)
{
    for (const std::uint32_t child : mainwindowtest::childWindows(display, window)) {
        if (!mainwindowtest::nativeWindow(display, child).viewable)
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

// The test picture as a pane of the main window shows it: the pane's size and where its yellow bar
// lies, with the cyan bar right of it (which tells it from other yellow things); no size while no
// pane shows it. The player draws into a native window of its own.
std::pair<QSize, QRect> testPicture(const QString &display, std::uint32_t main)
{
    QList<std::uint32_t> leaves;
    leafWindows(display, main, leaves);
    for (const std::uint32_t leaf : leaves) {
        const QSize size = mainwindowtest::nativeWindow(display, leaf).geometry.size();
        if (size.width() < 100 || size.height() < 50)
            continue;
        const QImage frame = mainwindowtest::windowPixels(display, leaf, QRect(QPoint(), size));
        const QRect bar = frame.isNull() ? QRect() : yellowBar(frame);
        const QPoint beside(bar.right() + bar.width() / 2, bar.center().y());
        if (!bar.isEmpty() && frame.rect().contains(beside) && cyan(frame.pixel(beside)))
            return {size, bar};
    }
    return {};
}

} // namespace

TEST(LiveTVFirstFrame, TheFirstFramesAreFittedIntoThePane)
{
    for (const QSize &screen : {QSize(1600, 1000), QSize(1024, 700)}) {
        SCOPED_TRACE(text(QRect(QPoint(), screen)).toStdString());
        mainwindowtest::VirtualDisplay display(QStringLiteral("openbox"), screen);
        ASSERT_FALSE(display.name().isEmpty()) << "the display or openbox did not come up";
        testsupport::SimulatedReceiver receiver;
        QTemporaryDir home;
        mainwindowtest::useDataFolder(home.path());
        qhs::UserSettings = {};
        qhs::UserSettings.WindowState = 2;
        qhs::UserSettings.FromRect = {100, 100, 1060, 740};
        qhs::UserSettings.GUID = QStringLiteral("{00000000-0000-0000-0000-000000000004}");
        mainwindowtest::saveProgramData(receiver);
        // Closed maximised: the window comes back so.
        qhs::mdSettings::Properties_Save(2);

        QProcess program;
        mainwindowtest::startProgram(program, display.name(), QStringLiteral("--aout=dummy"));
        ASSERT_TRUE(program.waitForStarted(testsupport::WaitMs));
        // Every frame the pane shows, looked at as often as the display answers, from the first
        // picture until it has played for two seconds.
        QElapsedTimer watch;
        watch.start();
        std::uint32_t main = 0;
        qint64 firstAt = -1;
        int looks = 0;
        QStringList unfitted;
        while (watch.elapsed() < 60000 && (firstAt < 0 || watch.elapsed() - firstAt < 2000)) {
            if (!main) {
                main = mainwindowtest::mainProgramWindow(display.name(), program.processId());
                continue;
            }
            const auto [pane, seen] = testPicture(display.name(), main);
            if (pane.isEmpty())
                continue;
            if (firstAt < 0)
                firstAt = watch.elapsed();
            ++looks;
            const QRect wanted = fittedYellowBar(pane);
            if (!near(seen, wanted))
                unfitted << QStringLiteral(
                                "%1 ms: the yellow bar at %2, fitted at %3 in a pane of %4x%5, main %6")
                                .arg(watch.elapsed() - firstAt)
                                .arg(text(seen), text(wanted))
                                .arg(pane.width())
                                .arg(pane.height())
                                .arg(text(mainwindowtest::nativeWindow(display.name(), main).geometry));
        }
        ASSERT_GE(firstAt, 0) << "no picture was drawn in the pane";
        EXPECT_TRUE(unfitted.isEmpty()) << unfitted.size() << " of " << looks << " looks not fitted:\n"
                                        << unfitted.mid(0, 8).join(u'\n').toStdString();
        EXPECT_EQ(mainwindowtest::closeProgramWindows(display.name(), program.processId(),
                                                      "QuillhavenSuite Version"),
                  1);
        EXPECT_TRUE(mainwindowtest::programEnds(program, 30000));
    }
}
