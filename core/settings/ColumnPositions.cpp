/*
 * A sorted copy is compared with 1 .. n: {2,3,1} is kept, while {1,1,3} or {1,2,4} gives {1,2,3}.
 */
#include "core/settings/ColumnPositions.h"

#include <algorithm>
#include <numeric>

namespace qhs::ColumnPositions {

std::vector<int> Effective(const std::vector<int> &stored)
{
    std::vector<int> sorted = stored;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> defaults(stored.size());
    std::iota(defaults.begin(), defaults.end(), 1);
    return sorted == defaults ? stored : defaults;
}

} // namespace qhs::ColumnPositions
