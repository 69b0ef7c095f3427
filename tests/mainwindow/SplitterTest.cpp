// The pane splitter: layout, clamping, properties and their errors, and dragging by outline.
#include "core/errors/RunTimeError.h"
#include "mainwindow/cSplitter.h"
#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace qhs;

namespace {

struct Split
{
    QWidget top;
    ui::PictureBox container{&top};
    ui::PictureBox pane1{&container};
    ui::PictureBox pane2{&container};
    cSplitter splitter;
    explicit Split(int height, int width = 300)
    {
        container.SetBorderStyle(0);
        container.setGeometry(0, 0, width, height);
        top.resize(width, height);
        top.show();
        splitter.SetContainer(&container);
        splitter.bind(&pane1, &pane2);
    }
    // A drag from y0 to y1 (pixels in the container), released there.
    void drag(float y0, float y1, qint16 button = 1)
    {
        splitter.MouseDown(button, 0, 10, y0);
        splitter.MouseMove(button, 0, 10, y1);
        splitter.MouseUp(button, 0, 10, y1);
    }
};

qint32 errorNumber(const std::function<void()> &call)
{
    try {
        call();
    } catch (const RunTimeError &error) {
        return error.number();
    }
    return 0;
}

} // namespace

TEST(Splitter, DefaultInstanceInA400PixelContainer)
{
    Split s(400);
    EXPECT_EQ(s.pane1.geometry(), QRect(0, 0, 300, 128));
    EXPECT_EQ(s.pane2.geometry(), QRect(0, 132, 300, 268));
    EXPECT_EQ(s.splitter.Position(), 128);
    EXPECT_FLOAT_EQ(s.splitter.Proportion(), 50);
}

TEST(Splitter, DraggingIsClampedByTheMinimums)
{
    struct Case
    {
        int height;
        float from, to;
        qint32 position;
    };
    // Pane 2 keeps its 8 pixels; too small for both minimums, pane 1 keeps its own.
    for (const Case &c : {Case{100, 50, 500, 88}, Case{15, 5, 14, 8}, Case{100, 90, -300, 8}}) {
        Split s(c.height);
        s.splitter.SetPosition(50);
        s.drag(c.from, c.to);
        EXPECT_EQ(s.splitter.Position(), c.position) << c.height << " " << c.to;
    }
}

// A container too small for the position set: the first pane gives way so that the second keeps
// its least size, down to its own least; too small for both (the user made it so), the position set
// holds. The position set stays, and a larger container gives it back.
TEST(Splitter, ASmallContainerLeavesTheSecondPaneItsLeastSize)
{
    struct Case
    {
        int height;
        qint32 position, least1, least2;
        int pane1;
    };
    const Case cases[] = {
        {400, 128, 100, 100, 128}, // room enough: the position set
        {400, 350, 100, 100, 296}, // pane 2 keeps its 100
        {250, 200, 100, 200, 200}, // too small for both
        {400, 50, 100, 200, 50},   // a first pane made smaller than its least stays so
        {400, 350, 0, 0, 350},     // no least sizes
    };
    for (const Case &c : cases) {
        Split s(c.height);
        s.splitter.SetRoomMinimum(1, c.least1);
        s.splitter.SetRoomMinimum(2, c.least2);
        s.splitter.SetPosition(c.position);
        EXPECT_EQ(s.pane1.height(), c.pane1) << c.height << " " << c.position;
        EXPECT_EQ(s.pane2.y(), c.pane1 + 4);
        EXPECT_EQ(s.splitter.Position(), c.position);
    }
    Split s(250);
    s.splitter.SetRoomMinimum(2, 100);
    s.splitter.SetPosition(200);
    EXPECT_EQ(s.pane1.height(), 146);
    s.top.resize(300, 400);
    s.container.setGeometry(0, 0, 300, 400);
    s.splitter.Resize();
    EXPECT_EQ(s.pane1.height(), 200);
    // A drag starts at the bar as shown and stops where pane 2 keeps its least; dragged on to the
    // far edge it closes pane 2 down to its 8 pixels.
    s.drag(202, 350);
    EXPECT_EQ(s.splitter.Position(), 296);
    EXPECT_EQ(s.pane1.height(), 296);
    s.drag(298, 600);
    EXPECT_EQ(s.splitter.Position(), 388);
    EXPECT_EQ(s.pane1.height(), 388);
}

