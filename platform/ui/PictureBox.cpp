/*
 * Converts positions and sizes between pixels and twips for controls placed in a pane, and
 * implements the pane itself: a QFrame that keeps its own scale mode, draws an optional picture
 * and printed text lines inside its frame, and reports resizes and mouse input as signals with
 * coordinates in that scale. The free functions take the scale from the widget's parent: a
 * PictureBox parent's ScaleMode, else a "ScaleMode" property, else pixels. Both resizeEvent and
 * Move go through raiseResize, which emits Resize only when the size differs from the last one
 * reported.
 */
#include "platform/ui/PictureBox.h"
#include "platform/ui/IconContrast.h"
#include "platform/ui/ThemePainter.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace qhs::ui {

// Only the pixel and twip pair changes the value, e.g. 10 pixels give 150 twips and 150 twips give
// 10 pixels; any other pair, including an unknown mode, returns the value unchanged.
double ScaleValue(double value, int fromScale, int toScale)
{
    if (fromScale == toScale)
        return value;
    if (fromScale == vbPixels && toScale == vbTwips)
        return value * TwipsPerPixel;
    if (fromScale == vbTwips && toScale == vbPixels)
        return value / TwipsPerPixel;
    return value;
}

// A PictureBox parent is asked directly, so its SetScaleMode takes effect; other parents need the
// "ScaleMode" property; with no parent, positions are in pixels.
int ContainerScale(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const PictureBox *>(widget ? widget->parentWidget() : nullptr))
        return box->ScaleMode();
    if (widget && widget->parentWidget()) {
        const QVariant scale = widget->parentWidget()->property("ScaleMode");
        if (scale.isValid())
            return scale.toInt();
    }
    return vbPixels;
}

namespace {
double toUnits(const QWidget *widget, int pixels)
{
    return ScaleValue(pixels, vbPixels, ContainerScale(widget));
}
// Rounds to the nearest pixel, so 100 twips become 7 pixels and read back as 105 twips.
int toPixels(const QWidget *widget, double units)
{
    return int(std::lround(ScaleValue(units, ContainerScale(widget), vbPixels)));
}
// Scale-mode values of pixels and twips for "offset" in the container, which may have a frame.
QPoint origin(const QWidget *widget)
{
    // A framed parent places children from its contents rectangle, so with a 1-pixel border a
    // child at x = 1 reads Left 0.
    if (const auto *frame = qobject_cast<const QFrame *>(widget->parentWidget()))
        return frame->contentsRect().topLeft();
    return {};
}
// Print columns are 14 characters wide.
int PrintColumnWidth(const QFontMetrics &metrics)
{
    // With a font whose '0' is 7 pixels wide, columns are 98 pixels apart.
    return 14 * metrics.horizontalAdvance(QLatin1Char('0'));
}
} // namespace

double LeftOf(const QWidget *widget)
{
    return toUnits(widget, widget->x() - origin(widget).x());
}
double TopOf(const QWidget *widget)
{
    return toUnits(widget, widget->y() - origin(widget).y());
}
double WidthOf(const QWidget *widget)
{
    return toUnits(widget, widget->width());
}
double HeightOf(const QWidget *widget)
{
    return toUnits(widget, widget->height());
}

void MoveWidget(QWidget *widget, double left, double top, double width, double height)
{
    // The check comes before any conversion, so a refused move leaves the geometry as it was.
    if (width < 0 || height < 0)
        throw InvalidPropertyValue("Invalid property value");
    const QPoint o = origin(widget);
    widget->setGeometry(toPixels(widget, left) + o.x(), toPixels(widget, top) + o.y(),
                        toPixels(widget, width), toPixels(widget, height));
}

void SetLeftOf(QWidget *widget, double left)
{
    // Only x is converted; y keeps its current pixel value. SetTopOf does the same the other way
    // round.
    widget->move(toPixels(widget, left) + origin(widget).x(), widget->y());
}

void SetTopOf(QWidget *widget, double top)
{
    widget->move(widget->x(), toPixels(widget, top) + origin(widget).y());
}

PictureBox::PictureBox(QWidget *parent, int scaleMode) : QFrame(parent), m_scaleMode(scaleMode)
{
    // The property gives children in other code paths the scale; mouse tracking makes MouseMove
    // fire with no button held.
    setProperty("ScaleMode", scaleMode);
    setMouseTracking(true);
    SetBorderStyle(1);
}

// Excludes the frame: a 100-pixel pane with a 1-pixel border in twips gives 98 × 15 = 1470.
double PictureBox::ScaleWidth() const
{
    return ScaleValue(contentsRect().width(), vbPixels, m_scaleMode);
}

