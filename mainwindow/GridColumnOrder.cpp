/*
 * Puts a grid's columns in the order of their stored 1-based positions, as
 * ColumnPositions::Effective settles them.
 */
#include "mainwindow/GridColumnOrder.h"

#include "core/settings/ColumnPositions.h"

namespace qhs::GridColumnOrder {

std::vector<Column> ByPosition(const std::vector<Column> &columns)
{
    std::vector<int> stored;
    for (const Column &column : columns)
        stored.push_back(column.position);
    const std::vector<int> positions = ColumnPositions::Effective(stored);
    std::vector<Column> ordered(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        ordered[std::size_t(positions[i] - 1)] = columns[i];
    return ordered;
}

} // namespace qhs::GridColumnOrder
