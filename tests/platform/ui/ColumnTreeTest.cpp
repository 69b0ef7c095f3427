// The column tree's operations over a QTreeWidget.
#include "platform/ui/ColumnTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using qhs::ui::ColumnTree;
using qhs::ui::ColumnTreeError;

TEST(ColumnTreeTest, ColumnsByKey)
{
    QTreeWidget widget;
    ColumnTree tree(&widget);
    tree.SetFirstColumn("Satus", 150);
    // AddColumn numbers its columns after the first one, which SetFirstColumn names and sizes.
    EXPECT_EQ(tree.AddColumn("Action", "Action", 45), 1);
    EXPECT_EQ(tree.AddColumn("typedata", "typedata", 0), 2);
    EXPECT_EQ(widget.columnCount(), 3);
    EXPECT_EQ(widget.headerItem()->text(0), "Satus");
    EXPECT_EQ(widget.columnWidth(0), 150);
    EXPECT_EQ(tree.ColumnIndex("typedata"), 2);
    EXPECT_EQ(tree.ColumnWidth("Action"), 45);
    EXPECT_EQ(tree.ColumnWidth("typedata"), 0);
    // A column added with width 0 is hidden.
    EXPECT_TRUE(widget.isColumnHidden(2));
    EXPECT_THROW(tree.AddColumn("Action", "again", 10), ColumnTreeError);
    // Adding a key twice and asking for an unknown key both throw ColumnTreeError.
    EXPECT_THROW(tree.ColumnIndex("nothing"), ColumnTreeError);
}

// A click on a cell of a column wider than the pane keeps the list where it was: the first column
// with its images stays in sight.
TEST(ColumnTreeTest, AClickDoesNotScrollSideways)
{
    QTreeWidget widget;
    ColumnTree tree(&widget);
    tree.SetFirstColumn("Status", 150);
    tree.AddColumn("Description", "Description", 500);
    widget.setAllColumnsShowFocus(true);
    QTreeWidgetItem *node = tree.AddNode(nullptr, "1", "timer", 0, 0);
    tree.SetCellText(node, "Description", "a long description");
    tree.AddNode(nullptr, "2", "other", 0, 0);
    widget.resize(400, 200);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // The pane of 400 is narrower than the 150 + 500 of the columns, so there is room to scroll
    // sideways.
    ASSERT_GT(widget.horizontalScrollBar()->maximum(), 0);
    for (QTreeWidgetItem *item : {node, widget.topLevelItem(1)}) {
        const QRect cell = widget.visualItemRect(item);
        // x = 300 lies inside the Description column, which runs from 150 to 650.
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, QPoint(300, cell.center().y()));
        // The view scrolls a while after the click, once no double click can come.
        QTest::qWait(QApplication::doubleClickInterval() + 300);
        EXPECT_EQ(widget.currentItem(), item);
        EXPECT_EQ(widget.horizontalScrollBar()->value(), 0);
    }
}

TEST(ColumnTreeTest, NodesWithKeysImagesColoursAndTags)
{
    QTreeWidget widget;
    ColumnTree tree(&widget);
    tree.AddColumn("Channel", "Channel", 100);
    const QList<QIcon> images = ColumnTree::StatusImages();
    // Four status images are expected, none of them empty.
    ASSERT_EQ(images.size(), 4);
    for (const QIcon &icon : images)
        EXPECT_FALSE(icon.isNull());
    tree.SetImageList(images);

    QTreeWidgetItem *group = tree.AddNode(nullptr, "Single", "Single", 4, 4);
    // Image numbers count from 1: image n is images[n - 1], so this node shows images[1] and
    // images[2] while selected, and the group (4, 4) shows images[3].
    QTreeWidgetItem *node = tree.AddNode(group, "1", "", 2, 3);
    EXPECT_EQ(node->parent(), group);
    EXPECT_EQ(tree.Node("1"), node);
    // An unknown node key gives nullptr rather than throwing as an unknown column key does.
    EXPECT_EQ(tree.Node("2"), nullptr);
    EXPECT_EQ(tree.NodeKey(node), "1");
    // A node key must be unique across the whole tree.
    EXPECT_THROW(tree.AddNode(group, "1", "", 1, 1), ColumnTreeError);

    tree.SetNodeForeColor(node, QColor(255, 0, 0));
    tree.SetCellText(node, "Channel", "ZDF");
    EXPECT_EQ(tree.CellText(node, "Channel"), "ZDF");
    // The fore colour set on the node holds for the text of column 1 as well.
    EXPECT_EQ(node->foreground(1).color(), QColor(255, 0, 0));
    tree.SetNodeTag(node, "1:0:1:6dca:44d:1:c00000:0:0:0:");
    EXPECT_EQ(tree.NodeTag(node), "1:0:1:6dca:44d:1:c00000:0:0:0:");

    // The selected image shows while the node is selected.
    EXPECT_EQ(node->icon(0).pixmap(16, 16).toImage(), images[1].pixmap(16, 16).toImage());
    widget.setCurrentItem(node);
    EXPECT_EQ(tree.SelectedNode(), node);
    EXPECT_EQ(node->icon(0).pixmap(16, 16).toImage(), images[2].pixmap(16, 16).toImage());
    widget.setCurrentItem(group);
    EXPECT_EQ(node->icon(0).pixmap(16, 16).toImage(), images[1].pixmap(16, 16).toImage());

    // Image 0 (or one beyond the list) is no image.
    QTreeWidgetItem *plain = tree.AddNode(group, "3", "", 0, 0);
    EXPECT_TRUE(plain->icon(0).isNull());
    tree.Clear();
    // Clear empties the widget, the key lookup and the selection.
    EXPECT_EQ(widget.topLevelItemCount(), 0);
    EXPECT_EQ(tree.Node("1"), nullptr);
    EXPECT_EQ(tree.SelectedNode(), nullptr);
}

TEST(ColumnTreeTest, KeysFollowRemovedNodes)
{
    QTreeWidget widget;
    ColumnTree tree(&widget);
    QTreeWidgetItem *group = tree.AddNode(nullptr, "Single", "Single", 4, 4);
    QTreeWidgetItem *first = tree.AddNode(group, "1", "", 1, 1);
    tree.AddNode(group, "2", "", 1, 1);
    tree.RemoveNode(first);
    // RemoveNode takes the node out of both its parent and the key lookup.
    EXPECT_EQ(tree.Node("1"), nullptr);
    EXPECT_EQ(group->childCount(), 1);
    // The key is free again; a node deleted by the widget's own means is forgotten too.
    QTreeWidgetItem *again = tree.AddNode(group, "1", "", 1, 1);
    EXPECT_EQ(tree.Node("1"), again);
    delete group->takeChild(group->indexOfChild(again));
    // A node deleted by the widget's own means drops out of the key lookup as well.
    EXPECT_EQ(tree.Node("1"), nullptr);
    EXPECT_NE(tree.Node("2"), nullptr);
    delete group;
    // Deleting the group forgets its own key and the keys of the nodes below it.
    EXPECT_EQ(tree.Node("2"), nullptr);
    EXPECT_EQ(tree.Node("Single"), nullptr);
}