// A second pane the user closed by a drag to the far edge stays closed, with or without least sizes
// for the room: the container grows, the position is set elsewhere and back (the full-size player),
// the kept position is set in a taller container (another view) or in a new splitter (a restart).
// Only a drag opens it, to the least the room leaves it.
TEST(Splitter, ASecondPaneClosedByADragStaysClosedUntilDraggedOpen)
{
    for (const qint32 least : {0, 100}) {
        SCOPED_TRACE(least);
        Split s(400);
        s.splitter.SetRoomMinimum(1, least);
        s.splitter.SetRoomMinimum(2, least);
        s.drag(130, 600);
        ASSERT_TRUE(s.splitter.SecondClosed());
        EXPECT_EQ(s.pane2.height(), 8);
        const qint32 kept = s.splitter.KeptPosition();
        s.top.resize(300, 600);
        s.container.setGeometry(0, 0, 300, 600);
        s.splitter.Resize();
        EXPECT_EQ(s.pane2.height(), 8) << "grown";
        s.splitter.SetPosition(-5);
        s.splitter.SetPosition(kept);
        EXPECT_EQ(s.pane2.height(), 8) << "set elsewhere and back";
        Split restarted(500);
        restarted.splitter.SetRoomMinimum(1, least);
        restarted.splitter.SetRoomMinimum(2, least);
        restarted.splitter.SetPosition(kept);
        EXPECT_EQ(restarted.pane2.height(), 8) << "a new splitter";
        EXPECT_EQ(restarted.splitter.KeptPosition(), kept);
        // The bar shows at 488: a drag of 20 pixels opens the pane, at least to its least.
        restarted.drag(490, 470);
        EXPECT_FALSE(restarted.splitter.SecondClosed());
        EXPECT_EQ(restarted.pane2.height(), std::max(500 - 468 - 4, least));
    }
}

TEST(Splitter, ProportionOutsideZeroToHundredFailsAndChangesNothing)
{
    Split s(400);
    s.splitter.SetProportion(100);
    EXPECT_FLOAT_EQ(s.splitter.Proportion(), 100);
    s.splitter.SetProportion(40);
    for (float bad : {100.5f, -1.0f})
        EXPECT_EQ(errorNumber([&] { s.splitter.SetProportion(bad); }), 380) << bad;
    EXPECT_FLOAT_EQ(s.splitter.Proportion(), 40);
    // Without KeepProportion the panes stay at the unchanged position.
    EXPECT_EQ(s.splitter.Position(), 128);
    EXPECT_EQ(s.pane1.height(), 128);
    s.splitter.SetKeepProportion(true);
    s.splitter.Resize();
    EXPECT_EQ(s.splitter.Position(), 160);
}

TEST(Splitter, PropertyIndexAndSizeErrors)
{
    Split s(400);
    EXPECT_EQ(errorNumber([&] { s.splitter.SetMinimumSize(3, 1); }), 9);
    EXPECT_EQ(errorNumber([&] { (void)s.splitter.MaximumSize(0); }), 9);
    EXPECT_EQ(errorNumber([&] { s.splitter.SetSplitterSize(-1); }), 380);
    EXPECT_EQ(s.splitter.SplitterSize(), 4);
    EXPECT_EQ(errorNumber([&] { s.splitter.SetSplitterSize(6); }), 0);
    EXPECT_EQ(s.pane2.y(), 134);
}

TEST(Splitter, MaximumTakesEffectOnlyAtTheNextLayout)
{
    Split s(400);
    s.splitter.SetMaximumSize(1, 100);
    EXPECT_EQ(s.splitter.Position(), 128);
    EXPECT_EQ(s.pane1.height(), 128);
    s.splitter.SetPosition(120);
    EXPECT_EQ(s.splitter.Position(), 100);
    EXPECT_EQ(s.pane1.height(), 100);
}

