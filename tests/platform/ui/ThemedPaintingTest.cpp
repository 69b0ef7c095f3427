// Tab-page backgrounds, the gradient fill and the recording file icon.
#include "platform/ui/TabStripBackGroundMain.h"
#include "platform/ui/TabStripBackground.h"
#include "platform/ui/mdIconErkennen.h"
#include "platform/ui/mdUtility.h"
#include "tests/support/WaitFor.h"
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qhs::ui;

// Compares the left edge with the centre: the pane must differ there, the body must not, and both
// must share the centre fill.
TEST(TabPageBackground, PaneHasABorderAndBodyIsFillOnly)
{
    TabStripBackGroundMain pane;
    TabStripBackground body;
    pane.resize(120, 80);
    body.resize(120, 80);
    const QImage paneImage = pane.grab().toImage();
    const QImage bodyImage = body.grab().toImage();
    const QPoint centre(60, 40);
    EXPECT_NE(paneImage.pixelColor(0, 40), paneImage.pixelColor(centre)) << "pane border";
    EXPECT_EQ(bodyImage.pixelColor(0, 40), bodyImage.pixelColor(centre)) << "body without border";
    EXPECT_EQ(bodyImage.pixelColor(centre), paneImage.pixelColor(centre)) << "same fill";
}

// The paint filter only records paint events. It returns false so that painting still happens.
TEST(TabPageBackground, ResizeIsAnnouncedBeforeTheRepaint)
{
    struct PaintLog : QObject
    {
        QStringList *log;
        explicit PaintLog(QStringList *l) : log(l) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                *log << "paint";
            return false;
        }
    };
    QStringList log;
    TabStripBackground body;
    body.resize(100, 60);
    body.show();
    // Waiting for the first exposure lets the show-time paint pass before the filter is installed,
    // so the log holds only what the resize causes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&body));
    PaintLog filter(&log);
    body.installEventFilter(&filter);
    QObject::connect(&body, &TabStripBackground::Resize, [&] { log << "Resize"; });
    body.resize(140, 90);
    // Waits until some paint arrives. The entry logged first must then be the Resize signal.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("paint"), testsupport::WaitMs);
    EXPECT_EQ(log.first(), "Resize");
}

namespace {

// Draws onto an image filled with black, so any area the gradient leaves unpainted shows as black.
QImage gradient(qint32 colour1, qint32 colour2, qint32 direction)
{
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    mdUtility::DrawGradient(painter, 0, 0, 100, 20, colour1, colour2, direction);
    return image;
}

// Colours keep red in the low byte and blue in the third, as the expectations below show: 0x0000FF
// reads back as QColor(255, 0, 0).
constexpr qint32 Red = 0x0000FF;
constexpr qint32 Blue = 0xFF0000;

} // namespace

// Direction 0 runs left to right and 1 runs top to bottom. The midpoint must land within 3 of half
// of each channel.
TEST(Gradient, RunsFromColourOneToColourTwoInTheGivenDirection)
{
    const QImage h = gradient(Red, Blue, 0);
    EXPECT_EQ(h.pixelColor(0, 10), QColor(255, 0, 0));
    EXPECT_EQ(h.pixelColor(99, 10), QColor(0, 0, 255));
    const QColor middle = h.pixelColor(50, 10);
    EXPECT_NEAR(middle.red(), 127, 3);
    EXPECT_NEAR(middle.blue(), 127, 3);
    EXPECT_EQ(h.pixelColor(0, 0), h.pixelColor(0, 19)) << "horizontal: columns are even";

    const QImage v = gradient(Red, Blue, 1);
    EXPECT_EQ(v.pixelColor(50, 0), QColor(255, 0, 0));
    EXPECT_EQ(v.pixelColor(50, 19), QColor(0, 0, 255));
    EXPECT_EQ(v.pixelColor(0, 5), v.pixelColor(99, 5)) << "vertical: rows are even";
}

TEST(Gradient, SystemColoursAreResolvedAndUntranslatableOnesBecomeWhite)
{
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // The first value must resolve to the palette's active Highlight. The second cannot be
    // resolved, so that end of the gradient is white.
    const QImage h = gradient(qint32(0x8000000Du), qint32(0x80000019u), 0);
    EXPECT_EQ(h.pixelColor(0, 10), highlight);
    EXPECT_EQ(h.pixelColor(99, 10), QColor(Qt::white));

    struct Case
    {
        quint32 ole;
        qint32 rgb;
    };
    // Packs the highlight in the same layout as the constants so that it can be compared with
    // TranslateColor's result.
    const qint32 highlightRgb = highlight.red() | highlight.green() << 8 | highlight.blue() << 16;
    // A plain colour passes through unchanged. Each of the other values except the highlight one
    // must come back as -1.
    for (const Case &c : {Case{0x00336699, 0x336699}, Case{0x8000000D, highlightRgb}, Case{0x80000019, -1},
                          Case{0x8000001F, -1}, Case{0x01000005, -1}, Case{0x80010005, -1}})
        EXPECT_EQ(mdUtility::TranslateColor(qint32(c.ole)), c.rgb) << std::hex << c.ole;

    // Each 8-bit channel moves into the high byte of its 16-bit field: from 0x336699, red 0x99
    // becomes 0x9900 and blue 0x33 becomes 0x3300. A value of -1 gives 0xFF00 in every channel.
    mdUtility::TriVertex v;
    mdUtility::ColourToVertex(v, 0x336699);
    EXPECT_EQ(v.Red, 0x9900);
    EXPECT_EQ(v.Green, 0x6600);
    EXPECT_EQ(v.Blue, 0x3300);
    EXPECT_EQ(v.Alpha, 0);
    mdUtility::ColourToVertex(v, -1);
    EXPECT_EQ(v.Red, 0xFF00);
    EXPECT_EQ(v.Blue, 0xFF00);
}

TEST(RecordingIcon, SmallAndLargeWithoutLeavingAFile)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    // Points the cache at an empty temporary folder, so that any file the icon code writes there
    // is caught by the checks below.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const QPixmap small = mdIconErkennen::GetSmallRecordingIcon();
    const QPixmap large = mdIconErkennen::GetLargeRecordingIcon();
    ASSERT_FALSE(small.isNull());
    ASSERT_FALSE(large.isNull());
    EXPECT_LE(small.width(), 16);
    EXPECT_LE(large.width(), 32);
    EXPECT_GT(large.width(), small.width());
    EXPECT_TRUE(
        QDir(cache.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(
        QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/qhs.ts"));
    // Removes the variable so that later tests do not use the folder QTemporaryDir deletes.
    qunsetenv("XDG_CACHE_HOME");
}
