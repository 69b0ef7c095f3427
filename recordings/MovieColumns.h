#pragma once
// The eight columns that every recordings grid has (the recordings view's and the order dialog's):
// name, size, file count and date at the indexes of their position settings, then the hidden
// "Reference", "SizePlain", "DatePlain" and "PartSizes" at 5 to 8. And the column sort both grids share.
#include <QString>

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

namespace MovieColumn {
constexpr int Reference = 5;
constexpr int SizePlain = 6;
constexpr int DatePlain = 7;
// The listed size of each file of the recording and of its event file (ListedSizes), for the download.
constexpr int PartSizes = 8;
constexpr int Count = 8;
} // namespace MovieColumn

// The indexes of the four shown columns, from the settings.
int NameColumn();
int SizeColumn();
int FilesCountColumn();
int DateColumn();

// Adds the eight columns (headers from the language texts, widths from the settings).
void AddMovieColumns(ui::Grid &grid);

// Sorts by the clicked column: size and date by their hidden plain columns; ascending first, then
// each further click on the same column reverses.
void SortByColumn(ui::Grid &grid, int column);

} // namespace qhs::recordings
