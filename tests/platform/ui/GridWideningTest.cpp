// Widening to the content in a grid that has a size: columns shown whole before a fill stay in
// view, the widened ones share the room the viewport has left.
#include "platform/ui/Grid.h"
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>
#include <numeric>

using namespace qhs::ui;

namespace {

const QString kPath =
    QStringLiteral("/home/user/Videos/Aufnahmen/Spielfilme/Kriminalfilm am Sonntagabend.ts");
const QString kReason =
    QStringLiteral("Download failed: the receiver closed the data connection (reset by peer)");

// The width a column of `width` widens to for `text` when no viewport limits it.
int widenedAlone(int width, const QString &text)
{
    Grid grid;
    grid.AddColumn("c", "", AlignLeft, -1, width);
    grid.SetRedraw(false);
    grid.SetCellValue(grid.AddRow(), 1, text);
    grid.SetRedraw(true);
    return grid.ColumnWidth("c");
}

struct Case
{
    const char *name;
    std::vector<int> widths;    // after a first column that sets the room left
    std::vector<QString> texts; // written into those columns
    int free;                   // room the viewport has past the columns; negative: they pass its edge
    int userSized = -1;         // index into widths
    int rows = 1;
};

} // namespace

TEST(GridWidening, ColumnsShownWholeStayInViewAndShareTheRoomLeft)
{
    const std::vector<Case> cases = {
        {"room for every text", {80, 80, 80}, {kPath, "", "Sonntag, 20:15 Uhr"}, 600},
        {"room shared", {80, 80, 80}, {kPath, kReason, kPath}, 90},
        {"a small want leaves its share", {80, 80, 80}, {kPath, "Sonntag, 20:15 Uhr", kReason}, 90},
        {"a chosen width stays", {80, 80, 80}, {kPath, kPath, kReason}, 60, 1},
        {"past the edge already", {120, 120, 120, 120}, {kPath, "", kPath, kReason}, -150},
        {"no room at all", {80, 80}, {kPath, kReason}, 0},
        {"rows bring the scroll bar", {80, 80, 80}, {kPath, "", kReason}, 70, -1, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        grid.resize(1000, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        const int room = grid.viewport()->width();
        const int sum = std::accumulate(c.widths.begin(), c.widths.end(), 0);
        ASSERT_GE(room - c.free - sum, 40);
        grid.AddColumn("pad", "", AlignLeft, -1, room - c.free - sum);
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            grid.AddColumn(QString("c%1").arg(i), "", AlignLeft, -1, c.widths[i]);
        if (c.userSized >= 0)
            grid.SetColumnWidth(QString("c%1").arg(c.userSized), c.widths[c.userSized], true);
        QHeaderView &header = *grid.horizontalHeader();
        const int columns = header.count();
        std::vector<int> before, rightBefore;
        for (int col = 0; col < columns; ++col) {
            before.push_back(header.sectionSize(col));
            rightBefore.push_back(header.sectionPosition(col) + before.back());
        }

        grid.SetRedraw(false);
        for (int r = 0; r < c.rows; ++r) {
            const int row = grid.AddRow();
            for (std::size_t i = 0; i < c.texts.size(); ++i)
                if (!c.texts[i].isEmpty() && r == 0)
                    grid.SetCellValue(row, int(i) + 2, c.texts[i]);
        }
        grid.SetRedraw(true);
        QCoreApplication::processEvents();

        // The room after the fill: rows may have brought a vertical scroll bar.
        const int roomAfter = grid.viewport()->width();
        EXPECT_EQ(roomAfter<room, c.rows> 20);
        int lastWhole = -1;
        while (lastWhole + 1 < columns && rightBefore[lastWhole + 1] <= roomAfter)
            ++lastWhole;
        const int freeBefore = roomAfter - (lastWhole >= 0 ? rightBefore[lastWhole] : 0);
        int wantedInView = 0, grownInView = 0, leastGrowth = std::numeric_limits<int>::max(), mostGrowth = 0;
        for (int col = 0; col < columns; ++col) {
            SCOPED_TRACE(col);
            const int after = header.sectionSize(col);
            EXPECT_GE(after, before[col]);
            const QString text = col == 0 ? QString() : c.texts[col - 1];
            const int wanted =
                text.isEmpty() || col - 1 == c.userSized ? before[col] : widenedAlone(before[col], text);
            EXPECT_LE(after, wanted);
            if (col > lastWhole) {
                EXPECT_EQ(after, before[col]) << "a column past the edge keeps its width";
                continue;
            }
            EXPECT_LE(header.sectionPosition(col) + after, roomAfter)
                << "shown whole before, shown whole after";
            wantedInView += wanted - before[col];
            grownInView += after - before[col];
            if (after < wanted)
                leastGrowth = std::min(leastGrowth, after - before[col]);
            mostGrowth = std::max(mostGrowth, after - before[col]);
        }
        // The room left is used, up to what the texts want, and shared fairly: a column cut short
        // grew as much as any other.
        EXPECT_EQ(grownInView, std::min(wantedInView, std::max(0, freeBefore)));
        if (leastGrowth != std::numeric_limits<int>::max()) {
            EXPECT_GE(leastGrowth + 1, mostGrowth);
        }
        if (c.userSized >= 0) {
            EXPECT_EQ(header.sectionSize(c.userSized + 1), c.widths[c.userSized]);
        }
    }
}

// A stretched last column gives the others the room it has beyond its own width, and still reaches
// the edge.
TEST(GridWidening, AStretchedLastColumnGivesBackItsStretch)
{
    Grid grid;
    grid.resize(700, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.horizontalHeader()->setStretchLastSection(true);
    const int room = grid.viewport()->width();
    grid.AddColumn("channel", "", AlignLeft, -1, 160);
    grid.AddColumn("time", "", AlignLeft, -1, room - 160 - 100 - 60);
    grid.AddColumn("title", "", AlignLeft, -1, 100);
    grid.SetRedraw(false);
    grid.SetCellValue(grid.AddRow(), 1, kPath);
    grid.SetRedraw(true);
    QCoreApplication::processEvents();
    ASSERT_GT(widenedAlone(160, kPath), 160 + 60);
    EXPECT_EQ(grid.ColumnWidth("channel"), 160 + 60);
    QHeaderView &header = *grid.horizontalHeader();
    EXPECT_EQ(header.sectionPosition(2) + header.sectionSize(2), room);
    EXPECT_GE(header.sectionSize(2), 100);
}

// Kept columns in a narrowing and widening viewport: the givers narrow first, then the others, each
// down to its header and the first to a readable width; a width the user chose and an icon column stay; a
// wide viewport gives every width back, and the widths to store never change.
TEST(GridWidening, KeptColumnsStayInViewAndTheRoomComesBack)
{
    Grid grid;
    grid.horizontalHeader()->setMinimumSectionSize(8); // as the window's grids have it
    grid.AddColumn("icon", "", AlignLeft, -1, 20);
    grid.AddColumn("name", "File name", AlignLeft, -1, 100);
    grid.AddColumn("source", "Source", AlignLeft, -1, 250);
    grid.AddColumn("destination", "Destination", AlignLeft, -1, 250);
    grid.AddColumn("status", "Status", AlignLeft, -1, 100);
    grid.AddColumn("progress", "Progress", AlignLeft, -1, 100);
    grid.AddColumn("elapsed", "Elapsed", AlignLeft, -1, 100);
    grid.KeepColumnsInView({"status", "progress"}, {"source", "destination"});
    const QStringList keys{"icon", "name", "source", "destination", "status", "progress", "elapsed"};
    const std::vector<int> natural{20, 100, 250, 250, 100, 100, 100};
    QHeaderView &header = *grid.horizontalHeader();
    const auto least = [&](const char *key) {
        return std::max(header.sectionSizeHint(grid.ColumnIndex(key) - 1), header.minimumSectionSize());
    };
    struct Case
    {
        const char *name;
        int room;        // the viewport's width
        bool sourceUser; // the user chose Source's width
    };
    const Case cases[] = {
        {"wide", 1000, false},
        {"the givers narrow", 700, false},
        {"the others narrow too", 350, false},
        {"wide again", 1000, false},
        {"a chosen width stays", 700, true},
    };
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sourceUser)
            grid.SetColumnWidth("source", 250, true);
        grid.resize(c.room + grid.width() - grid.viewport()->width(), 300);
        QCoreApplication::processEvents();
        ASSERT_EQ(grid.viewport()->width(), c.room);
        const int progress = grid.ColumnIndex("progress") - 1;
        const int right = header.sectionPosition(progress) + header.sectionSize(progress);
        EXPECT_EQ(right, std::min(c.room, 820));
        EXPECT_EQ(grid.ColumnWidth("icon"), 20);
        for (int i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(keys[i].toStdString());
            EXPECT_EQ(grid.ChosenColumnWidth(keys[i]), natural[std::size_t(i)]);
            EXPECT_GE(grid.ColumnWidth(keys[i]),
                      std::min(natural[std::size_t(i)], least(keys[i].toLatin1())));
        }
        EXPECT_EQ(grid.ColumnWidth("elapsed"), 100) << "past the kept ones nothing changes";
        if (c.room >= 820) {
            for (int i = 0; i < keys.size(); ++i)
                EXPECT_EQ(grid.ColumnWidth(keys[i]), natural[std::size_t(i)]);
        } else if (c.sourceUser) {
            EXPECT_EQ(grid.ColumnWidth("source"), 250);
        } else if (c.room == 700) {
            EXPECT_EQ(grid.ColumnWidth("name"), 100) << "the givers had room enough";
            EXPECT_LE(std::abs(grid.ColumnWidth("source") - grid.ColumnWidth("destination")),
                      std::abs(least("source") - least("destination")) + 1);
        } else {
            EXPECT_EQ(grid.ColumnWidth("source"), least("source"));
            EXPECT_EQ(grid.ColumnWidth("destination"), least("destination"));
            EXPECT_LT(grid.ColumnWidth("name"), 100);
            EXPECT_GE(grid.ColumnWidth("name"),
                      Grid::ReadableCharsAtLeast * grid.fontMetrics().averageCharWidth())
                << "the first column a user reads stays readable";
        }
    }
}

namespace {

// The EPG list's shown columns, its genre stretched to the edge and kept in view, the title giving
// first; shown.
void showEpgColumns(Grid &grid)
{
    grid.horizontalHeader()->setMinimumSectionSize(8);
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.AddColumn("time", "Time", AlignLeft, -1, 100);
    grid.AddColumn("title", "Title", AlignLeft, -1, 350);
    grid.AddColumn("genre", "Genre", AlignLeft, -1, 100);
    grid.KeepColumnsInView({"genre"}, {"title"});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

// Sizes the grid so that its viewport is `room` wide.
void giveRoom(Grid &grid, int room)
{
    grid.resize(room + grid.width() - grid.viewport()->width(), 300);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid.viewport()->width(), room);
}

} // namespace

// A kept last column that is stretched to the edge (the EPG list's genre) counts with its own width:
// what it was stretched by is room, so the title keeps its width in a wide viewport, gives in a
// narrow one and gets it back in a wide one again.
TEST(GridWidening, AStretchedKeptColumnLeavesItsStretchAsRoom)
{
    Grid grid;
    ASSERT_NO_FATAL_FAILURE(showEpgColumns(grid));
    QHeaderView &header = *grid.horizontalHeader();
    for (const int room : {1200, 400, 1200, 700, 1200}) {
        SCOPED_TRACE(room);
        ASSERT_NO_FATAL_FAILURE(giveRoom(grid, room));
        const int genre = grid.ColumnIndex("genre") - 1;
        EXPECT_EQ(header.sectionPosition(genre) + header.sectionSize(genre), room);
        EXPECT_EQ(grid.ColumnWidth("time"), 100);
        if (room >= 550) {
            EXPECT_EQ(grid.ColumnWidth("title"), 350);
            EXPECT_GE(header.sectionSize(genre), 100);
        } else {
            EXPECT_EQ(grid.ColumnWidth("title"), room - 200);
        }
        EXPECT_EQ(grid.ChosenColumnWidth("title"), 350);
    }
}

// Filled in a pane too narrow for the title's width and the time's text both (the EPG list at the
// window's first size), the time shows whole: the title, which gives first, gives it the room, and
// the columns still fit. In a wide pane the title's width comes back.
TEST(GridWidening, AWideningTakesItsRoomFromTheGivers)
{
    Grid grid;
    ASSERT_NO_FATAL_FAILURE(showEpgColumns(grid));
    ASSERT_NO_FATAL_FAILURE(giveRoom(grid, 550));
    const QString time = QStringLiteral("14.12.2025 - 20:15");
    const int timeWidth = widenedAlone(100, time);
    ASSERT_GT(timeWidth, 100);
    grid.SetRedraw(false);
    for (int i = 0; i < 3; ++i) {
        const int row = grid.AddRow();
        grid.SetCellValue(row, 1, time);
        grid.SetCellValue(row, 2, QStringLiteral("Tagesschau"));
        grid.SetCellValue(row, 3, QStringLiteral("News"));
    }
    grid.SetRedraw(true);
    QCoreApplication::processEvents();
    QHeaderView &header = *grid.horizontalHeader();
    EXPECT_EQ(grid.ColumnWidth("time"), timeWidth);
    EXPECT_EQ(grid.ColumnWidth("title"), 550 - timeWidth - 100);
    EXPECT_EQ(header.sectionPosition(2) + header.sectionSize(2), 550);
    EXPECT_EQ(grid.ChosenColumnWidth("title"), 350);

    ASSERT_NO_FATAL_FAILURE(giveRoom(grid, 1200));
    EXPECT_EQ(grid.ColumnWidth("time"), timeWidth);
    EXPECT_EQ(grid.ColumnWidth("title"), 350);
    EXPECT_EQ(header.sectionPosition(2) + header.sectionSize(2), 1200);
}

namespace {

// The EPG search's shown columns: the channel and date kept in view, the title giving first and kept
// readable, the columns `whole` kept whole; shown.
void showSearchColumns(Grid &grid, const QStringList &whole = {})
{
    grid.horizontalHeader()->setMinimumSectionSize(8);
    grid.AddColumn("time", "Time", AlignLeft, -1, 100);
    grid.AddColumn("title", "Title", AlignLeft, -1, 350);
    grid.AddColumn("channel", "Channel", AlignLeft, -1, 200);
    grid.AddColumn("date", "Date", AlignLeft, -1, 100);
    grid.KeepColumnsInView({"channel", "date"}, {"title"}, {"title"}, whole);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

// Three hits of one time, title and channel, written as a fill writes them.
void fillSearchRows(Grid &grid, const QString &time, const QString &title, const QString &channel)
{
    grid.SetRedraw(false);
    for (int i = 0; i < 3; ++i) {
        const int row = grid.AddRow();
        grid.SetCellValue(row, 1, time);
        grid.SetCellValue(row, 2, title);
        grid.SetCellValue(row, 3, channel);
        grid.SetCellValue(row, 4, QStringLiteral("14.12.2025"));
    }
    grid.SetRedraw(true);
    QCoreApplication::processEvents();
}

} // namespace

// The EPG search's list in a narrow pane: the title gives first but stays readable, both when the
// pane narrows and when the hits' channel names widen their column; the time, read first, as well.
TEST(GridWidening, ATitleKeptReadableStaysReadable)
{
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "channel names widen their column" : "the pane narrows");
        Grid grid;
        ASSERT_NO_FATAL_FAILURE(showSearchColumns(grid));
        ASSERT_NO_FATAL_FAILURE(giveRoom(grid, filled ? 500 : 330));
        if (filled)
            fillSearchRows(grid, QStringLiteral("14.12.2025 - 20:15"), QStringLiteral("Wetten, dass..?"),
                           QStringLiteral("ZDF HD Zweites Deutsches Fernsehen, Mainz"));
        const int readable = Grid::ReadableCharsAtLeast * grid.fontMetrics().averageCharWidth();
        EXPECT_GE(grid.ColumnWidth("title"), readable);
        EXPECT_GE(grid.ColumnWidth("time"), std::min(100, readable));
        EXPECT_EQ(grid.ChosenColumnWidth("title"), 350);
    }
}

