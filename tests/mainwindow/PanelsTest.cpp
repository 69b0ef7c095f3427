// The two information panels: their layout rules, the shared scroll bars, the marks and the
// blinking REC mark.
#include "mainwindow/InfoPanel.h"
#include "platform/ui/PictureBox.h"
#include "recordings/TSEITDisplay.h"
#include "tv/VistrelDisplay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace qhs;
using layout::ArrangeScrollBars;

namespace {
// A description that is 1,800 twips high when wrapped at 3,940 twips, 600 when wider.
double wrapped(double width)
{
    // The width cut-off sits exactly at 4,000 minus a 60-twip margin, so a panel 4,000 wide wraps
    // tall (1,800) and any wider panel wraps short (600).
    return width <= 3940 ? 1800 : 600;
}
} // namespace

TEST(InfoPanels, TVPanelWorkedExample)
{
    // Traced from the expectations: the description gets 4000 − 60 = 3940, wraps to 1,800, and
    // 1,800 + 1,260 gives a content height of 3,060.
    const layout::PanelContent c = VistrelDisplay::Layout(4000, 2000, 60, 3000, 60, 1260, wrapped);
    EXPECT_EQ(c.descriptionWidth, 3940);
    EXPECT_EQ(c.contentWidth, 4000);
    EXPECT_EQ(c.contentHeight, 3060);
    EXPECT_EQ(c.boxWidth, 4000);
    EXPECT_EQ(c.boxHeight, 3060);
    // Content of 4000 × 3060 in a 4000 × 2000 panel needs the vertical bar, whose 255-twip
    // thickness then leaves 3,745 of width, so the horizontal bar is needed too.
    const layout::ScrollPlan plan =
        ArrangeScrollBars(4000, 2000, c.contentWidth, c.contentHeight, c.boxWidth, c.boxHeight);
    ASSERT_TRUE(plan.horizontal.needed);
    ASSERT_TRUE(plan.vertical.needed);
    EXPECT_EQ(plan.horizontal.offset, 1745);
    EXPECT_EQ(plan.horizontal.length, 3745);
    // Each maximum is the hidden part: 4000 − 3745 = 255 and 3060 − 1745 = 1315.
    EXPECT_EQ(plan.horizontal.maximum, 255);
    // Steps come from the box size: 4000 / 10 = 400 and 4000 / 40 = 100; the vertical ones are
    // 3060 / 10 = 306 and 3060 / 40 = 76.5.
    EXPECT_EQ(plan.horizontal.largeChange, 400);
    EXPECT_EQ(plan.horizontal.smallChange, 100);
    EXPECT_EQ(plan.vertical.offset, 3745);
    EXPECT_EQ(plan.vertical.length, 1745);
    EXPECT_EQ(plan.vertical.maximum, 1315);
    EXPECT_EQ(plan.vertical.largeChange, 306);
    EXPECT_EQ(plan.vertical.smallChange, 76); // 76.5 to the even neighbour
    EXPECT_TRUE(plan.grip);
}

TEST(InfoPanels, ATitleOrNameWiderThanThePanelSetsTheContentWidth)
{
    const layout::PanelContent tv = VistrelDisplay::Layout(4000, 2000, 60, 5000, 60, 1260, wrapped);
    // The content width is the 5,000-wide name plus its 60 margin; the description takes the wider
    // of panel and name less 60: 5000 − 60 = 4940.
    EXPECT_EQ(tv.contentWidth, 5060);
    EXPECT_EQ(tv.descriptionWidth, 4940);
    EXPECT_EQ(tv.boxWidth, 5060);
    const layout::PanelContent rec = TSEITDisplay::Layout(4000, 6000, 60, 5000, 60, 1620, wrapped);
    EXPECT_EQ(rec.contentWidth, 5060);
    EXPECT_EQ(rec.descriptionWidth, 4940);
    // The wide description wraps short: 600 + 1,620 = 2,220. The box keeps the panel's 6,000
    // height because the content is lower than the panel.
    EXPECT_EQ(rec.contentHeight, 2220);
    EXPECT_EQ(rec.boxHeight, 6000);
    EXPECT_TRUE(
        ArrangeScrollBars(4000, 6000, rec.contentWidth, rec.contentHeight, rec.boxWidth, rec.boxHeight)
            .horizontal.needed);
    // Widened again, the name fits: rule 1, no bar.
    const layout::PanelContent wide = TSEITDisplay::Layout(6000, 6000, 60, 5000, 60, 1620, wrapped);
    EXPECT_EQ(wide.descriptionWidth, 5940);
    const layout::ScrollPlan plan =
        ArrangeScrollBars(6000, 6000, wide.contentWidth, wide.contentHeight, wide.boxWidth, wide.boxHeight);
    EXPECT_FALSE(plan.horizontal.needed);
    EXPECT_FALSE(plan.vertical.needed);
    EXPECT_FALSE(plan.grip);
}

