// The window's layout: the view container between the bars, the pane procedures, the shared
// panes, and nothing before the first activation.
#include "tests/mainwindow/MainWindowFixture.h"

#include "components/busyindicator/SpinnowLoad.h"
#include "mainwindow/LayoutMath.h"
#include "mainwindow/cSplitter.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ReBar.h"
#include "terminal/VT100Control.h"
#include "tv/VistrelDisplay.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>

using namespace qhs;

namespace mainwindowtest {

namespace {

class Sized : public QWidget
{
public:
    explicit Sized(int h) : m_h(h) {}
    QSize sizeHint() const override { return {80, m_h}; }

private:
    int m_h;
};

} // namespace

TEST(LayoutMath, WorkedExamplesOfCentringAndBars)
{
    // A channel pane of 300 x 400 pixels, bar 26 pixels, indicator 480 x 480 twips.
    const double b = layout::BarHeight(26, true);
    EXPECT_EQ(b, 390);
    const layout::Centred at = layout::CentreInPane(300, 400, 480, 480, b);
    EXPECT_EQ(at.left, 2010);
    EXPECT_EQ(at.top, 2955);
    EXPECT_EQ(layout::CentreInPane(301, 400, 480, 480).left, 2018);      // 2017.5 to the even neighbour
    EXPECT_EQ(layout::CentreInPane(300, 401, 480, 481, 15).top, 2774.5); // Y + B / 2 is not rounded
    // A control larger than its pane (the terminal in a low pane) keeps its first row and column.
    const layout::Centred large = layout::CentreInPane(500, 300, 12000, 7125, 390);
    EXPECT_EQ(large.left, 0);
    EXPECT_EQ(large.top, 195);
    EXPECT_EQ(layout::RoundHalfEven(2010.5), 2010);
    EXPECT_EQ(layout::RoundHalfEven(2011.5), 2012);
    // A pane no taller than its bar places its controls at B with the bar's height.
    const layout::BelowBar low = layout::PlaceBelowBar(4500, 300, 390);
    EXPECT_EQ(low.top, 390);
    EXPECT_EQ(low.height, 390);
    const layout::BelowBar tall = layout::PlaceBelowBar(4500, 6000, 390);
    EXPECT_EQ(tall.height, 5610);
    EXPECT_EQ(tall.width, 4500);
}

TEST_F(MainWindowTest, EveryViewsContainerFillsTheRoomBetweenTheMainBarAndTheStatusBar)
{
    frmQuillhavenSuite &form = open();
    for (qint32 view : {1, 2, 3, 4, 5}) {
        showView(view);
        ui::PictureBox *container = form.ViewContainer(view);
        const QRect onWindow(container->mapTo(&form, QPoint(0, 0)), container->size());
        EXPECT_EQ(container->y(), form.cReBarHaupt->RebarHeight()) << view;
        EXPECT_GT(form.cReBarHaupt->RebarHeight(), 0);
        EXPECT_EQ(onWindow.bottom() + 1, form.StatusBar1->geometry().top()) << view;
        EXPECT_EQ(container->width(), form.pctMain->width()) << view;
    }
}

// At the window's first size the EPG pane's bar and grids lie inside the window: the search band
// goes below the toolbar's when one row can't hold both.
TEST_F(MainWindowTest, TheEPGPaneLiesInsideTheWindowAtItsFirstSize)
{
    frmQuillhavenSuite &form = open(960, 640);
    showView(1);
    ASSERT_EQ(form.width(), 960);
    const QRect window = form.rect();
    const QList<QWidget *> parts{form.pctEPG, form.cReBarEPG, form.txtEPGSearch, form.grdThisEPG};
    for (QWidget *part : parts) {
        const QRect shown(part->mapTo(&form, QPoint()), part->size());
        EXPECT_TRUE(window.contains(shown)) << part->objectName().toStdString() << " at " << shown.x() << ","
                                            << shown.y() << " " << shown.width() << "x" << shown.height();
    }
    // The search box and the grid below the bar don't overlap it.
    const QRect bar(form.cReBarEPG->mapTo(&form, QPoint()), form.cReBarEPG->size());
    EXPECT_GE(form.grdThisEPG->mapTo(&form, QPoint()).y(), bar.bottom());
}

// At the window's first size the EPG and the EPG search list show their columns without scrolling
// sideways, also once a list fills so that it scrolls down.
TEST_F(MainWindowTest, TheEPGListsNeedNoSidewaysScrollAtTheFirstSize)
{
    frmQuillhavenSuite &form = open(960, 640);
    struct Case
    {
        ui::Grid *grid;
        const char *last; // the last column shown
    };
    for (const Case &c : {Case{form.grdThisEPG, "genre"}, Case{form.grdThisEPGSearch, "channel"}}) {
        SCOPED_TRACE(c.grid->objectName().toStdString());
        c.grid->setVisible(true);
        c.grid->SetRedraw(false);
        const int first = c.grid->AddRows(40);
        for (int row = first; row < first + 40; ++row) {
            c.grid->SetCellValue(row, QStringLiteral("uhrzeit"), QStringLiteral("14.12.2025 - 20:15"));
            c.grid->SetCellValue(row, QStringLiteral("sendung"), QStringLiteral("Tagesschau"));
            c.grid->SetCellValue(row, QString::fromLatin1(c.last), QStringLiteral("News"));
        }
        c.grid->SetRedraw(true);
        testsupport::settle(200);
        EXPECT_EQ(c.grid->horizontalScrollBar()->maximum(), 0);
        const int last = c.grid->ColumnIndex(QString::fromLatin1(c.last)) - 1;
        EXPECT_LE(c.grid->columnViewportPosition(last) + c.grid->columnWidth(last),
                  c.grid->viewport()->width());
        c.grid->setVisible(c.grid == form.grdThisEPG);
    }
}

// In a large window the EPG lists' titles get back the width that a narrow pane took from them: the
// window opened large, or opened at its first size and then made large (maximised), before and
// after a fill.
TEST_F(MainWindowTest, TheEPGListsGiveTheTitleItsWidthInALargeWindow)
{
    struct Case
    {
        const char *name;
        QSize first; // the size the window opens at, then 1600x1000
    };
    for (const Case &c : {Case{"opened large", QSize(1600, 1000)}, Case{"made large", QSize(960, 640)}}) {
        SCOPED_TRACE(c.name);
        frmQuillhavenSuite &form = open(c.first.width(), c.first.height());
        form.resize(1600, 1000);
        testsupport::settle(200);
        for (ui::Grid *grid : {form.grdThisEPG, form.grdThisEPGSearch}) {
            SCOPED_TRACE(grid->objectName().toStdString());
            grid->setVisible(true);
            testsupport::settle(100);
            const int title = grid->ColumnIndex(QStringLiteral("sendung")) - 1;
            ASSERT_GT(grid->viewport()->width(), 1000);
            EXPECT_EQ(grid->columnWidth(title), 350) << "before a fill";
            grid->SetRedraw(false);
            const int first = grid->AddRows(40);
            for (int row = first; row < first + 40; ++row) {
                grid->SetCellValue(row, QStringLiteral("uhrzeit"), QStringLiteral("14.12.2025 - 20:15"));
                grid->SetCellValue(row, QStringLiteral("sendung"), QStringLiteral("Tagesschau"));
            }
            grid->SetRedraw(true);
            testsupport::settle(200);
            EXPECT_EQ(grid->columnWidth(title), 350) << "after a fill";
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
            grid->setVisible(grid == form.grdThisEPG);
        }
        m_window->hide();
        m_window.reset();
    }
}

TEST_F(MainWindowTest, ChannelPaneCentresItsIndicatorBelowTheBar)
{
    frmQuillhavenSuite &form = open();
    // One band 26 pixels high, as in the worked example.
    Sized band(26);
    form.cReBarChannels->RemoveAllBands();
    form.cReBarChannels->AddBand(&band, QString(), true, true, QStringLiteral("Only"));
    form.Spinnow1->resize(32, 32); // 480 x 480 twips
    form.pctChannels->Move(0, 0, 300, 400);
    EXPECT_EQ(form.cReBarChannels->RebarHeight(), 26);
    EXPECT_EQ(form.Spinnow1->pos(), QPoint(134, 197));
    EXPECT_EQ(form.grdThis->geometry(), QRect(0, 26, 300, 374));
    form.cReBarChannels->RemoveAllBands();
}

TEST_F(MainWindowTest, TVPaneShorterThanItsBarPlacesThePlayersBelowItWithTheBarsHeight)
{
    frmQuillhavenSuite &form = open();
    form.pctTV->Move(0, 0, 200, 300);
    const int bar = form.cReBar1->RebarHeight();
    const QRect inner = form.pctTV->contentsRect();
    EXPECT_EQ(form.VLCPlugin1->geometry(),
              QRect(inner.left(), inner.top() + bar, inner.width(), inner.height() - bar));
    EXPECT_EQ(form.VLCPlugin2->geometry(), form.VLCPlugin1->geometry());
    form.pctTV->Move(0, 0, 200, bar - 5);
    EXPECT_EQ(form.VLCPlugin1->geometry(), QRect(inner.left(), inner.top() + bar, inner.width(), bar));
}

TEST_F(MainWindowTest, SharedPanesMoveOnlyInTheirView)
{
    frmQuillhavenSuite &form = open();
    const QRect tvBefore = form.pctTV->geometry();
    form.SharedPaneResize(form.pctRightTimerManager); // the TV view is current
    EXPECT_EQ(form.pctTV->geometry(), tvBefore);
    form.pctTV->SetContainer(form.pctRightTimerManager);
    form.pctMainRight->SetContainer(form.pctMainRightTimerManager);
    showView(3);
    EXPECT_EQ(form.pctTV->parentWidget(), form.pctRightTimerManager);
    EXPECT_EQ(form.pctTV->geometry(), form.pctRightTimerManager->contentsRect());
    EXPECT_EQ(form.pctMainRight->size(), form.pctMainRightTimerManager->contentsRect().size());
    EXPECT_EQ(form.VistrelDisplay1->size(), form.pctMainRight->contentsRect().size());
    // The recordings view's handler leaves the pane where the timer view put it.
    const QRect inTimerView = form.pctTV->geometry();
    form.pctRightVideoManager->Move(0, 0, 50, 60);
    form.SharedPaneResize(form.pctRightVideoManager);
    EXPECT_EQ(form.pctTV->geometry(), inTimerView);
}

TEST_F(MainWindowTest, MovingThePlayerPaneKeepsThePlayersWindows)
{
    frmQuillhavenSuite &form = open();
    const WId first = form.VLCPlugin1->winId();
    const WId second = form.VLCPlugin2->winId();
    form.pctTV->SetContainer(form.pctRightCorvath);
    showView(4);
    EXPECT_EQ(form.VLCPlugin1->winId(), first);
    EXPECT_EQ(form.VLCPlugin2->winId(), second);
    EXPECT_TRUE(form.VLCPlugin1->isVisible());
}

TEST_F(MainWindowTest, NothingMovesBeforeTheFirstActivation)
{
    // Not shown: the first show stands for the first activation.
    frmQuillhavenSuite &form = load();
    form.resize(800, 600);
    QCoreApplication::processEvents();
    ASSERT_TRUE(FirstActivatePending);
    const QRect container = form.pctMainVistrel->geometry();
    const QRect top = form.pctTopQuillhaven->geometry();
    form.resize(900, 650);
    QCoreApplication::processEvents();
    form.Form_Resize();
    form.PaneResize(form.pctMainVistrel);
    EXPECT_EQ(form.pctMainVistrel->geometry(), container);
    EXPECT_EQ(form.pctTopQuillhaven->geometry(), top);
    EXPECT_EQ(UserSettings.FromRect.Left, -9);
    form.Form_Activate();
    EXPECT_FALSE(FirstActivatePending);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_NE(form.pctMainVistrel->geometry(), container);
    EXPECT_NE(UserSettings.FromRect.Left, -9);
}

TEST_F(MainWindowTest, FirstActivationPlacesTheTVBarsFromTheSettings)
{
    UserSettings.SplitterMain = 200;
    UserSettings.SplitterMiddle = 150;
    UserSettings.lm_cSplitVistrelTop = 5000; // clamped: pane 2 keeps 8 pixels
    frmQuillhavenSuite &form = open(1000, 700);
    EXPECT_EQ(form.pctTopQuillhaven->height(), 200);
    EXPECT_EQ(form.pctMainRight->width(), 150);
    EXPECT_LT(form.SplitterOf(form.pctTopQuillhaven)->Position(), 5000);
    EXPECT_GE(form.pctEPG->width(), 8);
}

TEST_F(MainWindowTest, TelnetPaneCentresTheTerminalOnlyInTheTelnetView)
{
    frmQuillhavenSuite &form = open();
    const QPoint before = form.VT100Control1->pos();
    form.pctTopTelnet->Move(0, 0, 900, 500);
    EXPECT_EQ(form.VT100Control1->pos(), before);
    showView(5);
    const QSize pane = form.pctTopTelnet->size();
    const QSize terminal = form.VT100Control1->size();
    // Centred, but never above or left of the pane: its first row and column stay in view.
    EXPECT_LE(std::abs(form.VT100Control1->x() - std::max(0, (pane.width() - terminal.width()) / 2)), 1);
    EXPECT_LE(std::abs(form.VT100Control1->y() - std::max(0, (pane.height() - terminal.height()) / 2)), 1);
}

} // namespace mainwindowtest
