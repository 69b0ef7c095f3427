// The escape sequences of the VT100 screen: the ones of the ANSI mode with their control
// sequences and graphic rendition, and the VT52 mode's.
#include "terminal/VT100Screen.h"

#include <algorithm>

namespace vt100 {

namespace {

// This is the longest collected sequence: once the buffer grows past 15 characters without a final
// letter, escape mode ends without running it.
constexpr std::size_t kMaxSequence = 15;

// Letters of the Windows-1252 code page: they end a control sequence.
constexpr std::array<bool, 256> MakeLetterTable()
{
    // The table is indexed by the raw byte, and a true entry makes that byte the final letter of a
    // control sequence in HandleEscape.
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = table[c + 32] = true;
    for (int c : {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA})
        table[c] = true;
    for (int c = 0xC0; c <= 0xFF; ++c)
        table[c] = c != 0xD7 && c != 0xF7;
    return table;
}
constexpr std::array<bool, 256> kLetters = MakeLetterTable();

// The number at the start of a text; parameters are 16-bit, so larger values saturate.
int ValueOf(const std::string &text, std::size_t from = 0, std::size_t to = std::string::npos)
{
    to = std::min(to, text.size());
    int value = 0;
    // Reading stops at to, at the end of the text or at the first non-digit. So "[12;5H" read from
    // index 1 gives 12, and a text with no leading digits gives 0.
    for (std::size_t i = from; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 32767);
    return value;
}

} // namespace

// This is called for each byte after ESC while EscapeMode is set; an empty buffer means b is the
// first byte after ESC.
void VT100Screen::HandleEscape(unsigned char b)
{
    if (EscapeBuffer.empty()) {
        switch (b) {
        case '[':
            // Only '[' keeps escape mode on, and it starts collecting a control sequence.
            EscapeBuffer = "[";
            return;
        case '7':
            SaveCursor();
            break;
        case '8':
            RestoreCursor();
            break;
        case 'c':
            Init();
            break;
        case 'D':
            ++CursorRow;
            ClampRow();
            break;
        case 'E':
            CursorColumn = 1;
            ++CursorRow;
            ClampRow();
            ClampColumn();
            break;
        case 'H':
            // TabStops has Columns + 1 entries, so columns 1..80 index it directly.
            TabStops[CursorColumn] = true;
            break;
        case 'M':
            --CursorRow;
            ClampRow();
            break;
        case 'Z':
            Reply("\x1b[?1;0c");
            break;
        default:
            break;
        }
        // Every other byte after ESC is a whole command, so escape mode ends here and unknown
        // bytes are dropped.
        EscapeMode = false;
        return;
    }
    EscapeBuffer.push_back(static_cast<char>(b));
    // Digits, semicolons and other non-letters are collected until a byte marked in kLetters
    // arrives.
    if (!kLetters[b]) {
        if (EscapeBuffer.size() > kMaxSequence) {
            EscapeMode = false;
        } else if (b == '!') {
            EscapeMode = false;
            EscapeBuffer.clear();
        }
        return;
    }
    // The buffer still holds the leading '[' and the final letter while the sequence runs, and it
    // is cleared only afterwards.
    RunControlSequence(b);
    EscapeMode = false;
    EscapeBuffer.clear();
}

void VT100Screen::RunControlSequence(unsigned char final)
{
    // P is the buffer without its "["; the final letter stays in it and never disturbs a value.
    const std::string &p = EscapeBuffer;
    const std::size_t semicolon = p.find(';');
    const int n = ValueOf(p, 1);
    const int first = ValueOf(p, 1, semicolon);
    const int rest = semicolon == std::string::npos ? 0 : ValueOf(p, semicolon + 1);
    // Example "[12;5H": n and first are 12 and rest is 5. "[A" gives 0 for all three, and count
    // turns that 0 into 1, so "[A" moves one row.
    const int count = first == 0 ? 1 : first;
    switch (final) {
    case 'A':
        CursorRow -= count;
        ClampRow();
        break;
    case 'B':
        CursorRow += count;
        ClampRow();
        break;
    case 'C':
        CursorColumn += count;
        ClampColumn();
        break;
    case 'D':
        CursorColumn -= count;
        ClampColumn();
        break;
    case 'G':
        // 'G' takes n, the number before any ';', as an absolute column.
        CursorColumn = n;
        ClampColumn();
        break;
    case 'H':
    case 'f':
        CursorRow = first;
        ClampRow();
        CursorColumn = rest;
        ClampColumn();
        break;
    case 'J':
        if (n == 0) {
            // At the home position, erasing from the cursor down covers the whole screen, so the
            // full erase is used instead of EraseToEnd.
            if (CursorRow == 1 && CursorColumn == 1)
                vt100_eraseSCREEN();
            else
                EraseToEnd();
        } else if (n == 1) {
            EraseFromStart();
        } else if (n == 2) {
            vt100_eraseSCREEN();
        }
        break;
    case 'K':
        // 0 blanks from the cursor to the row's end, 1 from the row's start to the cursor, and 2
        // the whole row; other values do nothing.
        if (n == 0)
            BlankCells(CursorRow, CursorColumn, Columns);
        else if (n == 1)
            BlankCells(CursorRow, 1, CursorColumn);
        else if (n == 2)
            BlankCells(CursorRow, 1, Columns);
        break;
    case 'S':
        // 'S' and 'T' move the cursor by one row whatever their count.
        ++CursorRow;
        ClampRow();
        break;
    case 'T':
        --CursorRow;
        ClampRow();
        break;
    case 'U':
        vt100_eraseSCREEN();
        break;
    case 'c':
        Reply("\x1b[?1;0c");
        break;
    case 'g':
        ResetTabStops();
        break;
    case 'h':
        // Only parameter 2 switches modes: "[2l" enters VT52 mode and "[2h" leaves it.
        if (n == 2)
            VT52Mode = false;
        break;
    case 'l':
        if (n == 2)
            VT52Mode = true;
        break;
    case 'm': {
        // Values are applied in order. For "[1;31m", BoldAdd becomes 8 first, then 31 reads as 31
        // because ValueOf stops at the final 'm'. An empty "[m" reads as 0 and resets.
        std::size_t from = 1;
        for (;;) {
            const std::size_t end = p.find(';', from);
            SelectGraphicRendition(ValueOf(p, from, end));
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        break;
    }
    case 'n':
        // 5 answers the status query, and 6 reports the cursor, for example row 3, column 10 as
        // ESC[3;10R.
        if (n == 5)
            Reply("\x1b[0n");
        else if (n == 6)
            Reply("\x1b[" + std::to_string(CursorRow) + ";" + std::to_string(CursorColumn) + "R");
        break;
    case 'r':
        // The scrolling area always ends at the last row; a missing top means the whole screen.
        ScrollTop = std::clamp(first, 1, m_rows);
        break;
    case 's':
        SaveCursor();
        break;
    case 'u':
        RestoreCursor();
        break;
    default:
        break;
    }
}

void VT100Screen::SelectGraphicRendition(int v)
{
    switch (v) {
    case 0:
        // This resets to the literal palette entries 7 and 0, not to DefaultTextColour and
        // DefaultBackColour.
        Current.Underline = Current.Italic = Current.Bold = false;
        BoldAdd = 0;
        BlinkOn = UnderlineOn = false;
        Current.TextColour = 7;
        Current.BackColour = 0;
        ForeCode = BackCode = 0;
        return;
    case 1:
        // Bold only takes effect as an offset of 8 on the palette index of a later colour 30..37;
        // Current.Bold is not set here.
        BoldAdd = 8;
        return;
    case 4:
        Current.Underline = true;
        UnderlineOn = true;
        return;
    case 5:
    case 6:
        Current.Italic = true;
        BlinkOn = true;
        return;
    case 7:
        // Reverse swaps the default colours, not the current ones.
        Current.TextColour = DefaultBackColour;
        Current.BackColour = DefaultTextColour;
        return;
    case 8:
        // Both colours are saved, then the text is drawn in the background colour; 27 restores the
        // text colour saved here.
        SavedTextColour = Current.TextColour;
        SavedBackColour = Current.BackColour;
        Current.TextColour = SavedBackColour;
        return;
    case 21:
    case 22:
        BoldAdd = 0;
        Current.Bold = false;
        return;
    case 24:
        Current.Underline = false;
        UnderlineOn = false;
        return;
    case 25:
        BlinkOn = false;
        Current.Italic = false;
        return;
    case 27:
        Current.TextColour = SavedTextColour;
        return;
    default:
        break;
    }
    if (v >= 30 && v <= 37) {
        // Example: with bold on, 31 gives AnsiToPalette(1) + 8 and ForeCode 61, and with underline
        // as well ForeCode becomes 121.
        Current.TextColour = AnsiToPalette(v - 30) + BoldAdd;
        ForeCode = static_cast<unsigned char>(v + (BoldAdd == 8 ? 30 : 0) + (UnderlineOn ? 60 : 0));
    } else if (v >= 40 && v <= 47) {
        Current.BackColour = AnsiToPalette(v - 40);
        // Blink adds 30 to the background code, so 41 becomes 71.
        BackCode = static_cast<unsigned char>(v + (BlinkOn ? 30 : 0));
    }
}

// In VT52 mode each byte after ESC is a whole command with no parameters, so every byte ends
// escape mode and clears the buffer.
void VT100Screen::HandleVT52Escape(unsigned char b)
{
    switch (b) {
    case 'A':
        --CursorRow;
        ClampRow();
        break;
    case 'B':
        ++CursorRow;
        ClampRow();
        break;
    case 'C':
        ++CursorColumn;
        ClampColumn();
        break;
    case 'D':
        --CursorColumn;
        ClampColumn();
        break;
    case 'H':
        CursorRow = 1;
        CursorColumn = 1;
        break;
    case 'J':
        EraseToEnd();
        break;
    case 'K':
        BlankCells(CursorRow, CursorColumn, Columns);
        break;
    case 'Z':
        // This is the VT52 identity answer, which differs from the ANSI mode's.
        Reply("\x1b/Z");
        break;
    case '<':
        VT52Mode = false;
        break;
    default:
        break;
    }
    EscapeMode = false;
    EscapeBuffer.clear();
}

} // namespace vt100
