/*
 * Fills the add-timer dialog's EPG and search grids through the shared EPG display routines. Each
 * call passes the same kind of options: the font name, a message text looked up by id, and a
 * callback that calls ui::DoEvents.
 */
#include "tv/TimerEventEpg.h"

#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "tv/EpgDisplay.h"
#include "tv/EpgRecords.h"
#include "tv/TimerDialogSupport.h"

namespace qhs::tv::TimerEventEpg {

namespace {

// Bundles the font, the looked-up text for the row shown when there are no programmes, and the
// DoEvents lambda into one options value for the display routines.
EpgDisplayOptions options(const QString &fontName, int noneTextId)
{
    return {fontName, Text(noneTextId), [] { return ui::DoEvents(); }};
}

} // namespace

void DisplayEpg(ui::Grid &grid, const QString &byteText, const QString &fontName)
{
    DisplayNodeEPG(grid, ReadChannelEpg(byteText), options(fontName, 499));
}

bool DisplaySearch(ui::Grid &grid, const QString &byteText, const QString &fontName)
{
    // A nullopt from ReadEpgSearch returns before any display call, so the search grid keeps its
    // previous rows.
    const std::optional<std::vector<EpgSearchHit>> hits = ReadEpgSearch(byteText);
    if (!hits)
        return false;
    DisplayNodeSearchEPG(grid, *hits, options(fontName, 518));
    return true;
}

bool SelectedRowHasEvent(const ui::Grid &grid)
{
    // A row index of zero or below never counts, and a row counts only when its column 6 holds
    // non-empty text.
    const int row = grid.SelectedRow();
    return row > 0 && !grid.CellValue(row, 6).toString().isEmpty();
}

} // namespace qhs::tv::TimerEventEpg
