/*
 * The widget serves as the screen model's host. Every character, erase and scroll the model
 * reports is drawn at once into an offscreen picture sized to whole cells, and paintEvent copies
 * that picture to the widget. The cursor is never part of the picture: a half-second timer toggles
 * a flag, and paintEvent inverts the cursor's cell by XOR. SetCursor stops the blinking and
 * remembers whether the cursor was showing. Keys become escape sequences or single characters sent
 * through SendData, and so do the model's replies. FitToCells sizes the cells and picture from the
 * font before any drawing, and Repaint rebuilds the whole picture from the model's buffers.
 */
#include "terminal/VT100Control.h"

#include "core/helpers/ByteText.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using vt100::Rendition;

namespace {
constexpr int kBlinkInterval = 500;
constexpr char ESC = 27;
} // namespace

QColor VT100Control::Palette(int index)
{
    static const QColor colours[16] = {
        {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    };
    // An index outside 0 to 15 falls back to entry 0, black.
    return colours[index >= 0 && index < 16 ? index : 0];
}

VT100Control::VT100Control(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VT100Control1"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_font = QFont(QStringLiteral("Courier New"), 12);
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    m_cursorTimer.setInterval(kBlinkInterval);
    connect(&m_cursorTimer, &QTimer::timeout, this, &VT100Control::CursorTick);
    // The host is set before Init, so the model's Init reaches this widget's FitToCells and the
    // picture gets created.
    m_screen.SetHost(this);
    Init();
}

void VT100Control::Init()
{
    m_cursorDrawn = false;
    m_screen.Init();
    // Until the first Init has run, Repaint does nothing.
    m_ready = true;
}

void VT100Control::WriteChar(uchar ch)
{
    // The flag is passed on with every byte, so a change to Trace takes effect at the next
    // character.
    m_screen.Trace = Trace;
    m_screen.WriteChar(ch);
}

void VT100Control::vt100_eraseSCREEN()
{
    m_screen.vt100_eraseSCREEN();
}

QSize VT100Control::sizeHint() const
{
    // With the default cells of 8 by 16 pixels, 80 columns and 25 rows give 640 by 400.
    return QSize(qRound(vt100::Columns * m_cellWidth), qRound(m_screen.RowCount() * m_cellHeight));
}

void VT100Control::FitToCells()
{
    // The metrics are taken from the plain face, so bold or italic runs never change the cell
    // size.
    m_font.setUnderline(false);
    m_font.setItalic(false);
    m_font.setBold(false);
    const QFontMetricsF metrics(m_font);
    m_cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    // Whole pixels: a scroll moves the picture by one row, and a fraction lost at each scroll
    // would carry the old lines up until the top row is cut.
    m_cellHeight = std::ceil(metrics.height());
    const QSize size = sizeHint();
    setFixedSize(size);
    // The picture is replaced, and starts black, only when the size changes; otherwise its content
    // is kept.
    if (m_picture.size() != size) {
        m_picture = QImage(size, QImage::Format_RGB32);
        m_picture.fill(Palette(0));
    }
}

QRect VT100Control::CellRect(int row, int column, int count) const
{
    // Both edges are rounded from the grid instead of adding a rounded width, so neighbouring
    // cells meet without gaps. With a width of 7.5, column 2 spans x 8 to 15 and column 3 spans 15
    // to 23.
    const int x = qRound((column - 1) * m_cellWidth);
    const int y = qRound((row - 1) * m_cellHeight);
    const int right = qRound((column - 1 + count) * m_cellWidth);
    const int bottom = qRound(row * m_cellHeight);
    return QRect(x, y, right - x, bottom - y);
}

void VT100Control::DrawText(int row, int column, const char *text, int count, const Rendition &rendition)
{
    if (m_picture.isNull() || count <= 0)
        return;
    QPainter painter(&m_picture);
    QFont font = m_font;
    font.setUnderline(rendition.Underline);
    font.setItalic(rendition.Italic);
    font.setBold(rendition.Bold);
    painter.setFont(font);
    const QRect run = CellRect(row, column, count);
    // The whole run is filled first, so skipped spaces still show the rendition's background.
    painter.fillRect(run, Palette(rendition.BackColour));
    painter.setPen(Palette(rendition.TextColour));
    const double ascent = QFontMetricsF(font).ascent();
    // One cell per character keeps the columns exact whatever font stands in for the chosen one.
    for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == ' ')
            continue;
        const QRect cell = CellRect(row, column + i);
        painter.drawText(QPointF(cell.x(), cell.y() + ascent), QString(qhs::ByteText::CharFromByte(byte)));
    }
    update(run);
}

