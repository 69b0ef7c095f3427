// The profile combo: filled at the first activation without a switch, a switch for every choice
// (the same profile again too), the grids each view empties, live TV across a switch, and the faults
// of profiles.dat.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/helpers/ScreenPointer.h"
#include "platform/component/ClassRegistry.h"
#include "platform/ui/Grid.h"
#include "recordings/RecordingsList.h"
#include "recordings/RecordingsView.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/tv/RecordingEngines.h"
#include "tv/ChannelsView.h"
#include "tv/LiveTVView.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
    bool listsShown()
    {
        frmQuillhavenSuite &form = window();
        return form.Channels().m_bListsReady && form.cboChannels->count() > 0 && form.grdThis->Rows() > 0 &&
               form.grdThisEPG->Rows() > 0;
    }
    // The window with the third profile on `other`, live TV started by a profile change only, once
    // it shows the active receiver's lists.
    frmQuillhavenSuite &openForLiveTV(const testsupport::SimulatedReceiver &other)
    {
        ProfileList->Item(3)->HTTPPort = QString::number(other.httpPort());
        UserSettings.StartVLCStreamingAfterStarting = 0;
        UserSettings.StartVLCStreamingAfterProfileChange = 1;
        frmQuillhavenSuite &form = open();
        EXPECT_TRUE(form.Channels().Initialisieren());
        EXPECT_TRUE(testsupport::waitFor([this] { return listsShown(); }, 30000))
            << form.StatusText().toStdString();
        return form;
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

// Live TV plays on across a switch that keeps its receiver: the options closed with nothing changed
// (their live-TV settings saved or cancelled, the hub closed by its button or Escape), the active
// profile chosen again, another profile of the same receiver. The setting that starts live TV after
// a profile change starts it not again, the remote control stays open, and the lists come back as
// they were. A profile of another receiver stops it.
TEST_F(ProfileSwitchTest, LiveTVPlaysOnUnlessTheReceiverChanges)
{
    testsupport::SimulatedReceiver other;
    frmQuillhavenSuite &form = openForLiveTV(other);
    const auto listsShown = [this] { return this->listsShown(); };
    const int channels = form.grdThis->Rows();
    const livetvtest::RecordingEngines engines = livetvtest::installRecordingEngines(form);
    form.LiveTV().StartTV_VLC_Streaming();
    ASSERT_EQ(engines.tv->calls.filter("insert").size(), 1) << engines.tv->calls.join('\n').toStdString();
    engines.tv->emitState(player::PlayerState::Playing);
    form.LiveTV().ShowRC();
    ASSERT_FALSE(form.RCWindow.isNull());

    // The options hub's answer: its live-TV settings opened and answered by `settings`, then closed.
    const auto options = [&](const char *settings, bool escape) {
        return [&, settings, escape] {
            answerer.then([escape](QWidget *hub) {
                coretest::ModalAnswerer::click(hub, QStringLiteral("Command4"));
                if (escape)
                    QTest::keyClick(hub, Qt::Key_Escape);
                else
                    coretest::ModalAnswerer::click(hub, QStringLiteral("Command2"));
            });
            answerer.then([settings](QWidget *dialog) {
                coretest::ModalAnswerer::click(dialog, QLatin1String(settings));
            });
            form.Options();
        };
    };
    struct Case
    {
        const char *what;
        std::function<void()> act;
        bool stops;
    };
    const Case cases[] = {
        {"options saved unchanged", options("cmdSave", false), false},
        {"options cancelled, closed by Escape", options("cmdClose", true), false},
        {"the active profile chosen again", [&] { choose(1); }, false},
        {"another profile of the same receiver", [&] { choose(0); }, false},
        {"a profile of another receiver", [&] { choose(2); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        engines.tv->calls.clear();
        engines.radio->calls.clear();
        c.act();
        EXPECT_EQ(answerer.unexpected, 0);
        EXPECT_EQ(engines.tv->calls.contains("stop"), c.stops) << engines.tv->calls.join('\n').toStdString();
        EXPECT_EQ(engines.radio->calls.contains("stop"), c.stops);
        EXPECT_EQ(ProfileChangeStreamPending, c.stops);
        if (c.stops)
            break;
        EXPECT_FALSE(form.RCWindow.isNull());
        // The new reading of the lists, and its first EPG, which would start live TV by the setting.
        ASSERT_TRUE(testsupport::waitFor(listsShown, 30000)) << form.StatusText().toStdString();
        EXPECT_EQ(form.grdThis->Rows(), channels);
        EXPECT_TRUE(engines.tv->calls.isEmpty())
            << "live TV started again: " << engines.tv->calls.join('\n').toStdString();
    }
    form.LiveTV().UnloadRCForm();
}

// A switch to another receiver while live TV starts on the first, whose playlist answer is slow: the
// first start ends at the switch, its request dropped and not waited for, and the new receiver's
// start, set off by its lists, plays its stream; the slow answer plays nothing when its time comes.
TEST_F(ProfileSwitchTest, ASwitchEndsTheOldReceiversStartAtOnce)
{
    testsupport::SimulatedReceiver other;
    frmQuillhavenSuite &form = openForLiveTV(other);
    const livetvtest::RecordingEngines engines = livetvtest::installRecordingEngines(form);
    receiver.setData({{"delay", QJsonObject{{"paths", QJsonArray{"/video.m3u"}}, {"seconds", 8}}}});
    const auto playlists = [](const testsupport::SimulatedReceiver &r, bool answered) {
        int count = 0;
        for (const QJsonObject &entry : r.httpRequests())
            if (entry.value("path").toString() == QLatin1String("/video.m3u") &&
                entry.contains("status") == answered)
                ++count;
        return count;
    };

    bool switched = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!switched && playlists(receiver, false) > 0) {
            switched = true;
            choose(2);
        }
    });
    watch.start(20);
    bool startEnded = false;
    int answeredWhenEnded = -1;
    QStringList playedWhenEnded;
    QTimer::singleShot(0, &form, [&] {
        form.LiveTV().StartTV_VLC_Streaming();
        startEnded = true;
        answeredWhenEnded = playlists(receiver, true);
        playedWhenEnded = engines.tv->calls.filter("insert");
    });
    const auto played = [&] { return !engines.tv->calls.filter("insert").isEmpty(); };
    ASSERT_TRUE(testsupport::waitFor([&] { return startEnded && played(); }, 60000))
        << form.StatusText().toStdString();
    EXPECT_TRUE(switched);
    EXPECT_EQ(answeredWhenEnded, 0) << "the first start waited for its receiver's answer";
    EXPECT_TRUE(playedWhenEnded.isEmpty()) << playedWhenEnded.join('\n').toStdString();
    EXPECT_EQ(playlists(other, true), 1);

    // The first receiver's answer time passes: still the one stream of the second.
    ASSERT_TRUE(testsupport::waitFor([&] { return playlists(receiver, true) > 0; }, 30000));
    testsupport::settle(300);
    EXPECT_EQ(engines.tv->calls.filter("insert").size(), 1) << engines.tv->calls.join('\n').toStdString();
    EXPECT_EQ(playlists(receiver, false) + playlists(receiver, true), 2);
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
