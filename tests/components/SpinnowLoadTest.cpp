// The busy indicator: its built-in animation plays, steps, finishes and stops as the host asks.
#include "components/busyindicator/SpinnowLoad.h"
#include "components/busyindicator/GifFrames.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using glimmerset::GifFrames;

namespace {

QStringList folderContents(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Runs the event loop until the indicator's timer stops (or the time is up).
bool waitUntilStopped(const SpinnowLoad &indicator, int ms = testsupport::WaitMs)
{
    QElapsedTimer t;
    t.start();
    while (indicator.TimerStatus() && t.elapsed() < ms)
        QTest::qWait(5);
    return !indicator.TimerStatus();
}

} // namespace

// Runs first: no indicator of this process has loaded yet.
TEST(SpinnowLoad, StartingOrSteppingBeforeAnyLoadDoesNothing)
{
    SpinnowLoad indicator;
    indicator.RestartAnimate();
    indicator.NextFrame();
    EXPECT_FALSE(indicator.TimerStatus());
    EXPECT_EQ(indicator.CurrentFrame(), 0);
}

TEST(SpinnowLoad, BuiltInAnimationWhateverTheFileName)
{
    const QStringList libBefore = folderContents(testsupport::libDir());
    const QStringList binBefore = folderContents(testsupport::binDir());
    for (const QString &name : {QString(), QString("/nowhere/indicator_smallwaitanim.gif"),
                                testsupport::binDir() + "/indicator_smallwaitanim.gif"}) {
        SpinnowLoad indicator;
        indicator.LoadFile(name, true);
        EXPECT_EQ(GifFrames::Count(), 8) << name.toStdString();
        EXPECT_EQ(indicator.size(), QSize(25, 25));
        EXPECT_EQ(indicator.CurrentFrame(), 1);
        EXPECT_FALSE(indicator.TimerStatus());
    }
    EXPECT_EQ(GifFrames::Frame(1).delay, 50);
    // The frames are decoded in memory: nothing is written beside the program or the library.
    EXPECT_EQ(folderContents(testsupport::libDir()), libBefore);
    EXPECT_EQ(folderContents(testsupport::binDir()), binBefore);
}

TEST(SpinnowLoad, AnimatesFrameAfterFrameAndDrawsThem)
{
    SpinnowLoad indicator;
    indicator.setBackColor(Qt::white);
    indicator.LoadFile({}, true);
    const QImage first = indicator.grab().toImage();
    indicator.NextFrame();
    EXPECT_EQ(indicator.CurrentFrame(), 2);
    const QImage second = indicator.grab().toImage();
    EXPECT_NE(first, second) << "the picture moves";
    EXPECT_EQ(first.pixelColor(12, 12), QColor(Qt::white)) << "transparent pixels show the back colour";

    indicator.RestartAnimate();
    EXPECT_TRUE(indicator.TimerStatus());
    QList<int> seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen << indicator.CurrentFrame(), seen.contains(1) && seen.contains(5)),
                             testsupport::WaitMs);
    EXPECT_TRUE(indicator.TimerStatus());
    indicator.StopAnimate(false, false);
}

TEST(SpinnowLoad, RestartAfterLoadingStoppedContinuesWithFrameTwo)
{
    SpinnowLoad indicator;
    indicator.LoadFile({}, true);
    indicator.RestartAnimate();
    ASSERT_EQ(indicator.CurrentFrame(), 1);
    // One pass of the event loop moves the animation by one frame at most, so the first frame seen
    // after frame 1 is the one the restart went on with.
    QElapsedTimer clock;
    clock.start();
    while (indicator.CurrentFrame() == 1 && clock.elapsed() < testsupport::WaitMs)
        QCoreApplication::processEvents();
    EXPECT_EQ(indicator.CurrentFrame(), 2);
}

TEST(SpinnowLoad, StopVariants)
{
    SpinnowLoad indicator;
    indicator.LoadFile({}, false);
    ASSERT_TRUE(indicator.TimerStatus());
    EXPECT_EQ(indicator.CurrentFrame(), 0) << "the first frame shows after the first interval";
    QTRY_VERIFY_WITH_TIMEOUT(indicator.CurrentFrame() >= 3, testsupport::WaitMs);

    // Finish the cycle, then stop showing frame 1.
    indicator.StopAnimate(true, false);
    EXPECT_TRUE(indicator.TimerStatus());
    ASSERT_TRUE(waitUntilStopped(indicator));
    EXPECT_EQ(indicator.CurrentFrame(), 1);

    // Stopping a stopped indicator changes nothing.
    indicator.StopAnimate(true, true);
    EXPECT_FALSE(indicator.TimerStatus());
    EXPECT_EQ(indicator.CurrentFrame(), 1);

    // Stop where it is; restart resumes from there.
    indicator.RestartAnimate();
    QTRY_VERIFY_WITH_TIMEOUT(indicator.CurrentFrame() >= 3, testsupport::WaitMs);
    indicator.StopAnimate(false, false);
    const int held = indicator.CurrentFrame();
    QTest::qWait(150);
    EXPECT_FALSE(indicator.TimerStatus());
    EXPECT_EQ(indicator.CurrentFrame(), held);

    // Stop at once on frame 1.
    indicator.RestartAnimate();
    QTRY_VERIFY_WITH_TIMEOUT(indicator.CurrentFrame() != held, testsupport::WaitMs);
    indicator.StopAnimate(true, true);
    EXPECT_FALSE(indicator.TimerStatus());
    EXPECT_EQ(indicator.CurrentFrame(), 1);
}

TEST(SpinnowLoad, FinishCycleFast)
{
    SpinnowLoad indicator;
    indicator.LoadFile({}, true);
    indicator.FinishCycleFast(); // stopped: nothing happens
    EXPECT_FALSE(indicator.TimerStatus());
    indicator.NextFrame();
    indicator.NextFrame();
    EXPECT_EQ(indicator.CurrentFrame(), 3);
    EXPECT_FALSE(indicator.TimerStatus());

    // The rest of the cycle plays and stops on frame 1 (how fast: bench/BusyIndicatorBench.cpp).
    indicator.RestartAnimate();
    indicator.FinishCycleFast();
    EXPECT_TRUE(indicator.TimerStatus());
    ASSERT_TRUE(waitUntilStopped(indicator));
    EXPECT_EQ(indicator.CurrentFrame(), 1);

    // A restart afterwards animates again instead of finishing at once.
    indicator.RestartAnimate();
    QTRY_VERIFY_WITH_TIMEOUT(indicator.CurrentFrame() >= 3, testsupport::WaitMs);
    EXPECT_TRUE(indicator.TimerStatus());
    indicator.StopAnimate(false, false);
}

TEST(SpinnowLoad, MouseEventsCarryButtonShiftAndPosition)
{
    SpinnowLoad indicator;
    indicator.LoadFile({}, true);
    QSignalSpy downs(&indicator, &SpinnowLoad::MouseDown);
    QSignalSpy ups(&indicator, &SpinnowLoad::MouseUp);
    QTest::mousePress(&indicator, Qt::RightButton, Qt::ControlModifier, QPoint(4, 7));
    QTest::mouseRelease(&indicator, Qt::RightButton, Qt::ControlModifier, QPoint(4, 7));
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0][0].value<qint16>(), 2);
    EXPECT_EQ(downs[0][1].value<qint16>(), 2);
    EXPECT_FLOAT_EQ(downs[0][2].toFloat(), 4);
    EXPECT_FLOAT_EQ(downs[0][3].toFloat(), 7);
    ASSERT_EQ(ups.size(), 1);
}
