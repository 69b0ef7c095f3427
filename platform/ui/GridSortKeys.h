#pragma once
// Comparable forms of cell values under the grid's sort types.
#include "platform/ui/GridTypes.h"
#include <QCollatorSortKey>
#include <optional>

class QCollator;

namespace qhs::ui {

// One cell's value made comparable. An empty or unreadable value sorts before every other.
class GridSortValue
{
public:
    static GridSortValue make(const GridCellData &cell, int sortType, const QCollator &collator);

    // <0, 0, >0 like a comparison function.
    int compare(const GridSortValue &other) const;

private:
    bool m_empty = true;
    double m_number = 0;                    // numbers, dates (milliseconds), icons
    std::optional<QCollatorSortKey> m_text; // texts
};

// The number in a cell: a numeric value, or a text in the C locale or the user's locale.
std::optional<double> gridNumber(const QVariant &value);
// The point in time in a cell as an ordering number: a date/time value, an OLE date number, or a text
// in one of the usual date and time forms.
std::optional<double> gridDate(const QVariant &value);

} // namespace qhs::ui
