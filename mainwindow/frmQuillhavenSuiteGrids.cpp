// The columns of the window's five grids, and the timer tree's control.
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/GridColumnOrder.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadsView.h"

#include <QHeaderView>

namespace qhs {

namespace {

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

void epgSwitches(ui::Grid *grid)
{
    grid->setShowGrid(false);
    grid->setWordWrap(true);
}

void queueSwitches(ui::Grid *grid)
{
    grid->setShowGrid(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void designLook(ui::Grid *grid, int borderStyle)
{
    grid->SetGridFont(QStringLiteral("Tahoma"), 8.25, false);
    grid->setFrameShape(borderStyle == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
}

} // namespace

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
        const std::vector<GridColumnOrder::Column> movies{
            {QStringLiteral("Moviename"), text(481), s.grdMovies_MovieName_Width,
             s.grdMovies_MovieName_Position},
            {QStringLiteral("Size"), text(482), s.grdMovies_Size_Width, s.grdMovies_Size_Position},
            {QStringLiteral("Files Count"), text(483), s.grdMovies_Files_Count_Width,
             s.grdMovies_Files_Count_Position},
            {QStringLiteral("Record Date & Time"), text(484), s.grdMovies_Record_Date_Width,
             s.grdMovies_Record_Date_Position},
        };
        for (const GridColumnOrder::Column &column : GridColumnOrder::ByPosition(movies)) {
            if (column.key == QLatin1String("Files Count"))
                grdMovies->AddColumn(column.key, column.caption, ui::AlignLeft, -1, -1, true, false, {}, true,
                                     {}, false, ui::SortNumber);
            else
                grdMovies->AddColumn(column.key, column.caption);
            grdMovies->SetColumnWidth(column.key, column.width);
        }
        grdMovies->AddColumn(QStringLiteral("Reference"), QStringLiteral("Reference"), ui::AlignLeft, -1, -1,
                             false);
        grdMovies->AddColumn(QStringLiteral("SizePlain"), QStringLiteral("SizePlain"), ui::AlignLeft, -1, -1,
                             false, false, {}, true, {}, false, ui::SortNumber);
        grdMovies->AddColumn(QStringLiteral("DatePlain"), QStringLiteral("DatePlain"), ui::AlignLeft, -1, -1,
                             false, false, {}, true, {}, false, ui::SortNumber);
        grdMovies->SetDefaultRowHeight(18);
        listSwitches(grdMovies);
        grdMovies->setSelectionMode(QAbstractItemView::ExtendedSelection);
        designLook(grdMovies, 2);
        grdMovies->SetRedraw(true);

        // Channels.
        grdThis->Clear();
        grdThis->SetRedraw(false);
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
        designLook(grdThis, 2);
        grdThis->SetRedraw(true);

        // EPG and EPG search; the description is drawn as a second line from the title on.
        // The description width is summed in 32 bits: two stored widths may pass 32,767.
        const qint32 descriptionWidth = qint32(s.Columnsendung) + qint32(s.ColumnTime);
        grdThisEPG->SetRedraw(false);
        grdThisEPG->Clear();
        epgSwitches(grdThisEPG);
        grdThisEPG->SetDefaultRowHeight(18);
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
        grdThisEPG->SetRowTextStartColumn(grdThisEPG->ColumnIndex(QStringLiteral("sendung")));
        designLook(grdThisEPG, 2);
        grdThisEPG->SetRedraw(true);

        grdThisEPGSearch->SetRedraw(false);
        grdThisEPGSearch->Clear();
        epgSwitches(grdThisEPGSearch);
        grdThisEPGSearch->SetDefaultRowHeight(18);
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
        grdThisEPGSearch->SetColumnSortOrder(1, ui::SortAscending);
        designLook(grdThisEPGSearch, 2);
        grdThisEPGSearch->SetRedraw(true);

        // Download queue.
        grdDownloadQueue->Clear();
        grdDownloadQueue->SetRedraw(false);
        grdDownloadQueue->SetImageList(vbalImageListStatus.Icons());
        const std::vector<GridColumnOrder::Column> queue{
            {QStringLiteral("IconStatus"), QString(), s.grdDownloadQueue_IconStatus_Width,
             s.grdDownloadQueue_IconStatus_Position},
            {QStringLiteral("Name"), text(489), s.grdDownloadQueue_Name_Width,
             s.grdDownloadQueue_Name_Position},
            {QStringLiteral("Size"), text(482), s.grdDownloadQueue_Size_Width,
             s.grdDownloadQueue_Size_Position},
            {QStringLiteral("Files count"), text(483), s.grdDownloadQueue_FilesCount_Width,
             s.grdDownloadQueue_FilesCount_Position},
            {QStringLiteral("IP"), text(490), s.grdDownloadQueue_IP_Width, s.grdDownloadQueue_IP_position},
            {QStringLiteral("Source"), text(491), s.grdDownloadQueue_Source_Width,
             s.grdDownloadQueue_Source_Position},
            {QStringLiteral("Destination"), text(492), s.grdDownloadQueue_Destination_Width,
             s.grdDownloadQueue_Destination_Position},
            {QStringLiteral("Status"), text(493), s.grdDownloadQueue_Status_Width,
             s.grdDownloadQueue_Status_Position},
            {QStringLiteral("Progress"), text(494), s.grdDownloadQueue_Progress_Width,
             s.grdDownloadQueue_Progress_Position},
            {QStringLiteral("Elapsed"), text(495), s.grdDownloadQueue_Elapsed_Width,
             s.grdDownloadQueue_Elapsed_Position},
            {QStringLiteral("Left"), text(496), s.grdDownloadQueue_Left_Width,
             s.grdDownloadQueue_Left_Position},
            {QStringLiteral("Speed"), text(497), s.grdDownloadQueue_Speed_Width,
             s.grdDownloadQueue_Speed_Position},
        };
        for (const GridColumnOrder::Column &column : GridColumnOrder::ByPosition(queue)) {
            if (column.key == QLatin1String("IconStatus"))
                grdDownloadQueue->AddColumn(column.key, column.caption, ui::AlignLeft, -1, -1, true, false,
                                            {}, false, {}, false, ui::SortIcon);
            else if (column.key == QLatin1String("Progress"))
                grdDownloadQueue->AddColumn(column.key, column.caption, ui::AlignCentre);
            else
                grdDownloadQueue->AddColumn(column.key, column.caption);
            grdDownloadQueue->SetColumnWidth(column.key, column.width);
            if (column.key == QLatin1String("Elapsed") || column.key == QLatin1String("Left") ||
                column.key == QLatin1String("Speed"))
                grdDownloadQueue->SetColumnPosition(column.key, grdDownloadQueue->ColumnIndex(column.key));
        }
        for (const char *key : {"Bytes", "User", "Password", "Port", "FTPBUFFERZIFE", "Ref", "Action"})
            grdDownloadQueue->AddColumn(QString::fromLatin1(key), QString::fromLatin1(key), ui::AlignLeft, -1,
                                        -1, false);
        grdDownloadQueue->SetOwnerDraw(&Downloads());
        grdDownloadQueue->SetDefaultRowHeight(18);
        queueSwitches(grdDownloadQueue);
        designLook(grdDownloadQueue, 0);
        // Our grid needs no priming row; it is empty either way.
        grdDownloadQueue->SetRedraw(true);
    });
}

} // namespace qhs
