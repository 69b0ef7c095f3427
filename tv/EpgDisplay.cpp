#include "tv/EpgDisplay.h"

#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "tv/RowBatches.h"

#include <QElapsedTimer>
#include <QStringBuilder>
#include <algorithm>
#include <memory>

namespace qhs::tv {

namespace {

using ui::Grid;
namespace TextFlags = ui::TextFlags;

constexpr int ColDetails = 5;
constexpr int ColDate = 8;
constexpr int ColChannelGroup = 9;

// Cell looks of both grids, each made once per fill.
struct CellLook
{
    int lineLook;
    int rowTextLook;
    CellLook(Grid &grid, const QString &fontName)
    {
        QFont font(fontName);
        font.setPointSize(8);
        font.setBold(false);
        lineLook = grid.CellLook({TextFlags::SingleLineWordEllipsis, QColor(), QColor(Qt::black), font});
        rowTextLook = grid.CellLook({TextFlags::WordBreak, QColor(), EpgDetailsColour, font});
    }
    void line(Grid &grid, int row, int column, QVariant value) const
    {
        grid.SetCell(row, column, std::move(value), lineLook);
    }
    void rowText(Grid &grid, int row, const QString &text) const
    {
        grid.SetCell(row, ColDetails, text, rowTextLook);
    }
};

// The height of a row whose row text was sent: the text's height below the row's own line.
void setRowTextHeight(Grid &grid, int row, bool textSent)
{
    if (textSent)
        grid.SetRowHeight(row, grid.EvaluateTextHeight(row, ColDetails) + grid.DefaultRowHeight() + 4);
    else
        grid.SetRowHeight(row, grid.DefaultRowHeight());
}

// Runs the fill's frame: redraw off and emptied before, redraw on after; `write` adds the rows and
// returns false when it was stopped.
template <class Records, class Write, class Finish>
EpgFill fill(Grid &grid, const Records &records, const EpgDisplayOptions &options, const CellLook &look,
             std::initializer_list<int> groupColumns, Write write, Finish finish)
{
    grid.SetRedraw(false);
    grid.Clear();
    // Grouping takes its columns into group rows, so the rows are measured with them hidden: the
    // row text spans the shown columns and is drawn that wide.
    for (int column : groupColumns)
        grid.setColumnHidden(column - 1, true);
    RowBatches batches(grid, int(records.size()), options.yield);
    // Lets window events run; true when they took the grid from the fill.
    const auto stopped = [&] {
        if (!batches.Stopped())
            return false;
        grid.SetRedraw(true);
        return true;
    };
    for (const auto &record : records) {
        const int row = batches.NextRow();
        if (row == 0) {
            grid.SetRedraw(true);
            return EpgFill::Stopped;
        }
        write(row, record);
    }
    EpgFill result = EpgFill::Rows;
    if (grid.Rows() > 0) {
        // Grouping and measuring a long list each take a while: events run before each.
        if (stopped())
            return EpgFill::Stopped;
        // They show as set up (a key column stays hidden) when grouping ends.
        for (int column : groupColumns)
            grid.setColumnHidden(column - 1, !grid.ColumnVisibleAsAdded(column));
        finish();
        if (stopped())
            return EpgFill::Stopped;
    } else {
        const int row = grid.AddRow();
        look.rowText(grid, row, options.noneText);
        setRowTextHeight(grid, row, true);
        result = EpgFill::None;
    }
    grid.SetRedraw(true);
    return result;
}

} // namespace

FillYield EventYield(int intervalMs)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock, intervalMs] {
        if (clock->elapsed() < intervalMs)
            return true;
        const bool goOn = ui::DoEvents();
        clock->restart();
        return goOn;
    };
}

EpgFill DisplayNodeEPG(Grid &grid, const std::vector<EpgEvent> &events, const EpgDisplayOptions &options)
{
    const CellLook look(grid, options.fontName);
    return fill(
        grid, events, options, look, {ColDate},
        [&](int row, const EpgEvent &event) {
            look.line(grid, row, 1, QString(event.date % QLatin1StringView(" - ") % event.time));
            look.line(grid, row, 2, event.description);
            look.line(grid, row, 3, event.genre);
            look.line(grid, row, 4, QString());
            look.rowText(grid, row, event.details);
            grid.SetCellValue(row, 6, event.start);
            grid.SetCellValue(row, 7, event.duration);
            look.line(grid, row, ColDate, event.day);
            setRowTextHeight(grid, row, !event.details.isEmpty());
        },
        [&] {
            grid.SetSelectedRow(1);
            grid.SetGroupColumns({ColDate});
            grid.SetGroupExpanded(1, true);
        });
}

EpgFill DisplayNodeSearchEPG(Grid &grid, const std::vector<EpgSearchHit> &hits,
                             const EpgDisplayOptions &options)
{
    const CellLook look(grid, options.fontName);
    return fill(
        grid, hits, options, look, {ColDate, ColChannelGroup},
        [&](int row, const EpgSearchHit &hit) {
            look.line(grid, row, 1, hit.localStart);
            look.line(grid, row, 2, hit.title);
            look.line(grid, row, 3, hit.name);
            look.line(grid, row, 4, hit.reference);
            look.rowText(grid, row, hit.longText);
            grid.SetCellValue(row, 6, hit.start);
            grid.SetCellValue(row, 7, hit.duration);
            look.line(grid, row, ColDate, hit.localDay);
            look.line(grid, row, ColChannelGroup, hit.name);
            setRowTextHeight(grid, row, hit.longTextSent);
        },
        [&] {
            grid.SetGroupColumns({ColDate, ColChannelGroup});
            for (int group = 1; group <= grid.GroupRowCount(); ++group)
                grid.SetGroupExpanded(group, true);
            grid.SetSelectedRow(1);
            grid.SetColumnSortOrder(1, ui::SortAscending);
        });
}

} // namespace qhs::tv
