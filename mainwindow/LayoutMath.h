#pragma once
// Layout sums of the main window and its panels, free of widgets so their worked examples are
// exact tests. Lengths are twips unless a name says pixels.
#include <QtGlobal>
#include <cmath>

namespace qhs::layout {

// Nearest whole number, halves to the even neighbour.
inline double RoundHalfEven(double value)
{
    return std::nearbyint(value);
}

// The bar height B of a bar-and-grid pane: pixels, or twips (rounded) in a twips pane.
double BarHeight(int barPixels, bool twipsPane, int twipsPerPixel = 15);

// A control centred in a twips pane whose outer size is given in pixels.
struct Centred
{
    double left;
    double top;
};
// barTwips: the bar height B above the control's area (0 when there is none); the top then is
// Y + B / 2, not rounded. A control larger than the pane starts at its left or top edge.
Centred CentreInPane(int paneWidthPixels, int paneHeightPixels, double controlWidth, double controlHeight,
                     double barTwips = 0, int twipsPerPixel = 15);

// The rectangle of the controls below a pane's bar: top B, the pane's inner width, and the height
// below the bar (or B when the pane is no taller than its bar).
struct BelowBar
{
    double top;
    double width;
    double height;
};
BelowBar PlaceBelowBar(double innerWidth, double innerHeight, double bar);

} // namespace qhs::layout

namespace qhs {
using layout::RoundHalfEven;
}
