// The real program started maximised on a large and a small virtual screen with a window manager,
// live TV starting by itself: the simulated receiver's test picture (colour bars above a black band,
// 4:3) is fitted into the player's pane from the first frame the pane shows on.
#include "core/settings/mdSettings.h"
#include "tests/mainwindow/Controls.h"
#include "tests/mainwindow/TestPicture.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using mainwindowtest::fittedYellowBar;
using mainwindowtest::nearBar;
using mainwindowtest::rectText;
using mainwindowtest::testPicture;

TEST(LiveTVFirstFrame, TheFirstFramesAreFittedIntoThePane)
{
    QStringList placedLate;
    for (const QSize &screen : {QSize(1600, 1000), QSize(1024, 700)}) {
        SCOPED_TRACE(rectText(QRect(QPoint(), screen)).toStdString());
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
        testsupport::storeAsTheClose(2);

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
            if (!nearBar(seen, wanted))
                unfitted << QStringLiteral(
                                "%1 ms: the yellow bar at %2, fitted at %3 in a pane of %4x%5, main %6")
                                .arg(watch.elapsed() - firstAt)
                                .arg(rectText(seen), rectText(wanted))
                                .arg(pane.width())
                                .arg(pane.height())
                                .arg(rectText(mainwindowtest::nativeWindow(display.name(), main).geometry));
        }
        ASSERT_GE(firstAt, 0) << "no picture was drawn in the pane";
        // A picture stretched across the pane before it is placed is a failure, however brief.
        if (!unfitted.isEmpty())
            placedLate << QStringLiteral("%1: %2 of %3 looks not fitted:\n%4")
                              .arg(rectText(QRect(QPoint(), screen)))
                              .arg(unfitted.size())
                              .arg(looks)
                              .arg(unfitted.mid(0, 8).join(u'\n'));
        EXPECT_EQ(mainwindowtest::closeProgramWindows(display.name(), program.processId(),
                                                      "QuillhavenSuite Version"),
                  1);
        EXPECT_TRUE(mainwindowtest::programEnds(program, 30000));
    }
    if (!placedLate.isEmpty())
        ADD_FAILURE() << placedLate.join(u'\n').toStdString();
}
