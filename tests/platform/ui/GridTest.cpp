// The grid's operations as its callers use them: columns by index and key, rows, cells,
// selection, painting suspension, owner drawing and events.
#include "platform/ui/Grid.h"
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <thread>

using namespace qhs::ui;

namespace {

// The recordings grid's shape: four shown columns and three hidden ones read by other code.
struct MovieGrid : ::testing::Test
{
    // Gtest builds a new fixture for every test, so each test starts with an empty grid that has
    // these seven columns.
    Grid grid;
    void SetUp() override
    {
        grid.setObjectName("grdMovies");
        grid.AddColumn("Moviename", "Name", AlignLeft, -1, 160);
        grid.AddColumn("Size", "Size", AlignLeft, -1, 70);
        grid.AddColumn("Files Count", "Files", AlignLeft, -1, 70, true, false, {}, true, {}, false,
                       SortNumber);
        grid.AddColumn("Record Date & Time", "Date", AlignLeft, -1, 100, true, false, {}, true, {}, false,
                       SortDate);
        // A false sixth argument hides the column. Reference, SizePlain and DatePlain are indexes
        // 5 to 7 by creation order.
        grid.AddColumn("Reference", "Reference", AlignLeft, -1, -1, false);
        grid.AddColumn("SizePlain", "SizePlain", AlignLeft, -1, -1, false, false, {}, true, {}, false,
                       SortNumber);
        grid.AddColumn("DatePlain", "DatePlain", AlignLeft, -1, -1, false, false, {}, true, {}, false,
                       SortNumber);
    }
    // Each name becomes a new row. Column 1 gets the name with ellipsis flags, icon 0 and invalid
    // colours, which means the grid's own colours. Hidden column 5 gets "ref:" plus the name, so
    // tests can check that whole rows moved or were removed.
    void fill(const QStringList &names)
    {
        for (const QString &name : names) {
            const int row = grid.AddRow();
            grid.CellDetails(row, 1, name, TextFlags::SingleLineWordEllipsis, 0, QColor(), QColor());
            grid.SetCellValue(row, 5, "ref:" + name);
        }
    }
    // Reads one column from top to bottom. An unset cell is an invalid QVariant and reads as "".
    QStringList column(int c) const
    {
        QStringList values;
        for (int r = 1; r <= grid.Rows(); ++r)
            values << grid.CellValue(r, c).toString();
        return values;
    }
};

} // namespace

TEST_F(MovieGrid, ColumnsAreNumberedInCreationOrderAndFoundByKey)
{
    EXPECT_EQ(grid.Columns(), 7);
    EXPECT_EQ(grid.ColumnIndex("Reference"), 5);
    EXPECT_EQ(grid.ColumnKey(7), "DatePlain");
    EXPECT_EQ(grid.ColumnSortType(3), SortNumber);
    EXPECT_EQ(grid.ColumnSortType(4), SortDate);
    EXPECT_EQ(grid.ColumnSortType(1), SortText);
    EXPECT_TRUE(grid.ColumnVisible(4));
    EXPECT_FALSE(grid.ColumnVisible(5));
    EXPECT_EQ(grid.ColumnWidth("Moviename"), 160);
    EXPECT_EQ(grid.ColumnWidth("Reference"), grid.horizontalHeader()->defaultSectionSize());

    // SetColumnWidth with a key changes the width directly. ColumnWidth reads back 90 at once,
    // with no layout pass needed.
    grid.SetColumnWidth("Size", 90);
    EXPECT_EQ(grid.ColumnWidth("Size"), 90);
    grid.SetColumnWidth("SizePlain", 33); // a hidden column keeps the width it is given
    EXPECT_EQ(grid.ColumnWidth("SizePlain"), 33);

    EXPECT_THROW(grid.ColumnIndex("Nope"), GridError);
    EXPECT_THROW(grid.AddColumn("Size"), GridError);
    EXPECT_THROW(grid.ColumnKey(8), GridError);
    EXPECT_EQ(grid.Columns(), 7);
}

TEST_F(MovieGrid, ColumnPositionsMoveTheShownOrderButNotTheIndexes)
{
    EXPECT_EQ(grid.ColumnPosition("Moviename"), 1);
    // Moving "Record Date & Time" to position 1 pushes "Moviename" to position 2. ColumnIndex
    // still answers 4, its creation number.
    grid.SetColumnPosition("Record Date & Time", 1);
    EXPECT_EQ(grid.ColumnPosition("Record Date & Time"), 1);
    EXPECT_EQ(grid.ColumnPosition("Moviename"), 2);
    EXPECT_EQ(grid.ColumnIndex("Record Date & Time"), 4);

    // The eighth argument names the column to insert before. "Extra" takes the next index, 8, but
    // is shown just left of "Size".
    const int c = grid.AddColumn("Extra", "Extra", AlignLeft, -1, -1, true, false, "Size");
    EXPECT_EQ(c, 8);
    EXPECT_EQ(grid.ColumnPosition("Extra"), grid.ColumnPosition("Size") - 1);
}

