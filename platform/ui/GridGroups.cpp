// The grid's order: sort keys, sorting and grouping rows under group rows.
#include "platform/ui/Grid.h"
#include "platform/ui/GridModel.h"
#include <QHeaderView>
#include <algorithm>

namespace qhs::ui {

void Grid::ClearSortKeys()
{
    m_sortKeys.clear();
}

// Keys are 1-based, and a call can only replace an existing key or extend the list by one. With
// two keys, index 3 appends and index 4 throws GridError.
void Grid::SetSortKey(int index, int column, int order, int sortType)
{
    checkColumn(column);
    if (index < 1 || index > int(m_sortKeys.size()) + 1)
        throw GridError("Grid " + objectName().toStdString() + ": sort key " + std::to_string(index) +
                        " out of range 1.." + std::to_string(m_sortKeys.size() + 1));
    const GridSortKey key{column, order, sortType};
    if (index > int(m_sortKeys.size()))
        m_sortKeys.push_back(key);
    else
        m_sortKeys[std::size_t(index - 1)] = key;
}

void Grid::Sort()
{
    // Rows are sorted within their groups: grouping orders them again, stably.
    const std::vector<int> groupColumns = m_groupColumns;
    // Group rows come out first so that sortedOrder sees only data rows. The saved columns then
    // rebuild the groups over the new order, and grouping's stable sort keeps the key order inside
    // each group.
    if (!groupColumns.empty())
        SetGroupColumns({});
    // An empty order means the rows are already in order or there is nothing to sort, so no rows
    // move.
    if (const std::vector<int> order = m_model->sortedOrder(m_sortKeys); !order.empty())
        reorderModelRows(order);
    if (!groupColumns.empty())
        SetGroupColumns(groupColumns);
    if (!m_sortKeys.empty()) {
        const GridSortKey &first = m_sortKeys.front();
        horizontalHeader()->setSortIndicatorShown(true);
        // The header shows only the first key, with its column converted to 0-based.
        horizontalHeader()->setSortIndicator(
            first.column - 1, first.order == SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

// Converts a 1-based group number to a 0-based index, throwing GridError when it falls outside
// 1..the number of groups.
int Grid::checkGroup(int group) const
{
    if (group < 1 || group > int(m_groups.size()))
        throw GridError("Grid " + objectName().toStdString() + ": group row " + std::to_string(group) +
                        " out of range 1.." + std::to_string(m_groups.size()));
    return group - 1;
}

// Returns the 0-based group index of a group row. It returns -1 for a data row, for a row out of
// range, and when the grid is not grouped.
int Grid::groupAtViewRow(int row0) const
{
    if (m_dataOfViewRow.empty() || row0 < 0 || row0 >= int(m_dataOfViewRow.size()) ||
        m_dataOfViewRow[std::size_t(row0)] >= 0)
        return -1;
    return m_groupOfViewRow[std::size_t(row0)];
}

void Grid::showGroupColumns()
{
    m_settingWidth = true;
    // Gives each grouped column back the hidden state it had before grouping, pairing the two
    // vectors by position.
    for (std::size_t i = 0; i < m_groupColumns.size() && i < m_groupColumnHidden.size(); ++i)
        setColumnHidden(m_groupColumns[i] - 1, m_groupColumnHidden[i]);
    m_settingWidth = false;
    m_groupColumns.clear();
    m_groupColumnHidden.clear();
}

void Grid::reorderModelRows(const std::vector<int> &order)
{
    // Through a layout change the header would keep every row of its own height or hidden by a
    // persistent index, which is slow for long lists: the rows go through it plain and get their
    // heights and hidden state back after. Unpainted meanwhile, each of these steps is cheap.
    QHeaderView *header = verticalHeader();
    const int standard = header->defaultSectionSize();
    const int rows = int(order.size());
    // Each old row's height and hidden flag are saved, the row is reset to the plain state, and
    // the values are reapplied at the row's new place.
    std::vector<int> heights(std::size_t(rows), standard);
    std::vector<bool> hidden(std::size_t(rows), false);
    // The previous updates state is restored afterwards, not simply switched back on.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    for (int r = 0; r < rows; ++r) {
        if (isRowHidden(r)) {
            hidden[std::size_t(r)] = true;
            setRowHidden(r, false);
        }
        heights[std::size_t(r)] = header->sectionSize(r);
        if (heights[std::size_t(r)] != standard)
            header->resizeSection(r, standard);
    }
    m_model->reorderRows(order);
    for (int r = 0; r < rows; ++r) {
        const std::size_t from = std::size_t(order[std::size_t(r)]);
        // New row r takes what old row order[r] had. With order {2,0,1}, new row 0 gets old row
        // 2's height and hidden flag.
        if (heights[from] != standard)
            header->resizeSection(r, heights[from]);
        if (hidden[from])
            setRowHidden(r, true);
    }
    setUpdatesEnabled(updates);
}

void Grid::removeGroupRows()
{
    showGroupColumns();
    // Nothing more to undo when the grid is not grouped; the grouped columns have already been
    // shown again.
    if (m_groups.empty() && m_viewRowOfData.empty())
        return;
    clearSpans();
    // Rows hidden by collapsed groups are shown again, because the plain list has no groups to
    // collapse them.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (isRowHidden(r))
            setRowHidden(r, false);
    }
    // The rows in the order shown, the group rows behind them, removed in one go.
    std::vector<int> order = m_viewRowOfData;
    for (const GroupRow &group : m_groups)
        order.push_back(group.viewRow);
    reorderModelRows(order);
    // The reorder leaves the group rows as the last rows, so removing that many from the end drops
    // exactly them.
    m_model->removeLastRows(int(m_groups.size()));
    m_groups.clear();
    m_viewRowOfData.clear();
    m_dataOfViewRow.clear();
    m_groupOfViewRow.clear();
}

void Grid::SetGroupColumns(const std::vector<int> &columns)
{
    for (int column : columns)
        checkColumn(column);
    // Any earlier grouping is undone first. Calling again with the same columns therefore rebuilds
    // from the plain list, and an empty list just ungroups.
    removeGroupRows();
    if (columns.empty())
        return;
    // A grouped column shows in its group rows, not as a column of its own.
    m_groupColumns = columns;
    m_settingWidth = true;
    for (int column : columns) {
        m_groupColumnHidden.push_back(isColumnHidden(column - 1));
        setColumnHidden(column - 1, true);
    }
    m_settingWidth = false;

    // Rows are ordered by every group column ascending. sortedOrder is stable, so an earlier sort
    // survives within each group.
    std::vector<GridSortKey> keys;
    for (int column : columns)
        keys.push_back({column, SortAscending, m_model->column(column - 1).sortType});
    const std::vector<int> sorted = m_model->sortedOrder(keys);

    // Lay out the group rows before the rows they hold; the model row shown at each place goes into
    // `order`, the group rows as rows appended behind the data.
    const std::size_t levels = columns.size();
    const int rows = m_model->rowCount();
    std::vector<QVariant> previousValues(levels);
    std::vector<QString> previous(levels);
    std::vector<int> open(levels, -1);
    std::vector<int> order;
    order.reserve(std::size_t(rows));
    m_viewRowOfData.assign(std::size_t(rows), 0);
    int viewRow = 0;
    for (int r = 0; r < rows; ++r) {
        const int source = sorted.empty() ? r : sorted[std::size_t(r)];
        // changed ends as the shallowest level whose text differs from the previous row; that
        // level and every deeper one open new groups. When grouping by two columns, a new second
        // value under the same first value gives changed = 1 and opens one group. A new first
        // value gives 0 and opens both.
        std::size_t changed = levels;
        for (std::size_t l = 0; l < levels; ++l) {
            // Equal values show equal texts: a text is only worked out when the value changes.
            const QVariant &value = m_model->cell(source, columns[l] - 1).value;
            if (r > 0 && value == previousValues[l])
                continue;
            previousValues[l] = value;
            QString text = GridModel::displayText(value);
            // Different values that show the same text stay in one group.
            if (r == 0 || text != previous[l])
                changed = std::min(changed, l);
            previous[l] = std::move(text);
        }
        for (std::size_t l = changed; l < levels; ++l) {
            // This closes the previous group at this level: its range ends where the new group row
            // goes.
            if (open[l] >= 0)
                m_groups[std::size_t(open[l])].endViewRow = viewRow;
            GroupRow group;
            group.text = previous[l];
            group.level = int(l) + 1;
            // The parent is the group currently open one level up; level-1 groups have none (-1).
            group.parent = l > 0 ? open[l - 1] : -1;
            group.viewRow = viewRow++;
            open[l] = int(m_groups.size());
            // A group row is referred to as rows + its group index, which is the slot
            // appendEmptyRows will add for it behind the data.
            order.push_back(rows + open[l]);
            m_groups.push_back(group);
            m_dataOfViewRow.push_back(-1);
            m_groupOfViewRow.push_back(open[l]);
        }
        order.push_back(source);
        m_viewRowOfData[std::size_t(r)] = viewRow++;
        m_dataOfViewRow.push_back(r);
        // Each data row records its innermost group, which GroupOfRow and showGroupedRows walk
        // upward from.
        m_groupOfViewRow.push_back(open[levels - 1]);
    }
    // Groups still open after the last row run to the end of the view.
    for (int g : open) {
        if (g >= 0)
            m_groups[std::size_t(g)].endViewRow = viewRow;
    }
    m_model->appendEmptyRows(int(m_groups.size()));
    reorderModelRows(order);
    // A single column needs no span, because the group bar already fills the row.
    if (m_model->columnCount() > 1) {
        for (const GroupRow &group : m_groups)
            setSpan(group.viewRow, 0, 1, m_model->columnCount());
    }
    m_selectedRows.reset();
}

QString Grid::GroupRowText(int group) const
{
    return m_groups[std::size_t(checkGroup(group))].text;
}

int Grid::GroupRowLevel(int group) const
{
    return m_groups[std::size_t(checkGroup(group))].level;
}

bool Grid::GroupExpanded(int group) const
{
    return m_groups[std::size_t(checkGroup(group))].expanded;
}

// group is 1-based and checked first. When the state is already as asked, nothing changes.
// Otherwise only the rows inside the group's range are revisited.
void Grid::SetGroupExpanded(int group, bool expanded)
{
    GroupRow &g = m_groups[std::size_t(checkGroup(group))];
    if (g.expanded == expanded)
        return;
    g.expanded = expanded;
    showGroupedRows(g.viewRow + 1, g.endViewRow);
}

// Covers view rows fromRow0 up to, but not including, toRow0. A data row shows when its own group
// and all its ancestors are expanded. A group row checks only its ancestors, so a collapsed
// group's own bar stays visible. setRowHidden is called only when the state actually changes.
void Grid::showGroupedRows(int fromRow0, int toRow0)
{
    for (int row0 = fromRow0; row0 < toRow0; ++row0) {
        int g = m_groupOfViewRow[std::size_t(row0)];
        if (m_dataOfViewRow[std::size_t(row0)] < 0)
            g = m_groups[std::size_t(g)].parent; // a group row shows when its parents are open
        bool shown = true;
        for (; g >= 0 && shown; g = m_groups[std::size_t(g)].parent)
            shown = m_groups[std::size_t(g)].expanded;
        if (isRowHidden(row0) == shown)
            setRowHidden(row0, !shown);
    }
}

// Walks up from the row's innermost group to the first group at the given level or shallower and
// returns it 1-based. It returns 0 when the grid is not grouped or no such group exists.
int Grid::GroupOfRow(int row, int level) const
{
    const int row0 = checkRow(row);
    if (m_groups.empty())
        return 0;
    int g = m_groupOfViewRow[std::size_t(row0)];
    while (g >= 0 && m_groups[std::size_t(g)].level > level)
        g = m_groups[std::size_t(g)].parent;
    return g + 1;
}

void Grid::SetGroupRowColours(const QColor &back, const QColor &fore)
{
    m_groupBack = back;
    m_groupFore = fore;
    // Only a repaint is needed, because paintGroupRow reads these colours each time it draws.
    viewport()->update();
}

bool Grid::RowShown(int row) const
{
    return !isRowHidden(checkRow(row));
}
} // namespace qhs::ui
