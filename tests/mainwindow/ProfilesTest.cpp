// The profile combo: filled at the first activation without a switch, a switch for every choice
// (the same profile again too), the grids each view empties, and the faults of profiles.dat.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/helpers/ScreenPointer.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/Grid.h"
#include "recordings/RecordingsList.h"
#include "recordings/RecordingsView.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>

using namespace qhs;

namespace mainwindowtest {

namespace {

class ProfileSwitchTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The TV-list server program runs, as in the program: a server that can't start ends the
        // busy state at once.
        component::setProgramFolder(testsupport::binDir());
        // Every profile reaches the simulated receiver, so what a view fetches after a switch works.
        for (const char *name : {"Living room", "Bedroom", "Cellar"})
            ProfileList->Add(QString::fromLatin1(name), receiver.host(), receiver.user(), receiver.password(),
                             QStringLiteral("23"), QString::number(receiver.httpPort()));
        ProfileList->setActive(2);
        CurrentProfile = ProfileList->Item(2);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        ProfileChangeStreamPending = false;
        SetScreenPointer(ScreenPointer::Default);
    }
    // One row in each grid the switch may empty.
    void fillGrids()
    {
        for (ui::Grid *grid : grids()) {
            grid->Clear();
            grid->AddRow();
        }
    }
    std::vector<ui::Grid *> grids()
    {
        frmQuillhavenSuite &form = window();
        return {form.grdThis, form.grdThisEPG, form.grdThisEPGSearch, form.grdMovies};
    }
    // The user's choice of entry i.
    void choose(int index)
    {
        window().cboProfiles->setCurrentIndex(index);
        emit window().cboProfiles->activated(index);
    }

    testsupport::SimulatedReceiver receiver;
    coretest::ModalAnswerer answerer;
};

} // namespace

TEST_F(ProfileSwitchTest, FirstActivationFillsAndSelectsWithoutSwitching)
{
    frmQuillhavenSuite &form = load();
    fillGrids();
    open();
    ASSERT_EQ(form.cboProfiles->count(), 3);
    EXPECT_EQ(form.cboProfiles->itemText(0), QStringLiteral("Living room"));
    EXPECT_EQ(form.cboProfiles->itemText(2), QStringLiteral("Cellar"));
    EXPECT_EQ(form.cboProfiles->currentIndex(), 1);
    for (ui::Grid *grid : grids())
        EXPECT_EQ(grid->Rows(), 1) << grid->objectName().toStdString();
    EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::Default);
}

// The TV grids hold the old receiver's channels and EPG: they are emptied whatever view shows.
TEST_F(ProfileSwitchTest, EachChoiceSwitchesAndEmptiesTheGridsOfItsView)
{
    struct Case
    {
        qint32 view;
        int choice; // entry, 0-based
        qint16 streamAfterChange;
    };
    const Case cases[] = {
        {1, 0, 0}, // TV view
        {1, 1, 1}, // the active profile again: the whole switch once more
        {2, 2, 0}, // recordings
        {3, 0, 1}, // timers
        {4, 1, 0}, // screenshots
        {5, 2, 0}, // telnet
    };
    frmQuillhavenSuite &form = open();
    // The new receiver's status comes late: a view's own request that yields (the timer list) must
    // not let its lists arrive before they are looked at.
    receiver.setData({{"delay", QJsonObject{{"paths", QJsonArray{"/xml/boxstatus"}}, {"seconds", 3}}}});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << ", entry " << c.choice);
        UserSettings.StartVLCStreamingAfterProfileChange = c.streamAfterChange;
        ProfileChangeStreamPending = false;
        SetScreenPointer(ScreenPointer::Default);
        showView(c.view);
        fillGrids();
        choose(c.choice);
        EXPECT_EQ(ProfileList->Active(), c.choice + 1);
        EXPECT_EQ(CurrentProfile, ProfileList->Item(c.choice + 1));
        for (ui::Grid *grid : {form.grdThis, form.grdThisEPG, form.grdThisEPGSearch})
            EXPECT_EQ(grid->Rows(), 0) << grid->objectName().toStdString();
        EXPECT_EQ(form.grdMovies->Rows(), 0);
        EXPECT_EQ(ProfileChangeStreamPending, c.streamAfterChange == 1);
        // Busy until the receiver's answers come back.
        EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::ArrowHourglass);
        EXPECT_TRUE(form.grdThis->Redraw());
        // The recordings view's fetch sets the default pointer when it ends: not in the next case.
        EXPECT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, 30000));
    }
}

