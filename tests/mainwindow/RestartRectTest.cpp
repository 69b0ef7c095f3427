// The real program started three times with one data folder on a virtual display, with a window
// manager that frames its windows and without one: each start shows the main window exactly where
// and as large as the last one left it, frame included; one left partly past the screen's edge comes
// back moved onto it, and the rectangle stored stays the one the user left.
#include "core/settings/mdSettings.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr char kTitle[] = "QuillhavenSuite Version";

QRect storedRect()
{
    qhs::UserSettings = {};
    qhs::mdSettings::Properties_Load();
    const auto &r = qhs::UserSettings.FromRect;
    return {QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top)};
}

std::string text(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

} // namespace

TEST(RestartRect, ThreeStartsShowTheWindowWhereAndAsLargeAsItWasClosed)
{
    struct Case
    {
        const char *name;
        const char *windowManager; // empty: none, as on the headless tour
        QRect closed;              // as the user left it, frame included
        QRect shown;               // on the 1280x1024 screen
    };
    // Wider and taller than the first start's window, off the corner; or with its right part past the
    // screen's edge (the middle too), its title bar on the screen.
    const Case cases[] = {
        {"no window manager", "", QRect(140, 90, 1100, 760), QRect(140, 90, 1100, 760)},
        {"no window manager, partly past the edge", "", QRect(820, 60, 1100, 760), QRect(180, 60, 1100, 760)},
        {"a framing window manager", "openbox", QRect(140, 90, 1100, 760), QRect(140, 90, 1100, 760)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.windowManager &&
            QStandardPaths::findExecutable(QString::fromLatin1(c.windowManager)).isEmpty()) {
            ADD_FAILURE() << c.windowManager << " is not installed (scripts/setup.sh installs it)";
            continue;
        }
        mainwindowtest::VirtualDisplay display{QString::fromLatin1(c.windowManager)};
        ASSERT_FALSE(display.name().isEmpty()) << "the display did not come up";
        testsupport::SimulatedReceiver receiver;
        QTemporaryDir home;
        mainwindowtest::useDataFolder(home.path());
        const QRect closed = c.closed;
        qhs::UserSettings = {};
        qhs::UserSettings.WindowState = 0;
        qhs::UserSettings.FromRect = {closed.left(), closed.top(), closed.left() + closed.width(),
                                      closed.top() + closed.height()};
        qhs::UserSettings.GUID = QStringLiteral("{00000000-0000-0000-0000-000000000002}");
        mainwindowtest::saveProgramData(receiver);

        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            QProcess program;
            mainwindowtest::startProgram(program, display.name());
            ASSERT_TRUE(program.waitForStarted(testsupport::WaitMs));
            QList<std::uint32_t> windows;
            QRect shown;
            const auto placed = [&] {
                windows = mainwindowtest::programWindows(display.name(), program.processId(), kTitle);
                shown = windows.size() == 1 ? mainwindowtest::outerRect(display.name(), windows.first())
                                            : QRect();
                return shown == c.shown;
            };
            testsupport::waitFor(placed, 60000);
            // Nothing moves it afterwards (a frame that comes late, the first activation).
            testsupport::settle(4000);
            placed();
            EXPECT_EQ(text(shown), text(c.shown));
            ASSERT_EQ(mainwindowtest::closeProgramWindows(display.name(), program.processId(), kTitle), 1);
            ASSERT_TRUE(mainwindowtest::programEnds(program, 30000)) << "after the close";
            EXPECT_EQ(text(storedRect()), text(closed));
        }
    }
}
