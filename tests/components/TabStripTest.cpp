// The tab strip panels: pages follow the tabs, lie on the client area and show the tab body.
#include "platform/ui/TabStrip.h"
#include "components/tabstrip/cTabStrip.h"
#include "components/tabstrip/cTabStripPane.h"
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

using qhs::ui::TabStrip;

namespace {

// A dialog with a tab strip and one container per page, as the timer dialog and about box have.
struct TabDialog : ::testing::Test
{
    // Parent of the strip and of every page; it is also passed to AddOsprel as each page's form.
    QWidget dialog;
    TabStrip *tabs = nullptr;
    QList<QWidget *> pages;

    // SetUp makes only the strip and its three tabs, so each test chooses how many pages to add
    // and how many there are against the tabs.
    void SetUp() override
    {
        dialog.resize(400, 300);
        tabs = new TabStrip(&dialog);
        tabs->setObjectName("TabStrip1");
        tabs->setGeometry(10, 10, 320, 220);
        for (const char *caption : {"General", "Repeat", "Info"})
            tabs->AddTab(caption);
    }
    // addPage takes a ready container or makes a plain child of the dialog, names it by its place
    // (the third page becomes pctPanel_2) and adds an OK button so it has a control of its own.
    // Its index in pages is the tab it is expected to follow.
    QWidget *addPage(QWidget *page = nullptr)
    {
        if (!page)
            page = new QWidget(&dialog);
        page->setObjectName(QStringLiteral("pctPanel_%1").arg(pages.size()));
        new QPushButton("OK", page);
        pages << page;
        return page;
    }
    // The strip is set before the panels are added and before StartSubClassing, which only
    // complains when no strip is set. processEvents then lets queued work run before the tests
    // assert.
    void manage(cTabStrip &manager)
    {
        manager.setTabStripControl(tabs);
        for (QWidget *page : pages) {
            // Each page gets the handle 0; PanelsByKeyAndTheirHandle shows this value becomes the
            // panel's TabhWnd.
            qint32 handle = 0;
            manager.AddOsprel(handle, page, &dialog);
        }
        manager.StartSubClassing();
        QApplication::processEvents();
    }
    // isHidden is read rather than isVisible because most tests never show the dialog, and
    // isVisible would then be false for every page.
    QList<bool> visibility() const
    {
        QList<bool> shown;
        for (QWidget *page : pages)
            shown << !page->isHidden();
        return shown;
    }
};

} // namespace

TEST_F(TabDialog, OnlyTheSelectedTabsPageShowsAndPagesFollowTheTabs)
{
    for (int i = 0; i < 3; ++i)
        addPage();
    cTabStrip manager;
    manage(manager);
    const QRect client(tabs->ClientLeft(), tabs->ClientTop(), tabs->ClientWidth(), tabs->ClientHeight());
    EXPECT_TRUE(tabs->geometry().contains(client));
    EXPECT_GT(client.top(), tabs->geometry().top()) << "below the tabs";
    for (QWidget *page : pages)
        EXPECT_EQ(page->geometry(), client) << page->objectName().toStdString();
    // Tab 0 starts out selected, so only the first page shows.
    EXPECT_EQ(visibility(), (QList<bool>{true, false, false}));

    tabs->SetSelectedIndex(2);
    EXPECT_EQ(visibility(), (QList<bool>{false, false, true}));
    // A change made on the QTabBar directly, bypassing SetSelectedIndex, must be followed too.
    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(visibility(), (QList<bool>{false, true, false}));

    // A new size of the strip moves every page onto the new client area; visibility stays.
    dialog.show();
    // The dialog is shown first because Qt delivers a resize event at once only to a visible
    // widget; a hidden one gets it only when shown.
    tabs->resize(360, 240);
    const QRect resized(tabs->ClientLeft(), tabs->ClientTop(), tabs->ClientWidth(), tabs->ClientHeight());
    EXPECT_NE(resized, client);
    for (QWidget *page : pages)
        EXPECT_EQ(page->geometry(), resized);
    EXPECT_EQ(visibility(), (QList<bool>{false, true, false}));
}

TEST_F(TabDialog, MorePagesThanTabsAndNoSelection)
{
    for (int i = 0; i < 4; ++i)
        addPage();
    cTabStrip manager;
    manage(manager);
    tabs->SetSelectedIndex(2);
    // Four pages over three tabs: the fourth has no tab and stays hidden even when others change.
    EXPECT_EQ(visibility(), (QList<bool>{false, false, true, false})) << "the extra page stays hidden";

    // Without a selected tab every page hides.
    while (tabs->tabBar()->count() > 0)
        tabs->tabBar()->removeTab(0);
    // Removing every tab leaves no selection, reported as -1.
    EXPECT_EQ(tabs->SelectedIndex(), -1);
    EXPECT_EQ(visibility(), (QList<bool>{false, false, false, false}));
}

