// The real program started on a small and a large virtual screen with a window manager: from the
// moment its main window shows, under the splash or not, it shows its bars, never an unpainted
// (black or empty) window, and its panes laid out for the size it has, never piled in its corner or
// laid out for its normal size inside a maximised frame.
#include "core/settings/mdSettings.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The share of black pixels in a picture, 0 to 1.
double blackShare(const QImage &picture)
{
    qint64 black = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            black += (picture.pixel(x, y) & 0xffffff) == 0;
    return double(black) / double(std::max<qint64>(1, qint64(picture.width()) * picture.height()));
}

// The share of a picture that shows the window's own colour beside the middle, where the splash
// lies: a line across the lists (the channel list and the EPG, below the bars) shows the lists once
// the panes are laid out.
double bareShare(const QImage &picture, QRgb window)
{
    qint64 bare = 0, seen = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (x > picture.width() / 4 && x < picture.width() * 3 / 4)
                continue;
            ++seen;
            bare += (picture.pixel(x, y) & 0xffffff) == (window & 0xffffff);
        }
    return double(bare) / double(std::max<qint64>(1, seen));
}

// Why a look shows the window not laid out for its size, or nothing: its status bar (the bottom one of
// its native panes) not across its bottom, or its right edge, beside the splash, only the window's own
// colour (the lists and the TV pane end short of it).
QString notFitted(const QString &display, std::uint32_t main, QRgb window)
{
    const QSize size = mainwindowtest::nativeWindow(display, main).geometry.size();
    QRect bottom;
    for (const std::uint32_t child : mainwindowtest::childWindows(display, main)) {
        const mainwindowtest::NativeWindow pane = mainwindowtest::nativeWindow(display, child);
        if (pane.viewable && pane.geometry.bottom() > bottom.bottom())
            bottom = pane.geometry;
    }
    if (bottom.bottom() != size.height() - 1 || bottom.width() != size.width())
        return QStringLiteral("the bottom pane at %1,%2 %3x%4 in %5x%6")
            .arg(bottom.x())
            .arg(bottom.y())
            .arg(bottom.width())
            .arg(bottom.height())
            .arg(size.width())
            .arg(size.height());
    const QImage edge =
        mainwindowtest::windowPixels(display, main, QRect(size.width() - 8, 0, 4, size.height()));
    if (!edge.isNull() && bareShare(edge, window) > 0.9)
        return QStringLiteral("nothing at the right edge of %1x%2").arg(size.width()).arg(size.height());
    return {};
}

} // namespace

TEST(FirstFrame, TheMainWindowNeverShowsUnpaintedAtTheStart)
{
    struct Case
    {
        const char *name;
        qint16 windowState; // as stored by the last close: 0 normal, 2 maximised
        QSize screen;
    };
    for (const Case &c :
         {Case{"maximised", 2, QSize(1024, 700)}, Case{"a new user's window", 0, QSize(1024, 700)},
          Case{"maximised on a large screen", 2, QSize(1600, 1000)}}) {
        SCOPED_TRACE(c.name);
        mainwindowtest::VirtualDisplay display(QStringLiteral("openbox"), c.screen);
        ASSERT_FALSE(display.name().isEmpty()) << "the display or openbox did not come up";
        testsupport::SimulatedReceiver receiver;
        QTemporaryDir home;
        mainwindowtest::useDataFolder(home.path());
        qhs::UserSettings = {};
        qhs::UserSettings.WindowState = c.windowState;
        qhs::UserSettings.GUID = QStringLiteral("{00000000-0000-0000-0000-000000000003}");
        mainwindowtest::saveProgramData(receiver);
        // Stored as the last close stored it (the shared step stores a normal window).
        testsupport::storeAsTheClose(c.windowState);

        QProcess program;
        mainwindowtest::startProgram(program, display.name());
        ASSERT_TRUE(program.waitForStarted(testsupport::WaitMs));
        // The main window is the program's large one (the splash is small). Its top rows are the
        // menu and the bars: light, once painted. Watched from its first showing on for 4 s.
        QElapsedTimer watch;
        watch.start();
        std::uint32_t main = 0;
        qint64 shownAt = -1;
        int looks = 0;
        QStringList blackLooks;
        QStringList unlaidLooks;
        QStringList emptyLooks;
        QStringList unfittedLooks;
        const QRgb windowColour = QPalette().color(QPalette::Window).rgb();
        while (watch.elapsed() < 60000 && (shownAt < 0 || watch.elapsed() - shownAt < 4000)) {
            if (!main) {
                main = mainwindowtest::mainProgramWindow(display.name(), program.processId());
                continue;
            }
            const QImage top = mainwindowtest::windowPixels(display.name(), main, QRect(0, 0, 600, 60));
            if (top.isNull())
                continue;
            if (shownAt < 0)
                shownAt = watch.elapsed();
            ++looks;
            if (blackShare(top) > 0.5)
                blackLooks << QStringLiteral("%1 ms").arg(watch.elapsed() - shownAt);
            // Nothing drawn yet: only the window's colour, which the X server fills in.
            if (bareShare(top, windowColour) > 0.95)
                emptyLooks << QStringLiteral("%1 ms").arg(watch.elapsed() - shownAt);
            if (const QString why = notFitted(display.name(), main, windowColour); !why.isEmpty())
                unfittedLooks << QStringLiteral("%1 ms: %2").arg(watch.elapsed() - shownAt).arg(why);
            const QSize size = mainwindowtest::nativeWindow(display.name(), main).geometry.size();
            const QImage lists = mainwindowtest::windowPixels(
                display.name(), main, QRect(0, size.height() * 2 / 5, size.width(), 1));
            // Painted (its bars drawn, not only the window's colour the X server fills in before the
            // first paint), it shows its lists.
            if (!lists.isNull() && bareShare(top, windowColour) < 0.95 &&
                bareShare(lists, windowColour) > 0.5)
                unlaidLooks << QStringLiteral("%1 ms").arg(watch.elapsed() - shownAt);
        }
        ASSERT_GE(shownAt, 0) << "no main window came";
        EXPECT_GT(looks, 10);
        EXPECT_TRUE(blackLooks.isEmpty())
            << "black " << blackLooks.size() << " of " << looks << " looks, at "
            << blackLooks.mid(0, 8).join(QStringLiteral(", ")).toStdString() << " after it showed";
        EXPECT_TRUE(unlaidLooks.isEmpty())
            << "panes not laid out in " << unlaidLooks.size() << " of " << looks << " looks, at "
            << unlaidLooks.mid(0, 8).join(QStringLiteral(", ")).toStdString() << " after it showed";
        EXPECT_TRUE(emptyLooks.isEmpty())
            << "empty " << emptyLooks.size() << " of " << looks << " looks, at "
            << emptyLooks.mid(0, 8).join(QStringLiteral(", ")).toStdString() << " after it showed";
        EXPECT_TRUE(unfittedLooks.isEmpty())
            << "not laid out for its size in " << unfittedLooks.size() << " of " << looks << " looks:\n"
            << unfittedLooks.mid(0, 8).join(u'\n').toStdString();
        EXPECT_EQ(mainwindowtest::closeProgramWindows(display.name(), program.processId(),
                                                      "QuillhavenSuite Version"),
                  1);
        EXPECT_TRUE(mainwindowtest::programEnds(program, 30000));
    }
}