TEST_F(MovieGrid, RowsAppendInsertAndRemove)
{
    EXPECT_EQ(grid.AddRow(), 1);
    EXPECT_EQ(grid.AddRow(), 2);
    grid.SetCellValue(1, 1, "first");
    grid.SetCellValue(2, 1, 42);
    EXPECT_EQ(grid.AddRow(2), 2); // takes index 2, "42" moves to 3
    EXPECT_EQ(grid.Rows(), 3);
    // A new row's cells are unset: the value is invalid, not an empty string, even though it reads
    // as "".
    EXPECT_FALSE(grid.CellValue(2, 1).isValid());
    EXPECT_EQ(grid.CellValue(2, 1).toString(), "");
    EXPECT_EQ(grid.CellValue(3, 1).toInt(), 42);
    EXPECT_EQ(grid.AddRow(4), 4); // one past the end appends
    // Many rows at once: empty, numbered on from the last, announced to the view in one step.
    int announced = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, &grid, [&] { ++announced; });
    // With four rows present, AddRows(3) returns the first new index, 5. Rows 5 to 7 follow it.
    EXPECT_EQ(grid.AddRows(3), 5);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(grid.Rows(), 7);
    // The last cell of the last row starts unset, the same as every other new cell.
    EXPECT_FALSE(grid.CellValue(7, 7).isValid());
    grid.SetCellValue(7, 7, "last");
    EXPECT_EQ(grid.CellValue(7, 7).toString(), "last");
    // Removing from the bottom upward keeps each lower index pointing at the same row.
    for (int row = 7; row >= 5; --row)
        grid.RemoveRow(row);
    grid.RemoveRow(1);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.CellValue(2, 1).toInt(), 42);

    // Rows and columns are 1-based and must lie within range. With three rows, AddRow(6) is more
    // than one past the end, so it throws.
    EXPECT_THROW(grid.RemoveRow(4), GridError);
    EXPECT_THROW(grid.CellValue(0, 1), GridError);
    EXPECT_THROW(grid.SetCellValue(1, 8, "x"), GridError);
    EXPECT_THROW(grid.AddRow(6), GridError);

    // Clear drops every row but keeps the column definitions.
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(grid.Columns(), 7);
}

// Rows made on another thread take the place of all rows in one removal and one insertion; the
// old rows come back, grouping ends, and the cells holding anything widen their columns as written
// cells do. A row the grid can't hold leaves it as it was.
TEST_F(MovieGrid, RowsMadeElsewhereReplaceAllRowsInOneStep)
{
    grid.SetRedraw(false);
    fill({"old a", "old b", "old c"});
    grid.SetRedraw(true); // the headers' widening is done
    // Both widths are narrowed after the fill so that widening by the replacement is visible. Size
    // stays at 40 because no replacement cell in Size holds anything.
    grid.SetColumnWidth("Moviename", 40);
    grid.SetColumnWidth("Size", 40);
    // Grouping is switched on so the test can show that ReplaceRows ends it.
    grid.SetGroupColumns({2});
    GridCellLook ellipsis;
    ellipsis.textFlags = TextFlags::SingleLineWordEllipsis;
    // CellLook registers the look and returns its number. Cells built away from the grid refer to
    // that number through their look field.
    const int look = grid.CellLook(ellipsis);
    const QString longName = QStringLiteral("Kriminalfilm und Spannung am Sonntagabend");
    GridRows made;
    // The worker thread only builds plain GridRows. It never touches the grid, and the look number
    // is the only thing it takes from it.
    std::thread maker([&] {
        made.resize(2);
        made[0].resize(7);
        // The fields are value, icon and look. Icon 3 is read back at 882.
        made[0][0] = {longName, 3, look};
        // A GridRow is 0-based, so index 4 holds what the grid calls column 5.
        made[0][4].value = QStringLiteral("ref");
        made[1].resize(1); // the cells past a short row's are unset
        made[1][0].value = QStringLiteral("b");
    });
    maker.join();
    const quint64 clears = grid.ClearCount();
    int removed = 0, inserted = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::rowsRemoved, &grid, [&] { ++removed; });
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, &grid, [&] { ++inserted; });
    grid.SetRedraw(false);
    const GridRows old = grid.ReplaceRows(std::move(made));
    grid.SetRedraw(true);
    EXPECT_EQ(std::make_pair(removed, inserted), std::make_pair(1, 1));
    EXPECT_EQ(grid.ClearCount(), clears + 1);
    EXPECT_TRUE(grid.GroupColumns().empty());
    EXPECT_EQ(grid.GroupRowCount(), 0);
    EXPECT_EQ(old.size(), 4u); // the three rows and the group row of their empty Size
    EXPECT_EQ(old.back()[0].value.toString(), "old c");
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.CellValue(1, 1).toString(), longName);
    EXPECT_EQ(grid.CellIcon(1, 1), 3);
    // The look sets only the ellipsis flags, and the cell reports left and vertically centred
    // alignment.
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(grid.CellValue(1, 5).toString(), "ref");
    // made[0][1] was never set, so row 1 column 2 is unset. Row 2 has only one cell, so its column
    // 7 is unset as well.
    EXPECT_FALSE(grid.CellValue(1, 2).isValid());
    EXPECT_FALSE(grid.CellValue(2, 7).isValid());
    EXPECT_GE(grid.ColumnWidth("Moviename"), QFontMetrics(grid.font()).horizontalAdvance(longName));
    EXPECT_EQ(grid.ColumnWidth("Size"), 40);
    grid.SetCellValue(2, 7, 5);
    EXPECT_EQ(grid.CellValue(2, 7).toInt(), 5);

    // A row of eight cells does not fit the seven columns, and look 1000 was never registered.
    GridRows tooWide(1, GridRow(8));
    GridRows unknownLook(1, GridRow(1));
    unknownLook[0][0].look = 1000;
    // Each bad input must throw before anything changes: the rows, the clear count and row 2's "b"
    // all stay as they were.
    for (GridRows *rows : {&tooWide, &unknownLook}) {
        EXPECT_THROW(grid.ReplaceRows(std::move(*rows)), GridError);
        EXPECT_EQ(grid.Rows(), 2);
        EXPECT_EQ(grid.ClearCount(), clears + 1);
        EXPECT_EQ(grid.CellValue(2, 1).toString(), "b");
    }
}