TEST(InfoPanels, RecordingPanelDescriptionTallerThanThePanelShowsBothBars)
{
    // The description wraps at 6,765 to 600, and 600 + 1,620 = 2,220 overflows the 2,000 height;
    // the vertical bar then takes 255 of the 6,825 width.
    const layout::PanelContent c = TSEITDisplay::Layout(6825, 2000, 60, 2000, 60, 1620, wrapped);
    const layout::ScrollPlan plan =
        ArrangeScrollBars(6825, 2000, c.contentWidth, c.contentHeight, c.boxWidth, c.boxHeight);
    EXPECT_TRUE(plan.vertical.needed);
    EXPECT_TRUE(plan.horizontal.needed);
    EXPECT_EQ(plan.horizontal.maximum, 255);
    // 6825 / 10 and 6825 / 40 both end in .5 and round down to the even integer.
    EXPECT_EQ(plan.horizontal.largeChange, 682); // 682.5 to the even neighbour
    EXPECT_EQ(plan.horizontal.smallChange, 170); // 170.5 likewise
    EXPECT_TRUE(plan.grip);
}

TEST(InfoPanels, RangesAreClampedAndWidthsNeverNegative)
{
    // Content 40,000 twips wider than the panel: the range is clamped, not left stale.
    const layout::ScrollPlan plan = ArrangeScrollBars(4000, 3000, 44000, 1000, 44000, 3000);
    // 44000 − 4000 exceeds 32,767, so the maximum is capped there while the step still follows the
    // box: 44000 / 10 = 4400.
    EXPECT_EQ(plan.horizontal.maximum, 32767);
    EXPECT_EQ(plan.horizontal.largeChange, 4400);
    // A content box so small that a step rounds to 0 still steps by 1.
    const layout::ScrollPlan tiny = ArrangeScrollBars(3, 3, 4, 4, 4, 4);
    // 4 / 10 and 4 / 40 both round to 0, and a step of 0 is raised to 1.
    EXPECT_EQ(tiny.horizontal.largeChange, 1);
    EXPECT_EQ(tiny.horizontal.smallChange, 1);
    EXPECT_GE(tiny.horizontal.length, 0);
    for (const layout::PanelContent &c : {VistrelDisplay::Layout(30, 100, 60, 20, 60, 1260, wrapped),
                                          TSEITDisplay::Layout(30, 100, 60, 20, 60, 1620, wrapped)})
        EXPECT_EQ(c.descriptionWidth, 0);
}

TEST(InfoPanels, MarksShowOnePictureOfEachPair)
{
    VistrelDisplay tv;
    EXPECT_TRUE(tv.Crypt_On->isHidden());
    EXPECT_TRUE(tv.Crypt_Off->isHidden());
    tv.SetCrypt(true);
    EXPECT_FALSE(tv.Crypt_On->isHidden());
    EXPECT_TRUE(tv.Crypt_Off->isHidden());
    tv.SetCrypt(false);
    EXPECT_TRUE(tv.Crypt_On->isHidden());
    EXPECT_FALSE(tv.Crypt_Off->isHidden());
    tv.SetFormat(true);
    tv.SetAC3(false);
    EXPECT_FALSE(tv.Format_On->isHidden());
    EXPECT_FALSE(tv.Dolby_Off->isHidden());
    // The format mark's picture is 28 × 14 pixels.
    EXPECT_EQ(tv.Format_On->pixmap().size(), QSize(28, 14));

    TSEITDisplay rec;
    rec.SetAC3(true);
    EXPECT_FALSE(rec.Dolby_On->isHidden());
    EXPECT_TRUE(rec.Dolby_Off->isHidden());
    for (bool on : {true, false}) {
        // With a true second argument, neither format picture shows, whatever the first argument
        // is.
        rec.SetFormat(on, true);
        EXPECT_TRUE(rec.Format_On->isHidden());
        EXPECT_TRUE(rec.Format_Off->isHidden());
    }
    rec.SetFormat(false);
    EXPECT_FALSE(rec.Format_Off->isHidden());
}

