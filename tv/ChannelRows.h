#pragma once
// Writes the channels of one bouquet of the zap page into the channel grid (columns "sender",
// "uhrzeit", "beschreibung", "BouquetsRefs"), the running service's row in orange; and rewrites
// the time and event cells of a filled grid from a fresh page.
#include "tv/RowBatches.h"

#include <QColor>
#include <QString>
#include <functional>

namespace qhs::ui {
class Grid;
}

namespace qhs::tv {

inline const QColor RunningChannelColour(255, 128, 0);

struct ChannelFill
{
    int currentRow = 0;   // the running service's row, 0 when it is in none
    bool stopped = false; // the grid was cleared under the fill
};

// Empties the grid and writes page bouquet `pageNumber` (-1 writes none), a row per channel in
// page order, when its name and reference arrays have the same length. `yield` runs before each
// batch of rows and after the last; a fill that finds the grid cleared meanwhile stops. Selects
// the running service's row (a later equal reference wins), else row 1.
ChannelFill FillChannelRows(ui::Grid &grid, const QString &page, int pageNumber,
                            const QString &currentReference, const QString &fontName,
                            const FillYield &yield = {});

// Rewrites "uhrzeit" and "beschreibung" of each row whose reference is still at its place in page
// bouquet `pageNumber`; rows, channel texts and the selection stay. Returns the rows rewritten.
int UpdateChannelRows(ui::Grid &grid, const QString &page, int pageNumber, const QString &currentReference);

} // namespace qhs::tv
