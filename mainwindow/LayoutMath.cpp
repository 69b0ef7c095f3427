#include "mainwindow/LayoutMath.h"

namespace qhs::layout {

double BarHeight(int barPixels, bool twipsPane, int twipsPerPixel)
{
    return twipsPane ? RoundHalfEven(double(barPixels) * twipsPerPixel) : double(barPixels);
}

Centred CentreInPane(int paneWidthPixels, int paneHeightPixels, double controlWidth, double controlHeight,
                     double barTwips, int twipsPerPixel)
{
    const double wt = RoundHalfEven(double(paneWidthPixels) * twipsPerPixel);
    const double left = RoundHalfEven((wt - controlWidth) / 2);
    const double ht = RoundHalfEven(double(paneHeightPixels) * twipsPerPixel);
    const double y = RoundHalfEven((ht - controlHeight) / 2);
    return {left, y + barTwips / 2};
}

BelowBar PlaceBelowBar(double innerWidth, double innerHeight, double bar)
{
    if (innerHeight > bar)
        return {bar, innerWidth, innerHeight - bar};
    return {bar, innerWidth, bar};
}

} // namespace qhs::layout
