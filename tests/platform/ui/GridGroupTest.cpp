// Grouping rows by one or two columns: order, group rows, expanding and collapsing, and rows still
// addressed without the group rows.
#include "platform/ui/Grid.h"
#include <QDate>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

using namespace qhs::ui;

namespace {

// The search grid's shape: title, date, channel.
struct SearchGrid : ::testing::Test
{
    Grid grid;
    void SetUp() override
    {
        grid.resize(400, 300);
        grid.AddColumn("sendung", "Title", AlignLeft, -1, 150);
        grid.AddColumn("datum", "Date", AlignLeft, -1, 80, true, false, {}, true, {}, false, SortDate);
        grid.AddColumn("Sender", "Channel", AlignLeft, -1, 80, false);
    }
    void add(const QString &title, const QDate &date, const QString &channel)
    {
        const int row = grid.AddRow();
        grid.SetCellValue(row, 1, title);
        grid.SetCellValue(row, 2, date);
        grid.SetCellValue(row, 3, channel);
    }
    QStringList titles() const
    {
        QStringList values;
        for (int r = 1; r <= grid.Rows(); ++r)
            values << grid.CellValue(r, 1).toString();
        return values;
    }
    QStringList groups() const
    {
        QStringList values;
        for (int g = 1; g <= grid.GroupRowCount(); ++g)
            values << QString("%1:%2").arg(grid.GroupRowLevel(g)).arg(grid.GroupRowText(g));
        return values;
    }
};

const QDate Mon(2026, 12, 14);
const QDate Tue(2026, 12, 15);

} // namespace

