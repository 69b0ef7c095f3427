/*
 * Pure geometry for the screenshot viewer, in twips: centring the frame in the pane, placing the
 * picture inside the frame, and choosing the scroll bars and their ranges. Edges and offsets are
 * rounded half to even through nearbyint, and scroll values are clamped into qint16. No state is
 * shared.
 */
#include "recordings/ScreenshotGeometry.h"

#include <cmath>
#include <limits>

namespace qhs::recordings {

namespace {

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode rounds half to even
}

// Rounds first, then saturates at the qint16 limits instead of wrapping, so a placeholder more
// than 32767 twips wider than the pane still gives a maximum of 32767.
qint16 toInt16(double value)
{
    const double rounded = roundHalfEven(value);
    if (rounded > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    if (rounded < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    return qint16(rounded);
}

} // namespace

std::optional<double> CentredFrameEdge(double paneOuterSize, double frameSize)
{
    const double edge = roundHalfEven((paneOuterSize - frameSize) / 2.0);
    if (edge < 0)
        return std::nullopt;
    return edge;
}

std::optional<double> FrameLeftBesideText(double paneOuterWidth, double frameWidth, double textRight)
{
    const std::optional<double> centred = CentredFrameEdge(paneOuterWidth, frameWidth);
    if (centred && *centred >= textRight)
        return centred;
    // The room right of the text is centred alone, then shifted by textRight; pane 12000, frame
    // 10800, text 1000: centred 600 lies under the text, the room of 11000 gives 100, so the edge
    // is 1100.
    if (const auto inRoom = CentredFrameEdge(paneOuterWidth - textRight, frameWidth))
        return textRight + *inRoom;
    return std::nullopt;
}

int PictureOffsetInFrame(int frameHeightPixels, int pictureHeightPixels)
{
    // Rounding in twips first matters for odd differences: 145 pixels give 1087.5, rounded to 1088
    // twips, then 72.53 pixels, rounded to 73.
    const double twips = roundHalfEven((frameHeightPixels - pictureHeightPixels) * kTwipsPerPixel / 2.0);
    return int(roundHalfEven(twips / kTwipsPerPixel));
}

ScrollBarLayout LayOutScrollBars(double innerWidth, double innerHeight, double placeholderWidth,
                                 double placeholderHeight, double frameWidth, double frameHeight)
{
    ScrollBarLayout bars;
    double w = innerWidth;
    double h = innerHeight;
    bool needH = w < placeholderWidth;
    if (needH)
        h -= kScrollBarAllowance;
    const bool needV = h < placeholderHeight;
    // A vertical bar narrows the pane, which can only now call for a horizontal bar: inner 10000 x
    // 7900 around 9900 x 8000 needs both.
    if (needV) {
        w -= kScrollBarAllowance;
        if (!needH) {
            needH = w < placeholderWidth;
            if (needH)
                h -= kScrollBarAllowance;
        }
    }
    if (needH) {
        bars.horizontal = true;
        bars.hTop = h;
        bars.hWidth = w;
        bars.hMax = toInt16(placeholderWidth - w);
        bars.hLargeChange = toInt16(frameWidth / 10.0);
        bars.hSmallChange = toInt16(bars.hLargeChange / 4.0);
    }
    if (needV) {
        bars.vertical = true;
        bars.vLeft = w;
        bars.vHeight = h;
        bars.vMax = toInt16(placeholderHeight - h);
        bars.vLargeChange = toInt16(frameHeight / 10.0);
        bars.vSmallChange = toInt16(bars.vLargeChange / 4.0);
    }
    bars.grip = bars.horizontal && bars.vertical;
    return bars;
}

bool ArrivesCorrected(const QString &sFormat, qint32 lBreite, qint16 iSHowScreenShotAutomaticallyAR)
{
    const bool plain = sFormat == QLatin1String("4:3") && lBreite == 720;
    return !plain && iSHowScreenShotAutomaticallyAR == 1;
}

} // namespace qhs::recordings
