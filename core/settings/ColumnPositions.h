#pragma once
// The one rule for the stored positions of a grid's shown columns (the recordings and queue grids):
// the grid adds its columns by them, and every procedure addresses a column by them.
#include <vector>

namespace qhs::ColumnPositions {

// The stored positions when they are a permutation of 1 .. n; otherwise (a position out of range,
// or two columns on one position) the default 1 .. n in table order, for every column alike.
std::vector<int> Effective(const std::vector<int> &stored);

} // namespace qhs::ColumnPositions
