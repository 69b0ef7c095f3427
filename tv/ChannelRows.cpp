/*
 * Fills the channel grid from one bouquet of the zap page, and refreshes the time and event cells
 * of a filled grid in place. FillChannelRows clears the grid with redraw off and writes rows
 * through RowBatches, so the yield runs between batches; it stops when a batch finds the grid
 * cleared. UpdateChannelRows keeps the rows and rewrites cells only where the reference still
 * matches. Both look their columns up by name on each call.
 */
#include "tv/ChannelRows.h"

#include "platform/ui/Grid.h"
#include "tv/RowBatches.h"
#include "tv/ZapPage.h"

namespace qhs::tv {

namespace {

// Column indices are looked up by header name when this is built, so a moved column is still
// found.
struct Columns
{
    int sender, time, event, reference;
    explicit Columns(const ui::Grid &grid)
        : sender(grid.ColumnIndex(QStringLiteral("sender"))),
          time(grid.ColumnIndex(QStringLiteral("uhrzeit"))),
          event(grid.ColumnIndex(QStringLiteral("beschreibung"))),
          reference(grid.ColumnIndex(QStringLiteral("BouquetsRefs")))
    {
    }
};

// Writes one cell with its own colour and optional font, instead of one of the shared looks
// FillChannelRows makes.
void writeCell(ui::Grid &grid, int row, int column, const QString &text, const QColor &colour,
               const std::optional<QFont> &font = {})
{
    grid.CellDetails(row, column, text, ui::TextFlags::SingleLineWordEllipsis, -1, QColor(), colour, font);
}

} // namespace

ChannelFill FillChannelRows(ui::Grid &grid, const QString &page, int pageNumber,
                            const QString &currentReference, const QString &fontName, const FillYield &yield)
{
    ChannelFill result;
    const Columns columns(grid);
    // Redraw stays off until the fill returns; both the stop lambda and the normal end turn it
    // back on.
    grid.SetRedraw(false);
    grid.Clear();
    const QStringList refs = pageNumber >= 0 ? ChannelRefs(page, pageNumber) : QStringList();
    const QStringList names = pageNumber >= 0 ? ChannelNames(page, pageNumber) : QStringList();
    // An empty bouquet or a count mismatch writes nothing and leaves the grid cleared; for
    // example, 3 references and 2 names give an empty grid.
    if (refs.size() == names.size() && !refs.isEmpty()) {
        QFont font(fontName);
        font.setPointSize(8);
        font.setBold(false);
        // Two looks for every cell, made once: the running channel's and the others'.
        const int plainLook =
            grid.CellLook({ui::TextFlags::SingleLineWordEllipsis, QColor(), QColor(Qt::black), font});
        const int runningLook =
            grid.CellLook({ui::TextFlags::SingleLineWordEllipsis, QColor(), RunningChannelColour, font});
        RowBatches rows(grid, int(refs.size()), yield);
        const auto stop = [&] {
            grid.SetRedraw(true);
            result.stopped = true;
            return result;
        };
        for (qsizetype i = 0; i < refs.size(); ++i) {
            // Rows are numbered from 1; 0 means the batching found the grid cleared under the
            // fill.
            const int row = rows.NextRow();
            if (row == 0)
                return stop();
            const ChannelLabel label = CutChannelName(names[i]);
            const bool running = refs[i] == currentReference;
            const int look = running ? runningLook : plainLook;
            // There is no break here, so when a reference appears twice, the later row stays
            // current.
            if (running)
                result.currentRow = row;
            grid.SetCell(row, columns.sender, label.channel, look);
            grid.SetCell(row, columns.time, label.time, look);
            grid.SetCell(row, columns.event, label.event, look);
            grid.SetCell(row, columns.reference, refs[i], look);
        }
        // The yield after the last batch can also find the grid cleared.
        if (rows.Stopped())
            return stop();
    }
    grid.SetRedraw(true);
    if (result.currentRow > 0)
        grid.SetSelectedRow(result.currentRow);
    else if (grid.Rows() > 0)
        grid.SetSelectedRow(1);
    return result;
}

int UpdateChannelRows(ui::Grid &grid, const QString &page, int pageNumber, const QString &currentReference)
{
    const Columns columns(grid);
    const QStringList refs = pageNumber >= 0 ? ChannelRefs(page, pageNumber) : QStringList();
    const QStringList names = pageNumber >= 0 ? ChannelNames(page, pageNumber) : QStringList();
    // When the lengths differ, the page no longer lines up with the rows, so nothing is rewritten.
    if (refs.size() != names.size())
        return 0;
    int rewritten = 0;
    grid.SetRedraw(false);
    // Page index i maps to grid row i + 1, and the loop ends at the shorter of the page and the
    // grid.
    for (qsizetype i = 0; i < refs.size() && i < grid.Rows(); ++i) {
        const int row = int(i) + 1;
        // A row whose reference moved or changed keeps its old time and event text.
        if (grid.CellValue(row, columns.reference).toString() != refs[i])
            continue;
        const ChannelLabel label = CutChannelName(names[i]);
        const QColor colour = refs[i] == currentReference ? RunningChannelColour : QColor(Qt::black);
        writeCell(grid, row, columns.time, label.time, colour);
        writeCell(grid, row, columns.event, label.event, colour);
        ++rewritten;
    }
    grid.SetRedraw(true);
    return rewritten;
}

} // namespace qhs::tv
