/*
 * Maps the four shown columns of a recordings grid to grid indexes, adds all eight columns, and
 * sorts by a clicked column. Each index function reads the position settings afresh on every call
 * through ColumnPositions::Effective. AddMovieColumns places the shown columns by those indexes,
 * and SortByColumn compares a click against the same functions. So the settings have to be the
 * same at both times for a click to land on the column that was added there.
 */
#include "recordings/MovieColumns.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/ColumnPositions.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/Grid.h"

namespace qhs::recordings {

namespace {

// The position of the n-th shown column (name, size, file count, date), by the grid's one rule.
int Position(std::size_t n)
{
    const cUserSettings &s = UserSettings;
    // Effective's result is indexed by n in the order of the list passed here: name, size, file
    // count, date.
    return ColumnPositions::Effective({s.grdMovies_MovieName_Position, s.grdMovies_Size_Position,
                                       s.grdMovies_Files_Count_Position,
                                       s.grdMovies_Record_Date_Position})[n];
}

} // namespace

int NameColumn()
{
    return Position(0);
}

int SizeColumn()
{
    return Position(1);
}

int FilesCountColumn()
{
    return Position(2);
}

int DateColumn()
{
    return Position(3);
}

void AddMovieColumns(ui::Grid &grid)
{
    struct Shown
    {
        int position;
        const char *key;
        qint16 header;
        int width;
        int sortType;
    };
    const Shown shown[] = {
        {NameColumn(), "Moviename", 481, UserSettings.grdMovies_MovieName_Width, ui::SortText},
        {SizeColumn(), "Size", 482, UserSettings.grdMovies_Size_Width, ui::SortText},
        {FilesCountColumn(), "Files Count", 483, UserSettings.grdMovies_Files_Count_Width, ui::SortNumber},
        {DateColumn(), "Record Date & Time", 484, UserSettings.grdMovies_Record_Date_Width, ui::SortText},
    };
    // Columns are added by position from 1 to 4, each pass adding the entry whose position
    // matches, so a column's grid index equals its position setting; an entry whose position lies
    // outside 1..4 is not added.
    for (int p = 1; p <= 4; ++p) {
        for (const Shown &column : shown) {
            if (column.position == p)
                grid.AddColumn(QLatin1String(column.key), mdLanguage::LoadLanguageString(column.header),
                               ui::AlignLeft, -1, column.width, true, false, {}, true, {}, false,
                               column.sortType);
        }
    }
    // Added after the four shown columns, so these land at 5 to 8 as MovieColumn's constants
    // expect; SizePlain and DatePlain sort as numbers, whereas the shown size and date are sorted
    // as text.
    grid.AddColumn(QStringLiteral("Reference"), QStringLiteral("Reference"), ui::AlignLeft, -1, -1, false);
    grid.AddColumn(QStringLiteral("SizePlain"), QStringLiteral("SizePlain"), ui::AlignLeft, -1, -1, false,
                   false, {}, true, {}, false, ui::SortNumber);
    grid.AddColumn(QStringLiteral("DatePlain"), QStringLiteral("DatePlain"), ui::AlignLeft, -1, -1, false,
                   false, {}, true, {}, false, ui::SortNumber);
    grid.AddColumn(QStringLiteral("PartSizes"), QStringLiteral("PartSizes"), ui::AlignLeft, -1, -1, false);
}

void SortByColumn(ui::Grid &grid, int column)
{
    // Size and date texts do not sort by value, so a click on them sorts their plain column
    // instead: with the size at position 2, a click on column 2 sorts column 6.
    if (column == SizeColumn())
        column = MovieColumn::SizePlain;
    else if (column == DateColumn())
        column = MovieColumn::DatePlain;
    // Stops a click outside 1..Columns() before the column's sort order is read.
    if (column < 1 || column > grid.Columns())
        return;
    // Ascending turns into descending; any other stored order, including one never set, turns into
    // ascending.
    const int order =
        grid.ColumnSortOrder(column) == ui::SortAscending ? ui::SortDescending : ui::SortAscending;
    grid.SetColumnSortOrder(column, order);
    // Clearing first leaves the clicked column as the only sort key, so earlier clicks do not act
    // as tie-breakers.
    grid.ClearSortKeys();
    grid.SetSortKey(1, column, order, grid.ColumnSortType(column));
    grid.Sort();
}

} // namespace qhs::recordings
