#pragma once
// Divides a container pane into two panes with a bar the user drags. The bar is the strip the two
// panes leave uncovered, so the container's mouse events are the bar's; the owner forwards them.
// Position, SplitterSize and the limits are pixels; the panes are moved in the container's scale.
// Without FullDrag a checkered outline follows the pointer and the panes move at the release.
#include "platform/ui/PictureBox.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>

class QWidget;

namespace qhs {

class cSplitter : public QObject
{
    Q_OBJECT
public:
    explicit cSplitter(QObject *parent = nullptr);
    ~cSplitter() override;

    bool FullDrag() const { return m_fullDrag; }
    void SetFullDrag(bool value);
    qint32 Orientation() const { return m_orientation; }
    void SetOrientation(qint32 value);
    // Percent; 0 to 100, else error 380.
    float Proportion();
    void SetProportion(float value);
    qint32 Position() const { return m_position; }
    // ClosedSecond closes the second pane to its MinimumSize: it stays closed while the container
    // changes size, until another Position is set or a drag opens it.
    void SetPosition(qint32 value);
    static constexpr qint32 ClosedSecond = 1000000;
    bool SecondClosed() const { return m_secondCollapsed; }
    // The Position to set again later (another view's splitter, the settings, after the full-size
    // player): ClosedSecond while the second pane is closed, so that it comes back closed in a
    // container of any size.
    qint32 KeptPosition() const { return m_secondCollapsed ? ClosedSecond : m_position; }
    bool KeepProportion() const { return m_keepProportion; }
    void SetKeepProportion(bool value) { m_keepProportion = value; }
    ui::PictureBox *Container() const { return m_container; }
    void SetContainer(ui::PictureBox *container) { m_container = container; }
    qint32 SplitterSize() const { return m_splitterSize; }
    void SetSplitterSize(qint32 value);
    // index 1 or 2, else error 9.
    qint32 MinimumSize(int index) const;
    void SetMinimumSize(int index, qint32 value);
    qint32 MaximumSize(int index) const;
    void SetMaximumSize(int index, qint32 value);
    // The least size (pixels) a pane keeps when the container's room gives way: the first pane is
    // laid out narrower than its Position so that the second keeps its least, down to its own least
    // (a container too small for both keeps the Position set). Position keeps the
    // value set, so the panes come back to it in a larger container. A drag stops where the second
    // pane keeps its least; dragged on to the far edge, the second pane closes to its MinimumSize.
    // Index 1 or 2, else error 9.
    qint32 RoomMinimum(int index) const;
    void SetRoomMinimum(int index, qint32 value);
    // The first pane's size as laid out in the container's current room.
    qint32 ShownPosition() const;

    void bind(ui::PictureBox *pane1, ui::PictureBox *pane2);
    void MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void Resize();

    bool Dragging() const { return m_dragging; }
    // The outline shown while dragging without FullDrag, or null.
    QWidget *DragOutline() const;

signals:
    void Split(float &X, float &Y, bool &Cancel);

private:
    bool bound() const { return m_container && m_pane1 && m_pane2; }
    int extent() const;
    void ClampPosition();
    // The Position that leaves the second pane its MinimumSize.
    qint32 farEdge() const;
    qint32 roomPosition(qint32 wanted, bool secondCollapsed) const;
    // Position from the pointer during a drag, within the limits and the room.
    void dragTo(float X, float Y);
    void ArrangePanes();
    void ConvertPosition();
    QPoint pointerFromEvent(float X, float Y) const;
    qint32 positionFromPointer(const QPoint &pointer) const;
    QRect barRectangle() const;
    void DrawDragBar(bool show);

    QPointer<ui::PictureBox> m_container;
    QPointer<ui::PictureBox> m_pane1;
    QPointer<ui::PictureBox> m_pane2;
    qint32 m_orientation = 1;
    qint32 m_position = 128;
    qint32 m_splitterSize = 4;
    std::array<qint32, 2> m_minimum{8, 8};
    std::array<qint32, 2> m_maximum{-1, -1};
    std::array<qint32, 2> m_roomMinimum{0, 0};
    bool m_secondCollapsed = false;
    float m_share = 0.5f;
    bool m_keepProportion = false;
    bool m_fullDrag = true;
    bool m_dragging = false;
    QPoint m_dragStart;
    qint32 m_dragStartPosition = 0;
    QPointer<QWidget> m_outline;
};

} // namespace qhs