// The channel pane's combos keep their places and sizes across a switch: emptied while the new
// receiver's lists come, and filled again; at the first start, and at the next one, which restores
// the bar's stored layout.
TEST_F(ProfileSwitchTest, TheChannelCombosKeepTheirLayoutAcrossASwitch)
{
    for (const char *run : {"first start", "stored layout"}) {
        SCOPED_TRACE(run);
        frmQuillhavenSuite &form = open(1000, 700);
        const auto loaded = [&] { return form.grdThis->Rows() > 0 && form.cboChannels->count() > 0; };
        choose(1);
        ASSERT_TRUE(testsupport::waitFor(loaded, 30000));
        testsupport::settle(300);
        const QList<QComboBox *> combos{form.cboMode, form.cboBouquetMode, form.cboChannels};
        const auto places = [&] {
            QStringList shown;
            for (QComboBox *combo : combos)
                shown << QStringLiteral("%1 %2,%3 %4x%5")
                             .arg(combo->objectName())
                             .arg(combo->mapTo(&form, QPoint()).x())
                             .arg(combo->mapTo(&form, QPoint()).y())
                             .arg(combo->width())
                             .arg(combo->height());
            return shown.join(QStringLiteral("; ")).toStdString();
        };
        const std::string before = places();
        choose(0);
        testsupport::settle(100); // the emptied boxes resize themselves
        EXPECT_EQ(places(), before) << "while the lists come";
        ASSERT_TRUE(testsupport::waitFor(loaded, 30000));
        testsupport::settle(300);
        EXPECT_EQ(places(), before) << "filled again";
        // Closing stores the bar's layout for the next start.
        form.SaveChannelBarLayout();
        m_window->hide();
        m_window.reset();
        FirstActivatePending = true;
    }
}

TEST_F(ProfileSwitchTest, AnActiveNumberOutsideTheListSelectsTheFirstProfile)
{
    for (const qint16 active : {qint16(0), qint16(4), qint16(-3)}) {
        SCOPED_TRACE(active);
        FirstActivatePending = true;
        ProfileList->setActive(active);
        CurrentProfile = std::make_shared<cProfiles>();
        frmQuillhavenSuite &form = open();
        EXPECT_FALSE(FirstActivatePending);
        EXPECT_EQ(form.cboProfiles->currentIndex(), 0);
        EXPECT_EQ(ProfileList->Active(), 1);
        EXPECT_EQ(CurrentProfile, ProfileList->Item(1));
        m_window.reset();
    }
}

TEST_F(MainWindowTest, AnEmptyProfileListSelectsNothingAndSwitchesNothing)
{
    coretest::ModalAnswerer answerer;
    answerer.then([](QWidget *dialog) { dialog->close(); }); // the options dialog
    frmQuillhavenSuite &form = load();
    form.grdMovies->AddRow();
    open();
    EXPECT_EQ(form.cboProfiles->count(), 0);
    EXPECT_EQ(form.cboProfiles->currentIndex(), -1);
    form.Options();
    EXPECT_EQ(form.cboProfiles->currentIndex(), -1);
    EXPECT_EQ(form.grdMovies->Rows(), 1);
    EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::Default);
    EXPECT_EQ(answerer.unexpected, 0);
}

} // namespace mainwindowtest
