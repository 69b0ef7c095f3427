// The screen model driven by byte streams: each case gives the input and the screen it must leave.
#include "terminal/VT100Screen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vt100;

namespace {

// Records replies and drawing calls.
class RecordingHost : public VT100Host
{
public:
    // One DrawText call. The text is copied into a string because only a pointer and a count are
    // passed.
    struct Draw
    {
        int row, column;
        std::string text;
        Rendition rendition;
    };
    void DrawText(int row, int column, const char *text, int count, const Rendition &rendition) override
    {
        draws.push_back({row, column, std::string(text, static_cast<std::size_t>(count)), rendition});
    }
    // Scroll and clear calls are only counted; their arguments are not kept.
    void ScrollArea(int, int, const Rendition &) override { ++scrolls; }
    void ClearSurface() override { ++clears; }
    // Replies are appended in order, so a case compares the whole reply stream as one string.
    void SendReply(const std::string &data) override { replies += data; }

    std::vector<Draw> draws;
    std::string replies;
    int scrolls = 0;
    int clears = 0;
};

// Strips trailing blanks only. An all-blank row finds no non-blank character (npos) and yields an
// empty string; "ab  " becomes "ab".
std::string Trimmed(const std::string &row)
{
    const auto end = row.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

// The non-blank rows as row number -> text without trailing blanks.
std::map<int, std::string> Screen(const VT100Screen &screen)
{
    // Rows are numbered from 1 to RowCount. Blank rows are left out, so an expected map lists only
    // the rows that hold text.
    std::map<int, std::string> rows;
    for (int r = 1; r <= screen.RowCount(); ++r)
        if (auto text = Trimmed(screen.RowText(r)); !text.empty())
            rows[r] = text;
    return rows;
}

// Input bytes, the expected non-blank rows, the final 1-based cursor and the concatenated replies,
// which default to none.
struct Case
{
    const char *name;
    std::string input;
    std::map<int, std::string> rows;
    int cursorRow;
    int cursorColumn;
    std::string replies = {};
};

const std::string E = "\x1b";

std::vector<Case> Cases()
{
    // One full 80-column row, used to check wrapping.
    const std::string a80(80, 'a');
    // Eighty-one "a" wrap the 81st onto row 2 at column 2. A row past the screen clamps to 25,
    // while column 100 wraps to column 1. A tab moves from column 1 to column 4 but never goes
    // past column 80. Both ESC [ c and ESC Z give the same reply. An over-long sequence is dropped
    // and only its final "6" shows as text. ESC D on row 25 and ESC M on row 1 leave the text
    // where it is.
    return {
        {"wrap_after_80th_column", std::string(81, 'a'), {{1, a80}, {2, "a"}}, 2, 2},
        {"wrap_on_last_row_scrolls",
         "top" + E + "[25;80HXY",
         {{24, std::string(79, ' ') + "X"}, {25, "Y"}},
         25,
         2},
        {"cursor_position_H", E + "[5;10H", {}, 5, 10},
        {"cursor_position_f", E + "[5;10f", {}, 5, 10},
        {"cursor_home_without_parameters", E + "[5;10H" + E + "[H", {}, 1, 1},
        {"position_clamps_row_and_wraps_column", "A" + E + "[40;100H", {}, 25, 1},
        {"cursor_right_past_80_wraps", E + "[1;79H" + E + "[3C", {}, 2, 1},
        {"cursor_moves_default_to_one", E + "[5;5H" + E + "[A" + E + "[0D", {}, 4, 4},
        {"huge_counts_stay_on_screen", E + "[40000A" + E + "[99999B" + E + "[40000D", {}, 25, 1},
        {"tab_from_column_1", "\t", {}, 1, 4},
        {"tab_from_column_78", E + "[1;78H\t", {}, 1, 80},
        {"tab_from_column_80", E + "[1;80H\t", {}, 1, 80},
        {"tab_stop_added_with_ESC_H", E + "[1;2H" + E + "H\r\t", {}, 1, 2},
        {"CSI_g_restores_default_stops", E + "[1;2H" + E + "H" + E + "[3g\r\t", {}, 1, 4},
        {"backspace_stops_at_column_1", "\b\bx", {{1, "x"}}, 1, 2},
        {"line_feed_keeps_column", "ab\ncd\r\ne", {{1, "ab"}, {2, "  cd"}, {3, "e"}}, 3, 2},
        {"device_status_cursor", E + "[3;7H" + E + "[6n", {}, 3, 7, E + "[3;7R"},
        {"device_status_ok", E + "[5n", {}, 1, 1, E + "[0n"},
        {"device_attributes", E + "[c" + E + "Z", {}, 1, 1, E + "[?1;0c" + E + "[?1;0c"},
        {"erase_display_2_homes", "abc\r\ndef" + E + "[2J", {}, 1, 1},
        {"erase_display_0_from_cursor",
         "abc\r\ndef\r\nghi" + E + "[2;2H" + E + "[J",
         {{1, "abc"}, {2, "d"}},
         2,
         2},
        {"erase_display_1_to_cursor",
         "abc\r\ndef\r\nghi" + E + "[2;2H" + E + "[1J",
         {{2, "  f"}, {3, "ghi"}},
         2,
         2},
        {"erase_line_at_column_1_blanks_row", "abc\r\ndef" + E + "[1;1H" + E + "[K", {{2, "def"}}, 1, 1},
        {"erase_line_2_only_cursor_row",
         "abc\r\ndef\r\nghi" + E + "[2;2H" + E + "[2K",
         {{1, "abc"}, {3, "ghi"}},
         2,
         2},
        {"erase_line_1_inclusive", "abcdef" + E + "[1;3H" + E + "[1K", {{1, "   def"}}, 1, 3},
        {"vt52_up_and_identify", E + "[5;1H" + E + "[2l" + E + "A" + E + "Z", {}, 4, 1, E + "/Z"},
        {"vt52_back_to_ansi", E + "[2l" + E + "<" + E + "[3;3H", {}, 3, 3},
        {"vt52_Y_prints_position_bytes", E + "[2l" + E + "Y!!", {{1, "!!"}}, 1, 3},
        {"vt52_home_and_erase", "abc\r\ndef" + E + "[2l" + E + "H" + E + "J", {}, 1, 1},
        {"sequence_abandoned_after_15_characters", E + "[1234567890123456", {{1, "6"}}, 1, 2},
        {"exclamation_abandons_silently", E + "[7!x", {{1, "x"}}, 1, 2},
        {"cancel_abandons_sequence",
         E + "[3\x18"
             "A",
         {{1, "A"}},
         1,
         2},
        {"escape_restarts_sequence", E + "[3" + E + "[5;5H", {}, 5, 5},
        {"controls_are_ignored", std::string("\x00\x02\x06\x0e\x0f\x11\x13\x7f", 8) + "z", {{1, "z"}}, 1, 2},
        {"printable_control_bytes_are_drawn",
         std::string("\x01\x10", 2),
         {{1, std::string("\x01\x10", 2)}},
         1,
         3},
        {"save_and_restore_cursor", E + "[4;9H" + E + "7" + E + "[H" + E + "8", {}, 4, 9},
        {"save_and_restore_cursor_csi", E + "[6;2H" + E + "[s" + E + "[H" + E + "[u", {}, 6, 2},
        {"index_and_reverse_index_do_not_scroll",
         "a" + E + "[25;1H" + E + "D" + E + "[1;1H" + E + "M",
         {{1, "a"}},
         1,
         1},
        {"next_line", E + "[3;5H" + E + "E", {}, 4, 1},
        {"scrolling_area_keeps_rows_above",
         "one\r\ntwo\r\nthree" + E + "[3r" + E + "[25;1H\n",
         {{1, "one"}, {2, "two"}},
         25,
         1},
        {"reset_restores_whole_screen_scrolling",
         "one" + E + "[3r" + E + "c" + "one" + E + "[25;1H\n",
         {},
         25,
         1},
        {"column_absolute", E + "[12G", {}, 1, 12},
        {"line_down_and_up", E + "[S" + E + "[S" + E + "[T", {}, 2, 1},
        {"clear_with_U", "abc" + E + "[U", {}, 1, 1},
        {"high_bytes_are_text", "\xe4\xfc", {{1, "\xe4\xfc"}}, 1, 3},
        {"latin_letter_ends_sequence", E + "[5\xe4x", {{1, "x"}}, 1, 2},
    };
}

class ScreenCases : public ::testing::TestWithParam<Case>
{
};

// Each case starts from a fresh screen and recording host and writes its whole input in one Write
// call.
TEST_P(ScreenCases, LeavesExpectedScreen)
{
    const Case &c = GetParam();
    RecordingHost host;
    VT100Screen screen(&host);
    screen.Write(reinterpret_cast<const unsigned char *>(c.input.data()), c.input.size());
    EXPECT_EQ(Screen(screen), c.rows);
    EXPECT_EQ(screen.CursorRow, c.cursorRow);
    EXPECT_EQ(screen.CursorColumn, c.cursorColumn);
    EXPECT_EQ(host.replies, c.replies);
    // Every case must end outside an escape sequence, including the ones that abandon a sequence.
    EXPECT_FALSE(screen.EscapeMode);
}

// Test names come from Case::name, so gtest requires every name to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ScreenCases, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

void Feed(VT100Screen &screen, const std::string &bytes)
{
    screen.Write(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

TEST(ScreenCodes, RenditionCodesAreStoredPerCell)
{
    // The foreground and background codes expected in the buffers for the single "x" each case
    // prints.
    struct CodeCase
    {
        std::string input;
        unsigned char fore, back;
    };
    // Each code is compared as stored, not as a palette index. In the 300;31 case the unknown 300
    // is skipped and 31 is kept. In the 31;22;33 case the last colour replaces the first. In the
    // last case ESC 7 saves red and ESC 8 brings it back after the reset.
    const std::vector<CodeCase> cases = {
        {E + "[1;31mx", 61, 0},
        {E + "[1;31m" + E + "[0mx", 0, 0},
        {E + "[5m" + E + "[44mx", 0, 74},
        {E + "[44mx", 0, 44},
        {E + "[4;32mx", 92, 0},
        {E + "[1;4;37mx", 127, 0},
        {E + "[31;22;33mx", 33, 0},
        {E + "[300;31mx", 31, 0},
        {E + "[7mx", 0, 0},
        {E + "[31m" + E + "7" + E + "[0m" + E + "8x", 31, 0},
    };
    for (const auto &c : cases) {
        // No host is given, because these cases read only the buffers.
        VT100Screen screen;
        Feed(screen, c.input);
        // The first index is the 1-based row number and the second is the column minus one, so
        // [1][0] is the cell at row 1, column 1.
        EXPECT_EQ(screen.ForeRows[1][0], c.fore) << c.input.substr(1);
        EXPECT_EQ(screen.BackRows[1][0], c.back) << c.input.substr(1);
    }
}

TEST(ScreenCodes, LiveRenditionFollowsColourRules)
{
    RecordingHost host;
    VT100Screen screen(&host);
    // Each character arrives with its own rendition, so each is drawn by its own call, which gives
    // exactly three draws.
    Feed(screen, E + "[1;31mA" + E + "[0;7mB" + E + "[0;34;43mC");
    ASSERT_EQ(host.draws.size(), 3u);
    // Live drawing turns the stored codes into palette indices: the bold red here is 12, while the
    // repaint test expects plain red as 4.
    EXPECT_EQ(host.draws[0].rendition.TextColour, 12); // bright red
    EXPECT_EQ(host.draws[1].rendition.TextColour, 0);  // reverse video
    EXPECT_EQ(host.draws[1].rendition.BackColour, 7);
    EXPECT_EQ(host.draws[2].rendition.TextColour, 1); // blue
    EXPECT_EQ(host.draws[2].rendition.BackColour, 6); // yellow
}

TEST(ScreenScroll, ScrollingMovesBuffersAndBlanksLastRow)
{
    RecordingHost host;
    VT100Screen screen(&host);
    Feed(screen, E + "[31mred" + E + "[0m");
    // Twenty-four CR LF pairs take the cursor from row 1 to row 25 without scrolling.
    for (int i = 0; i < 24; ++i)
        Feed(screen, "\r\n");
    EXPECT_EQ(Screen(screen), (std::map<int, std::string>{{1, "red"}}));
    // A line feed on the last row scrolls once, pushing "red" off the top. The new last row must
    // start with code 0, so no colour is left over from the moved rows.
    Feed(screen, "\n");
    EXPECT_TRUE(Screen(screen).empty());
    EXPECT_EQ(host.scrolls, 1);
    EXPECT_EQ(screen.ForeRows[25][0], 0);
}

// The screen takes the rows of its pane: fewer rows give up the top ones so the cursor's line stays,
// more rows add blank ones below, and the last row is where output scrolls.
TEST(ScreenRows, FewerRowsKeepTheCursorsLineMoreRowsScrollLater)
{
    VT100Screen screen;
    // Twenty lines followed by the "# " prompt leave the cursor on row 21.
    for (int line = 1; line <= 20; ++line)
        Feed(screen, "line " + std::to_string(line) + "\r\n");
    Feed(screen, "# ");
    ASSERT_EQ(screen.CursorRow, 21);
    screen.SetRowCount(16);
    EXPECT_EQ(screen.RowCount(), 16);
    EXPECT_EQ(screen.CursorRow, 16);
    EXPECT_EQ(Trimmed(screen.RowText(16)), "#");
    EXPECT_EQ(Trimmed(screen.RowText(1)), "line 6");
    // After shrinking, the line feed on row 16 scrolls, so the new last row is where output
    // scrolls.
    Feed(screen, "\r\nnext");
    EXPECT_EQ(screen.CursorRow, 16);
    EXPECT_EQ(Trimmed(screen.RowText(16)), "next");

    // Growing adds blank rows below and leaves the cursor where it was. Fourteen line feeds then
    // reach row 30 without scrolling, which is why "next" stays on row 16.
    screen.SetRowCount(30);
    EXPECT_EQ(screen.CursorRow, 16);
    for (int i = 0; i < 14; ++i)
        Feed(screen, "\r\n");
    EXPECT_EQ(screen.CursorRow, 30);
    EXPECT_EQ(Trimmed(screen.RowText(16)), "next");
    // Row 99 clamps to the new last row, 30.
    Feed(screen, E + "[99;1H" + "bottom");
    EXPECT_EQ(screen.CursorRow, 30);
    EXPECT_EQ(Trimmed(screen.RowText(30)), "bottom");
}

TEST(ScreenRepaint, DrawsPlainRowsWholeAndColouredRowsInRuns)
{
    RecordingHost host;
    VT100Screen screen(&host);
    Feed(screen, E + "[31mab" + E + "[0m\r\nplain");
    // Draws from the live writes are discarded, so only the repaint's calls are counted.
    host.draws.clear();
    screen.Repaint();
    ASSERT_GE(host.draws.size(), 3u);
    EXPECT_EQ(host.draws[0].text, "ab");
    EXPECT_EQ(host.draws[0].rendition.TextColour, 4); // red
    EXPECT_EQ(host.draws[1].column, 3);
    // Row 1 is drawn as a red run of "ab" and then one default run of the remaining 78 columns (80
    // − 2), starting at column 3. Each plain row is drawn whole, giving 2 + 24 draws for 25 rows.
    EXPECT_EQ(host.draws[1].text.size(), 78u);
    EXPECT_EQ(host.draws[1].rendition, Rendition{});
    EXPECT_EQ(host.draws[2].row, 2);
    EXPECT_EQ(host.draws[2].text.substr(0, 5), "plain");
    EXPECT_EQ(host.draws[2].rendition, Rendition{});
    EXPECT_EQ(host.draws.size(), 1u + 1u + 24u);
}

TEST(ScreenRepaint, BlinkingBackgroundRepaintsBright)
{
    RecordingHost host;
    VT100Screen screen(&host);
    Feed(screen, E + "[5;44mx");
    // The same stored code is drawn with a different background live than on repaint.
    EXPECT_EQ(host.draws.back().rendition.BackColour, 1); // live: normal blue, italic
    EXPECT_TRUE(host.draws.back().rendition.Italic);
    host.draws.clear();
    screen.Repaint();
    EXPECT_EQ(host.draws[0].rendition.BackColour, 9); // repaint: bright blue
    EXPECT_TRUE(host.draws[0].rendition.Italic);
    // The current codes survive the repaint.
    EXPECT_EQ(screen.BackCode, 74);
}

TEST(ScreenRepaint, RepaintKeepsCurrentForegroundOnDefaultBackground)
{
    RecordingHost host;
    VT100Screen screen(&host);
    Feed(screen, E + "[32mg");
    // Repainting sets renditions run by run, yet the current foreground code must still apply to
    // the next character written.
    screen.Repaint();
    Feed(screen, "h");
    EXPECT_EQ(screen.ForeRows[1][1], 32);
    EXPECT_EQ(host.draws.back().rendition.TextColour, 2);
}

TEST(ScreenRepaint, MixedCellsKeepTheirColours)
{
    RecordingHost host;
    VT100Screen screen(&host);
    // The 0 in "0;31" resets the blue background before red is set, so "b" has the default
    // background. Repaint must give each cell its own run with its own rendition.
    Feed(screen, E + "[44ma" + E + "[0;31mb");
    host.draws.clear();
    screen.Repaint();
    ASSERT_GE(host.draws.size(), 2u);
    EXPECT_EQ(host.draws[0].text, "a");
    EXPECT_EQ(host.draws[0].rendition.BackColour, 1);
    EXPECT_EQ(host.draws[1].text, "b");
    EXPECT_EQ(host.draws[1].rendition.TextColour, 4);
    EXPECT_EQ(host.draws[1].rendition.BackColour, 0);
}

} // namespace
