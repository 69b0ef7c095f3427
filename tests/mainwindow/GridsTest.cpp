// The grids' columns: keys, captions, widths, order by the stored positions, hidden columns.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/helpers/mdLanguage.h"
#include "mainwindow/GridColumnOrder.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadsView.h"
#include "recordings/QueueColumns.h"

#include <QHeaderView>
#include <algorithm>

using namespace qhs;

namespace mainwindowtest {

namespace {

// Grid columns are numbered from 1 to Columns(), so the loop runs inclusive from 1.
QStringList columnKeys(const ui::Grid *grid)
{
    QStringList keys;
    for (int column = 1; column <= grid->Columns(); ++column)
        keys << grid->ColumnKey(column);
    return keys;
}

// Collects widths only for visible columns, in column order, looking each one up by its key;
// hidden columns such as SizePlain or PartSizes are left out.
std::vector<int> visibleWidths(const ui::Grid *grid)
{
    std::vector<int> widths;
    for (int column = 1; column <= grid->Columns(); ++column)
        if (grid->ColumnVisible(column))
            widths.push_back(grid->ColumnWidth(grid->ColumnKey(column)));
    return widths;
}

} // namespace

TEST_F(MainWindowTest, FirstStartGivesTheDefaultColumns)
{
    frmQuillhavenSuite &form = load();
    EXPECT_EQ(columnKeys(form.grdMovies),
              (QStringList{"Moviename", "Size", "Files Count", "Record Date & Time", "Reference", "SizePlain",
                           "DatePlain", "PartSizes"}));
    // Only the first four recordings columns are visible, so four widths are expected.
    EXPECT_EQ(visibleWidths(form.grdMovies), (std::vector<int>{160, 70, 70, 100}));
    EXPECT_EQ(form.grdMovies->ColumnSortType(3), ui::SortNumber);
    EXPECT_EQ(form.grdMovies->ColumnSortType(6), ui::SortNumber);
    // The model's header index is 0-based, so section 0 is the grid's column 1, Moviename.
    EXPECT_EQ(form.grdMovies->model()->headerData(0, Qt::Horizontal).toString(),
              mdLanguage::LoadLanguageString(481));
    EXPECT_EQ(columnKeys(form.grdDownloadQueue),
              (QStringList{"IconStatus", "Name",          "Size",   "Files count", "IP",
                           "Source",     "Destination",   "Status", "Progress",    "Elapsed",
                           "Left",       "Speed",         "Bytes",  "User",        "Password",
                           "Port",       "FTPBUFFERZIFE", "Ref",    "Action",      "SourcePath",
                           "FromFile",   "PartSizes"}));
    // The defaults, each widened where its header needs more.
    std::vector<int> queueWidths{20, 100, 70, 70, 100, 250, 250, 100, 100, 100, 100, 100};
    // Starts at 1, so the icon column keeps its 20. Header section c is 0-based and matches vector
    // slot c. For example, Name's 100 becomes the header's size hint if that hint is wider.
    for (std::size_t c = 1; c < queueWidths.size(); ++c)
        queueWidths[c] =
            std::max(queueWidths[c], form.grdDownloadQueue->horizontalHeader()->sectionSizeHint(int(c)));
    EXPECT_EQ(visibleWidths(form.grdDownloadQueue), queueWidths);
    EXPECT_EQ(form.grdDownloadQueue->ColumnSortType(1), ui::SortIcon);
    // The icon column has no caption.
    EXPECT_TRUE(form.grdDownloadQueue->model()->headerData(0, Qt::Horizontal).toString().isEmpty());
    // The downloads view paints the queue's cells.
    EXPECT_EQ(form.grdDownloadQueue->OwnerDraw(), static_cast<ui::IGridCellOwnerDraw *>(&form.Downloads()));
    EXPECT_EQ(columnKeys(form.grdThis),
              (QStringList{"sender", "uhrzeit", "beschreibung", "BouquetsRefs", "BeschreibungSendung"}));
    // Every grid starts with no rows, even after the columns are set up.
    for (ui::Grid *grid :
         {form.grdMovies, form.grdThis, form.grdThisEPG, form.grdThisEPGSearch, form.grdDownloadQueue})
        EXPECT_EQ(grid->Rows(), 0) << grid->objectName().toStdString();
}

// Swaps the first two columns by their stored positions and gives Size a stored width.
TEST_F(MainWindowTest, StoredPositionsOrderTheRecordingsColumns)
{
    UserSettings.grdMovies_MovieName_Position = 2;
    UserSettings.grdMovies_Size_Position = 1;
    UserSettings.grdMovies_Size_Width = 90;
    frmQuillhavenSuite &form = load();
    EXPECT_EQ(columnKeys(form.grdMovies),
              (QStringList{"Size", "Moviename", "Files Count", "Record Date & Time", "Reference", "SizePlain",
                           "DatePlain", "PartSizes"}));
    // The stored 90 follows Size to the front, and Moviename keeps its default 160.
    EXPECT_EQ(visibleWidths(form.grdMovies), (std::vector<int>{90, 160, 70, 100}));
}

TEST(GridColumnOrder, PositionsOutsideTheRangeGiveTheDefaultOrder)
{
    using GridColumnOrder::Column;
    // The fourth value acts as the position: positions 3, 1, 2 give B, C, A.
    const std::vector<Column> table{{"A", "", 1, 3}, {"B", "", 1, 1}, {"C", "", 1, 2}};
    auto keys = [](const std::vector<Column> &columns) {
        QStringList result;
        for (const Column &column : columns)
            result << column.key;
        return result;
    };
    EXPECT_EQ(keys(GridColumnOrder::ByPosition(table)), (QStringList{"B", "C", "A"}));
    // Two columns on one position are no order either: the default, as the queue's cells take it.
    EXPECT_EQ(keys(GridColumnOrder::ByPosition({{"A", "", 1, 2}, {"B", "", 1, 2}, {"C", "", 1, 1}})),
              (QStringList{"A", "B", "C"}));
    // Each of 0, -1 and 4 (past the three columns) alone makes the whole stored order fall back to
    // the table order.
    for (int bad : {0, 4, -1})
        EXPECT_EQ(keys(GridColumnOrder::ByPosition({{"A", "", 1, 1}, {"B", "", 1, bad}, {"C", "", 1, 2}})),
                  (QStringList{"A", "B", "C"}))
            << bad;
}

// Speed at 40 is out of range for 22 columns, so the valid positions for Name and Size are dropped
// too. Name stays at its default column 2 and Speed at its default 12.
TEST_F(MainWindowTest, AQueuePositionOutOfRangeKeepsEveryQueueColumn)
{
    UserSettings.grdDownloadQueue_Speed_Position = 40;
    UserSettings.grdDownloadQueue_Name_Position = 3;
    UserSettings.grdDownloadQueue_Size_Position = 2;
    frmQuillhavenSuite &form = load();
    EXPECT_EQ(form.grdDownloadQueue->Columns(), 22);
    EXPECT_EQ(form.grdDownloadQueue->ColumnKey(2), QStringLiteral("Name"));
    EXPECT_EQ(form.grdDownloadQueue->ColumnKey(12), QStringLiteral("Speed"));
}

TEST_F(MainWindowTest, EPGDescriptionColumnIsTitlePlusTimeWide)
{
    struct Case
    {
        qint16 time, title;
        int width;
    };
    // The second case passes 32,767: summed in 32 bits it neither overflows nor skips the rest.
    for (const Case &c : {Case{120, 300, 420}, Case{20000, 20000, 40000}}) {
        UserSettings.ColumnTime = c.time;
        UserSettings.Columnsendung = c.title;
        frmQuillhavenSuite &form = load();
        EXPECT_EQ(form.grdThisEPG->ColumnWidth(QStringLiteral("beschreibung")), c.width);
        EXPECT_EQ(form.grdThisEPG->RowTextStartColumn(), 2);
        EXPECT_EQ(form.grdThisEPGSearch->Columns(), 9);
        EXPECT_EQ(form.grdDownloadQueue->Columns(), 22);
        // Destroys the window so that the next pass loads a new one from the changed settings.
        m_window.reset();
    }
}

TEST_F(MainWindowTest, DateColumnIsHiddenInTheEPGAndShownInTheSearch)
{
    frmQuillhavenSuite &form = load();
    // Eight columns, with datum last; column 8 below is datum.
    EXPECT_EQ(columnKeys(form.grdThisEPG), (QStringList{"uhrzeit", "sendung", "genre", "ref", "beschreibung",
                                                        "start", "duration", "datum"}));
    EXPECT_FALSE(form.grdThisEPG->ColumnVisible(8));
    EXPECT_TRUE(form.grdThisEPGSearch->ColumnVisible(8));
    // The search list has a ninth column, Sender, after the EPG's eight.
    EXPECT_EQ(form.grdThisEPGSearch->ColumnKey(9), QStringLiteral("Sender"));
    EXPECT_EQ(form.grdThisEPGSearch->ColumnSortOrder(1), ui::SortAscending);
    EXPECT_EQ(form.grdThisEPG->ColumnSortType(1), ui::SortDate);
}

// One failed row's long reason and full paths widen the queue's columns only into the room its pane
// has left: the columns shown whole before stay in view, in a 1600 px window Progress and Elapsed
// among them, so they show without scrolling sideways.
TEST_F(MainWindowTest, LongQueueTextsKeepTheShownQueueColumnsInThePane)
{
    namespace QueueColumn = recordings::QueueColumn;
    const QString name =
        QStringLiteral("Kriminalfilm am Sonntagabend mit einem langen Titel 2025-12-14 20.15");
    const QString reason = QStringLiteral("Download failed: the receiver closed the data connection after "
                                          "1,234,567 of 4,567,890,123 bytes (connection reset by peer)");
    // Runs once at a wide size and once at a small one; only the wide one needs Progress and
    // Elapsed shown whole.
    for (const QSize filledAt : {QSize(1600, 1000), QSize(1024, 700)}) {
        SCOPED_TRACE(filledAt.width());
        frmQuillhavenSuite &form = open(filledAt.width(), filledAt.height());
        form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QStringLiteral("Marrowby")));
        QCoreApplication::processEvents();
        ui::Grid &queue = *form.grdDownloadQueue;
        ASSERT_TRUE(queue.isVisible());
        const QHeaderView &header = *queue.horizontalHeader();
        const auto rightEdge = [&](int column) {
            // Converts a 1-based grid column to its 0-based header section. Its viewport position
            // plus its size gives the right edge in viewport pixels.
            return header.sectionViewportPosition(column - 1) + header.sectionSize(column - 1);
        };
        std::vector<int> shownWhole;
        // Columns 1 to 12 are the queue's visible ones, as the width list in the first test shows.
        for (int column = 1; column <= 12; ++column)
            if (rightEdge(column) <= queue.viewport()->width())
                shownWhole.push_back(column);
        if (filledAt.width() == 1600) {
            // A precondition: if these two columns did not fit before the fill, the check after it
            // would prove nothing for them.
            for (const int column : {QueueColumn::Progress(), QueueColumn::Elapsed()})
                ASSERT_EQ(std::count(shownWhole.begin(), shownWhole.end(), column), 1);
        }

