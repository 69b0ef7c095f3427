// The viewer's arithmetic: frame centring, the picture's offset, the scroll bars for wide, narrow
// and small panes, and the automatic aspect rule.
#include "recordings/ScreenshotGeometry.h"

#include <gtest/gtest.h>

using namespace qhs::recordings;

namespace {
// The frame is 720 by 576 pixels at 15 twips per pixel, and every pane size in these tests is in
// twips.
constexpr double kFrameW = 720 * 15; // 10800 twips
constexpr double kFrameH = 576 * 15; // 8640 twips
} // namespace

TEST(ScreenshotGeometry, FrameIsCentredOrKeepsItsEdge)
{
    // The left edge is half the spare width: (12000 - 10800) / 2 = 600.
    EXPECT_EQ(CentredFrameEdge(12000, kFrameW), 600.0);
    EXPECT_EQ(CentredFrameEdge(10801, kFrameW), 0.0); // 0.5 rounds to the even 0
    EXPECT_EQ(CentredFrameEdge(10803, kFrameW), 2.0); // 1.5 rounds to 2
    // A pane exactly as wide as the frame still gets an edge at 0. Only a narrower pane, such as
    // 10000, gets no value.
    EXPECT_EQ(CentredFrameEdge(kFrameW, kFrameW), 0.0);
    EXPECT_FALSE(CentredFrameEdge(10000, kFrameW).has_value());
}

// The status lines at the pane's top left stay whole: the frame goes right of them when centring
// would cover them.
TEST(ScreenshotGeometry, FrameLeavesTheStatusLinesFree)
{
    // Each case gives the pane width and the right end of the status lines, both in twips, and the
    // expected left edge. An empty optional means the frame cannot be placed.
    const struct
    {
        const char *name;
        double pane, textRight;
        std::optional<double> left;
    } cases[] = {
        {"no lines: centred", 12000, 0, 600.0},
        {"centring leaves the lines free", 24000, 2700, 6600.0},
        {"centring would cover them: centred in the room beside them", 15300, 2700, 3600.0},
        {"just room beside them", kFrameW + 2700, 2700, 2700.0},
        {"no room beside them", 12000, 2700, std::nullopt},
        {"no room at all", 10000, 0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Tracing the third case: centring in 15300 gives 2250, which would cover text ending at
        // 2700. So the frame is centred in the 12600 beside the text: 2700 + (12600 - 10800) / 2 =
        // 3600. In the fifth case, 2700 + 10800 = 13500 exceeds 12000, so there is no room.
        EXPECT_EQ(FrameLeftBesideText(c.pane, kFrameW, c.textRight), c.left);
    }
}

TEST(ScreenshotGeometry, PictureSitsVerticallyCentredOrCutEqually)
{
    // The offset is half the difference of the frame and picture heights in pixels: (576 - 540) /
    // 2 = 18.
    EXPECT_EQ(PictureOffsetInFrame(576, 576), 0);
    EXPECT_EQ(PictureOffsetInFrame(576, 540), 18);
    EXPECT_EQ(PictureOffsetInFrame(576, 405), 85); // 1282 twips (1282.5 to even) are 85.47 pixels
    // A picture taller than the frame gets a negative offset, so equal parts are cut above and
    // below: (576 - 720) / 2 = -72.
    EXPECT_EQ(PictureOffsetInFrame(576, 720), -72);
}

TEST(ScreenshotGeometry, ScrollBarsForWideNarrowAndSmallPanes)
{
    struct Case
    {
        const char *name;
        double w, h;
        bool horizontal, vertical, grip;
        double hTop, hWidth, vLeft, vHeight;
        qint16 hMax, vMax;
    };
    // Each bar takes 255 twips. "narrow, the bar's allowance": a width of 9000 needs a horizontal
    // bar, which leaves 8800 - 255 = 8545 of height, less than 8640, so a vertical bar is needed
    // too. hWidth = vLeft = 9000 - 255 = 8745, hMax = 10800 - 8745 = 2055, vMax = 8640 - 8545 =
    // 95. The grip appears when both bars show.
    const Case cases[] = {
        {"wide and tall", 12000, 9000, false, false, false, 0, 0, 0, 0, 0, 0},
        {"exactly the frame", kFrameW, kFrameH, false, false, false, 0, 0, 0, 0, 0, 0},
        {"narrow, tall enough for the bar", 9000, 9000, true, false, false, 8745, 9000, 0, 0, 1800, 0},
        // The horizontal bar's allowance makes the vertical one needed too.
        {"narrow, the bar's allowance needs the other", 9000, 8800, true, true, true, 8545, 8745, 8745, 8545,
         2055, 95},
        {"low, wide enough for the bar", 12000, 8000, false, true, false, 0, 0, 11745, 8000, 0, 640},
        // The vertical bar's allowance makes the horizontal one needed.
        {"low, the bar's allowance needs the other", 10900, 8000, true, true, true, 7745, 10645, 10645, 7745,
         155, 895},
        {"small", 3000, 2000, true, true, true, 1745, 2745, 2745, 1745, 8055, 6895},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The frame size is passed twice: once for the frame's extent and once for the size that
        // the change steps derive from.
        const ScrollBarLayout bars = LayOutScrollBars(c.w, c.h, kFrameW, kFrameH, kFrameW, kFrameH);
        EXPECT_EQ(bars.horizontal, c.horizontal);
        EXPECT_EQ(bars.vertical, c.vertical);
        EXPECT_EQ(bars.grip, c.grip);
        if (c.horizontal) {
            EXPECT_EQ(bars.hTop, c.hTop);
            EXPECT_EQ(bars.hWidth, c.hWidth);
            EXPECT_EQ(bars.hMax, c.hMax);
            // The large change is a tenth of the frame width (1080) and the small change a
            // fortieth (270). The vertical steps below follow the same rule from 8640.
            EXPECT_EQ(bars.hLargeChange, 1080);
            EXPECT_EQ(bars.hSmallChange, 270);
        }
        if (c.vertical) {
            EXPECT_EQ(bars.vLeft, c.vLeft);
            EXPECT_EQ(bars.vHeight, c.vHeight);
            EXPECT_EQ(bars.vMax, c.vMax);
            EXPECT_EQ(bars.vLargeChange, 864);
            EXPECT_EQ(bars.vSmallChange, 216);
        }
    }
}

TEST(ScreenshotGeometry, AutomaticAspectRule)
{
    struct Case
    {
        const char *format;
        qint32 width;
        qint16 setting;
        bool checked;
    };
    // With setting 1, among these cases only 4:3 at width 720 arrives uncorrected. A 480-wide 4:3
    // picture, 16:9, 20:9 and the "0:0" format all report checked. Settings 0 and 2 give false in
    // every case listed.
    const Case cases[] = {
        {"4:3", 720, 1, false}, {"16:9", 720, 1, true},  {"4:3", 480, 1, true},  {"20:9", 720, 1, true},
        {"0:0", 720, 1, true},  {"16:9", 720, 0, false}, {"4:3", 480, 0, false}, {"16:9", 720, 2, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArrivesCorrected(QString::fromLatin1(c.format), c.width, c.setting), c.checked)
            << c.format << " " << c.width << " " << c.setting;
}