// A copy of the rows for a worker stays as it was, in the order the grid shows them, while the grid
// writes, removes, adds and groups its rows; the worker reads it on its own thread meanwhile.
TEST_F(MovieGrid, SharedRowsStayAsTheyWereWhileTheGridGoesOn)
{
    // Row 2 is "a", the only row given a Size. Grouping by Size therefore puts c and b, whose Size
    // is empty, ahead of a.
    fill({"c", "a", "b"});
    grid.SetCellValue(2, 2, "1 GB");
    grid.SetGroupColumns({2}); // "a" shows last, in its own group
    const QStringList shown = column(1);
    ASSERT_EQ(shown, QStringList({"c", "b", "a"}));
    // The copy is taken in the shown order: c, b, a.
    const GridRows rows = grid.SharedRows();
    // row[0] and row[4] are grid columns 1 and 5: the name and its reference.
    const auto names = [](const GridRows &copy) {
        QStringList values;
        for (const GridRow &row : copy)
            values << row[0].value.toString() + '|' + row[4].value.toString();
        return values;
    };
    QStringList read;
    // The worker reads the copy 200 times while the main thread rewrites row 1 200 times. Every
    // read must still see the original names.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            read = names(rows);
    });
    for (int i = 0; i < 200; ++i)
        grid.SetCellValue(1, 1, QStringLiteral("written %1").arg(i));
    worker.join();
    // After the copy was taken, the grid ungroups, removes a row and adds one. The copy must
    // survive all of these unchanged.
    grid.SetGroupColumns({});
    grid.RemoveRow(2);
    grid.SetCellValue(grid.AddRow(), 5, "new");

    QStringList expected;
    for (const QString &name : shown)
        expected << name + "|ref:" + name;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(names(rows), expected);
    // Trace of the grid itself: ungrouping keeps c, b, a with c rewritten to "written 199".
    // Removing row 2 drops b. The new row has only column 5 set, so its name reads "".
    EXPECT_EQ(column(1), QStringList({"written 199", "a", ""}));
}