        // Batches the three rows' cells before the grid redraws and resizes its columns.
        queue.SetRedraw(false);
        for (int i = 0; i < 3; ++i) {
            const int row = queue.AddRow();
            queue.SetCellValue(row, QueueColumn::Name(), name);
            queue.SetCellValue(row, QueueColumn::Source(),
                               QStringLiteral("/hdd/movie/") + name + QStringLiteral(".ts"));
            queue.SetCellValue(row, QueueColumn::Destination(),
                               QStringLiteral("/home/user/Videos/Aufnahmen/Spielfilme und Serien/") + name +
                                   QStringLiteral(".ts"));
            queue.SetCellValue(row, QueueColumn::Progress(), 0.5);
            queue.SetCellValue(row, QueueColumn::Elapsed(), QStringLiteral("00:01:05"));
        }
        // Only one row gets the long failure reason.
        queue.SetCellValue(2, QueueColumn::Status(), reason);
        queue.SetRedraw(true);
        QCoreApplication::processEvents();
        // Each column that was shown whole before the fill must still end inside the viewport
        // after the long texts widened the columns.
        for (const int column : shownWhole)
            EXPECT_LE(rightEdge(column), queue.viewport()->width()) << queue.ColumnKey(column).toStdString();

        // The window is hidden and then destroyed, so the next size opens a fresh window.
        m_window->hide();
        m_window.reset();
    }
}

} // namespace mainwindowtest
