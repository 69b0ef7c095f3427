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

// The columns in the order of their stored positions. Positions that are no permutation of 1 .. n
// (out of range, or two on one) give the table's (default) order, as ColumnPositions says.
std::vector<Column> ByPosition(const std::vector<Column> &columns);

} // namespace qhs::GridColumnOrder
