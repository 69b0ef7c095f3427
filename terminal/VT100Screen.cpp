// The screen's byte stream, cell buffers, cursor and drawing; its escape sequences are read in
// VT100ScreenEscapes.cpp.
#include "terminal/VT100Screen.h"

#include <algorithm>
#include <cstring>

namespace vt100 {

namespace {

constexpr unsigned char ESC = 27;

} // namespace

// Turns the ANSI colour order into a palette index. ANSI 1 becomes 4, the palette's dark red, and
// any value outside 0 to 7 gives 0.
int AnsiToPalette(int ansi)
{
    static constexpr int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi >= 0 && ansi < 8 ? map[ansi] : 0;
}

VT100Screen::VT100Screen(VT100Host *host) : m_host(host)
{
    Init();
}

void VT100Screen::Init()
{
    if (m_host) {
        m_host->ClearSurface();
        m_host->FitToCells();
    }
    EscapeMode = false;
    ForeCode = BackCode = 0;
    CursorColumn = CursorRow = 1;
    Current = Rendition{};
    // Text defaults to palette 7 on background 0.
    DefaultTextColour = 7;
    DefaultBackColour = 0;
    ClearBuffers();
    ResetTabStops();
    VT52Mode = false;
    ScrollTop = 1;
    if (m_host)
        m_host->StopCursorBlink();
}

void VT100Screen::ClearBuffers()
{
    // Buffers are indexed by row number starting at 1, and row 0 is kept as well, so the loop runs
    // through m_rows inclusive.
    for (int r = 0; r <= m_rows; ++r) {
        TextRows[r].fill(' ');
        ForeRows[r].fill(0);
        BackRows[r].fill(0);
    }
}

void VT100Screen::ResetTabStops()
{
    TabStops.fill(false);
    // Stops sit at columns 4, 8, 12 and so on up to Columns, so TabStops needs Columns + 1
    // entries.
    for (int c = 4; c <= Columns; c += 4)
        TabStops[c] = true;
}

void VT100Screen::vt100_eraseSCREEN()
{
    ClearBuffers();
    if (m_host)
        m_host->ClearSurface();
    CursorRow = CursorColumn = 1;
}

void VT100Screen::Write(const unsigned char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        WriteChar(data[i]);
}

void VT100Screen::WriteChar(unsigned char b)
{
    // Inside a sequence, CAN (24) or SUB (26) abandons it, and a new ESC starts it over. Every
    // other byte goes to the VT52 or ANSI reader.
    if (EscapeMode) {
        if (b == 24 || b == 26)
            EscapeMode = false;
        else if (b == ESC)
            EscapeBuffer.clear();
        else if (VT52Mode)
            HandleVT52Escape(b);
        else
            HandleEscape(b);
        return;
    }
    switch (b) {
    // These control bytes are ignored.
    case 0:
    case 127:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 15:
    case 17:
    case 19:
        break;
    case 7:
        if (m_host)
            m_host->Beep();
        break;
    case 8:
        // A backspace at column 1 stays there; ClampColumn never wraps backwards.
        --CursorColumn;
        ClampColumn();
        break;
    case 9: {
        // Tab moves to the first stop after the cursor, or to the last column when no stop is
        // left; from column 5 it goes to 8.
        int next = Columns;
        for (int c = CursorColumn + 1; c <= Columns; ++c)
            if (TabStops[c]) {
                next = c;
                break;
            }
        CursorColumn = next;
        break;
    }
    case 10:
    case 11:
    case 12:
        // LF, VT and FF each move down one row and keep the column, scrolling when the cursor is
        // on the last row.
        if (CursorRow == m_rows)
            ScrollUp();
        else
            ++CursorRow;
        break;
    case 13:
        CursorColumn = 1;
        break;
    case 24:
    case 26:
        EscapeMode = false;
        break;
    case ESC:
        EscapeMode = true;
        EscapeBuffer.clear();
        break;
    default:
        // Any other byte, including the remaining control codes and bytes above 127, is placed as
        // a character.
        PutChar(b);
        break;
    }
}

void VT100Screen::PutChar(unsigned char b)
{
    if (m_host) {
        const char ch = static_cast<char>(b);
        // The cell is drawn at the cursor before the buffers are written and the cursor moves.
        m_host->DrawText(CursorRow, CursorColumn, &ch, 1, Current);
    }
    // Buffer index 0 holds column 1. The raw attribute codes are stored so Repaint can apply them
    // again.
    TextRows[CursorRow][CursorColumn - 1] = b;
    ForeRows[CursorRow][CursorColumn - 1] = ForeCode;
    BackRows[CursorRow][CursorColumn - 1] = BackCode;
    // Writing the last column wraps at once to the start of the next line, scrolling at the bottom
    // row.
    if (CursorColumn == Columns) {
        CursorColumn = 1;
        if (CursorRow == m_rows)
            ScrollUp();
        else
            ++CursorRow;
    } else {
        ++CursorColumn;
    }
}

void VT100Screen::ClampColumn()
{
    if (CursorColumn < 1) {
        CursorColumn = 1;
    } else if (CursorColumn > Columns) {
        CursorColumn = 1;
        if (CursorRow == m_rows)
            ScrollUp();
        else
            ++CursorRow;
    }
}

void VT100Screen::ClampRow()
{
    CursorRow = std::clamp(CursorRow, 1, m_rows);
}

void VT100Screen::ScrollUp()
{
    // The host moves its picture first. Then each buffer row from ScrollTop down takes the row
    // below it, and the last row is blanked; rows above ScrollTop stay untouched.
    if (m_host)
        m_host->ScrollArea(ScrollTop, CursorRow, Current);
    for (int r = ScrollTop; r < m_rows; ++r) {
        TextRows[r] = TextRows[r + 1];
        ForeRows[r] = ForeRows[r + 1];
        BackRows[r] = BackRows[r + 1];
    }
    TextRows[m_rows].fill(' ');
    ForeRows[m_rows].fill(0);
    BackRows[m_rows].fill(0);
}

void VT100Screen::Reply(const std::string &text)
{
    if (m_host)
        m_host->SendReply(text);
}

void VT100Screen::SaveCursor()
{
    // Attribute codes are saved rather than the rendition, and RestoreCursor rebuilds the
    // rendition from them.
    SavedColumn = CursorColumn;
    SavedRow = CursorRow;
    SavedForeCode = ForeCode;
    SavedBackCode = BackCode;
}

void VT100Screen::RestoreCursor()
{
    CursorColumn = SavedColumn;
    CursorRow = SavedRow;
    ApplyCodes(SavedForeCode, SavedBackCode);
}

void VT100Screen::ApplyCodes(unsigned char fore, unsigned char back)
{
    // A foreground code of 0 resets the whole rendition, so the foreground is applied before the
    // background.
    ApplyAttributeCode(fore);
    if (back != 0) {
        ApplyAttributeCode(back);
        return;
    }
    // Code 0 as a background resets only the background; a full reset would lose the foreground.
    Current.Italic = false;
    Current.BackColour = 0;
    BackCode = 0;
}

void VT100Screen::BlankCells(int row, int fromColumn, int toColumn)
{
    // Both columns are inclusive; 5 to 80 blanks 76 cells.
    if (fromColumn > toColumn)
        return;
    std::fill(TextRows[row].begin() + fromColumn - 1, TextRows[row].begin() + toColumn, ' ');
    std::fill(ForeRows[row].begin() + fromColumn - 1, ForeRows[row].begin() + toColumn, 0);
    std::fill(BackRows[row].begin() + fromColumn - 1, BackRows[row].begin() + toColumn, 0);
    if (m_host) {
        static const std::string blanks(Columns, ' ');
        // The blanks are drawn in the current rendition, so erased cells take the current
        // background.
        m_host->DrawText(row, fromColumn, blanks.data(), toColumn - fromColumn + 1, Current);
    }
}

void VT100Screen::EraseToEnd()
{
    BlankCells(CursorRow, CursorColumn, Columns);
    for (int r = CursorRow + 1; r <= m_rows; ++r)
        BlankCells(r, 1, Columns);
}

void VT100Screen::EraseFromStart()
{
    for (int r = 1; r < CursorRow; ++r)
        BlankCells(r, 1, Columns);
    // The cursor's own cell is erased too.
    BlankCells(CursorRow, 1, CursorColumn);
}

void VT100Screen::ApplyAttributeCode(int code)
{
    // These codes use their own ranges. 30–37 and 60–67 are normal and bright text colours, and
    // 90–97 and 120–127 are the same two sets underlined. 40–47 and 70–77 are normal and bright
    // backgrounds, the bright ones with italic set. Code 62, for example, gives palette 2 + 8 =
    // 10, bright green. Any other code changes nothing.
    if (code == 0) {
        Current.Underline = Current.Italic = Current.Bold = false;
        Current.TextColour = 7;
        Current.BackColour = 0;
        ForeCode = BackCode = 0;
    } else if (code >= 30 && code <= 37) {
        Current.TextColour = AnsiToPalette(code - 30);
        Current.Underline = false;
        ForeCode = static_cast<unsigned char>(code);
    } else if (code >= 60 && code <= 67) {
        Current.Underline = false;
        Current.TextColour = AnsiToPalette(code - 60) + 8;
        ForeCode = static_cast<unsigned char>(code);
    } else if (code >= 90 && code <= 97) {
        Current.TextColour = AnsiToPalette(code - 90);
        Current.Underline = true;
        ForeCode = static_cast<unsigned char>(code);
    } else if (code >= 120 && code <= 127) {
        Current.TextColour = AnsiToPalette(code - 120) + 8;
        Current.Underline = true;
        ForeCode = static_cast<unsigned char>(code);
    } else if (code >= 40 && code <= 47) {
        Current.Italic = false;
        Current.BackColour = AnsiToPalette(code - 40);
        BackCode = static_cast<unsigned char>(code);
    } else if (code >= 70 && code <= 77) {
        Current.BackColour = AnsiToPalette(code - 70) + 8;
        Current.Italic = true;
        BackCode = static_cast<unsigned char>(code);
    }
}

void VT100Screen::Repaint()
{
    if (!m_host)
        return;
    // The codes are restored at the end, so the redraw does not change the rendition used for new
    // text.
    const unsigned char keptFore = ForeCode;
    const unsigned char keptBack = BackCode;
    ApplyAttributeCode(0);
    for (int r = 1; r <= m_rows; ++r) {
        const Row &fore = ForeRows[r];
        const Row &back = BackRows[r];
        const char *text = reinterpret_cast<const char *>(TextRows[r].data());
        const bool plain = std::all_of(fore.begin(), fore.end(), [](unsigned char c) { return c == 0; }) &&
                           std::all_of(back.begin(), back.end(), [](unsigned char c) { return c == 0; });
        // A row without codes is drawn in one call in the default rendition.
        if (plain) {
            if (ForeCode != 0 || BackCode != 0)
                ApplyAttributeCode(0);
            m_host->DrawText(r, 1, text, Columns, Current);
            continue;
        }
        // The row is walked in runs whose stored codes equal the current ones, and after each run
        // the codes of the next cell are applied. Suppose fore is 31 in columns 1 to 10 and 0
        // after, with back all 0. The first pass finds no match, so 31 is applied; the next pass
        // draws 10 cells; then code 0 resets.
        int c = 1;
        int left = Columns;
        bool stalled = false;
        for (;;) {
            int foreRun = 0;
            while (foreRun < left && fore[c - 1 + foreRun] == ForeCode)
                ++foreRun;
            int backRun = 0;
            while (backRun < left && back[c - 1 + backRun] == BackCode)
                ++backRun;
            int n = std::min(foreRun, backRun);
            if (n == 0 && stalled)
                n = 1; // a code that cannot be applied: draw the cell as it is and go on
            // One empty run is normal after a switch of codes. A second empty run in a row means
            // the switch did not take.
            stalled = n == 0;
            if (n > 0)
                m_host->DrawText(r, c, text + c - 1, n, Current);
            left -= n;
            if (left == 0)
                break;
            c += n;
            // Only the code whose run ended first is switched; when both end together, both are
            // applied.
            if (foreRun < backRun) {
                ApplyAttributeCode(fore[c - 1]);
            } else if (backRun < foreRun) {
                ApplyAttributeCode(back[c - 1]);
            } else {
                ApplyCodes(fore[c - 1], back[c - 1]);
            }
        }
    }
    ApplyCodes(keptFore, keptBack);
}

void VT100Screen::SetRowCount(int rows)
{
    rows = std::max(rows, 1);
    if (rows == m_rows)
        return;
    // Rows given up at the top keep the cursor's row on the screen.
    const int dropped = std::clamp(CursorRow - rows, 0, m_rows);
    for (Buffer *buffer : {&TextRows, &ForeRows, &BackRows}) {
        // Erasing starts at index 1, so the unused row 0 stays in place.
        buffer->erase(buffer->begin() + 1, buffer->begin() + 1 + dropped);
        Row blank{};
        blank.fill(buffer == &TextRows ? ' ' : 0);
        buffer->resize(std::size_t(rows) + 1, blank);
    }
    m_rows = rows;
    CursorRow -= dropped;
    // The saved row and the scroll top are pulled into the new range.
    SavedRow = std::clamp(SavedRow - dropped, 1, m_rows);
    ClampRow();
    ScrollTop = std::clamp(ScrollTop, 1, m_rows);
}

std::string VT100Screen::RowText(int row) const
{
    // Rows outside the screen read as all spaces.
    if (row < 1 || row > m_rows)
        return std::string(Columns, ' ');
    return std::string(reinterpret_cast<const char *>(TextRows[row].data()), Columns);
}

} // namespace vt100
