// Sorting by the sort keys under each sort type.
#include "platform/ui/Grid.h"
#include <QDateTime>
#include <gtest/gtest.h>

using namespace qhs::ui;

namespace {

// One parameter row. The sort type goes both into the value column's definition and into the key,
// the values are written into column 1 in list order, and the expected tags give the sorted order.
struct SortCase
{
    const char *name;
    int sortType;
    int order;
    QVariantList values;
    QStringList expectedTags; // the row tags (column 2) in the sorted order
};

// The fixture adds nothing of its own. It exists so that GetParam can hand each SortCase to the
// test body.
class GridSortTest : public ::testing::TestWithParam<SortCase>
{
};

// Each row's tag is written together with its value, so listing the tags from row 1 to Rows()
// after Sort shows where each original row ended up.
QStringList tags(const Grid &grid)
{
    QStringList out;
    for (int r = 1; r <= grid.Rows(); ++r)
        out << grid.CellValue(r, 2).toString();
    return out;
}

} // namespace

TEST_P(GridSortTest, OrdersRowsByTheKey)
{
    const SortCase &c = GetParam();
    Grid grid;
    grid.AddColumn("value", "value", AlignLeft, -1, -1, true, false, {}, true, {}, false, c.sortType);
    grid.AddColumn("tag");
    for (int i = 0; i < c.values.size(); ++i) {
        const int row = grid.AddRow();
        // Icons sort by image number, so the number goes into the icon argument of CellDetails and
        // the cell keeps no value. Every other type writes the value itself.
        if (c.sortType == SortIcon)
            grid.CellDetails(row, 1, QVariant(), {}, c.values[i].toInt());
        else
            grid.SetCellValue(row, 1, c.values[i]);
        // Tags name rows by insertion position: the first value is tagged "a", the second "b", and
        // so on.
        grid.SetCellValue(row, 2, QString(QChar('a' + i)));
    }
    // Clearing first leaves this one key as the only thing deciding the order.
    grid.ClearSortKeys();
    grid.SetSortKey(1, 1, c.order, grid.ColumnSortType(1));
    grid.Sort();
    // The case name is appended so that a failure shows which case broke.
    EXPECT_EQ(tags(grid), c.expectedTags) << c.name;
}