TEST_F(TabDialog, PagesHoldingFramesStillFollowTheTabs)
{
    // The first page's frame is set up before the page itself.
    QWidget *first = addPage();
    // The frame and its label exist inside the first page before the manager sees that page.
    auto *frame = new QGroupBox("Timer", first);
    new QLabel("Start", frame);
    // The second page is itself a group box, which pane 1 is expected to report as a frame
    // container.
    addPage(new QGroupBox("Repeat", &dialog));
    addPage();
    cTabStrip manager;
    manage(manager);
    ASSERT_EQ(manager.Panes().size(), 3u);
    EXPECT_EQ(manager.Panes()[0]->ChildPaneCount(), 1);
    EXPECT_FALSE(manager.Panes()[0]->OwnsTabStrip()) << "the nested frame's pane came first";
    EXPECT_TRUE(manager.Panes()[1]->ContainerIsFrame());

    EXPECT_EQ(visibility(), (QList<bool>{true, false, false}));
    tabs->SetSelectedIndex(1);
    EXPECT_EQ(visibility(), (QList<bool>{false, true, false}));
}

TEST_F(TabDialog, PagesShowTheTabBodyBehindTheirControls)
{
    QWidget *page = addPage();
    QPalette red = page->palette();
    red.setColor(QPalette::Window, Qt::red);
    page->setPalette(red);
    // The page fills its background with red. Once managed, it should show the strip's tab body
    // there instead.
    page->setAutoFillBackground(true);
    cTabStrip manager;
    manage(manager);
    dialog.show();
    QApplication::processEvents();

    const QImage strip = tabs->grab().toImage();
    const QImage shown = page->grab().toImage();
    // The point sits three pixels inside the bottom-right corner, clear of the OK button at the
    // page's top left.
    const QPoint inPage(page->width() - 3, page->height() - 3); // away from the button
    EXPECT_NE(shown.pixelColor(inPage), QColor(Qt::red));
    // The page point is mapped into the dialog, then into the strip, to compare the same spot in
    // both images.
    EXPECT_EQ(shown.pixelColor(inPage), strip.pixelColor(tabs->mapFromParent(page->mapToParent(inPage))));
}

TEST_F(TabDialog, ReleasingTheManagerEndsTheManagement)
{
    for (int i = 0; i < 2; ++i)
        addPage();
    {
        // The manager is destroyed at the end of this block, after which selecting tab 1 no longer
        // changes the pages.
        cTabStrip manager;
        manage(manager);
        EXPECT_EQ(visibility(), (QList<bool>{true, false}));
    }
    tabs->SetSelectedIndex(1);
    EXPECT_EQ(visibility(), (QList<bool>{true, false}));

    // The next manager of the same strip takes over.
    cTabStrip next;
    // A new manager of the same strip shows the page of the tab selected at that moment.
    manage(next);
    EXPECT_EQ(visibility(), (QList<bool>{false, true}));
}

TEST_F(TabDialog, PanelsByKeyAndTheirHandle)
{
    cTabStrip manager;
    qint32 handle = 77;
    QWidget *a = addPage();
    QWidget *b = addPage();
    // A repeated key throws and adds nothing, while panels without a key may repeat a container.
    // Lookup by key ignores case, and the index starts at 1.
    const auto panel = manager.AddOsprel(handle, a, &dialog, "general");
    EXPECT_EQ(panel->TabhWnd(), 77);
    EXPECT_EQ(panel->Container(), a);
    EXPECT_THROW(manager.AddOsprel(handle, b, &dialog, "general"), std::invalid_argument);
    EXPECT_EQ(manager.Count(), 1);
    manager.AddOsprel(handle, b, &dialog);
    manager.AddOsprel(handle, b, &dialog);
    EXPECT_EQ(manager.Count(), 3);
    EXPECT_EQ(manager.Item("GENERAL"), panel);
    EXPECT_EQ(manager.Item(1), panel);
    // Item hands back the same panel object, so a change through one reference is seen through the
    // other.
    panel->setTabhWnd(5);
    EXPECT_EQ(manager.Item(1)->TabhWnd(), 5);
    // Qt's default geometry for a child widget not yet placed is 0,0,100,30.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 30)) << "adding pages touches no window";
}

TEST_F(TabDialog, WithoutATabStripStartSubClassingOnlyComplains)
{
    QWidget *page = addPage();
    const QRect before = page->geometry();
    cTabStrip manager;
    qint32 handle = 0;
    manager.AddOsprel(handle, page, &dialog);

    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The timer fires inside the modal box's own event loop; it reads the box and clicks OK so
    // that StartSubClassing returns.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    manager.StartSubClassing();
    EXPECT_EQ(title, "Osprel");
    EXPECT_EQ(text, QString("Missing Property: TabStripControl\nNo Subclassing initialized!"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(manager.Panes().empty());
    EXPECT_EQ(page->geometry(), before);
}
