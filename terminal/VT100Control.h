#pragma once
// The terminal widget: draws the screen model's changes at once into its picture, shows a
// blinking inversion cursor and turns the user's keys into bytes for the host.
#include "terminal/VT100Screen.h"

#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>

class VT100Control : public QWidget, private vt100::VT100Host
{
    Q_OBJECT
public:
    explicit VT100Control(QWidget *parent = nullptr);

    void WriteChar(uchar ch);
    void vt100_eraseSCREEN();
    void Init();
    // Rebuilds the picture from the screen buffers.
    void Repaint();
    // The rows that fit a height (at least one), and the screen made that many rows tall; a change
    // is drawn at once and reported through SizeChanged.
    int RowsFitting(int height) const;
    void SetRowCount(int rows);

    // Shows (true) or hides (false) the blinking cursor; reads whether it blinks.
    bool Cursor() const { return m_cursorTimer.isActive(); }
    void SetCursor(bool visible);

    bool Trace = false;

    const vt100::VT100Screen &Screen() const { return m_screen; }
    double CellWidth() const { return m_cellWidth; }
    double CellHeight() const { return m_cellHeight; }
    bool CursorDrawn() const { return m_cursorDrawn; }
    const QImage &Picture() const { return m_picture; }
    QSize sizeHint() const override;

    // The classic 16-colour palette.
    static QColor Palette(int index);

signals:
    void SendData(const QString &data);
    void SizeChanged(int columns, int rows);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void DrawText(int row, int column, const char *text, int count,
                  const vt100::Rendition &rendition) override;
    void ScrollArea(int scrollTop, int cursorRow, const vt100::Rendition &rendition) override;
    void ClearSurface() override;
    void FitToCells() override;
    void StopCursorBlink() override;
    void Beep() override;
    void SendReply(const std::string &data) override;

    QRect CellRect(int row, int column, int count = 1) const;
    void ShowCursor();
    void HideCursor();
    void CursorTick();

    QFont m_font;
    double m_cellWidth = 8;
    double m_cellHeight = 16;
    QImage m_picture;
    QTimer m_cursorTimer;
    bool m_cursorDrawn = false;
    bool m_cursorSuppressed = false;
    bool m_rememberedDrawn = false;
    bool m_ready = false;
    vt100::VT100Screen m_screen;
};