TEST(InfoPanels, RecordMarkBlinksEveryFiveTicks)
{
    VistrelDisplay tv;
    tv.SetRecording(true);
    EXPECT_TRUE(tv.Timer_Recording.isActive());
    // At 100 ms a tick, a toggle every fifth tick blinks the mark every half second.
    EXPECT_EQ(tv.Timer_Recording.interval(), 100);
    tv.Timer_Recording.stop(); // ticks by hand
    for (int tick = 1; tick <= 4; ++tick)
        tv.Timer_Recording_Timer();
    // The mark starts hidden and shows only at the fifth tick.
    EXPECT_TRUE(tv.lblRecord->isHidden());
    tv.Timer_Recording_Timer();
    EXPECT_FALSE(tv.lblRecord->isHidden());
    for (int tick = 1; tick <= 5; ++tick)
        tv.Timer_Recording_Timer();
    EXPECT_TRUE(tv.lblRecord->isHidden());
    // This tick is the first of a new count. Without the restart below, the fourth tick of the
    // next loop would be the fifth and would show the mark, so the check after that loop would
    // fail.
    tv.Timer_Recording_Timer();
    tv.SetRecording(true); // restarts the count; the mark keeps its state
    for (int tick = 1; tick <= 4; ++tick)
        tv.Timer_Recording_Timer();
    EXPECT_TRUE(tv.lblRecord->isHidden());
    tv.Timer_Recording_Timer();
    EXPECT_FALSE(tv.lblRecord->isHidden());
    tv.SetRecording(false);
    EXPECT_TRUE(tv.lblRecord->isHidden());
    EXPECT_FALSE(tv.Timer_Recording.isActive());
}

TEST(InfoPanels, PanelScrollsItsContentWithItsOwnBars)
{
    VistrelDisplay tv;
    tv.resize(800, 600);
    tv.show();
    QCoreApplication::processEvents();
    tv.SetName(QStringLiteral("Das Erste HD"));
    tv.SetCurrentName(QStringLiteral("Tagesschau"));
    tv.SetNowDescription(QStringLiteral("Nachrichten"));
    EXPECT_TRUE(tv.HScroll1->isHidden());
    EXPECT_TRUE(tv.VScroll1->isHidden());
    EXPECT_TRUE(tv.picGrip->isHidden());
    // Text this short fits 800 × 600, so the content box fills the panel at its origin.
    EXPECT_EQ(tv.picBoxControls->geometry(), QRect(0, 0, 800, 600));
    tv.resize(150, 60); // the description runs below the panel
    EXPECT_FALSE(tv.VScroll1->isHidden());
    EXPECT_FALSE(tv.HScroll1->isHidden());
    EXPECT_FALSE(tv.picGrip->isHidden());
    tv.VScroll1->setValue(tv.VScroll1->maximum());
    // The bar works in twips and the box moves in pixels, at 15 twips to a pixel.
    EXPECT_EQ(tv.picBoxControls->y(), -qRound(tv.VScroll1->maximum() / 15.0));
    tv.resize(800, 600);
    EXPECT_TRUE(tv.VScroll1->isHidden());
    // Growing the panel again hides the bar and puts the box back to the origin rather than
    // leaving it scrolled.
    EXPECT_EQ(tv.picBoxControls->pos(), QPoint(0, 0));
}

// Only the TV panel's event title and description come with "&" doubled; every other text shows
// as it is, "&&" included.
TEST(InfoPanels, DoubledAmpersandsAreUndoneOnlyWhereTheyWereDoubled)
{
    VistrelDisplay tv;
    TSEITDisplay recording;
    const QString doubled = QStringLiteral("News && Weather");
    tv.SetName(doubled);
    tv.SetCurrentName(QStringLiteral("20:15: ") + doubled);
    tv.SetNowDescription(doubled);
    recording.SetName(doubled);
    recording.SetCurrentName(doubled);
    recording.SetNowDescription(doubled);
    EXPECT_EQ(tv.lblName->text(), doubled);
    // Only the TV panel's title and description lose the doubling, and only the "&&" inside each
    // is changed; the time prefix is untouched.
    EXPECT_EQ(tv.lblCurrentName->text(), QStringLiteral("20:15: News & Weather"));
    EXPECT_EQ(tv.lblNowDescription->text(), QStringLiteral("News & Weather"));
    for (const QLabel *label : {recording.lblName, recording.lblCurrentName, recording.lblNowDescription})
        EXPECT_EQ(label->text(), doubled) << qPrintable(label->objectName());
}