TEST(Splitter, CancelledSplitAndOtherButtonsStartNoDrag)
{
    Split s(400);
    QObject::connect(&s.splitter, &cSplitter::Split, [](float &, float &, bool &cancel) { cancel = true; });
    s.splitter.SetFullDrag(false);
    s.splitter.MouseDown(1, 0, 10, 130);
    EXPECT_FALSE(s.splitter.Dragging());
    EXPECT_EQ(s.splitter.DragOutline(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    s.splitter.MouseMove(1, 0, 10, 300);
    EXPECT_EQ(s.container.cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(s.splitter.Position(), 128);

    Split t(400);
    for (qint16 button : {2, 4}) {
        t.drag(130, 300, button);
        EXPECT_FALSE(t.splitter.Dragging());
        EXPECT_EQ(t.splitter.Position(), 128);
    }
}

TEST(Splitter, OutlineDragMovesThePanesOnlyAtTheRelease)
{
    Split s(400);
    s.splitter.SetFullDrag(false);
    s.splitter.MouseDown(1, 0, 10, 130);
    EXPECT_TRUE(s.splitter.Dragging());
    EXPECT_EQ(QWidget::mouseGrabber(), &s.container);
    s.splitter.MouseMove(1, 0, 10, 200);
    QWidget *outline = s.splitter.DragOutline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->geometry(), QRect(0, 198, 300, 4));
    s.splitter.MouseMove(1, 0, 10, 230);
    EXPECT_EQ(s.splitter.DragOutline(), outline); // one outline, moved
    EXPECT_EQ(outline->y(), 228);
    EXPECT_EQ(s.pane1.height(), 128);
    s.splitter.MouseUp(1, 0, 10, 230);
    EXPECT_EQ(s.splitter.DragOutline(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(s.splitter.Position(), 228);
    EXPECT_EQ(s.pane1.height(), 228);
    EXPECT_FLOAT_EQ(s.splitter.Proportion(), 57);
}

TEST(Splitter, VerticalBarInATwipsContainerMovesPanesInTwips)
{
    QWidget top;
    ui::PictureBox container(&top, ui::vbTwips);
    container.SetBorderStyle(0);
    container.setGeometry(0, 0, 300, 200);
    ui::PictureBox left(&container, ui::vbTwips);
    ui::PictureBox right(&container, ui::vbTwips);
    cSplitter splitter;
    splitter.SetOrientation(2);
    splitter.SetContainer(&container);
    splitter.bind(&left, &right);
    EXPECT_EQ(left.geometry(), QRect(0, 0, 128, 200));
    EXPECT_EQ(right.geometry(), QRect(132, 0, 168, 200));
    // A container narrower than the bar: pane 2's move fails on its negative width and is skipped,
    // pane 1 still moves.
    container.setGeometry(0, 0, 100, 150);
    splitter.Resize();
    EXPECT_EQ(left.geometry(), QRect(0, 0, 128, 150));
    EXPECT_EQ(right.geometry(), QRect(132, 0, 168, 200));
}

TEST(Splitter, TheSizeCursorShowsOnlyOverTheBar)
{
    // A horizontal split whose lower pane holds a vertical split and a control, as the views nest them.
    Split s(400);
    ui::PictureBox left(&s.pane2);
    ui::PictureBox right(&s.pane2);
    QWidget control(&left);
    cSplitter inner;
    inner.SetOrientation(2);
    inner.SetContainer(&s.pane2);
    inner.bind(&left, &right);
    s.splitter.MouseMove(0, 0, 10, 130);
    inner.MouseMove(0, 0, 130, 10);
    EXPECT_EQ(s.container.cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(s.pane2.cursor().shape(), Qt::SizeHorCursor); // the inner bar is the lower pane's
    for (QWidget *pane : std::initializer_list<QWidget *>{&s.pane1, &left, &right, &control})
        EXPECT_EQ(pane->cursor().shape(), Qt::ArrowCursor) << pane;
}