TEST_F(MovieGrid, CellDetailsKeepTheLookThatIsNotGiven)
{
    grid.AddRow();
    QFont bold("Sans", 8);
    bold.setBold(true);
    // The arguments after the value are text flags, icon, back colour, fore colour and font.
    grid.CellDetails(1, 2, "1.2 GB", TextFlags::Right | TextFlags::SingleLine, 3, QColor(Qt::yellow),
                     QColor(Qt::red), bold);
    grid.CellDetails(1, 2, "1.3 GB");
    const QModelIndex i = grid.model()->index(0, 1);
    EXPECT_EQ(grid.CellValue(1, 2).toString(), "1.3 GB");
    EXPECT_EQ(grid.CellIcon(1, 2), 3);
    EXPECT_EQ(i.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(i.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(i.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(i.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // -1 and invalid colours switch the look back to the grid's own.
    grid.CellDetails(1, 2, "x", TextFlags::SingleLineWordEllipsis, -1, QColor(), QColor());
    EXPECT_EQ(grid.CellIcon(1, 2), -1);
    EXPECT_FALSE(i.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(i.data(Qt::ForegroundRole).isValid());
    // Icon -1 also removes the decoration.
    EXPECT_FALSE(i.data(Qt::DecorationRole).isValid());
}

// A fill gives many cells one look by number; equal looks get the same number.
TEST_F(MovieGrid, CellLooksAreSharedByNumber)
{
    grid.AddRows(2);
    QFont font("Sans", 8);
    // A look is made of text flags, back colour, fore colour and font.
    const int blue = grid.CellLook({TextFlags::WordBreak, QColor(), QColor(Qt::blue), font});
    const int plain = grid.CellLook({});
    // Registering the same fields again returns the existing number rather than a new one.
    EXPECT_EQ(grid.CellLook({TextFlags::WordBreak, QColor(), QColor(Qt::blue), font}), blue);
    EXPECT_NE(blue, plain);
    grid.CellDetails(2, 1, "old", {}, 2);
    grid.SetCell(1, 1, "one", blue);
    grid.SetCell(2, 1, "two", blue);
    for (int row : {0, 1}) {
        const QModelIndex i = grid.model()->index(row, 0);
        EXPECT_EQ(i.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        EXPECT_EQ(i.data(Qt::FontRole).value<QFont>(), font);
    }
    EXPECT_EQ(grid.CellValue(2, 1).toString(), "two");
    EXPECT_EQ(grid.CellIcon(2, 1), 2) << "the icon stays";
    // A look given cell by cell is the same look.
    grid.CellDetails(1, 2, "x", TextFlags::WordBreak, {}, QColor(), QColor(Qt::blue), font);
    EXPECT_EQ(grid.model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    grid.SetCell(1, 1, "plain", plain);
    EXPECT_FALSE(grid.model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    // A look number that was never returned by CellLook throws.
    EXPECT_THROW(grid.SetCell(1, 1, "x", 1000), GridError);
}

// Rows are never lower than the row header's font and style allow, also after the font changes.
TEST_F(MovieGrid, RowsKeepTheHeadersSmallestHeight)
{
    fill({"a"});
    // A fresh vertical header with the grid header's font and style reports the smallest section
    // size. That is the floor row heights are compared against.
    const auto smallest = [&] {
        QHeaderView fresh(Qt::Vertical);
        fresh.setFont(grid.verticalHeader()->font());
        fresh.setStyle(grid.verticalHeader()->style());
        return fresh.minimumSectionSize();
    };
    // A requested height of 1 is raised to the floor.
    grid.SetRowHeight(1, 1);
    EXPECT_EQ(grid.RowHeight(1), smallest());
    grid.SetGridFont("Sans", 30, false);
    // The larger font must actually lift the floor above 18. Without that, the second check would
    // prove nothing.
    ASSERT_GT(smallest(), 18);
    grid.SetRowHeight(1, 1);
    EXPECT_EQ(grid.RowHeight(1), smallest());
}

TEST_F(MovieGrid, ImageListAndFont)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Image 0 is the red pixmap, and fill gives each row icon 0, so the cell shows a decoration.
    grid.SetImageList({QIcon(red)});
    fill({"a"});
    EXPECT_FALSE(grid.model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    grid.SetGridFont("Tahoma", 8.25, true);
    EXPECT_EQ(grid.font().family(), "Tahoma");
    EXPECT_TRUE(grid.font().bold());
    EXPECT_DOUBLE_EQ(grid.font().pointSizeF(), 8.25);
}

TEST_F(MovieGrid, SelectedRowAndColumn)
{
    fill({"a", "b", "c"});
    QSignalSpy changes(&grid, &Grid::SelectionChange);
    // Rows count from 1, so 0 means nothing is selected. The same holds for the column.
    EXPECT_EQ(grid.SelectedRow(), 0);
    EXPECT_EQ(grid.SelectedColumn(), 0);
    grid.SetSelectedRow(2);
    EXPECT_EQ(grid.SelectedRow(), 2);
    // Selecting a row makes column 1 the selected column.
    EXPECT_EQ(grid.SelectedColumn(), 1);
    EXPECT_EQ(grid.SelectedRowCount(), 1);
    ASSERT_FALSE(changes.isEmpty());
    // SelectionChange carries the row first and the column second.
    EXPECT_EQ(changes.last().at(0).toInt(), 2);
    EXPECT_EQ(changes.last().at(1).toInt(), 1);
    grid.SetSelectedRow(0);
    EXPECT_EQ(grid.SelectedRow(), 0);
    EXPECT_EQ(grid.SelectedRowCount(), 0);
    EXPECT_THROW(grid.SetSelectedRow(4), GridError);
}

TEST_F(MovieGrid, RemovingRowsUnderAMultipleSelection)
{
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    fill({"a", "b", "c", "d", "e", "f"});
    auto *sel = grid.selectionModel();
    const auto add = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // The rows are selected out of order (e, b, d), yet SelectedRowByIndex returns them in
    // ascending order: 2, 4, 5.
    sel->select(grid.model()->index(4, 0), add); // e
    sel->select(grid.model()->index(1, 0), add); // b
    sel->select(grid.model()->index(3, 0), add); // d
    ASSERT_EQ(grid.SelectedRowCount(), 3);
    EXPECT_EQ(grid.SelectedRowByIndex(1), 2);
    EXPECT_EQ(grid.SelectedRowByIndex(2), 4);
    EXPECT_EQ(grid.SelectedRowByIndex(3), 5);
    EXPECT_THROW(grid.SelectedRowByIndex(4), GridError);

    // Walking from the last selected row up keeps the earlier indexes valid.
    for (int i = grid.SelectedRowCount(); i >= 1; --i)
        grid.RemoveRow(grid.SelectedRowByIndex(i));
    EXPECT_EQ(column(1), (QStringList{"a", "c", "f"}));
    // Column 5 moved together with column 1, so whole rows were removed.
    EXPECT_EQ(column(5), (QStringList{"ref:a", "ref:c", "ref:f"}));
    EXPECT_EQ(grid.SelectedRowCount(), 0);

    // Removing the first selected row repeatedly does the same.
    sel->select(grid.model()->index(0, 0), add);
    // Rows 1 and 3 are now a and f. After a is removed, f becomes row 2, and it is still the first
    // selected row.
    sel->select(grid.model()->index(2, 0), add);
    while (grid.SelectedRowCount() > 0)
        grid.RemoveRow(grid.SelectedRowByIndex(1));
    EXPECT_EQ(column(1), (QStringList{"c"}));
}

TEST_F(MovieGrid, RedrawSuspendsPaintingUntilSwitchedOn)
{
    // With painting off, rows are still added and counted. Only the updates are suspended.
    grid.SetRedraw(false);
    EXPECT_FALSE(grid.updatesEnabled());
    fill({"a", "b"});
    EXPECT_EQ(grid.Rows(), 2);
    grid.SetRedraw(true);
    EXPECT_TRUE(grid.updatesEnabled());
    EXPECT_TRUE(grid.Redraw());
}

// A fill widens a column to its longest text and header; a stored width that is wider stays.
TEST_F(MovieGrid, AFillWidensColumnsToTheirContents)
{
    // Moviename is set too narrow so widening has to happen. Date is set wider than any text, so
    // it must stay at 600.
    grid.SetColumnWidth("Moviename", 40);
    grid.SetColumnWidth("Record Date & Time", 600);
    grid.SetRedraw(false);
    const QString longName = QStringLiteral("Kriminalfilm und Spannung am Sonntagabend");
    fill({"a", longName});
    grid.SetCellValue(1, 4, QStringLiteral("14.12.2025 - 20:15"));
    // A text a pixel wider than its column still widens it.
    const QFontMetrics metrics(grid.font());
    const QString size = QStringLiteral("1,234,567.89 MB");
    grid.SetCellValue(2, 2, size);
    // The width is one pixel short of the text's advance.
    grid.SetColumnWidth("Size", metrics.horizontalAdvance(size) - 1);
    grid.SetRedraw(true);
    EXPECT_GE(grid.ColumnWidth("Moviename"), metrics.horizontalAdvance(longName));
    EXPECT_GE(grid.ColumnWidth("Size"), metrics.horizontalAdvance(size));
    EXPECT_EQ(grid.ColumnWidth("Record Date & Time"), 600);
    // A widened column is also at least as wide as its header caption needs.
    EXPECT_GE(grid.ColumnWidth("Size"), grid.horizontalHeader()->sectionSizeHint(1));
    EXPECT_FALSE(grid.ColumnVisible(5));
}

// A fill measures the cells it wrote, once: removing or moving rows widens nothing, and a width
// the program set after a long text stays until a wider text is written.
TEST_F(MovieGrid, AFillMeasuresOnlyTheCellsItWrote)
{
    const QFontMetrics metrics(grid.font());
    const QString longName = QStringLiteral("Kriminalfilm am Sonntagabend");
    grid.SetRedraw(false);
    // There are 1000 rows and only the first one is long. The program then narrows the column at
    // 1116.
    QStringList names(1000, QStringLiteral("a"));
    names[0] = longName;
    fill(names);
    grid.SetRedraw(true);
    ASSERT_GE(grid.ColumnWidth("Moviename"), metrics.horizontalAdvance(longName));
    grid.SetColumnWidth("Moviename", 40);
    // Each removal is wrapped in its own suspend and resume. No resume may measure the long row
    // again.
    for (int row = 1000; row > 900; --row) {
        grid.SetRedraw(false);
        grid.RemoveRow(row);
        grid.SetRedraw(true);
    }
    grid.ClearSortKeys();
    // Sorting by the hidden reference column moves rows without writing any cell, so nothing
    // should widen.
    grid.SetSortKey(1, 5, SortDescending, SortText);
    grid.SetRedraw(false);
    grid.Sort();
    grid.SetCellValue(3, 7, 12345); // a hidden column's value widens nothing shown
    grid.SetRedraw(true);
    EXPECT_EQ(grid.ColumnWidth("Moviename"), 40);
    const QString shorter = QStringLiteral("Kriminalfilm");
    grid.SetRedraw(false);
    // A new fill widens to its own shorter text but not to the older long one. This shows that
    // only cells written since the last measure count.
    fill({shorter});
    grid.SetRedraw(true);
    EXPECT_GE(grid.ColumnWidth("Moviename"), metrics.horizontalAdvance(shorter));
    EXPECT_LT(grid.ColumnWidth("Moviename"), metrics.horizontalAdvance(longName));
}

// Widening measures few texts, yet picks the same width as measuring every text would: the width
// of the widest text as the font metrics measure it, kerned, joined or drawn by a fallback font.
TEST(GridWidening, AColumnWidensToItsWidestTextAsMeasured)
{
    QStringList numbered;
    for (int i = 0; i < 1000; ++i)
        numbered << QString("Channel %1 - %2:%3").arg(i).arg(i % 24, 2, 10, QChar('0')).arg(i % 60);
    const std::vector<QStringList> cases = {
        {"Channel 100", "Channel 99", "WWW", "iiiiiiiiiiiiii", "Mm"},
        {QString::fromUtf8("Größe Übersicht"), "Grosse Ubersicht!", QString::fromUtf8("ÄÖÜäöüß ÀÉÎõ")},
        {"AVAVAVAVAV", "AVAVAVAVA", "XXXXXXXXX", "To Yo Wa Ty Te", "LT LY P. F, r."},
        {"office affluent", "offiice afflu", "ffi ffl fff fi fl", "Th fj ft"},
        {QString::fromUtf8("中文频道中文"), QString::fromUtf8("テレビ東京"), QString::fromUtf8("ＡＢＣ"),
         "abcdefgh"},
        {"Tab\tText", "A & B & C", "&&&&&&", QString::fromUtf8("“Quoted” – dash…")},
        numbered,
    };
    // Each call builds a new grid whose column starts at 10 pixels, so any text widens it. It
    // fills with painting suspended and returns the width once painting resumes.
    const auto widened = [](const QStringList &texts) {
        Grid grid;
        grid.AddColumn("name", "", AlignLeft, -1, 10);
        grid.SetRedraw(false);
        for (const QString &text : texts)
            grid.SetCellValue(grid.AddRow(), 1, text);
        grid.SetRedraw(true);
        return grid.ColumnWidth("name");
    };
    // The metrics come from a default Grid's font, which is the font each grid made by widened
    // uses.
    const QFontMetrics metrics(Grid().font());
    for (const QStringList &texts : cases) {
        // The widest text is picked by horizontal advance. On a tie, max_element keeps the first
        // one.
        const QString widest =
            *std::max_element(texts.begin(), texts.end(), [&](const QString &a, const QString &b) {
                return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
            });
        EXPECT_EQ(widened(texts), widened({widest})) << texts.join('|').toStdString();
        EXPECT_GE(widened({widest}), metrics.horizontalAdvance(widest));
    }
}

// A width the user chose stays; a widened column is capped, and a cut text shows whole in its
// tool tip. The width kept for the settings is the chosen one, never the widened one.
TEST_F(MovieGrid, WideningSparesChosenWidthsAndIsCapped)
{
    grid.SetColumnWidth("Size", 50, true);
    grid.SetColumnWidth("Moviename", 60);
    const QString path =
        QStringLiteral("/hdd/movie/") + QString(200, QLatin1Char('x')) + QStringLiteral(".ts");
    grid.SetRedraw(false);
    fill({path});
    grid.SetCellValue(1, 2, path);
    grid.SetRedraw(true);
    // The cap is the average character width times WidenedCharsAtMost.
    const int cap = grid.fontMetrics().averageCharWidth() * Grid::WidenedCharsAtMost;
    EXPECT_EQ(grid.ColumnWidth("Size"), 50);
    EXPECT_EQ(grid.ColumnWidth("Moviename"), cap);
    // ChosenColumnWidth returns the 60 that was set, not the capped width the column shows.
    EXPECT_EQ(grid.ChosenColumnWidth("Moviename"), 60);
    EXPECT_EQ(grid.ChosenColumnWidth("Size"), 50);

    grid.resize(900, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Any tip still showing is hidden first, with up to five seconds of waiting, so a stale tip is
    // not read back. A ToolTip help event is then sent at the cell's centre.
    const auto tipAt = [&](int column) {
        QToolTip::hideText();
        for (int waited = 0; QToolTip::isVisible() && waited < 5000; waited += 20)
            QTest::qWait(20);
        const QPoint at = grid.visualRect(grid.model()->index(0, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), path);
    grid.SetCellValue(1, 1, QStringLiteral("short"));
    // After the short text is written, the cell no longer needs a tip.
    EXPECT_EQ(tipAt(0), QString()) << "a text that fits needs no tool tip";
}

namespace {

// Paints the cells of one column itself, as the queue's progress bar does.
struct ProgressPainter : IGridCellOwnerDraw
{
    int column = 0;
    QList<GridCell> seen;
    QList<int> stages;
    // Every call records its stage. Only the content stage of the chosen column paints green and
    // sets skipDefault, so the grid draws nothing over that cell.
    void Draw(const GridCell &cell, QPainter &painter, int drawStage, int left, int top, int right,
              int bottom, bool &skipDefault) override
    {
        stages << drawStage;
        if (drawStage != Grid::DrawStageContent || cell.Column != column)
            return;
        seen << cell;
        // Right and bottom are treated as one past the cell, so 1 is taken off each before
        // filling.
        painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), Qt::green);
        skipDefault = true;
    }
};

} // namespace

TEST_F(MovieGrid, OwnerDrawnCellsReplaceTheGridsDrawing)
{
    ProgressPainter painter;
    painter.column = 2;
    grid.SetOwnerDraw(&painter);
    grid.resize(500, 200);
    fill({"a", "b"});
    grid.SetCellValue(2, 2, 0.5);
    // grab paints the whole grid off screen, headers included. That is why the viewport points are
    // mapped into the grid at 1247.
    const QImage image = grid.grab().toImage();

    // Two rows give two content calls for column 2. The second call is row 2, which holds 0.5.
    ASSERT_EQ(painter.seen.size(), 2);
    EXPECT_EQ(painter.seen[1].Row, 2);
    EXPECT_DOUBLE_EQ(painter.seen[1].Value.toDouble(), 0.5);
    EXPECT_TRUE(painter.stages.contains(Grid::DrawStageBackground));

    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    const QPoint inCell = grid.viewport()->mapTo(&grid, cell.center());
    EXPECT_EQ(image.pixelColor(inCell), QColor(Qt::green));
    const QRect other = grid.visualRect(grid.model()->index(1, 0));
    EXPECT_NE(image.pixelColor(grid.viewport()->mapTo(&grid, other.center())), QColor(Qt::green));
    grid.SetOwnerDraw(nullptr);
}

TEST_F(MovieGrid, ColumnClickAndMouseDownEvents)
{
    fill({"a", "b", "c"});
    grid.resize(500, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &Grid::ColumnClick);
    QHeaderView *header = grid.horizontalHeader();
    // Section 2 counted from 0 is column 3 counted from 1, the number ColumnClick reports.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 3);

    QSignalSpy downs(&grid, &Grid::MouseDown);
    const QRect row2 = grid.visualRect(grid.model()->index(1, 0));
    // MouseDown reports row, column and the press position in viewport coordinates.
    QTest::mousePress(grid.viewport(), Qt::RightButton, Qt::ShiftModifier, row2.center());
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0][0].toInt(), 2);
    EXPECT_EQ(downs[0][1].toInt(), 1);
    EXPECT_EQ(downs[0][2].toInt(), row2.center().x());
    EXPECT_EQ(downs[0][3].toInt(), row2.center().y());
    EXPECT_EQ(grid.SelectedRow(), 2); // the pressed row is current when the handler runs
    // The release ends the press begun at 1269.
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, Qt::ShiftModifier, row2.center());
}

// A header click sorts and nothing else: with whole-row and multiple selection the view would
// select every row and move the current cell.
TEST_F(MovieGrid, AHeaderClickKeepsTheSelectionAndTheCurrentRow)
{
    fill({"a", "b", "c", "d"});
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.resize(500, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.SetSelectedRow(2);
    QSignalSpy clicks(&grid, &Grid::ColumnClick);
    QSignalSpy changes(&grid, &Grid::SelectionChange);
    QHeaderView *header = grid.horizontalHeader();
    // The clicks land on the first shown column and the fourth. Each click must count as a column
    // click and change nothing else.
    for (const int column : {0, 3}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(grid.SelectedRowCount(), 1);
    EXPECT_EQ(grid.SelectedRow(), 2);
}

namespace {

// The subclass only lifts dropEvent and DroppedFrom into public access so the test can call them.
struct DropGrid : Grid
{
    using Grid::dropEvent;
    using Grid::DroppedFrom;
};

} // namespace

TEST(GridDrop, OnlyDropsFromThisProgramAreReported)
{
    DropGrid grid;
    QSignalSpy drops(&grid, &Grid::DragDrop);
    QMimeData mime;
    mime.setText("file:///elsewhere");
    // The event is built with no source widget, which is the case the grid must ignore.
    QDropEvent outside(QPointF(10, 12), Qt::CopyAction, &mime, Qt::LeftButton, {});
    grid.dropEvent(&outside); // no source control: another program's drag
    EXPECT_TRUE(drops.isEmpty());

    QWidget source;
    source.setObjectName("grdMovies");
    // With a source widget, DragDrop carries the source and the drop's x and y.
    grid.DroppedFrom(&source, QPoint(10, 12));
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0][0].value<QObject *>(), &source);
    EXPECT_EQ(drops[0][1].toInt(), 10);
    EXPECT_EQ(drops[0][2].toInt(), 12);
}

namespace {

// The EPG list's shape: a row text under each event, starting at the title column.
struct EpgGrid : ::testing::Test
{
    Grid grid;
    void SetUp() override
    {
        grid.resize(600, 300);
        grid.SetDefaultRowHeight(18);
        grid.AddColumn("uhrzeit", "Time", AlignLeft, -1, 100, true, false, {}, true, {}, false, SortDate);
        grid.AddColumn("sendung", "Title", AlignLeft, -1, 150);
        grid.AddColumn("genre", "Genre", AlignLeft, -1, 100);
        // The final true makes this the row-text column. It takes no place among the shown columns
        // (checked at 1354).
        grid.AddColumn("beschreibung", "", AlignLeft, -1, 250, true, false, {}, true, {}, true);
        // The row text starts at the Title column, which is 2 in the grid's numbering and 1 in the
        // view's.
        grid.SetRowTextStartColumn(grid.ColumnIndex("sendung"));
    }
};

} // namespace

TEST_F(EpgGrid, RowTextRunsUnderTheRowFromTheStartColumn)
{
    EXPECT_FALSE(grid.ColumnVisible(4)) << "the row-text column has no place of its own";
    const int row = grid.AddRow();
    grid.SetCellValue(row, 1, "20:15");
    grid.SetCellValue(row, 2, "News");
    const QString details = "A long description of the event that wraps over more than one line when it is "
                            "drawn in the space from the title column to the right end of the grid, "
                            "because it goes on and on.";
    grid.SetCellValue(row, 4, details);
    // EvaluateTextHeight returns the height the cell's text takes when wrapped across the row-text
    // area.
    const int textHeight = grid.EvaluateTextHeight(row, 4);
    EXPECT_GT(textHeight, grid.fontMetrics().height()) << "wrapped over several lines";
    EXPECT_EQ(grid.EvaluateTextHeight(row, 3), 0) << "empty cell";
    // The height is the text plus the 18-pixel line plus 4. The row-text rectangle at 1371 is the
    // text plus 4, so the extra 4 belongs to that rectangle.
    grid.SetRowHeight(row, textHeight + 18 + 4);
    EXPECT_EQ(grid.RowHeight(row), textHeight + 22);

    const QRect text = grid.rowTextRect(0);
    EXPECT_EQ(text.left(), grid.columnViewportPosition(1));
    EXPECT_EQ(text.top(), grid.rowViewportPosition(0) + 18);
    EXPECT_EQ(text.height(), textHeight + 4);

    // The text shows in the row-text area under the title, and nothing of it under the time.
    const QImage image = grid.viewport()->grab().toImage();
    // Every pixel is compared with the one just inside the area's top-left corner. Any difference
    // counts as drawn text.
    auto inkIn = [&](const QRect &area) {
        const QColor base = image.pixelColor(area.topLeft() + QPoint(1, 1));
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != base)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(QRect(text.left() + 2, text.top(), 140, text.height() - 1)));
    // The area lies under the Time column, trimmed by a pixel at the top and bottom so row borders
    // don't count as ink.
    EXPECT_FALSE(inkIn(QRect(2, text.top() + 1, 90, text.height() - 3)));
}

TEST_F(EpgGrid, UserColumnWidthsAndDoubleClicksAreReported)
{
    QSignalSpy widths(&grid, &Grid::ColumnWidthChanged);
    grid.SetColumnWidth("genre", 120);                    // the program's own change
    grid.horizontalHeader()->setStretchLastSection(true); // nor is stretching the last column
    EXPECT_TRUE(widths.isEmpty());
    grid.AddRow();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // A drag of the title's right divider by 40 pixels.
    QHeaderView *header = grid.horizontalHeader();
    // The divider is the last pixel of the Title section. Dragging it 40 pixels right takes the
    // width from 150 to 190.
    const int divider = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(divider, y));
    QTest::mouseMove(header->viewport(), QPoint(divider + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(divider + 40, y));
    ASSERT_EQ(widths.size(), 1);
    // The changed column is reported counting from 1, so Title is 2.
    EXPECT_EQ(widths[0][0].toInt(), 2);
    EXPECT_EQ(widths[0][1].toInt(), 190);
    EXPECT_EQ(grid.ColumnWidth("sendung"), 190);
    EXPECT_EQ(grid.ChosenColumnWidth("sendung"), 190);

    QSignalSpy doubles(&grid, &Grid::DblClick);
    const QPoint cell = grid.visualRect(grid.model()->index(0, 0)).center();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
    // The press followed by the double click must produce exactly one DblClick.
    EXPECT_EQ(doubles.size(), 1);
}
