// The columns of the window's five grids, and the timer tree's control.
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/GridColumnOrder.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadsView.h"
#include "recordings/QueueColumns.h"

#include <QHeaderView>

namespace qhs {

namespace {

// Shorthand for a language string by its number.
QString text(qint16 number)
{
    return mdLanguage::LoadLanguageString(number);
}

// The switches set alike on the recordings and channel grids, on the two EPG grids, and on the
// queue grid.
void listSwitches(ui::Grid *grid)
{
    grid->setShowGrid(true);
    grid->setAlternatingRowColors(false);
}

// Both EPG grids get no grid lines and word wrap.
void epgSwitches(ui::Grid *grid)
{
    grid->setShowGrid(false);
    grid->setWordWrap(true);
    // The last shown column reaches the pane's edge.
    grid->horizontalHeader()->setStretchLastSection(true);
}

// A stored width that differs from the default one is the user's: the content never widens it.
template <typename T>
bool userChosen(T cUserSettings::*field)
{
    // This compares the stored value against a default-constructed cUserSettings. A user who drags
    // a column back to exactly the default width therefore counts as not having chosen it.
    return UserSettings.*field != cUserSettings().*field;
}

// The queue grid shows grid lines and selects whole rows.
void queueSwitches(ui::Grid *grid)
{
    grid->setShowGrid(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Every grid gets the Tahoma 8.25 font. Border style 0 means no frame and any other value a styled
// panel; the queue grid passes 0 and the other four pass 2.
void designLook(ui::Grid *grid, int borderStyle)
{
    grid->SetGridFont(QStringLiteral("Tahoma"), 8.25, false);
    grid->setFrameShape(borderStyle == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
}

// The columns of the recordings and queue grids whose width and position are settings: key,
// header text (0 none) and the two settings.
template <typename T>
struct StoredColumn
{
    // The key names the column in the Grid calls; width and position are member pointers into
    // cUserSettings. T is qint32 for the movie table and qint16 for the queue table.
    const char *key;
    qint16 caption;
    T cUserSettings::*width;
    T cUserSettings::*position;
};

using S = cUserSettings;
// The order of this table is not the order shown; byStoredPosition reorders the columns by their
// stored positions.
const StoredColumn<qint32> MovieColumns[] = {
    {"Moviename", 481, &S::grdMovies_MovieName_Width, &S::grdMovies_MovieName_Position},
    {"Size", 482, &S::grdMovies_Size_Width, &S::grdMovies_Size_Position},
    {"Files Count", 483, &S::grdMovies_Files_Count_Width, &S::grdMovies_Files_Count_Position},
    {"Record Date & Time", 484, &S::grdMovies_Record_Date_Width, &S::grdMovies_Record_Date_Position},
};
// IconStatus has caption 0, so its header is left empty.
const StoredColumn<qint16> QueueColumns[] = {
    {"IconStatus", 0, &S::grdDownloadQueue_IconStatus_Width, &S::grdDownloadQueue_IconStatus_Position},
    {"Name", 489, &S::grdDownloadQueue_Name_Width, &S::grdDownloadQueue_Name_Position},
    {"Size", 482, &S::grdDownloadQueue_Size_Width, &S::grdDownloadQueue_Size_Position},
    {"Files count", 483, &S::grdDownloadQueue_FilesCount_Width, &S::grdDownloadQueue_FilesCount_Position},
    {"IP", 490, &S::grdDownloadQueue_IP_Width, &S::grdDownloadQueue_IP_position},
    {"Source", 491, &S::grdDownloadQueue_Source_Width, &S::grdDownloadQueue_Source_Position},
    {"Destination", 492, &S::grdDownloadQueue_Destination_Width, &S::grdDownloadQueue_Destination_Position},
    {"Status", 493, &S::grdDownloadQueue_Status_Width, &S::grdDownloadQueue_Status_Position},
    {"Progress", 494, &S::grdDownloadQueue_Progress_Width, &S::grdDownloadQueue_Progress_Position},
    {"Elapsed", 495, &S::grdDownloadQueue_Elapsed_Width, &S::grdDownloadQueue_Elapsed_Position},
    {"Left", 496, &S::grdDownloadQueue_Left_Width, &S::grdDownloadQueue_Left_Position},
    {"Speed", 497, &S::grdDownloadQueue_Speed_Width, &S::grdDownloadQueue_Speed_Position},
};

// A table's columns in the order of their stored positions.
template <typename T, std::size_t N>
std::vector<GridColumnOrder::Column> byStoredPosition(const StoredColumn<T> (&table)[N])
{
    // Each column record gets its key, its header text, and its width and position read from
    // UserSettings. The order is then left to GridColumnOrder::ByPosition.
    std::vector<GridColumnOrder::Column> columns;
    for (const StoredColumn<T> &column : table)
        columns.push_back({QString::fromLatin1(column.key), column.caption ? text(column.caption) : QString(),
                           UserSettings.*column.width, UserSettings.*column.position});
    return GridColumnOrder::ByPosition(columns);
}

// This is a linear search by key; a key not in the table returns false, so that column is treated
// as having its default width.
template <typename T, std::size_t N>
bool userChosen(const StoredColumn<T> (&table)[N], const QString &key)
{
    for (const StoredColumn<T> &column : table) {
        if (key == QLatin1String(column.key))
            return userChosen(column.width);
    }
    return false;
}

// Width first, then position, as the grid shows them now; a width widened to the content is not
// the user's and is not kept.
template <typename T, std::size_t N>
void storeColumns(const ui::Grid &grid, const StoredColumn<T> (&table)[N])
{
    for (const StoredColumn<T> &column : table) {
        const QString key = QString::fromLatin1(column.key);
        // The grid's values are converted to the table's type, which is qint16 for the queue.
        UserSettings.*column.width = T(grid.ChosenColumnWidth(key));
        UserSettings.*column.position = T(grid.ColumnPosition(key));
    }
}

} // namespace

// The whole body runs inside Proc with the class and method names. It needs the grids from
// CreateControls and the icons from CreateImageLists. Each grid is cleared and rebuilt between
// SetRedraw(false) and SetRedraw(true), so calling this again rebuilds it from scratch.
void frmQuillhavenSuite::GridVorbereiten()
{
    Proc("frmQuillhavenSuite", "GridVorbereiten", [&] {
        auto &s = UserSettings;
        // The style's least section width would widen the queue's 20-pixel icon column.
        for (ui::Grid *grid : {grdMovies, grdThis, grdThisEPG, grdThisEPGSearch, grdDownloadQueue})
            grid->horizontalHeader()->setMinimumSectionSize(8);

        // Recordings.
        grdMovies->Clear();
        grdMovies->SetRedraw(false);
        grdMovies->SetImageList(vbalImageList3.Icons());
        for (const GridColumnOrder::Column &column : byStoredPosition(MovieColumns)) {
            // Of the stored movie columns, only Files Count is added with a numeric sort; the
            // others use AddColumn's defaults.
            if (column.key == QLatin1String("Files Count"))
                grdMovies->AddColumn(column.key, column.caption, ui::AlignLeft, -1, -1, true, false, {}, true,
                                     {}, false, ui::SortNumber);
            else
                grdMovies->AddColumn(column.key, column.caption);
            // Columns are added in stored-position order. Each one's width is applied with a flag
            // that says whether the user chose it.
            grdMovies->SetColumnWidth(column.key, column.width, userChosen(MovieColumns, column.key));
        }
        // These four columns come after the stored ones, with the sixth argument false, and take
        // no width or position from the settings. SizePlain and DatePlain sort as numbers.
        grdMovies->AddColumn(QStringLiteral("Reference"), QStringLiteral("Reference"), ui::AlignLeft, -1, -1,
                             false);
        grdMovies->AddColumn(QStringLiteral("SizePlain"), QStringLiteral("SizePlain"), ui::AlignLeft, -1, -1,
                             false, false, {}, true, {}, false, ui::SortNumber);
        grdMovies->AddColumn(QStringLiteral("DatePlain"), QStringLiteral("DatePlain"), ui::AlignLeft, -1, -1,
                             false, false, {}, true, {}, false, ui::SortNumber);
        grdMovies->AddColumn(QStringLiteral("PartSizes"), QStringLiteral("PartSizes"), ui::AlignLeft, -1, -1,
                             false);
        grdMovies->SetDefaultRowHeight(18);
        listSwitches(grdMovies);
        // Extended selection lets several recordings be selected at once.
        grdMovies->setSelectionMode(QAbstractItemView::ExtendedSelection);
        designLook(grdMovies, 2);
        grdMovies->SetRedraw(true);

        // Channels.
        grdThis->Clear();
        grdThis->SetRedraw(false);
        // The channel grid's widths are fixed at 160 and 70 and are not stored settings.
        grdThis->AddColumn(QStringLiteral("sender"), text(485), ui::AlignLeft, -1, 160);
        grdThis->AddColumn(QStringLiteral("uhrzeit"), text(486), ui::AlignLeft, -1, 70);
        grdThis->AddColumn(QStringLiteral("beschreibung"), text(487));
        grdThis->AddColumn(QStringLiteral("BouquetsRefs"), QStringLiteral("BouquetsRefs"), ui::AlignLeft, -1,
                           -1, false);
        grdThis->AddColumn(QStringLiteral("BeschreibungSendung"), QStringLiteral("BeschreibungSendung"),
                           ui::AlignLeft, -1, -1, false);
        grdThis->SetDefaultRowHeight(18);
        listSwitches(grdThis);
        grdThis->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The title takes the rest of the pane.
        grdThis->horizontalHeader()->setStretchLastSection(true);
        designLook(grdThis, 2);
        grdThis->SetRedraw(true);

        // EPG and EPG search; the description is drawn as a second line from the title on.
        // The description width is summed in 32 bits: two stored widths may pass 32,767.
        const qint32 descriptionWidth = qint32(s.Columnsendung) + qint32(s.ColumnTime);
        grdThisEPG->SetRedraw(false);
        grdThisEPG->Clear();
        epgSwitches(grdThisEPG);
        grdThisEPG->SetDefaultRowHeight(18);
        // The time column sorts as a date, as does datum below.
        grdThisEPG->AddColumn(QStringLiteral("uhrzeit"), text(486), ui::AlignLeft, -1, s.ColumnTime, true,
                              false, {}, true, {}, false, ui::SortDate);
        grdThisEPG->AddColumn(QStringLiteral("sendung"), text(487), ui::AlignLeft, -1, s.Columnsendung);
        grdThisEPG->AddColumn(QStringLiteral("genre"), text(488), ui::AlignLeft, -1, s.Columngenre);
        grdThisEPG->AddColumn(QStringLiteral("ref"), QStringLiteral("ref"), ui::AlignLeft, -1, -1, false);
        grdThisEPG->AddColumn(QStringLiteral("beschreibung"), QString(), ui::AlignLeft, -1, descriptionWidth,
                              true, false, {}, true, {}, true);
        grdThisEPG->AddColumn(QStringLiteral("start"), QStringLiteral("start"), ui::AlignLeft, -1, -1, false);
        grdThisEPG->AddColumn(QStringLiteral("duration"), QStringLiteral("duration"), ui::AlignLeft, -1, -1,
                              false);
        grdThisEPG->AddColumn(QStringLiteral("datum"), text(1707), ui::AlignLeft, -1, 100, false, false, {},
                              true, {}, false, ui::SortDate);
        // AddColumn already set these widths; calling again adds the user-chosen flag from the
        // stored values.
        grdThisEPG->SetColumnWidth(QStringLiteral("uhrzeit"), s.ColumnTime, userChosen(&S::ColumnTime));
        grdThisEPG->SetColumnWidth(QStringLiteral("sendung"), s.Columnsendung, userChosen(&S::Columnsendung));
        grdThisEPG->SetColumnWidth(QStringLiteral("genre"), s.Columngenre, userChosen(&S::Columngenre));
        grdThisEPG->SetRowTextStartColumn(grdThisEPG->ColumnIndex(QStringLiteral("sendung")));
        // In a narrow pane (the window's first size) the title gives room, so the list needs no
        // sideways scroll.
        grdThisEPG->KeepColumnsInView({QStringLiteral("genre")}, {QStringLiteral("sendung")},
                                      {QStringLiteral("sendung")});
        designLook(grdThisEPG, 2);
        grdThisEPG->SetRedraw(true);

        grdThisEPGSearch->SetRedraw(false);
        grdThisEPGSearch->Clear();
        epgSwitches(grdThisEPGSearch);
        grdThisEPGSearch->SetDefaultRowHeight(18);
        // The search grid's widths are fixed and are not read from or written to the settings.
        grdThisEPGSearch->AddColumn(QStringLiteral("uhrzeit"), text(486), ui::AlignLeft, -1, 100);
        grdThisEPGSearch->AddColumn(QStringLiteral("sendung"), text(487), ui::AlignLeft, -1, 350);
        grdThisEPGSearch->AddColumn(QStringLiteral("channel"), text(485), ui::AlignLeft, -1, 200);
        grdThisEPGSearch->AddColumn(QStringLiteral("ref"), QStringLiteral("ref"), ui::AlignLeft, -1, -1,
                                    false);
        grdThisEPGSearch->AddColumn(QStringLiteral("beschreibung"), QString(), ui::AlignLeft, -1, 450, true,
                                    false, {}, true, {}, true);
        grdThisEPGSearch->AddColumn(QStringLiteral("start"), QStringLiteral("start"), ui::AlignLeft, -1, -1,
                                    false);
        grdThisEPGSearch->AddColumn(QStringLiteral("duration"), QStringLiteral("duration"), ui::AlignLeft, -1,
                                    -1, false);
        grdThisEPGSearch->AddColumn(QStringLiteral("datum"), text(1707), ui::AlignLeft, -1, 100, true, false,
                                    {}, true, {}, false, ui::SortDate);
        grdThisEPGSearch->AddColumn(QStringLiteral("Sender"), QStringLiteral("Sender"), ui::AlignLeft, -1,
                                    100, false);
        grdThisEPGSearch->SetRowTextStartColumn(grdThisEPGSearch->ColumnIndex(QStringLiteral("sendung")));
        // This is the column at index 1 in add order, not a key, so reordering the AddColumn calls
        // above changes which column it sorts.
        grdThisEPGSearch->SetColumnSortOrder(1, ui::SortAscending);
        // The hits' times show whole beside a readable title, in a narrow pane too.
        grdThisEPGSearch->KeepColumnsInView({QStringLiteral("channel"), QStringLiteral("datum")},
                                            {QStringLiteral("sendung")}, {QStringLiteral("sendung")},
                                            {QStringLiteral("uhrzeit")});
        designLook(grdThisEPGSearch, 2);
        grdThisEPGSearch->SetRedraw(true);

        // Download queue.
        grdDownloadQueue->Clear();
        grdDownloadQueue->SetRedraw(false);
        // The queue's icons are the status pictures from CreateImageLists.
        grdDownloadQueue->SetImageList(vbalImageListStatus.Icons());
        for (const GridColumnOrder::Column &column : byStoredPosition(QueueColumns)) {
            // IconStatus sorts by icon; Progress is centred; the rest use AddColumn's defaults.
            if (column.key == QLatin1String("IconStatus"))
                grdDownloadQueue->AddColumn(column.key, column.caption, ui::AlignLeft, -1, -1, true, false,
                                            {}, false, {}, false, ui::SortIcon);
            else if (column.key == QLatin1String("Progress"))
                grdDownloadQueue->AddColumn(column.key, column.caption, ui::AlignCentre);
            else
                grdDownloadQueue->AddColumn(column.key, column.caption);
            grdDownloadQueue->SetColumnWidth(column.key, column.width, userChosen(QueueColumns, column.key));
            // Elapsed, Left and Speed have their position set to the index they hold right after
            // being added, in stored-position order.
            if (column.key == QLatin1String("Elapsed") || column.key == QLatin1String("Left") ||
                column.key == QLatin1String("Speed"))
                grdDownloadQueue->SetColumnPosition(column.key, grdDownloadQueue->ColumnIndex(column.key));
        }
        // The hidden queue columns come after all the stored ones.
        recordings::AddHiddenQueueColumns(*grdDownloadQueue);
        // A running download's state shows in a narrow pane too; the long paths give the room.
        grdDownloadQueue->KeepColumnsInView({QStringLiteral("Status"), QStringLiteral("Progress")},
                                            {QStringLiteral("Source"), QStringLiteral("Destination")});
        grdDownloadQueue->SetOwnerDraw(&Downloads());
        grdDownloadQueue->SetDefaultRowHeight(18);
        queueSwitches(grdDownloadQueue);
        // Style 0 leaves the queue grid without a frame, unlike the other four grids.
        designLook(grdDownloadQueue, 0);
        // Our grid needs no priming row; it is empty either way.
        grdDownloadQueue->SetRedraw(true);
    });
}

// Only the movie and queue grids are written back, into UserSettings. Each uses the same table
// whose keys GridVorbereiten added, so every key is found in the grid.
void frmQuillhavenSuite::StoreGridColumns()
{
    storeColumns(*grdMovies, MovieColumns);
    storeColumns(*grdDownloadQueue, QueueColumns);
}

} // namespace qhs
