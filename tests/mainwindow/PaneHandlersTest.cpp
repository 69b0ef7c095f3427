// The split containers' handlers: what a release stores, the telnet bars, and the guards before
// the first activation.
#include "tests/mainwindow/MainWindowFixture.h"

#include "mainwindow/cSplitter.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Toolbar.h"

using namespace qhs;

namespace mainwindowtest {

namespace {
// Presses the left button on the container's bar, drags by dy (or dx) and releases.
void dragBar(frmQuillhavenSuite &form, ui::PictureBox *container, float from, float to, qint16 button = 1)
{
    // When the splitter reports Orientation 2, the drag value is the x coordinate and y stays 5;
    // otherwise x stays 5 and the value is y.
    const bool vertical = form.SplitterOf(container)->Orientation() == 2;
    auto at = [&](float value) { return vertical ? std::pair{value, 5.0f} : std::pair{5.0f, value}; };
    // Down, move and up all use the same button, so one call is one whole drag from `from` to
    // `to`.
    form.PaneMouseDown(container, button, 0, at(from).first, at(from).second);
    form.PaneMouseMove(container, button, 0, at(to).first, at(to).second);
    form.PaneMouseUp(container, button, 0, at(to).first, at(to).second);
}
} // namespace

// Each case shows its container's view first, since SplitterMain and SplitterMiddle serve
// containers in several views. It then drags from one past the current position to 20 before it. A
// start of 300 therefore ends at 279, and both the splitter and the setting must read 279.
TEST_F(MainWindowTest, AReleaseStoresThePositionInTheContainersSetting)
{
    frmQuillhavenSuite &form = open();
    struct Case
    {
        ui::PictureBox *container;
        qint32 *setting;
        qint32 view;
    };
    auto &s = UserSettings;
    for (const Case &c :
         {Case{form.pctMainVistrel, &s.SplitterMain, 1}, Case{form.pctBottomVistrel, &s.SplitterMiddle, 1},
          Case{form.pctTopQuillhaven, &s.lm_cSplitVistrelTop, 1},
          Case{form.pctTimerManager, &s.SplitterMain, 3},
          Case{form.pctBottomTimerManager, &s.SplitterMiddle, 3},
          Case{form.pctTopVideoManager, &s.lm_cSplitVideoManagerTop, 2},
          Case{form.pctTopVideoManagerRight, &s.lm_cSplitVideoManagerTopRight, 2},
          Case{form.pctBottomCorvath, &s.SplitterMiddle, 4}}) {
        showView(c.view);
        cSplitter *splitter = form.SplitterOf(c.container);
        const qint32 start = splitter->Position();
        dragBar(form, c.container, float(start + 1), float(start - 20));
        EXPECT_EQ(splitter->Position(), start - 21) << c.container->objectName().toStdString();
        EXPECT_EQ(*c.setting, start - 21) << c.container->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, ABarDraggedPastTheTopStoresZero)
{
    frmQuillhavenSuite &form = open();
    cSplitter *splitter = form.SplitterOf(form.pctMainVistrel);
    // Dragging far beyond the top clamps the position to 0 and stores 0.
    dragBar(form, form.pctMainVistrel, float(splitter->Position()), -5000);
    EXPECT_EQ(splitter->Position(), 0);
    EXPECT_EQ(UserSettings.SplitterMain, 0);
    // Towards the bottom the bar stops where pane 2 keeps 8 pixels.
    dragBar(form, form.pctMainVistrel, 0, 5000);
    // With a contents height of 600, the bar stops at 600 − 8 − 4 = 588.
    EXPECT_EQ(splitter->Position(), form.pctMainVistrel->contentsRect().height() - 8 - 4);
}

// The EPG pane and the TV view's lower panes, closed by dragging their bars to the far edge in a
// small window, stay closed across view switches, the full-size player and a restart.
TEST_F(MainWindowTest, PanesClosedByADragStayClosed)
{
    frmQuillhavenSuite &form = open(1024, 700);
    // Each drag starts where the bar is shown and goes far beyond the edge, closing the pane.
    dragBar(form, form.pctTopQuillhaven, float(form.m_cSplitVistrelTop->ShownPosition()), 5000);
    dragBar(form, form.pctMainVistrel, float(form.m_cSplitMainVistrel->ShownPosition()), 5000);
    // A pane 8 pixels wide or high, or less, counts as closed.
    const auto expectClosed = [&](const char *when) {
        EXPECT_LE(form.pctEPG->width(), 8) << when;
        EXPECT_LE(form.pctBottomVistrel->height(), 8) << when;
    };
    expectClosed("dragged");
    const auto switchTo = [&](const char *key) {
        form.cToolbarHaupt->ClickButton(form.cToolbarHaupt->ButtonIndex(QString::fromLatin1(key)));
        testsupport::settle(50);
    };
    switchTo("Corvath");
    EXPECT_LE(form.pctBottomCorvath->height(), 8);
    switchTo("Vistrel");
    expectClosed("after the screenshots view");
    // Two presses of Max turn the full-size player on and then off; the assert confirms the button
    // ends unpressed.
    for (int press = 0; press < 2; ++press)
        form.cToolbar1->ClickButton(form.cToolbar1->ButtonIndex(QStringLiteral("Max")));
    testsupport::settle(50);
    ASSERT_FALSE(form.cToolbar1->ButtonPressed(QStringLiteral("Max")));
    expectClosed("after the full-size player");
    // Hides and drops the form and marks the first activation pending, so the next form opens as
    // after a restart, from the stored positions.
    window().hide();
    m_window.reset();
    FirstActivatePending = true;
    frmQuillhavenSuite &again = open(1024, 700);
    EXPECT_LE(again.pctEPG->width(), 8) << "after a restart";
    EXPECT_LE(again.pctBottomVistrel->height(), 8) << "after a restart";
}

TEST_F(MainWindowTest, ARightClickOnABarStoresTheUnchangedPositionAgain)
{
    frmQuillhavenSuite &form = open();
    // 999 is a value no drag would store, so the check proves the release wrote the splitter's
    // position.
    UserSettings.SplitterMiddle = 999;
    // Button 2 is the right button: the bar does not move, yet the release stores its position
    // again.
    dragBar(form, form.pctBottomVistrel, 100, 200, 2);
    EXPECT_EQ(UserSettings.SplitterMiddle, form.SplitterOf(form.pctBottomVistrel)->Position());
}

TEST_F(MainWindowTest, TelnetBarsStoreNothing)
{
    frmQuillhavenSuite &form = open();
    showView(5);
    // A snapshot of every setting; the telnet bars move by 30 each, yet the two shared settings
    // must keep their earlier values.
    const cUserSettings before = UserSettings;
    for (ui::PictureBox *container : {form.pctTelnet, form.pctBottomTelnet}) {
        const qint32 start = form.SplitterOf(container)->Position();
        dragBar(form, container, float(start), float(start + 30));
        EXPECT_EQ(form.SplitterOf(container)->Position(), start + 30);
    }
    EXPECT_EQ(UserSettings.SplitterMain, before.SplitterMain);
    EXPECT_EQ(UserSettings.SplitterMiddle, before.SplitterMiddle);
}

TEST_F(MainWindowTest, BeforeTheFirstActivationOnlyTheUnguardedBarsDrag)
{
    // Without a show, FirstActivatePending stays true for the whole test.
    frmQuillhavenSuite &form = load(); // not shown: the first show stands for the first activation
    form.resize(1000, 700);
    ASSERT_TRUE(FirstActivatePending);
    struct Case
    {
        ui::PictureBox *container;
        bool drags;
    };
    for (const Case &c : {Case{form.pctMainVistrel, true}, Case{form.pctBottomVistrel, true},
                          Case{form.pctTopQuillhaven, true}, Case{form.pctBottomTimerManager, true},
                          Case{form.pctBottomTelnet, true}, Case{form.pctVideoManager, false},
                          Case{form.pctTimerManager, false}, Case{form.pctCorvath, false},
                          Case{form.pctTelnet, false}, Case{form.pctTopVideoManagerRight, false}}) {
        cSplitter *splitter = form.SplitterOf(c.container);
        // A press at (5, 5) must start a drag only on the containers marked true, and the release
        // must end any drag.
        form.PaneMouseDown(c.container, 1, 0, 5, 5);
        EXPECT_EQ(splitter->Dragging(), c.drags) << c.container->objectName().toStdString();
        form.PaneMouseUp(c.container, 1, 0, 5, 5);
        EXPECT_FALSE(splitter->Dragging());
    }
}

} // namespace mainwindowtest
