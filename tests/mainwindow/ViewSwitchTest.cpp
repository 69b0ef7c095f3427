// The view switcher: bands, panes, shared panes and the main bars carried between views.
#include "tests/mainwindow/MainWindowFixture.h"

#include "mainwindow/cSplitter.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"

#include <QGuiApplication>
#include <QScreen>

using namespace qhs;

namespace mainwindowtest {

namespace {
// Clicks the main toolbar's button found by its key, as a user's click would.
void click(frmQuillhavenSuite &form, const char *key)
{
    form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QString::fromLatin1(key)));
}
// Reports whether the main rebar shows the band with this key.
bool bandShown(frmQuillhavenSuite &form, const char *key)
{
    return form.cReBarHaupt->BandVisible(form.cReBarHaupt->BandIndexForKey(QString::fromLatin1(key)));
}
} // namespace

TEST_F(MainWindowTest, SwitchingShowsTheViewItsBandAndTheSharedPanes)
{
    frmQuillhavenSuite &form = open();
    click(form, "Marrowby");
    // The Marrowby button selects view 2 and shows only that view's band.
    EXPECT_EQ(form.CurrentView, 2);
    EXPECT_TRUE(form.pctVideoManager->isVisible());
    EXPECT_FALSE(form.pctMainVistrel->isVisible());
    EXPECT_TRUE(bandShown(form, "VideoManager"));
    EXPECT_FALSE(bandShown(form, "TimerManager"));
    // The shared player pane and right pane move into the Marrowby view's own containers.
    EXPECT_EQ(form.pctTV->parentWidget(), form.pctRightVideoManager);
    EXPECT_EQ(form.pctMainRight->parentWidget(), form.pctMainRightVideoManager);
    // The player fills its new parent's contents rect.
    EXPECT_EQ(form.pctTV->size(), form.pctRightVideoManager->contentsRect().size());
    // Drawing is switched back on once the switch is done.
    EXPECT_TRUE(form.updatesEnabled());
    click(form, "Vistrel");
    EXPECT_EQ(form.CurrentView, 1);
    EXPECT_TRUE(form.pctMainVistrel->isVisible());
    EXPECT_FALSE(bandShown(form, "VideoManager"));
    // Switching back returns both shared panes to the Vistrel view's bottom pane.
    EXPECT_EQ(form.pctTV->parentWidget(), form.pctBottomVistrel);
    EXPECT_EQ(form.pctMainRight->parentWidget(), form.pctBottomVistrel);
    EXPECT_TRUE(form.cToolbarHaupt->ButtonPressed(QStringLiteral("Vistrel")));
}

TEST_F(MainWindowTest, MainBarsAreCarriedByTheOffsetRule)
{
    // With these settings the Telnet button switches to a view of its own, which the test checks
    // as view 5.
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 0;
    UserSettings.SplitterMain = 300;
    UserSettings.SplitterMiddle = 420;
    frmQuillhavenSuite &form = open(1200, 900);
    // The stored main bar must be in effect before any switch, or the positions carried over mean
    // nothing.
    ASSERT_EQ(form.m_cSplitMainVistrel->Position(), 300);
    click(form, "Corvath");
    // Other views' main bars take the positions that the offset rule gives, not the stored 300;
    // the middle bar carries 420 unchanged.
    EXPECT_EQ(form.m_cSplitMainCorvath->Position(), 260);
    EXPECT_EQ(form.m_cSplitMiddleCorvath->Position(), 420);
    click(form, "Telnet");
    EXPECT_EQ(form.CurrentView, 5);
    EXPECT_EQ(form.m_cSplitMainTelnet->Position(), 277);
    // The timer view asks the receiver for its list; without a receiver it says so in a message box.
    coretest::ModalAnswerer answerer;
    answerer.then([](QWidget *box) { box->close(); });
    click(form, "TimerManager");
    // Exactly one box appears, and the switch still sets the timer view's main bar.
    EXPECT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(form.m_cSplitMainTimerManager->Position(), 260);
    click(form, "Vistrel");
    // Switching back gives the Vistrel view its stored bars again.
    EXPECT_EQ(form.m_cSplitMainVistrel->Position(), 300);
    EXPECT_EQ(form.m_cSplitMiddleVistrel->Position(), 420);
}

