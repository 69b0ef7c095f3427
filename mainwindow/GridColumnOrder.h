#pragma once
// The order in which a grid's visible columns are added: by their stored positions.
#include <QString>
#include <vector>

namespace qhs::GridColumnOrder {

struct Column
{
    QString key;
    QString caption;
    int width;
    int position; // 1-based, stored
};

// For p = 1 .. n the columns whose stored position is p, in table order. A stored position outside
// 1 .. n would lose its column: then the whole grid takes the table's (default) order.
std::vector<Column> ByPosition(const std::vector<Column> &columns);

} // namespace qhs::GridColumnOrder
