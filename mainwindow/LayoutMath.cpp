#include "mainwindow/LayoutMath.h"

#include <algorithm>

namespace qhs::layout {

double BarHeight(int barPixels, bool twipsPane, int twipsPerPixel)
{
    return twipsPane ? RoundHalfEven(double(barPixels) * twipsPerPixel) : double(barPixels);
}

Centred CentreInPane(int paneWidthPixels, int paneHeightPixels, double controlWidth, double controlHeight,
                     double barTwips, int twipsPerPixel)
{
    // A control larger than its pane keeps its top left corner in view (the terminal's first row
    // and column); the rest is cut at the far sides.
    const double wt = RoundHalfEven(double(paneWidthPixels) * twipsPerPixel);
    const double left = std::max(0.0, RoundHalfEven((wt - controlWidth) / 2));
    const double ht = RoundHalfEven(double(paneHeightPixels) * twipsPerPixel);
    const double y = std::max(0.0, RoundHalfEven((ht - controlHeight) / 2));
    return {left, y + barTwips / 2};
}

BelowBar PlaceBelowBar(double innerWidth, double innerHeight, double bar)
{
    if (innerHeight > bar)
        return {bar, innerWidth, innerHeight - bar};
    return {bar, innerWidth, bar};
}

} // namespace qhs::layout
