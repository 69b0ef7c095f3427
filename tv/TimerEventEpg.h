#pragma once
// The add-timer dialog's EPG and EPG search grids: the channel EPG (/xml/serviceepg) and the
// search hits (/getEPGSearch or the plugin's result) as rows of the grids' columns.
#include <QString>

namespace qhs::ui {
class Grid;
}

namespace qhs::tv::TimerEventEpg {

// Refills the EPG grid from a /xml/serviceepg answer (byte text); a text without events gives
// the row of text 499.
void DisplayEpg(ui::Grid &grid, const QString &byteText, const QString &fontName);
// Refills the search grid from a search document (byte text) and returns true; leaves the grid as
// it is and returns false when the text is no XML document. No hit gives the row of text 518.
bool DisplaySearch(ui::Grid &grid, const QString &byteText, const QString &fontName);
// The selected row of an EPG or search grid holds a programme (not the message row).
bool SelectedRowHasEvent(const ui::Grid &grid);

} // namespace qhs::tv::TimerEventEpg