TEST_F(SearchGrid, TwoColumnsGiveDateGroupsHoldingChannelGroups)
{
    // Hits in document order: by channel, dates mixed.
    add("ZDF late", Tue, "ZDF");
    add("ARD news", Mon, "ARD");
    add("ZDF news", Mon, "ZDF");
    add("ARD late", Tue, "ARD");
    grid.SetGroupColumns({2, 3});

    EXPECT_EQ(grid.Rows(), 4);
    // Ordered by date, then by channel; hits of one channel keep their order.
    EXPECT_EQ(titles(), QStringList({"ARD news", "ZDF news", "ARD late", "ZDF late"}));
    const QString mon = QLocale().toString(Mon, QLocale::ShortFormat);
    const QString tue = QLocale().toString(Tue, QLocale::ShortFormat);
    EXPECT_EQ(groups(), QStringList({"1:" + mon, "2:ARD", "2:ZDF", "1:" + tue, "2:ARD", "2:ZDF"}));
    // Group rows are shown above their rows; the rows keep their own numbers.
    EXPECT_EQ(grid.model()->rowCount(), 10);
    EXPECT_EQ(grid.GroupOfRow(2, 1), 1);
    EXPECT_EQ(grid.GroupOfRow(2, 2), 3);
    EXPECT_EQ(grid.GroupOfRow(4, 2), 6);
    for (int g = 1; g <= grid.GroupRowCount(); ++g)
        EXPECT_TRUE(grid.GroupExpanded(g)) << g;

    grid.SetSelectedRow(1);
    EXPECT_EQ(grid.SelectedRow(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 2); // below the date and channel group rows
}

TEST_F(SearchGrid, CollapsingHidesTheRowsAndInnerGroupsKeepTheirState)
{
    add("a", Mon, "ARD");
    add("b", Mon, "ZDF");
    add("c", Tue, "ARD");
    grid.SetGroupColumns({2, 3});
    grid.SetGroupExpanded(2, false); // Mon / ARD
    EXPECT_FALSE(grid.RowShown(1));
    EXPECT_TRUE(grid.RowShown(2));

    grid.SetGroupExpanded(1, false); // Mon
    EXPECT_FALSE(grid.RowShown(2));
    EXPECT_TRUE(grid.isRowHidden(1)); // the ARD group row too
    EXPECT_TRUE(grid.RowShown(3));

    grid.SetGroupExpanded(1, true);
    EXPECT_FALSE(grid.RowShown(1)); // still inside the collapsed ARD group
    EXPECT_TRUE(grid.RowShown(2));
    EXPECT_FALSE(grid.isRowHidden(1));
}

TEST_F(SearchGrid, ClickOnTheArrowAndDoubleClickToggleAGroupWithoutSelectingARow)
{
    add("a", Mon, "ARD");
    add("b", Tue, "ARD");
    grid.SetGroupColumns({2});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    int doubleClicks = 0;
    QObject::connect(&grid, &Grid::DblClick, [&] { ++doubleClicks; });

    const QRect groupRow = grid.visualRect(grid.model()->index(0, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(5, groupRow.center().y()));
    EXPECT_FALSE(grid.GroupExpanded(1));
    EXPECT_FALSE(grid.RowShown(1));
    EXPECT_EQ(grid.SelectedRow(), 0); // a group row is no row of data

    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(100, groupRow.center().y()));
    EXPECT_TRUE(grid.GroupExpanded(1));
    EXPECT_EQ(doubleClicks, 0);
}

TEST_F(SearchGrid, EndingGroupingRemovesTheGroupRowsAndKeepsTheOrder)
{
    add("b", Tue, "ARD");
    add("a", Mon, "ARD");
    grid.SetGroupColumns({2});
    grid.SetGroupExpanded(1, false);
    grid.SetGroupColumns({});
    EXPECT_EQ(grid.GroupRowCount(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(titles(), QStringList({"a", "b"}));
    EXPECT_TRUE(grid.RowShown(1));

    // Adding a row ends grouping, so a fill always starts flat.
    grid.SetGroupColumns({2});
    add("c", Mon, "ZDF");
    EXPECT_TRUE(grid.GroupColumns().empty());
    EXPECT_EQ(grid.model()->rowCount(), 3);

    // Clearing ends it too and is counted.
    grid.SetGroupColumns({2});
    const quint64 clears = grid.ClearCount();
    grid.Clear();
    EXPECT_EQ(grid.ClearCount(), clears + 1);
    EXPECT_EQ(grid.GroupRowCount(), 0);
    EXPECT_EQ(grid.Rows(), 0);
}

TEST_F(SearchGrid, SortingKeepsRowsInsideTheirGroups)
{
    add("z", Mon, "ARD");
    add("y", Tue, "ARD");
    add("x", Mon, "ARD");
    grid.SetGroupColumns({2});
    grid.ClearSortKeys();
    grid.SetSortKey(1, 1, SortAscending, SortText);
    grid.Sort();
    EXPECT_EQ(titles(), QStringList({"x", "z", "y"}));
    EXPECT_EQ(grid.GroupRowCount(), 2);
}

TEST_F(SearchGrid, RowHeightsAndCellsFollowTheirRows)
{
    add("b", Tue, "ARD");
    add("a", Mon, "ARD");
    grid.SetRowHeight(1, 40); // "b"
    grid.SetGroupColumns({2});
    EXPECT_EQ(grid.CellValue(2, 1).toString(), "b");
    EXPECT_EQ(grid.RowHeight(2), 40);
    EXPECT_EQ(grid.RowHeight(1), grid.DefaultRowHeight());
    EXPECT_THROW(grid.GroupRowText(3), GridError);
    EXPECT_THROW(grid.SetGroupColumns({9}), GridError);
}

// Heights, the selection and rows hidden by the caller stay with their rows whether the rows come in
// the grouped order already or are moved, through grouping, sorting and the end of grouping.
TEST_F(SearchGrid, RowHeightsSelectionAndHiddenRowsFollowTheirRowsThroughEveryReordering)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, QDate>> rows;
        QStringList grouped; // by date, each date's rows in their order
    };
    const Case cases[] = {
        {"in date order", {{"a", Mon}, {"b", Mon}, {"c", Tue}, {"d", Tue}}, {"a", "b", "c", "d"}},
        {"mixed", {{"d", Tue}, {"a", Mon}, {"c", Tue}, {"b", Mon}}, {"a", "b", "d", "c"}}};
    const QMap<QString, int> heights{{"a", 30}, {"b", 18}, {"c", 44}, {"d", 25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.Clear();
        for (const auto &[title, date] : c.rows)
            add(title, date, "ARD");
        for (int r = 1; r <= grid.Rows(); ++r)
            grid.SetRowHeight(r, heights[grid.CellValue(r, 1).toString()]);
        const auto rowOf = [&](const QString &title) { return int(titles().indexOf(title)) + 1; };
        const auto expectHeights = [&](const char *step) {
            for (const QString &title : heights.keys())
                EXPECT_EQ(grid.RowHeight(rowOf(title)), heights[title]) << step << " " << title.toStdString();
        };
        grid.SetSelectedRow(rowOf("c"));

        grid.SetGroupColumns({2});
        EXPECT_EQ(titles(), c.grouped);
        expectHeights("grouped");
        EXPECT_EQ(grid.RowHeight(1) + grid.RowHeight(2), 48);
        EXPECT_EQ(grid.SelectedRow(), rowOf("c"));
        EXPECT_EQ(grid.GroupOfRow(rowOf("c")), 2);
        EXPECT_EQ(grid.rowHeight(0), grid.DefaultRowHeight()); // the first group row

        grid.ClearSortKeys();
        grid.SetSortKey(1, 1, SortDescending, SortText);
        grid.Sort();
        EXPECT_EQ(titles(), QStringList({"b", "a", "d", "c"}));
        expectHeights("sorted");
        EXPECT_EQ(grid.SelectedRow(), rowOf("c"));

        grid.SetGroupColumns({});
        expectHeights("ungrouped");
        grid.setRowHidden(rowOf("a") - 1, true);
        grid.SetSortKey(1, 1, SortAscending, SortText);
        grid.Sort();
        EXPECT_EQ(titles(), QStringList({"a", "b", "c", "d"}));
        EXPECT_FALSE(grid.RowShown(1));
        EXPECT_TRUE(grid.RowShown(2));
        EXPECT_EQ(grid.SelectedRow(), rowOf("c"));
        grid.setRowHidden(0, false);
        expectHeights("sorted again");
    }
}

// A fill sets heights while painting is suspended: they read back at once, move with their rows
// through grouping and sorting, and are the view's when painting resumes; a clear drops them.
TEST_F(SearchGrid, HeightsSetWhilePaintingIsSuspendedFollowTheirRowsIntoTheView)
{
    const QMap<QString, int> heights{{"a", 30}, {"b", 18}, {"c", 44}, {"d", 25}};
    const auto rowOf = [&](const QString &title) { return int(titles().indexOf(title)) + 1; };
    const auto expectHeights = [&](const char *step) {
        for (const QString &title : heights.keys())
            EXPECT_EQ(grid.RowHeight(rowOf(title)), heights[title]) << step << " " << title.toStdString();
    };
    grid.SetRedraw(false);
    add("d", Tue, "ARD");
    add("a", Mon, "ARD");
    add("c", Tue, "ARD");
    add("b", Mon, "ARD");
    for (int r = 1; r <= grid.Rows(); ++r)
        grid.SetRowHeight(r, heights[grid.CellValue(r, 1).toString()]);
    expectHeights("set");
    grid.SetGroupColumns({2});
    expectHeights("grouped");
    grid.ClearSortKeys();
    grid.SetSortKey(1, 1, SortDescending, SortText);
    grid.Sort();
    EXPECT_EQ(titles(), QStringList({"b", "a", "d", "c"}));
    expectHeights("sorted");
    grid.SetRedraw(true);
    expectHeights("shown");
    // The view's own sections: group row, b, a, group row, d, c.
    const int viewHeights[] = {grid.DefaultRowHeight(), 18, 30, grid.DefaultRowHeight(), 25, 44};
    for (int row0 = 0; row0 < int(std::size(viewHeights)); ++row0)
        EXPECT_EQ(grid.verticalHeader()->sectionSize(row0), viewHeights[row0]) << row0;

    grid.SetRedraw(false);
    grid.SetRowHeight(1, 60);
    grid.Clear();
    add("e", Mon, "ARD");
    grid.SetRedraw(true);
    EXPECT_EQ(grid.RowHeight(1), grid.DefaultRowHeight());
}

TEST_F(SearchGrid, GroupedColumnsShowInTheGroupRowsOnly)
{
    add("a", Mon, "ARD");
    grid.setColumnHidden(2, false); // the channel column shown before grouping
    grid.SetGroupColumns({2, 3});
    EXPECT_FALSE(grid.ColumnVisible(2));
    EXPECT_FALSE(grid.ColumnVisible(3));
    grid.SetGroupColumns({});
    EXPECT_TRUE(grid.ColumnVisible(2));
    EXPECT_TRUE(grid.ColumnVisible(3));
    grid.setColumnHidden(2, true);
    grid.SetGroupColumns({3});
    grid.Clear();
    EXPECT_TRUE(grid.ColumnVisible(2));
    EXPECT_FALSE(grid.ColumnVisible(3));
}

TEST_F(SearchGrid, GroupRowsArePaintedInTheirColours)
{
    add("a", Mon, "ARD");
    grid.SetGroupColumns({2});
    grid.SetGroupRowColours(QColor(152, 181, 226), Qt::white);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect groupRow = grid.visualRect(grid.model()->index(0, 0));
    // Right of the arrow and of the text: the back colour.
    EXPECT_EQ(shot.pixelColor(groupRow.right() - 3, groupRow.top() + 2), QColor(152, 181, 226));
}
