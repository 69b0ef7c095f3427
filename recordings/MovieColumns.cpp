#include "recordings/MovieColumns.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/Grid.h"

namespace qhs::recordings {

int NameColumn()
{
    return UserSettings.grdMovies_MovieName_Position;
}

int SizeColumn()
{
    return UserSettings.grdMovies_Size_Position;
}

int FilesCountColumn()
{
    return UserSettings.grdMovies_Files_Count_Position;
}

int DateColumn()
{
    return UserSettings.grdMovies_Record_Date_Position;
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
    for (int p = 1; p <= 4; ++p) {
        for (const Shown &column : shown) {
            if (column.position == p)
                grid.AddColumn(QLatin1String(column.key), mdLanguage::LoadLanguageString(column.header),
                               ui::AlignLeft, -1, column.width, true, false, {}, true, {}, false,
                               column.sortType);
        }
    }
    grid.AddColumn(QStringLiteral("Reference"), QStringLiteral("Reference"), ui::AlignLeft, -1, -1, false);
    grid.AddColumn(QStringLiteral("SizePlain"), QStringLiteral("SizePlain"), ui::AlignLeft, -1, -1, false,
                   false, {}, true, {}, false, ui::SortNumber);
    grid.AddColumn(QStringLiteral("DatePlain"), QStringLiteral("DatePlain"), ui::AlignLeft, -1, -1, false,
                   false, {}, true, {}, false, ui::SortNumber);
}

void SortByColumn(ui::Grid &grid, int column)
{
    if (column == SizeColumn())
        column = MovieColumn::SizePlain;
    else if (column == DateColumn())
        column = MovieColumn::DatePlain;
    if (column < 1 || column > grid.Columns())
        return;
    const int order =
        grid.ColumnSortOrder(column) == ui::SortAscending ? ui::SortDescending : ui::SortAscending;
    grid.SetColumnSortOrder(column, order);
    grid.ClearSortKeys();
    grid.SetSortKey(1, column, order, grid.ColumnSortType(column));
    grid.Sort();
}

} // namespace qhs::recordings
