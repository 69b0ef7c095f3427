// The pane stand-in: moves in its container's scale, resize inside the move, scaled mouse events.
#include "platform/ui/PictureBox.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace qhs::ui;

// Move raises Resize before it returns, even on a hidden pane, so the chain outer Move, outer
// Resize, inner Move, inner Resize has run by the time the size of seen is checked.
TEST(PictureBox, MoveRaisesResizeInsideTheMoveEvenWhenHidden)
{
    QWidget top;
    PictureBox outer(&top);
    PictureBox inner(&outer);
    outer.hide();
    std::vector<int> seen; // the outer pane's width as the inner pane's handler sees it
    // The inner pane takes the outer pane's inner width in its scale: 200 pixels less the border
    // gives 198.
    QObject::connect(&outer, &PictureBox::Resize, [&] { inner.Move(0, 0, outer.ScaleWidth(), 10); });
    QObject::connect(&inner, &PictureBox::Resize, [&] { seen.push_back(inner.width()); });
    outer.Move(0, 0, 200, 100);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 198); // the sunken border takes a pixel each side
    // The same size again raises nothing, and neither does the deferred event when shown.
    outer.Move(5, 5, 200, 100);
    // Showing the window and processing events would deliver any deferred resize; seen staying at
    // one entry shows none is raised.
    top.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(PictureBox, NegativeSizeIsRefusedAndChangesNothing)
{
    QWidget top;
    PictureBox box(&top);
    box.Move(1, 2, 30, 40);
    // A negative width or height throws InvalidPropertyValue before anything changes, so the
    // geometry stays at 1, 2, 30, 40.
    EXPECT_THROW(box.Move(0, 0, 10, -1), InvalidPropertyValue);
    EXPECT_THROW(box.Move(0, 0, -5, 10), InvalidPropertyValue);
    EXPECT_EQ(box.geometry(), QRect(1, 2, 30, 40));
}

TEST(PictureBox, TwipsContainerScalesPositionsAndInnerSize)
{
    QWidget top;
    PictureBox twips(&top, vbTwips);
    twips.SetBorderStyle(0);
    // With no border, 300 by 400 pixels reads as 4500 by 6000 twips, which is 15 twips a pixel.
    twips.Move(0, 0, 300, 400); // pixels in its (pixel) container
    EXPECT_DOUBLE_EQ(twips.ScaleWidth(), 4500);
    EXPECT_DOUBLE_EQ(twips.ScaleHeight(), 6000);
    QWidget child(&twips);
    // MoveWidget takes twips in the container's scale: 150/15 = 10, 300/15 = 20, 1500/15 = 100 and
    // 750/15 = 50 pixels.
    MoveWidget(&child, 150, 300, 1500, 750);
    EXPECT_EQ(child.geometry(), QRect(10, 20, 100, 50));
    EXPECT_DOUBLE_EQ(LeftOf(&child), 150);
    EXPECT_DOUBLE_EQ(WidthOf(&child), 1500);
    // 450 twips / 15 = 30 pixels.
    SetTopOf(&child, 450);
    EXPECT_EQ(child.y(), 30);
}

TEST(PictureBox, ContainerReparentsAndShowsAgain)
{
    QWidget top;
    PictureBox first(&top);
    PictureBox second(&top);
    PictureBox pane(&first);
    pane.hide();
    // SetContainer reparents the pane and also shows it, though it was hidden under the first
    // pane.
    pane.SetContainer(&second);
    EXPECT_EQ(pane.parentWidget(), &second);
    EXPECT_EQ(pane.Container(), &second);
    EXPECT_FALSE(pane.isHidden());
}

TEST(PictureBox, MouseEventsCarryButtonShiftAndScaledPosition)
{
    QWidget top;
    PictureBox box(&top, vbTwips);
    box.SetBorderStyle(0);
    box.setGeometry(0, 0, 100, 100);
    top.show();
    QSignalSpy down(&box, &PictureBox::MouseDown);
    QSignalSpy up(&box, &PictureBox::MouseUp);
    // The press gives button 2 for the right button, shift 3 for Shift with Control, and the point
    // 10, 20 pixels as 150, 300 twips; the release at x 12 gives 180.
    QTest::mousePress(&box, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(10, 20));
    QTest::mouseRelease(&box, Qt::RightButton, Qt::NoModifier, QPoint(12, 20));
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down[0][0].value<qint16>(), 2);
    EXPECT_EQ(down[0][1].value<qint16>(), 3);
    EXPECT_FLOAT_EQ(down[0][2].toFloat(), 150);
    EXPECT_FLOAT_EQ(down[0][3].toFloat(), 300);
    ASSERT_EQ(up.count(), 1);
    EXPECT_EQ(up[0][0].value<qint16>(), 2);
    EXPECT_FLOAT_EQ(up[0][2].toFloat(), 180);
}
