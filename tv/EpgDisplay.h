#pragma once
// Fills the EPG grid (eight columns) and the EPG search grid (nine columns) from the records of
// EpgRecords.h. Written once for every window that shows them; the grids' columns are set up by
// their owners in this order:
//   EPG:    1 "uhrzeit", 2 "sendung", 3 "genre", 4 "ref", 5 "beschreibung" (row text), 6 "start",
//           7 "duration", 8 "datum"
//   search: 1 "uhrzeit", 2 "sendung", 3 "channel", 4 "ref", 5 "beschreibung" (row text), 6 "start",
//           7 "duration", 8 "datum", 9 "Sender"
#include "tv/EpgRecords.h"
#include "tv/RowBatches.h"

#include <QColor>
#include <QString>
#include <functional>

namespace qhs::ui {
class Grid;
}

namespace qhs::tv {

struct EpgDisplayOptions
{
    QString fontName; // the cell font's name; cells are drawn at 8 points, not bold
    QString noneText; // shown as the grid's only row when there is nothing to show
    // Called once per record before it is written, to let pending window events run. A fill that
    // finds its grid cleared meanwhile (another fill started, or the grid was emptied) stops.
    FillYield yield;
};

enum class EpgFill {
    Rows,    // rows written, grouped by date (and channel), row 1 selected
    None,    // the single row with the none text
    Stopped, // the grid was cleared under the fill
};

// The channel EPG: one row per event, a group per date, the first group expanded.
EpgFill DisplayNodeEPG(ui::Grid &grid, const std::vector<EpgEvent> &events, const EpgDisplayOptions &options);
// The search hits: one row per hit, a group per local date and within it per channel, all expanded,
// column 1 marked as sorted ascending.
EpgFill DisplayNodeSearchEPG(ui::Grid &grid, const std::vector<EpgSearchHit> &hits,
                             const EpgDisplayOptions &options);

// A yield for the fills: lets pending window events run, at most once per `intervalMs`, so a long
// list keeps the window answering without paying for an event round per row. False once the
// program is ending: the close ends the fill with the event loop.
FillYield EventYield(int intervalMs = 20);

// The blue of the row text (the event's details).
inline const QColor EpgDetailsColour(0, 0, 191);

} // namespace qhs::tv