TEST_F(MainWindowTest, ASwitchThatWaitsKeepsDrawingAndDropsClicksWithoutPressingTheirButton)
{
    frmQuillhavenSuite &form = open();
    // The timer view waits for the receiver; without one it says so in a message box, while the
    // switch runs.
    bool drawing = false;
    coretest::ModalAnswerer answerer;
    // This runs while the switch waits in the box; the Corvath click made here is the click that
    // must be dropped.
    answerer.then([&](QWidget *box) {
        drawing = form.updatesEnabled();
        click(form, "Corvath");
        box->close();
    });
    click(form, "TimerManager");
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_TRUE(drawing);
    // The switch ends in the timer view (3); the Corvath click neither switched views nor left its
    // button pressed.
    EXPECT_EQ(form.CurrentView, 3);
    EXPECT_TRUE(form.cToolbarHaupt->ButtonPressed(QStringLiteral("TimerManager")));
    EXPECT_FALSE(form.cToolbarHaupt->ButtonPressed(QStringLiteral("Corvath")));
}

TEST_F(MainWindowTest, RecordingsViewTakesItsStoredUpperBarsWhenNotZero)
{
    UserSettings.lm_cSplitVideoManagerTop = 250;
    // A zero stored value is ignored, so the upper right bar keeps the position it had when the
    // window opened.
    UserSettings.lm_cSplitVideoManagerTopRight = 0;
    frmQuillhavenSuite &form = open(1200, 900);
    const qint32 right = form.m_cSplitVideoManagerTopRight->Position();
    click(form, "Marrowby");
    EXPECT_EQ(form.m_cSplitVideoManagerTop->Position(), 250);
    EXPECT_EQ(form.m_cSplitVideoManagerTopRight->Position(), right);
}

TEST_F(MainWindowTest, OutsideTelnetClientsAndEarlyClicksChangeNoView)
{
    UserSettings.ExternalTelnet = 1;
    // Without puttytel on the machine the start is reported; the view stays either way.
    coretest::ModalAnswerer answerer;
    answerer.continueErrors();
    frmQuillhavenSuite &form = open();
    click(form, "Telnet");
    EXPECT_EQ(form.CurrentView, 1);
    EXPECT_TRUE(form.pctMainVistrel->isVisible());
    // The window is dropped so that the next part loads a fresh one.
    m_window.reset();

    // load() opens the window without its first activation, so clicks made now come before it.
    FirstActivatePending = true;
    frmQuillhavenSuite &early = load();
    // The flag is still set, which shows that the click that follows really is early.
    ASSERT_TRUE(FirstActivatePending);
    click(early, "TimerManager");
    EXPECT_EQ(early.CurrentView, 1);
    EXPECT_TRUE(early.cToolbarHaupt->ButtonPressed(QStringLiteral("Vistrel")));
    EXPECT_FALSE(early.cToolbarHaupt->ButtonPressed(QStringLiteral("TimerManager")));
}

} // namespace mainwindowtest

namespace mainwindowtest {

TEST_F(MainWindowTest, AStoredRectangleIsAppliedOnlyWhereItLiesOnAScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The values are left, top, right and bottom, giving 700x500 placed 10 and 20 px inside the
    // primary screen.
    UserSettings.FromRect = {screen.left() + 10, screen.top() + 20, screen.left() + 710, screen.top() + 520};
    EXPECT_EQ(load().geometry().size(), QSize(700, 500));
    m_window.reset();
    // The values a user.dat without the keys would give lie far off the screen.
    UserSettings.FromRect = {1260 + screen.right(), 105 + screen.bottom(), 12840 + screen.right(),
                             10575 + screen.bottom()};
    // The rectangle lies off every screen and is not applied, so the window takes the size it has
    // without one.
    EXPECT_EQ(load().size(), QSize(960, 640));
}

} // namespace mainwindowtest