// Worked example for "numbers": the values "10", "9", 100.5, "", "-3", 9 carry tags a to f.
// Ascending gives "" (d), -3 (e), "9" (b), 9 (f), "10" (a), 100.5 (c). Row b stays before row f
// because the two nines are equal.
INSTANTIATE_TEST_SUITE_P(
    Types, GridSortTest,
    ::testing::Values(
        // Numbers compare by value, not as text; empty cells come first; equal values keep their order.
        SortCase{"numbers",
                 SortNumber,
                 SortAscending,
                 {"10", "9", 100.5, "", "-3", 9},
                 {"d", "e", "b", "f", "a", "c"}},
        SortCase{"numbers descending",
                 SortNumber,
                 SortDescending,
                 {"10", "9", 100.5, "", "-3"},
                 {"c", "a", "b", "e", "d"}},
        SortCase{
            "byte counts", SortNumber, SortAscending, {"4294967296", "4294967295", "0"}, {"c", "b", "a"}},
        SortCase{"14-digit file times",
                 SortNumber,
                 SortAscending,
                 {"20261214052200", "20251231235959", "0"},
                 {"c", "b", "a"}},
        // Dates compare as points in time, not as text ("02.01.2027" is later than "31.12.2026").
        SortCase{"dates",
                 SortDate,
                 SortAscending,
                 {"02.01.2027 10:00", "31.12.2026 23:59", "31.12.2026 08:00", ""},
                 {"d", "c", "b", "a"}},
        SortCase{"date values",
                 SortDate,
                 SortDescending,
                 {QDateTime(QDate(2026, 1, 1), QTime(1, 0)), QDateTime(QDate(2026, 6, 1), QTime(0, 0))},
                 {"b", "a"}},
        SortCase{"times of day", SortDate, SortAscending, {"20:15", "9:05", "06:00"}, {"c", "b", "a"}},
        // Icons compare by their image number; no icon (-1) first.
        SortCase{"icons", SortIcon, SortAscending, {2, 0, -1, 1}, {"c", "b", "d", "a"}},
        // Texts ignore case and follow the user's language; empty first.
        SortCase{"texts",
                 SortText,
                 SortAscending,
                 {"beta", "Alpha", "", "alpha2", "Zulu"},
                 {"c", "b", "d", "a", "e"}},
        SortCase{"umlauts",
                 SortText,
                 SortAscending,
                 {"Zebra", "\u00c4pfel", "Apfel", "Birne"},
                 {"c", "b", "d", "a"}},
        SortCase{"texts descending", SortText, SortDescending, {"b", "C", "a"}, {"b", "a", "c"}}),
    [](const ::testing::TestParamInfo<SortCase> &info) {
        // Parameter names may hold only letters, digits and underscores, so "14-digit file times"
        // becomes "14_digit_file_times".
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Rows b5, a30, b1 and a4 are sorted by text ascending and then by number descending. The result
// is a30, a4, b5, b1.
TEST(GridSort, SecondKeyDecidesBetweenEqualFirstKeysAndSelectionFollowsItsRow)
{
    Grid grid;
    grid.AddColumn("group");
    grid.AddColumn("size", "size", AlignLeft, -1, -1, true, false, {}, true, {}, false, SortNumber);
    const QList<QPair<QString, int>> rows = {{"b", 5}, {"a", 30}, {"b", 1}, {"a", 4}};
    for (const auto &[group, size] : rows) {
        const int r = grid.AddRow();
        grid.SetCellValue(r, 1, group);
        grid.SetCellValue(r, 2, size);
    }
    // SetSelectedRow(3) is set before sorting, so the check at 696 shows the selection moving with
    // its row.
    grid.SetSelectedRow(3); // "b", 1
    grid.ClearSortKeys();
    grid.SetSortKey(1, 1, SortAscending, SortText);
    // Within the "a" rows, 30 comes before 4 only because the numbers compare by value. As
    // descending text, "4" would come first.
    grid.SetSortKey(2, 2, SortDescending, SortNumber);
    // Two SetSortKey calls after the clear give exactly two keys, so the sort uses both of them.
    ASSERT_EQ(grid.SortKeyCount(), 2);
    grid.Sort();
    QStringList got;
    for (int r = 1; r <= grid.Rows(); ++r)
        got << grid.CellValue(r, 1).toString() + grid.CellValue(r, 2).toString();
    EXPECT_EQ(got, (QStringList{"a30", "a4", "b5", "b1"}));
    // Row "b1" sorts last of the four, so the selection moves from row 3 to row 4.
    EXPECT_EQ(grid.SelectedRow(), 4);

    // With two keys set, key position 4 throws. Column 9 throws because the grid has only two
    // columns.
    EXPECT_THROW(grid.SetSortKey(4, 1, SortAscending, SortText), GridError);
    EXPECT_THROW(grid.SetSortKey(1, 9, SortAscending, SortText), GridError);
}

// The stored order is only read back here. No Sort is called, so it is a value kept per column and
// nothing more.
TEST(GridSort, SortOrderIsKeptPerColumnForTheCaller)
{
    Grid grid;
    grid.AddColumn("a");
    grid.AddColumn("b");
    // A column that has never been given an order reports SortNone.
    EXPECT_EQ(grid.ColumnSortOrder(1), SortNone);
    grid.SetColumnSortOrder(1, SortAscending);
    grid.SetColumnSortOrder(2, SortDescending);
    EXPECT_EQ(grid.ColumnSortOrder(1), SortAscending);
    EXPECT_EQ(grid.ColumnSortOrder(2), SortDescending);
}
