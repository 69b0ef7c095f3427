#pragma once
// Values shared by the grid, its model and the code that draws or sorts its cells.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qhs::ui {

// How a column compares its values when the rows are sorted by it.
enum GridSortType : int { SortText = 0, SortNumber = 100, SortDate = 200, SortIcon = 300 };
// Sort order of a column or sort key.
enum GridSortOrder : int { SortNone = 0, SortAscending = 1, SortDescending = 2 };
// Column header and default cell alignment.
enum GridColumnAlign : int { AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };

// Cell text flags, the same bits as the platform's text drawing flags (DT_*) the callers pass.
namespace TextFlags {
constexpr int Left = 0x0;
constexpr int Centre = 0x1;
constexpr int Right = 0x2;
constexpr int VCentre = 0x4;
constexpr int Bottom = 0x8;
constexpr int WordBreak = 0x10;
constexpr int SingleLine = 0x20;
constexpr int EndEllipsis = 0x8000;
constexpr int WordEllipsis = 0x40000;
// What the recordings and queue code passes for every cell.
constexpr int SingleLineWordEllipsis = SingleLine | WordEllipsis;
} // namespace TextFlags

struct GridColumn
{
    QString key;
    QString header;
    int alignment = AlignLeft;
    int icon = -1;
    int width = -1;
    bool visible = true;
    bool fixedWidth = false;
    bool includeInSelection = true;
    QString format;
    bool rowTextColumn = false;
    int sortType = SortText;
    int sortOrder = SortNone;
    bool userSized = false; // the width is the user's: content never widens it
    int widthBeforeFit = 0; // the shown width before a narrow viewport narrowed it; 0 none
};

// How a cell looks. A grid has few looks, many cells share each: the model keeps every look once
// and a cell holds its number.
struct GridCellLook
{
    int textFlags = -1; // -1: the column's alignment, single line
    QColor backColor;   // invalid: the grid's own colour
    QColor foreColor;
    std::optional<QFont> font;
    bool operator==(const GridCellLook &) const = default;
};

struct GridCellData
{
    QVariant value;
    int icon = -1; // index into the grid's image list, -1 none
    int look = 0;  // the model's look number; 0 is the plain look
};

// A row's cells in creation order (a row may hold fewer cells than the grid has columns). Shared
// until written, so that a copy of every row is cheap and a worker may read it while the grid
// goes on (Grid::SharedRows).
using GridRow = QList<GridCellData>;
// A grid's rows: rows made off the window's thread go into the grid in one step (Grid::ReplaceRows).
using GridRows = std::vector<GridRow>;

// What an owner-draw implementer gets to see of a cell.
struct GridCell
{
    int Row = 0;    // 1-based
    int Column = 0; // 1-based, creation order
    QVariant Value;
};

// A row written since the columns were last widened, and a bit per column written in it.
struct GridChangedRow
{
    int row = 0; // 0-based
    quint64 columns = 0;
};

struct GridSortKey
{
    int column = 0; // 1-based
    int order = SortAscending;
    int sortType = SortText;
};

} // namespace qhs::ui
