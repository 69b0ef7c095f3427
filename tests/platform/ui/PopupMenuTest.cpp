// The menu stand-in: numbered entries with keys, groups, separators, pop-ups and shortcuts.
#include "platform/ui/PopupMenu.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace qhs::ui;

namespace {
// A group "G" with entries "g(0)", a separator "g(1)" and "g(2)", then a group "H" with "h(0)".
void fill(PopupMenu &menu)
{
    // AddItem returns the new entry's number, counted from 1 in adding order, so G is 1, g(0) to
    // g(2) are 2 to 4, H is 5 and h(0) is 6. The fourth argument names the parent entry (0 for the
    // top), the fifth the icon and the last the key.
    const int g = menu.AddItem(QStringLiteral("G"), {}, 0, 0, -1, false, true, QStringLiteral("G"));
    menu.AddItem(QStringLiteral("first"), {}, 0, g, 6, false, true, QStringLiteral("g(0)"));
    // A caption of "-" makes the entry a separator, as IsSeparator(3) checks.
    menu.AddItem(QStringLiteral("-"), {}, 0, g, -1, false, true, QStringLiteral("g(1)"));
    menu.AddItem(QStringLiteral("third"), {}, 0, g, -1, false, true, QStringLiteral("g(2)"));
    const int h = menu.AddItem(QStringLiteral("H"), {}, 0, 0, -1, false, true, QStringLiteral("H"));
    menu.AddItem(QStringLiteral("other"), {}, 0, h, -1, false, true, QStringLiteral("h(0)"));
}
} // namespace

TEST(PopupMenu, NumbersKeysAndGroups)
{
    PopupMenu menu;
    fill(menu);
    EXPECT_EQ(menu.Count(), 6);
    EXPECT_EQ(menu.IndexForKey(QStringLiteral("g(2)")), 4);
    // An unknown key gives 0, and ItemKey gives an empty string for 0 and 7, which lie outside 1
    // to 6.
    EXPECT_EQ(menu.IndexForKey(QStringLiteral("nothing")), 0);
    EXPECT_EQ(menu.ItemKey(6), QStringLiteral("h(0)"));
    EXPECT_EQ(menu.ItemKey(0), QString());
    EXPECT_EQ(menu.ItemKey(7), QString());
    EXPECT_EQ(menu.ItemParent(3), 1);
    EXPECT_EQ(menu.ItemIcon(2), 6);
    EXPECT_TRUE(menu.IsSeparator(3));
    // Children lists an entry's direct children in adding order, the separator included.
    EXPECT_EQ(menu.Children(1), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(menu.Children(5), (std::vector<int>{6}));
}

TEST(PopupMenu, AGroupShownAtAPointRaisesClickWithTheEntrysNumber)
{
    QWidget owner;
    owner.show();
    PopupMenu menu;
    menu.SetOwner(&owner);
    fill(menu);
    QSignalSpy clicks(&menu, &PopupMenu::Click);
    // Showing group G lists its three children; the third action is entry 4, so Click carries 4.
    menu.ShowPopupMenu(QStringLiteral("G"), QPoint(40, 50));
    QMenu *shown = menu.ShownMenu();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    const QList<QAction *> actions = shown->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    actions[2]->trigger();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 4);
    // A number that names no entry shows nothing.
    menu.ShowPopupMenu(0, QPoint());
    // The menu shown before stays the one ShownMenu returns.
    EXPECT_EQ(menu.ShownMenu(), shown);
}

// An entry's key (as the program's callers pass "epgPopUp(0)") opens the group the entry belongs to.
TEST(PopupMenu, AnEntryOpensItsGroup)
{
    QWidget owner;
    owner.show();
    PopupMenu menu;
    menu.SetOwner(&owner);
    fill(menu);
    struct Case
    {
        QString key;
        int entries;
    };
    // Both children of G open G's three entries, h(0) opens H's single entry, and H opens its own.
    for (const Case &c : {Case{"g(0)", 3}, Case{"g(2)", 3}, Case{"h(0)", 1}, Case{"H", 1}}) {
        menu.ShowPopupMenu(c.key, QPoint(10, 10));
        ASSERT_NE(menu.ShownMenu(), nullptr) << c.key.toStdString();
        EXPECT_EQ(menu.ShownMenu()->actions().size(), c.entries) << c.key.toStdString();
    }
}

TEST(PopupMenu, ShortcutAfterATabWorksOnTheOwnerWindow)
{
    QWidget owner;
    PopupMenu menu;
    // A caption alone adds a top-level entry, number 1, so Exit becomes 2.
    const int file = menu.AddItem(QStringLiteral("File"));
    // SetOwner comes after the entries are added and still binds the shortcut written after the
    // tab as an action on the owner window.
    menu.AddItem(QStringLiteral("Exit\tAlt+Q"), {}, 0, file, -1, false, true, QStringLiteral("mnuFile(0)"));
    menu.SetOwner(&owner);
    QSignalSpy clicks(&menu, &PopupMenu::Click);
    QAction *bound = nullptr;
    for (QAction *action : owner.actions())
        if (action->shortcut() == QKeySequence(QStringLiteral("Alt+Q")))
            bound = action;
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->shortcutContext(), Qt::WindowShortcut);
    bound->trigger();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 2);
    // BuildMenu makes a new QMenu for the group, which the test deletes; its action drops the tab
    // part from the text and carries that part as its shortcut.
    QMenu *built = menu.BuildMenu(file);
    EXPECT_EQ(built->actions().first()->text(), QStringLiteral("Exit"));
    EXPECT_EQ(built->actions().first()->shortcut(), QKeySequence(QStringLiteral("Alt+Q")));
    delete built;
}
