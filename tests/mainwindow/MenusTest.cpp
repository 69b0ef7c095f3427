// The main menu, the pop-up menus and what their entries do.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/helpers/mdLanguage.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Toolbar.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qhs;

namespace mainwindowtest {

namespace {

// Item numbers start at 1, so 0 or less means the key was not found. A failed assertion returns
// from this helper only.
void clickByKey(frmQuillhavenSuite &form, ui::PopupMenu &menu, const char *key)
{
    // The number goes to the click handler of the menu it came from, found by comparing against
    // the form's main menu.
    const int number = menu.IndexForKey(QString::fromLatin1(key));
    ASSERT_GT(number, 0) << key;
    if (&menu == form.m_cMenu.get())
        form.m_cMenu_Click(number);
    else
        form.m_cMenuPopUp_Click(number);
}

// One EPG row with title, reference, start and duration.
void addEPGRow(ui::Grid *grid, const QString &title)
{
    const int row = grid->AddRow();
    // Only columns 2, 4, 6 and 7 are filled; the other cells of the row stay empty.
    grid->SetCellValue(row, 2, title);
    grid->SetCellValue(row, 4, QStringLiteral("1:0:1:6D66:437:1:C00000:0:0:0:"));
    grid->SetCellValue(row, 6, QStringLiteral("1765000000"));
    grid->SetCellValue(row, 7, QStringLiteral("3600"));
}

} // namespace

TEST_F(MainWindowTest, PopUpMenusHoldTheirEntriesUnderTheirGroups)
{
    frmQuillhavenSuite &form = load();
    ui::PopupMenu &menu = *form.m_cMenuPopUp;
    const char *order[] = {"VLCPopup",       "vlcPopUp(0)",       "vlcPopUp(1)",       "vlcPopUp(2)",
                           "EPGPopUp",       "epgPopUp(0)",       "epgPopUp(1)",       "epgPopUp(2)",
                           "EPGSearchPopUp", "epgSearchPopUp(0)", "epgSearchPopUp(1)", "epgSearchPopUp(2)",
                           "CorvathPopUp",   "CorvathPopUp(0)",   "CorvathPopUp(1)",   "CorvathPopUp(2)",
                           "CorvathPopUp1",  "CorvathPopUp1(0)",  "CorvathPopUp1(1)"};
    // Item numbers are 1-based, so entry i of the order array is item i+1.
    ASSERT_EQ(menu.Count(), 19);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(menu.ItemKey(i + 1), QString::fromLatin1(order[i]));
    // Item 5 is EPGPopUp in the order above, so its children report 5 as their parent.
    EXPECT_EQ(menu.ItemParent(menu.IndexForKey(QStringLiteral("epgPopUp(2)"))), 5);
    EXPECT_TRUE(menu.IsSeparator(menu.IndexForKey(QStringLiteral("epgSearchPopUp(1)"))));
    // Item 9 is the EPGSearchPopUp group, whose caption is a fixed text and not a language string.
    EXPECT_EQ(menu.Caption(9), QStringLiteral("Suchoptionen"));
    EXPECT_EQ(menu.ItemIcon(menu.IndexForKey(QStringLiteral("epgSearchPopUp(2)"))), 5);
    EXPECT_EQ(menu.Caption(menu.IndexForKey(QStringLiteral("CorvathPopUp1(1)"))),
              mdLanguage::LoadLanguageString(510));
    // A group shows at a point with its entries.
    form.show();
    // Showing a group by its key builds a menu from its three children; it is closed again so no
    // menu stays open for later tests.
    form.ShowPopUp(QStringLiteral("EPGPopUp"), QPoint(30, 40));
    ASSERT_NE(menu.ShownMenu(), nullptr);
    EXPECT_EQ(menu.ShownMenu()->actions().size(), 3);
    menu.ShownMenu()->close();
}

TEST_F(MainWindowTest, MainMenuIsTheMenuBarWithTheExitShortcut)
{
    frmQuillhavenSuite &form = load();
    ui::PopupMenu &menu = *form.m_cMenu;
    // The shortcut is part of the caption, after a tab, the way the menu shows it.
    EXPECT_EQ(menu.Caption(menu.IndexForKey(QStringLiteral("mnuFile(0)"))),
              mdLanguage::LoadLanguageString(512) + QStringLiteral("\tAlt+Q"));
    for (const char *group : {"mnuFileTOP", "mnuExtras", "mnuHelp"})
        EXPECT_NE(form.tbrMenu->findChild<QToolButton *>(QString::fromLatin1(group)), nullptr) << group;
    EXPECT_EQ(form.tbrMenu->DisplayStyle(), 2);
    // Children come back in menu order, not key order, so the list reads (0), (5), (3), (1), (2).
    const std::vector<int> extras = menu.Children(menu.IndexForKey(QStringLiteral("mnuExtras")));
    QStringList keys;
    for (int number : extras)
        keys << menu.ItemKey(number);
    EXPECT_EQ(keys,
              (QStringList{"mnuExtras(0)", "mnuExtras(5)", "mnuExtras(3)", "mnuExtras(1)", "mnuExtras(2)"}));
    // Exit only starts TimerUnload, and the timer is stopped so the window is not unloaded during
    // the rest of the test.
    clickByKey(form, menu, "mnuFile(0)");
    EXPECT_TRUE(form.TimerUnload.isActive());
    form.TimerUnload.stop();
    // Separators and groups do nothing.
    clickByKey(form, menu, "mnuExtras(5)");
    clickByKey(form, menu, "mnuHelp");
}

// Extras -> Check for updates without an update host in system.ini: nobody can be asked, and the
// status bar says why instead of nothing.
TEST_F(MainWindowTest, CheckingForUpdatesWithoutAnUpdateHostSaysWhy)
{
    frmQuillhavenSuite &form = load();
    // Setting a known text first shows that the click really replaced the status.
    form.SetStatusText(QStringLiteral("before"));
    clickByKey(form, *form.m_cMenu, "mnuExtras(2)");
    EXPECT_EQ(form.StatusText(), mdLanguage::LoadLanguageString(3863));
    // This makes sure the equality above did not pass just because both texts were empty.
    EXPECT_FALSE(mdLanguage::LoadLanguageString(3863).isEmpty());
}

// Every shortcut a menu shows works from the keyboard, before and after its menu was opened.
TEST_F(MainWindowTest, TheShortcutsTheMenusShowWorkFromTheKeyboard)
{
    frmQuillhavenSuite &form = open();
    // Key presses reach the shortcuts only while the form is the active window.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int shown = 0;
    for (auto *button : form.tbrMenu->findChildren<QToolButton *>())
        for (QAction *action : button->menu() ? button->menu()->actions() : QList<QAction *>()) {
            const QString caption = action->text() + QLatin1Char('\t') + action->shortcut().toString();
            // Only actions that have a shortcut are counted and pressed.
            if (action->shortcut().isEmpty())
                continue;
            ++shown;
            for (const bool opened : {false, true}) {
                SCOPED_TRACE(caption.toStdString() + (opened ? " after the menu was open" : ""));
                if (opened) {
                    // The menu runs its own loop until it is closed.
                    QTimer::singleShot(200, button->menu(), [menu = button->menu()] { menu->close(); });
                    button->showMenu();
                }
                // A new spy on each pass counts only the clicks from that one key press.
                QSignalSpy clicks(form.m_cMenu.get(), &ui::PopupMenu::Click);
                const QKeyCombination keys = action->shortcut()[0];
                QTest::keyClick(&form, keys.key(), keys.keyboardModifiers());
                ASSERT_EQ(clicks.count(), 1);
                // The click carries the item's number, which must match the action's object name
                // looked up as a key.
                EXPECT_EQ(clicks[0][0].toInt(), form.m_cMenu->IndexForKey(action->objectName()));
                // The only shortcut is Exit, which starts the unload timer, so the timer is
                // stopped after each press.
                form.TimerUnload.stop();
            }
        }
    // Exactly one shortcut exists, Exit on Alt+Q; any new shortcut changes this count.
    EXPECT_EQ(shown, 1); // Exit, Alt+Q
}

TEST_F(MainWindowTest, SearchingForAnEPGTitleShowsTheEmptiedSearchGrid)
{
    frmQuillhavenSuite &form = open();
    addEPGRow(form.grdThisEPG, QStringLiteral("Tagesschau"));
    addEPGRow(form.grdThisEPGSearch, QStringLiteral("old hit"));
    // Row 1 is the first row; the search must copy its title, empty the search grid of its old
    // hit, show the search grid in place of the EPG grid and press the search button.
    form.grdThisEPG->SetSelectedRow(1);
    clickByKey(form, *form.m_cMenuPopUp, "epgPopUp(2)");
    EXPECT_EQ(form.txtEPGSearch->text(), QStringLiteral("Tagesschau"));
    EXPECT_TRUE(form.txtEPGSearch->isEnabled());
    EXPECT_TRUE(form.grdThisEPGSearch->isVisible());
    EXPECT_FALSE(form.grdThisEPG->isVisible());
    EXPECT_EQ(form.grdThisEPGSearch->Rows(), 0);
    EXPECT_TRUE(form.cToolbarEPG->ButtonPressed(QStringLiteral("SearchEPGList")));
}

TEST_F(MainWindowTest, SearchingAgainFromAHitKeepsTheGridsAndTheButton)
{
    frmQuillhavenSuite &form = open();
    addEPGRow(form.grdThisEPGSearch, QStringLiteral("Tatort"));
    form.grdThisEPGSearch->SetSelectedRow(1);
    // A search started from a search hit empties the search grid but leaves the EPG grid shown and
    // the search button up.
    clickByKey(form, *form.m_cMenuPopUp, "epgSearchPopUp(2)");
    EXPECT_EQ(form.txtEPGSearch->text(), QStringLiteral("Tatort"));
    EXPECT_EQ(form.grdThisEPGSearch->Rows(), 0);
    EXPECT_TRUE(form.grdThisEPG->isVisible());
    EXPECT_FALSE(form.cToolbarEPG->ButtonPressed(QStringLiteral("SearchEPGList")));
}

TEST_F(MainWindowTest, EPGEntriesWithoutASelectedRowAndLiveTVEntriesDoNothing)
{
    frmQuillhavenSuite &form = open();
    addEPGRow(form.grdThisEPG, QStringLiteral("Tagesschau"));
    addEPGRow(form.grdThisEPGSearch, QStringLiteral("Tatort"));
    // Row 0 means no row is selected, so the EPG entries have no title to act on.
    form.grdThisEPG->SetSelectedRow(0);
    form.grdThisEPGSearch->SetSelectedRow(0);
    for (const char *key : {"epgPopUp(0)", "epgPopUp(2)", "epgSearchPopUp(0)", "epgSearchPopUp(2)",
                            "vlcPopUp(0)", "vlcPopUp(1)", "vlcPopUp(2)", "EPGPopUp", "epgPopUp(1)"})
        clickByKey(form, *form.m_cMenuPopUp, key);
    EXPECT_TRUE(form.txtEPGSearch->text().isEmpty());
    // The old row still being there shows that none of the clicks cleared the search grid.
    EXPECT_EQ(form.grdThisEPGSearch->Rows(), 1);
    EXPECT_TRUE(form.grdThisEPG->isVisible());
    EXPECT_FALSE(form.cToolbarEPG->ButtonPressed(QStringLiteral("SearchEPGList")));
}

} // namespace mainwindowtest
