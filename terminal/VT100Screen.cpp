#include "terminal/VT100Screen.h"

#include <algorithm>
#include <cstring>

namespace vt100 {

namespace {

constexpr unsigned char ESC = 27;
constexpr std::size_t kMaxSequence = 15;

// Letters of the Windows-1252 code page: they end a control sequence.
constexpr std::array<bool, 256> MakeLetterTable()
{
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
    for (std::size_t i = from; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 32767);
    return value;
}

} // namespace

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
    for (int r = 0; r <= m_rows; ++r) {
        TextRows[r].fill(' ');
        ForeRows[r].fill(0);
        BackRows[r].fill(0);
    }
}

void VT100Screen::ResetTabStops()
{
    TabStops.fill(false);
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
        --CursorColumn;
        ClampColumn();
        break;
    case 9: {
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
        PutChar(b);
        break;
    }
}

void VT100Screen::PutChar(unsigned char b)
{
    if (m_host) {
        const char ch = static_cast<char>(b);
        m_host->DrawText(CursorRow, CursorColumn, &ch, 1, Current);
    }
    TextRows[CursorRow][CursorColumn - 1] = b;
    ForeRows[CursorRow][CursorColumn - 1] = ForeCode;
    BackRows[CursorRow][CursorColumn - 1] = BackCode;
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

void VT100Screen::HandleEscape(unsigned char b)
{
    if (EscapeBuffer.empty()) {
        switch (b) {
        case '[':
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
        EscapeMode = false;
        return;
    }
    EscapeBuffer.push_back(static_cast<char>(b));
    if (!kLetters[b]) {
        if (EscapeBuffer.size() > kMaxSequence) {
            EscapeMode = false;
        } else if (b == '!') {
            EscapeMode = false;
            EscapeBuffer.clear();
        }
        return;
    }
    RunControlSequence(b);
    EscapeMode = false;
    EscapeBuffer.clear();
}

void VT100Screen::BlankCells(int row, int fromColumn, int toColumn)
{
    if (fromColumn > toColumn)
        return;
    std::fill(TextRows[row].begin() + fromColumn - 1, TextRows[row].begin() + toColumn, ' ');
    std::fill(ForeRows[row].begin() + fromColumn - 1, ForeRows[row].begin() + toColumn, 0);
    std::fill(BackRows[row].begin() + fromColumn - 1, BackRows[row].begin() + toColumn, 0);
    if (m_host) {
        static const std::string blanks(Columns, ' ');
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
    BlankCells(CursorRow, 1, CursorColumn);
}

void VT100Screen::RunControlSequence(unsigned char final)
{
    // P is the buffer without its "["; the final letter stays in it and never disturbs a value.
    const std::string &p = EscapeBuffer;
    const std::size_t semicolon = p.find(';');
    const int n = ValueOf(p, 1);
    const int first = ValueOf(p, 1, semicolon);
    const int rest = semicolon == std::string::npos ? 0 : ValueOf(p, semicolon + 1);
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
        if (n == 0)
            BlankCells(CursorRow, CursorColumn, Columns);
        else if (n == 1)
            BlankCells(CursorRow, 1, CursorColumn);
        else if (n == 2)
            BlankCells(CursorRow, 1, Columns);
        break;
    case 'S':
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
        if (n == 2)
            VT52Mode = false;
        break;
    case 'l':
        if (n == 2)
            VT52Mode = true;
        break;
    case 'm': {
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
        Current.Underline = Current.Italic = Current.Bold = false;
        BoldAdd = 0;
        BlinkOn = UnderlineOn = false;
        Current.TextColour = 7;
        Current.BackColour = 0;
        ForeCode = BackCode = 0;
        return;
    case 1:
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
        Current.TextColour = DefaultBackColour;
        Current.BackColour = DefaultTextColour;
        return;
    case 8:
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
        Current.TextColour = AnsiToPalette(v - 30) + BoldAdd;
        ForeCode = static_cast<unsigned char>(v + (BoldAdd == 8 ? 30 : 0) + (UnderlineOn ? 60 : 0));
    } else if (v >= 40 && v <= 47) {
        Current.BackColour = AnsiToPalette(v - 40);
        BackCode = static_cast<unsigned char>(v + (BlinkOn ? 30 : 0));
    }
}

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

void VT100Screen::ApplyAttributeCode(int code)
{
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
    const unsigned char keptFore = ForeCode;
    const unsigned char keptBack = BackCode;
    ApplyAttributeCode(0);
    for (int r = 1; r <= m_rows; ++r) {
        const Row &fore = ForeRows[r];
        const Row &back = BackRows[r];
        const char *text = reinterpret_cast<const char *>(TextRows[r].data());
        const bool plain = std::all_of(fore.begin(), fore.end(), [](unsigned char c) { return c == 0; }) &&
                           std::all_of(back.begin(), back.end(), [](unsigned char c) { return c == 0; });
        if (plain) {
            if (ForeCode != 0 || BackCode != 0)
                ApplyAttributeCode(0);
            m_host->DrawText(r, 1, text, Columns, Current);
            continue;
        }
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
            stalled = n == 0;
            if (n > 0)
                m_host->DrawText(r, c, text + c - 1, n, Current);
            left -= n;
            if (left == 0)
                break;
            c += n;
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
        buffer->erase(buffer->begin() + 1, buffer->begin() + 1 + dropped);
        Row blank{};
        blank.fill(buffer == &TextRows ? ' ' : 0);
        buffer->resize(std::size_t(rows) + 1, blank);
    }
    m_rows = rows;
    CursorRow -= dropped;
    SavedRow = std::clamp(SavedRow - dropped, 1, m_rows);
    ClampRow();
    ScrollTop = std::clamp(ScrollTop, 1, m_rows);
}

std::string VT100Screen::RowText(int row) const
{
    if (row < 1 || row > m_rows)
        return std::string(Columns, ' ');
    return std::string(reinterpret_cast<const char *>(TextRows[row].data()), Columns);
}

} // namespace vt100
