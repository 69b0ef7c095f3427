#include "mainwindow/cSplitter.h"
#include "core/errors/RunTimeError.h"
#include "mainwindow/LayoutMath.h"
#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace qhs {

namespace {

// The checkered bar drawn over the window while a bar is dragged by outline.
class DragOutlineBar : public QWidget
{
public:
    explicit DragOutlineBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SplitterDragOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

QString sourceName()
{
    return QCoreApplication::applicationName() + QStringLiteral(".cSplitter");
}

void checkIndex(int index)
{
    if (index != 1 && index != 2)
        throw RunTimeError(ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range"), sourceName());
}

} // namespace

cSplitter::cSplitter(QObject *parent) : QObject(parent) {}

cSplitter::~cSplitter()
{
    delete m_outline.data();
}

void cSplitter::SetFullDrag(bool value)
{
    m_fullDrag = value;
}

void cSplitter::SetOrientation(qint32 value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    Resize();
}

float cSplitter::Proportion()
{
    if (m_share > 1.0f)
        m_share = 1.0f;
    return m_share * 100.0f;
}

void cSplitter::SetProportion(float value)
{
    if (value < 0.0f || value > 100.0f)
        throw RunTimeError(380, QStringLiteral("Invalid property value"), sourceName());
    m_share = value / 100.0f;
    Resize();
}

void cSplitter::SetPosition(qint32 value)
{
    // Only the kept value of a closed pane closes it: a position past the far edge of a small
    // container (one carried from another view) is the room rule's to give way.
    const bool closed = value >= ClosedSecond;
    if (value == m_position && closed == m_secondCollapsed)
        return;
    m_position = value;
    m_secondCollapsed = closed;
    ClampPosition();
    ConvertPosition();
    Resize();
}

void cSplitter::SetSplitterSize(qint32 value)
{
    if (value == m_splitterSize)
        return;
    if (value < 0)
        throw RunTimeError(380, QStringLiteral("Invalid property value"), sourceName());
    m_splitterSize = value;
    Resize();
}

qint32 cSplitter::MinimumSize(int index) const
{
    checkIndex(index);
    return m_minimum[std::size_t(index - 1)];
}

void cSplitter::SetMinimumSize(int index, qint32 value)
{
    checkIndex(index);
    if (m_minimum[std::size_t(index - 1)] == value)
        return;
    m_minimum[std::size_t(index - 1)] = value;
    Resize();
}

qint32 cSplitter::MaximumSize(int index) const
{
    checkIndex(index);
    return m_maximum[std::size_t(index - 1)];
}

void cSplitter::SetMaximumSize(int index, qint32 value)
{
    checkIndex(index);
    m_maximum[std::size_t(index - 1)] = value; // takes effect at the next layout
}

qint32 cSplitter::RoomMinimum(int index) const
{
    checkIndex(index);
    return m_roomMinimum[std::size_t(index - 1)];
}

void cSplitter::SetRoomMinimum(int index, qint32 value)
{
    checkIndex(index);
    m_roomMinimum[std::size_t(index - 1)] = std::max(0, value);
    Resize();
}

qint32 cSplitter::ShownPosition() const
{
    return roomPosition(m_position, m_secondCollapsed);
}

qint32 cSplitter::roomPosition(qint32 wanted, bool secondCollapsed) const
{
    const qint32 least1 = m_roomMinimum[0];
    const qint32 least2 = m_roomMinimum[1];
    if (!m_container || secondCollapsed || least1 + least2 == 0)
        return wanted;
    // A container too small for both (one the user made so) keeps the position set.
    const qint32 room = std::max(0, extent() - m_splitterSize);
    if (room < least1 + least2)
        return wanted;
    return std::min(wanted, room - least2);
}

qint32 cSplitter::farEdge() const
{
    return extent() - m_splitterSize - std::max(0, m_minimum[1]);
}

void cSplitter::dragTo(float X, float Y)
{
    m_position = positionFromPointer(pointerFromEvent(X, Y));
    ClampPosition();
    // The bar stops where the second pane keeps its least size, unless dragged as far as it goes:
    // the second pane is then the user's to close.
    m_secondCollapsed = m_position >= farEdge();
    m_position = ShownPosition();
}

void cSplitter::bind(ui::PictureBox *pane1, ui::PictureBox *pane2)
{
    if (!m_container && pane1)
        m_container = qobject_cast<ui::PictureBox *>(pane1->Container());
    m_pane1 = pane1;
    m_pane2 = pane2;
    pane1->SetContainer(m_container);
    pane2->SetContainer(m_container);
    // The size cursor is the container's, which its children would inherit: the panes keep their own.
    for (ui::PictureBox *pane : {pane1, pane2})
        if (!pane->testAttribute(Qt::WA_SetCursor))
            pane->setCursor(Qt::ArrowCursor);
    Resize();
}

int cSplitter::extent() const
{
    const QRect client = m_container->contentsRect();
    return m_orientation == 1 ? client.height() : client.width();
}

void cSplitter::Resize()
{
    if (!bound())
        return;
    if (m_secondCollapsed) {
        // A closed pane stays closed at the far edge of a container that grows.
        m_position = farEdge();
        ClampPosition();
    } else if (m_keepProportion) {
        m_position = qint32(RoundHalfEven(double(m_share) * extent()));
        ClampPosition();
    }
    ArrangePanes();
}

void cSplitter::ClampPosition()
{
    if (!m_container)
        return;
    const int total = extent();
    auto pane2 = [&] { return total - m_position - m_splitterSize; };
    if (m_maximum[1] > 0 && pane2() > m_maximum[1])
        m_position = total - m_maximum[1] - m_splitterSize;
    if (m_maximum[0] > 0 && m_position > m_maximum[0])
        m_position = m_maximum[0];
    if (m_minimum[1] > 0 && pane2() < m_minimum[1])
        m_position = total - m_minimum[1] - m_splitterSize;
    if (m_minimum[0] > 0 && m_position < m_minimum[0])
        m_position = m_minimum[0];
}

void cSplitter::ArrangePanes()
{
    const int scale = m_container->ScaleMode();
    const double width = m_container->ScaleWidth();
    const double height = m_container->ScaleHeight();
    // A pane that refuses its size (negative) is left; the other still moves.
    auto move = [](ui::PictureBox *pane, double l, double t, double w, double h) {
        try {
            pane->Move(l, t, w, h);
        } catch (...) {
        }
    };
    const qint32 position = ShownPosition();
    if (m_orientation == 1) {
        const double h = ui::ScaleValue(position, ui::vbPixels, scale);
        move(m_pane1, 0, 0, width, h);
        const double t = h + ui::ScaleValue(m_splitterSize, ui::vbPixels, scale);
        move(m_pane2, 0, t, width, height - t);
    } else {
        const double w = ui::ScaleValue(position, ui::vbPixels, scale);
        move(m_pane1, 0, 0, w, height);
        const double l = w + ui::ScaleValue(m_splitterSize, ui::vbPixels, scale);
        move(m_pane2, l, 0, width - l, height);
    }
}

void cSplitter::ConvertPosition()
{
    if (!m_container)
        return;
    const int total = extent();
    if (total > 0) // a container without size keeps the share it had
        m_share = float(m_position) / float(total);
}

QPoint cSplitter::pointerFromEvent(float X, float Y) const
{
    // The event's position in the container's scale, on the screen.
    const int scale = m_container->ScaleMode();
    const QPointF inner(ui::ScaleValue(X, scale, ui::vbPixels), ui::ScaleValue(Y, scale, ui::vbPixels));
    return m_container->mapToGlobal((inner + m_container->contentsRect().topLeft()).toPoint());
}

qint32 cSplitter::positionFromPointer(const QPoint &pointer) const
{
    return m_dragStartPosition +
           (m_orientation == 1 ? pointer.y() - m_dragStart.y() : pointer.x() - m_dragStart.x());
}

QRect cSplitter::barRectangle() const
{
    const QRect window(m_container->mapToGlobal(QPoint(0, 0)), m_container->size());
    if (m_orientation == 2)
        return QRect(window.left() + m_position, window.top(), m_splitterSize, window.height());
    return QRect(window.left(), window.top() + m_position, window.width(), m_splitterSize);
}

void cSplitter::DrawDragBar(bool show)
{
    if (!show) {
        if (m_outline)
            m_outline->hide();
        return;
    }
    QWidget *top = m_container->window();
    if (!m_outline)
        m_outline = new DragOutlineBar(top);
    const QRect bar = barRectangle();
    m_outline->setGeometry(QRect(top->mapFromGlobal(bar.topLeft()), bar.size()));
    m_outline->raise();
    m_outline->show();
}

QWidget *cSplitter::DragOutline() const
{
    return m_outline && m_outline->isVisible() ? m_outline.data() : nullptr;
}

void cSplitter::MouseDown(qint16 Button, qint16, float X, float Y)
{
    if (Button != 1)
        return;
    bool cancel = false;
    emit Split(X, Y, cancel);
    if (cancel)
        return;
    m_dragging = true;
    m_dragStart = pointerFromEvent(X, Y);
    // From where the bar shows, which a small container may have moved from the Position set.
    m_dragStartPosition = ShownPosition();
    // The grab keeps the moves coming to the container while the pointer leaves it.
    if (m_container->isVisible())
        m_container->grabMouse();
    if (!m_fullDrag)
        DrawDragBar(true);
}

void cSplitter::MouseMove(qint16, qint16, float X, float Y)
{
    if (!bound())
        return;
    m_container->setCursor(m_orientation == 1 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    if (!m_dragging)
        return;
    dragTo(X, Y);
    if (m_fullDrag)
        ArrangePanes();
    else
        DrawDragBar(true);
}

void cSplitter::MouseUp(qint16, qint16, float X, float Y)
{
    if (!bound() || !m_dragging)
        return;
    m_container->releaseMouse();
    DrawDragBar(false);
    dragTo(X, Y);
    ArrangePanes();
    ConvertPosition();
    m_dragging = false;
}

} // namespace qhs
