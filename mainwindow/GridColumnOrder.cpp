#include "mainwindow/GridColumnOrder.h"

#include <algorithm>

namespace qhs::GridColumnOrder {

std::vector<Column> ByPosition(const std::vector<Column> &columns)
{
    const int count = int(columns.size());
    const bool inRange = std::all_of(columns.begin(), columns.end(), [count](const Column &column) {
        return column.position >= 1 && column.position <= count;
    });
    if (!inRange)
        return columns;
    std::vector<Column> ordered;
    for (int position = 1; position <= count; ++position)
        for (const Column &column : columns)
            if (column.position == position)
                ordered.push_back(column);
    return ordered;
}

} // namespace qhs::GridColumnOrder
