#pragma once
// Screen model of the VT100/VT52 terminal: interprets the host's byte stream, keeps the three
// screen buffers and the cursor, and hands every visible change to a drawing host. Plain C++ so
// it can be tested and measured without a window.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vt100 {

// The rows of a new screen; the widget fits the rows to its pane.
constexpr int DefaultRows = 25;
constexpr int Columns = 80;

// What the next drawn cell uses: palette colours (0..15) and font flags.
struct Rendition
{
    int TextColour = 7;
    int BackColour = 0;
    bool Underline = false;
    bool Italic = false;
    bool Bold = false;
    bool operator==(const Rendition &) const = default;
};

// The drawing, sound and reply side of the terminal; the widget implements it.
class VT100Host
{
public:
    virtual ~VT100Host() = default;
    // Draw count characters of text from (row, column) on that row.
    virtual void DrawText(int row, int column, const char *text, int count, const Rendition &rendition) = 0;
    // Scroll rows scrollTop..last up one row, then blank the cursor's row.
    virtual void ScrollArea(int scrollTop, int cursorRow, const Rendition &rendition) = 0;
    // Fill the whole surface with the background property.
    virtual void ClearSurface() = 0;
    // Size the surface to the screen's cells and measure the cell.
    virtual void FitToCells() {}
    virtual void StopCursorBlink() {}
    virtual void Beep() {}
    // Reply text for the host (status and identity answers).
    virtual void SendReply(const std::string &data) = 0;
};

// 1..rows x 1..80 cells in 0-based arrays; index 0 of the rows is spare.
using Row = std::array<unsigned char, Columns>;
using Buffer = std::vector<Row>;

int AnsiToPalette(int ansi);

class VT100Screen
{
public:
    explicit VT100Screen(VT100Host *host = nullptr);

    void SetHost(VT100Host *host) { m_host = host; }

    void WriteChar(unsigned char b);
    void Write(const unsigned char *data, std::size_t size);
    void vt100_eraseSCREEN();
    void Init();
    void ApplyAttributeCode(int code);
    // A foreground code, then a background code.
    void ApplyCodes(unsigned char fore, unsigned char back);
    // Redraws the whole picture from the buffers (plain rows in one call, others in runs).
    void Repaint();

    // The screen text of a row as 80 characters (for tests and the widget).
    std::string RowText(int row) const;

    int RowCount() const { return m_rows; }
    // Makes the screen rows tall: fewer rows give up the top ones (the cursor's row stays), more
    // add blank rows below. Does not draw.
    void SetRowCount(int rows);

    Buffer TextRows = Buffer(DefaultRows + 1);
    Buffer ForeRows = Buffer(DefaultRows + 1);
    Buffer BackRows = Buffer(DefaultRows + 1);

    int CursorColumn = 1;
    int CursorRow = 1;
    unsigned char ForeCode = 0;
    unsigned char BackCode = 0;
    int SavedColumn = 1;
    int SavedRow = 1;
    unsigned char SavedForeCode = 0;
    unsigned char SavedBackCode = 0;

    Rendition Current;
    int BoldAdd = 0;
    bool BlinkOn = false;
    bool UnderlineOn = false;
    int SavedTextColour = 0;
    int SavedBackColour = 0;
    int DefaultTextColour = 7;
    int DefaultBackColour = 0;

    bool EscapeMode = false;
    std::string EscapeBuffer;
    bool VT52Mode = false;
    int ScrollTop = 1;
    // Tab stop at column c when TabStops[c] is set.
    std::array<bool, Columns + 1> TabStops{};
    bool Trace = false;

private:
    void PutChar(unsigned char b);
    void ClampColumn();
    void ClampRow();
    void ScrollUp();
    void HandleEscape(unsigned char b);
    void HandleVT52Escape(unsigned char b);
    void RunControlSequence(unsigned char final);
    void SelectGraphicRendition(int v);
    void ResetTabStops();
    void ClearBuffers();
    void BlankCells(int row, int fromColumn, int toColumn);
    void EraseToEnd();
    void EraseFromStart();
    void SaveCursor();
    void RestoreCursor();
    void Reply(const std::string &text);

    VT100Host *m_host = nullptr;
    int m_rows = DefaultRows;
};

} // namespace vt100