double PictureBox::ScaleHeight() const
{
    return ScaleValue(contentsRect().height(), vbPixels, m_scaleMode);
}

void PictureBox::Move(double left, double top, double width, double height)
{
    const QSize before = size();
    MoveWidget(this, left, top, width, height);
    // Hidden widgets get their resize event only when shown: the cascade runs here instead.
    if (size() != before)
        raiseResize(size());
}

void PictureBox::SetBorderStyle(int style)
{
    m_borderStyle = style;
    // Any non-zero style gives the same sunken panel.
    if (style == 0) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    }
}

void PictureBox::SetBackColor(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    // Text on the pane, and on the bars it holds, in the colour that reads on it.
    pal.setColor(QPalette::WindowText, IsDark(colour) ? QColor(Qt::white) : QColor(Qt::black));
    setPalette(pal);
    // Without auto-fill the palette's Window colour would not be painted behind the pane.
    setAutoFillBackground(true);
}

void PictureBox::SetThemedBackground(bool on)
{
    m_themed = on;
    update();
}

void PictureBox::SetContainer(QWidget *container)
{
    if (parentWidget() != container)
        setParent(container);
    // Reparenting hides a widget in Qt, so it is shown again even when the parent did not change.
    show();
}

void PictureBox::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void PictureBox::Print(const QString &line)
{
    m_printed << line;
    update();
}

void PictureBox::Cls()
{
    m_printed.clear();
    update();
}

int PictureBox::PrintedRight() const
{
    // Measures tabs with the same column width paintEvent uses, so the result matches what is
    // drawn; with a 1-pixel border and a 50-pixel line it returns 51.
    const QFontMetrics metrics(font());
    int right = 0;
    for (const QString &line : m_printed)
        right = qMax(
            right,
            metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs, line, PrintColumnWidth(metrics)).width());
    return right == 0 ? 0 : contentsRect().left() + right;
}

void PictureBox::raiseResize(const QSize &size)
{
    // m_lastResized starts at (-1, -1), so the first size always emits; a Move followed by the
    // resizeEvent for the same size emits once.
    if (size == m_lastResized)
        return;
    m_lastResized = size;
    emit Resize();
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    raiseResize(size());
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    // The tab body is painted first so the frame, picture and text lie over it.
    if (m_themed) {
        QPainter painter(this);
        DrawTabPart(painter, this, rect(), TabPart::Body);
    }
    QFrame::paintEvent(event);
    if (m_picture.isNull() && m_printed.isEmpty())
        return;
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.setClipRect(inside);
    if (!m_picture.isNull())
        painter.drawImage(inside.topLeft(), m_picture);
    if (!m_printed.isEmpty()) {
        const QFontMetrics metrics(font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(PrintColumnWidth(metrics));
        painter.setPen(palette().color(QPalette::WindowText));
        // Lines sit one lineSpacing apart with no wrapping; lines past the bottom are clipped
        // away.
        for (qsizetype i = 0; i < m_printed.size(); ++i)
            painter.drawText(QRectF(inside.left(), inside.top() + i * metrics.lineSpacing(), inside.width(),
                                    metrics.lineSpacing()),
                             m_printed.at(i), option);
    }
}

void PictureBox::forwardMouse(QMouseEvent *event, int kind)
{
    // A move reports every button held, a press or release only the button that changed: a left
    // drag with Ctrl gives MouseMove(1, 2, x, y).
    Qt::MouseButtons buttons = kind == 1 ? event->buttons() : Qt::MouseButtons(event->button());
    qint16 button = 0;
    if (buttons & Qt::LeftButton)
        button |= 1;
    if (buttons & Qt::RightButton)
        button |= 2;
    if (buttons & Qt::MiddleButton)
        button |= 4;
    qint16 shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (event->modifiers() & Qt::AltModifier)
        shift |= 4;
    // Relative to the inside: in a twips pane with a 1-pixel border, the pixel at (11, 11) reports
    // (150, 150).
    const QPointF inner = event->position() - contentsRect().topLeft();
    const float x = float(ScaleValue(inner.x(), vbPixels, m_scaleMode));
    const float y = float(ScaleValue(inner.y(), vbPixels, m_scaleMode));
    // kind 0 is a press, 1 a move, anything else a release.
    if (kind == 0)
        emit MouseDown(button, shift, x, y);
    else if (kind == 1)
        emit MouseMove(button, shift, x, y);
    else
        emit MouseUp(button, shift, x, y);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    forwardMouse(event, 0);
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    forwardMouse(event, 1);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    forwardMouse(event, 2);
}

} // namespace qhs::ui