// The EPG search's times kept whole: filled in a narrow pane, or filled in a wide one that then
// narrows, the time shows its whole text while the title gives, down to readable, and a wide pane
// gives the title its width back.
TEST(GridWidening, ATimeKeptWholeShowsItsTextWhereTheTitleGives)
{
    const QString time = QStringLiteral("14.12.2025 - 20:15");
    const int timeWidth = widenedAlone(100, time);
    ASSERT_GT(timeWidth, 100);
    const struct
    {
        const char *name;
        std::vector<int> rooms; // the viewport's widths: filled at the first, then shown at each
    } cases[] = {
        {"filled narrow", {420, 1200, 420}},
        {"filled wide, then narrowed", {1200, 420, 330}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        ASSERT_NO_FATAL_FAILURE(showSearchColumns(grid, {"time"}));
        ASSERT_NO_FATAL_FAILURE(giveRoom(grid, c.rooms.front()));
        fillSearchRows(grid, time, QStringLiteral("Tatort: Borowski und der Schatten des Mondes"),
                       QStringLiteral("Das Erste HD"));
        const int readable = Grid::ReadableCharsAtLeast * grid.fontMetrics().averageCharWidth();
        for (const int room : c.rooms) {
            SCOPED_TRACE(room);
            ASSERT_NO_FATAL_FAILURE(giveRoom(grid, room));
            EXPECT_EQ(grid.ColumnWidth("time"), timeWidth);
            EXPECT_GE(grid.ColumnWidth("title"), readable);
            if (room >= 1200) {
                EXPECT_GE(grid.ColumnWidth("title"), 350);
            }
        }
    }
}
