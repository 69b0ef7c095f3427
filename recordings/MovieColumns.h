#pragma once
// The seven columns that every recordings grid has (the recordings view's and the order dialog's):
// name, size, file count and date at the indexes of their position settings, then the hidden
// "Reference", "SizePlain" and "DatePlain" at 5, 6 and 7. And the column sort both grids share.
#include <QString>

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

namespace MovieColumn {
constexpr int Reference = 5;
constexpr int SizePlain = 6;
constexpr int DatePlain = 7;
constexpr int Count = 7;
} // namespace MovieColumn

// The indexes of the four shown columns, from the settings.
int NameColumn();
int SizeColumn();
int FilesCountColumn();
int DateColumn();

// Adds the seven columns (headers from the language texts, widths from the settings).
void AddMovieColumns(ui::Grid &grid);

// Sorts by the clicked column: size and date by their hidden plain columns; ascending first, then
// each further click on the same column reverses.
void SortByColumn(ui::Grid &grid, int column);

} // namespace qhs::recordings
