// The channel grid written from a zap page and updated in place from a fresh one.
#include "tv/ChannelRows.h"

#include "platform/ui/Grid.h"

#include <gtest/gtest.h>

using namespace qhs::tv;
using qhs::ui::Grid;

namespace {

QString page(const QStringList &names, const QStringList &refs)
{
    // Quotes each item and joins them with ", ", giving the JavaScript array literal body.
    auto list = [](const QStringList &items) { return "\"" + items.join("\", \"") + "\""; };
    // Builds a zap page with one bouquet and the arrays channels[0] and channelRefs[0]. That is
    // why the fills below pass bouquet index 0.
    return "var bouquets = new Array(\n\t\t\"Favourites (TV)\"\n\t\t);\n\tchannels[0] = new Array(" +
           list(names) + ");\n\tchannelRefs[0] = new Array(" + list(refs) + ");\n";
}

struct ChannelGrid : ::testing::Test
{
    Grid grid;
    void SetUp() override
    {
        // The last two columns are hidden by the false flag. Column 4 holds each row's reference.
        grid.AddColumn("sender", "Channel", qhs::ui::AlignLeft, -1, 160);
        grid.AddColumn("uhrzeit", "Time", qhs::ui::AlignLeft, -1, 70);
        grid.AddColumn("beschreibung", "Event");
        grid.AddColumn("BouquetsRefs", "BouquetsRefs", qhs::ui::AlignLeft, -1, -1, false);
        grid.AddColumn("BeschreibungSendung", "BeschreibungSendung", qhs::ui::AlignLeft, -1, -1, false);
    }
    // CellValue counts rows and columns from 1, so colour shifts both by one for the model's
    // zero-based index.
    QString cell(int row, int column) const { return grid.CellValue(row, column).toString(); }
    QColor colour(int row, int column) const
    {
        return grid.model()->index(row - 1, column - 1).data(Qt::ForegroundRole).value<QColor>();
    }
};

// A name such as "Das Erste - 20:15 (90) Tatort" splits into "Das Erste ", "20:15" and " Tatort"
// (the duration in brackets is not asserted). "3sat", which has no separator, fills the channel
// column whole.
const QStringList Names = {"Das Erste - 20:15 (90) Tatort", "ZDF - 20:15 (45) Krimi", "3sat"};
const QStringList Refs = {"1%3aa", "1%3ab", "1%3ac"};

} // namespace

TEST_F(ChannelGrid, RowsInPageOrderWithTheRunningChannelOrangeAndSelected)
{
    // The running reference "1%3ab" matches the second entry. So row 2 becomes the current row, is
    // drawn in RunningChannelColour and is selected.
    const ChannelFill fill = FillChannelRows(grid, page(Names, Refs), 0, "1%3ab", "Sans");
    EXPECT_EQ(fill.currentRow, 2);
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(cell(1, 1), "Das Erste ");
    EXPECT_EQ(cell(1, 2), "20:15");
    EXPECT_EQ(cell(1, 3), " Tatort");
    EXPECT_EQ(cell(1, 4), "1%3aa");
    EXPECT_EQ(cell(3, 1), "3sat");
    EXPECT_EQ(colour(2, 1), RunningChannelColour);
    EXPECT_EQ(colour(1, 1), QColor(Qt::black));
    EXPECT_EQ(grid.SelectedRow(), 2);
}

TEST_F(ChannelGrid, WithoutTheRunningServiceRowOneIsSelectedAndMismatchedArraysGiveNoRows)
{
    // No row carries the reference "other", so every row stays black and row 1 is selected.
    FillChannelRows(grid, page(Names, Refs), 0, "other", "Sans");
    EXPECT_EQ(grid.SelectedRow(), 1);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(colour(r, 1), QColor(Qt::black));

    // Three names against two references give no rows.
    FillChannelRows(grid, page(Names, Refs.mid(0, 2)), 0, "1%3ab", "Sans");
    EXPECT_EQ(grid.Rows(), 0);
    // Bouquet index -1 gives no rows.
    FillChannelRows(grid, page(Names, Refs), -1, "1%3ab", "Sans");
    EXPECT_EQ(grid.Rows(), 0);
}

TEST_F(ChannelGrid, InPlaceUpdateTouchesOnlyRowsWhoseReferenceStayed)
{
    FillChannelRows(grid, page(Names, Refs), 0, "1%3ab", "Sans");
    // Row 3 is selected so the update below can be seen to leave the selection alone.
    grid.SetSelectedRow(3);
    // The fresh page: new events, the first two channels swapped.
    const QStringList names = {"ZDF - 21:00 (30) heute", "Das Erste - 21:45 (60) Talk",
                               "3sat - 21:00 (30) Kultur"};
    // Only the third position keeps its reference (1%3ac), so the update returns 1. Rows 1 and 2
    // keep their old cells because their references moved.
    const QStringList refs = {"1%3ab", "1%3aa", "1%3ac"};
    EXPECT_EQ(UpdateChannelRows(grid, page(names, refs), 0, "1%3ab"), 1);
    EXPECT_EQ(cell(1, 2), "20:15"); // moved: unchanged
    EXPECT_EQ(cell(1, 1), "Das Erste ");
    EXPECT_EQ(cell(3, 1), "3sat");
    EXPECT_EQ(cell(3, 2), "21:00");
    EXPECT_EQ(cell(3, 3), " Kultur");
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.SelectedRow(), 3);
    // Arrays of different lengths leave the grid as it is.
    EXPECT_EQ(UpdateChannelRows(grid, page(names, refs.mid(1)), 0, "1%3ab"), 0);
}

TEST_F(ChannelGrid, AFillClearedUnderItStops)
{
    int calls = 0;
    // The callback runs during the fill and returns true to go on. On its second call it refills
    // the grid with one row, so the outer fill reports stopped and leaves that single "Other" row.
    const ChannelFill fill = FillChannelRows(grid, page(Names, Refs), 0, "", "Sans", [&] {
        if (++calls == 2)
            FillChannelRows(grid, page({"Other"}, {"x"}), 0, "", "Sans");
        return true;
    });
    EXPECT_TRUE(fill.stopped);
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(cell(1, 1), "Other");
}