void VT100Control::ScrollArea(int scrollTop, int cursorRow, const Rendition &rendition)
{
    if (!m_picture.isNull()) {
        const int top = qRound((scrollTop - 1) * m_cellHeight);
        const int bottom = qRound(m_screen.RowCount() * m_cellHeight);
        const int step = qRound(m_cellHeight);
        // Everything below the scroll top is moved up one row by copying. When the region is one
        // row or less, nothing is moved. The row at cursorRow is then painted over with blanks in
        // the given rendition.
        if (bottom - top > step) {
            const QImage moved = m_picture.copy(0, top + step, m_picture.width(), bottom - top - step);
            QPainter painter(&m_picture);
            painter.drawImage(QPoint(0, top), moved);
        }
        update(0, top, m_picture.width(), bottom - top);
    }
    static const std::string blanks(vt100::Columns, ' ');
    DrawText(cursorRow, 1, blanks.data(), vt100::Columns, rendition);
}

void VT100Control::ClearSurface()
{
    if (!m_picture.isNull())
        m_picture.fill(Palette(0));
    update();
}

void VT100Control::StopCursorBlink()
{
    m_cursorTimer.stop();
}

void VT100Control::Beep()
{
    QApplication::beep();
}

void VT100Control::SendReply(const std::string &data)
{
    emit SendData(qhs::ByteText::FromBytes(data.data(), static_cast<qsizetype>(data.size())));
}

void VT100Control::Repaint()
{
    if (!m_ready)
        return;
    FitToCells();
    m_screen.Repaint();
    update();
}

int VT100Control::RowsFitting(int height) const
{
    // For example, a height of 410 with 16-pixel cells gives 25 rows.
    return std::max(1, int(std::floor(height / m_cellHeight)));
}

void VT100Control::SetRowCount(int rows)
{
    // An unchanged count does nothing and emits no SizeChanged.
    if (rows == m_screen.RowCount())
        return;
    m_screen.SetRowCount(rows);
    // The picture is redrawn at the new size before the new size is reported.
    Repaint();
    emit SizeChanged(vt100::Columns, m_screen.RowCount());
}

void VT100Control::ShowCursor()
{
    m_cursorDrawn = true;
    // Only the flag is set and the cell is scheduled for repainting; the inversion itself is drawn
    // in paintEvent.
    update(CellRect(m_screen.CursorRow, m_screen.CursorColumn));
}

void VT100Control::HideCursor()
{
    if (!m_cursorDrawn)
        return;
    m_cursorDrawn = false;
    update(CellRect(m_screen.CursorRow, m_screen.CursorColumn));
}

void VT100Control::CursorTick()
{
    if (m_cursorSuppressed)
        return;
    if (m_cursorDrawn)
        HideCursor();
    else
        ShowCursor();
}

void VT100Control::SetCursor(bool visible)
{
    if (!visible) {
        m_cursorSuppressed = true;
        m_cursorTimer.stop();
        // The current state is remembered, so showing the cursor again restores it as it was when
        // hidden. The timer is restarted either way.
        m_rememberedDrawn = m_cursorDrawn;
        HideCursor();
        return;
    }
    m_cursorSuppressed = false;
    m_cursorTimer.start();
    if (m_rememberedDrawn)
        ShowCursor();
}

void VT100Control::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    if (m_cursorDrawn) {
        // XOR with white inverts the cell only on the widget. The picture stays untouched, so
        // hiding the cursor needs nothing more than a repaint.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(CellRect(m_screen.CursorRow, m_screen.CursorColumn), Qt::white);
    }
}

bool VT100Control::focusNextPrevChild(bool)
{
    // Returning false keeps Tab from moving the focus, so it reaches keyPressEvent.
    return false; // Tab belongs to the host
}

void VT100Control::keyPressEvent(QKeyEvent *event)
{
    // Cursor keys, Home, End and F1 to F4 send ESC followed by the sequence; Up, for example,
    // sends ESC [ A.
    const char *sequence = nullptr;
    switch (event->key()) {
    case Qt::Key_End:
        sequence = "[K";
        break;
    case Qt::Key_Home:
        sequence = "[H";
        break;
    case Qt::Key_Left:
        sequence = "[D";
        break;
    case Qt::Key_Up:
        sequence = "[A";
        break;
    case Qt::Key_Right:
        sequence = "[C";
        break;
    case Qt::Key_Down:
        sequence = "[B";
        break;
    case Qt::Key_F1:
        sequence = "OP";
        break;
    case Qt::Key_F2:
        sequence = "OQ";
        break;
    case Qt::Key_F3:
        sequence = "OR";
        break;
    case Qt::Key_F4:
        sequence = "OS";
        break;
    default:
        break;
    }
    if (sequence) {
        emit SendData(QString(QLatin1Char(ESC)) + QLatin1String(sequence));
        return;
    }
    // Typed characters go to the host one at a time; nothing is echoed here.
    for (const QChar ch : event->text()) {
        // Characters that ByteFromChar maps to no byte, shown by a negative result, are dropped.
        if (qhs::ByteText::ByteFromChar(ch) >= 0)
            emit SendData(QString(ch));
    }
}
