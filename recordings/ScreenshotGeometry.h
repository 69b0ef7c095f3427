#pragma once
// The arithmetic of the screenshot viewer: where the frame goes in the pane, how the picture sits
// in the frame, which scroll bars the pane needs, and when a screenshot arrives corrected. Twips
// (15 to a pixel) as the pane measures; pure functions so the view's tests can check the numbers.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace qhs::recordings {

constexpr double kTwipsPerPixel = 15.0;
// A scroll bar's thickness: 17 pixels.
constexpr double kScrollBarAllowance = 255.0;

// The frame's left (or top) edge centred in the pane, rounded half to even; none when the pane is
// smaller than the frame, so the frame keeps the edge the scroll bar gave it.
std::optional<double> CentredFrameEdge(double paneOuterSize, double frameSize);

// The frame's left edge beside the status lines printed at the pane's top left, `textRight` their
// right edge (0 without lines): centred in the pane when that leaves the lines free, else centred
// in the room right of them; none when the frame does not fit there.
std::optional<double> FrameLeftBesideText(double paneOuterWidth, double frameWidth, double textRight);

// The picture's top inside the frame, in pixels: half the difference of the heights in twips,
// rounded half to even, then converted.
int PictureOffsetInFrame(int frameHeightPixels, int pictureHeightPixels);

struct ScrollBarLayout
{
    bool horizontal = false;
    bool vertical = false;
    bool grip = false;
    // Horizontal bar: its top edge and width; vertical bar: its left edge and height.
    double hTop = 0, hWidth = 0, vLeft = 0, vHeight = 0;
    qint16 hMax = 0, hLargeChange = 0, hSmallChange = 0;
    qint16 vMax = 0, vLargeChange = 0, vSmallChange = 0;
};

// The bars for a pane of this inner size around a frame of placeholder size (recorded at load)
// and current size.
ScrollBarLayout LayOutScrollBars(double innerWidth, double innerHeight, double placeholderWidth,
                                 double placeholderHeight, double frameWidth, double frameHeight);

// Whether a completed screenshot arrives with the aspect button checked: not a 720-wide 4:3
// picture, and only when the setting asks for it.
bool ArrivesCorrected(const QString &sFormat, qint32 lBreite, qint16 iSHowScreenShotAutomaticallyAR);

} // namespace qhs::recordings
