// The TV view against the simulated receiver: the start-up chain and the panel, audio tracks and
// sub-channels, the bouquet lists and the refresh ticks.
#include "tests/tv/ChannelsViewFixture.h"

#include "core/helpers/mdLanguage.h"
#include "core/start/mdStart.h"
#include "platform/component/ProcessObject.h"
#include "platform/component/SpareProcesses.h"
#include "servers/tvlist/FernlowClient.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tv/LiveTVView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QUrl>
#include <algorithm>
#include <csignal>

using namespace qhs;
using namespace channelstest;

namespace {

TEST_F(ChannelsViewTest, StartUpRunsTheStatusChainThenTheListsThenTheEPG)
{
    frmQuillhavenSuite &form = open();
    ASSERT_TRUE(form.Channels().Initialisieren());
    ASSERT_TRUE(testsupport::waitFor([&] { return form.grdThisEPG->Rows() > 0; }, 30000))
        << receiver->httpTargets().join(" ").toStdString() << " status: " << form.StatusText().toStdString();
    // The first EPG result asks the update host once.
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/QuillhavenSuite/UpdateQHS.php") > 0; }, 30000));
    const QStringList paths = receiver->httpPaths();
    ASSERT_GE(paths.size(), 6);
    EXPECT_EQ(paths.mid(0, 3), QStringList({"/xml/boxstatus", "/xml/streaminfo", "/xml/currentservicedata"}));
    EXPECT_EQ(paths[3], "/body");
    EXPECT_EQ(paths.mid(paths.size() - 2),
              QStringList({"/xml/serviceepg", "/QuillhavenSuite/UpdateQHS.php"}));
    // Selecting the running audio track in code sends nothing.
    EXPECT_FALSE(paths.contains("/cgi-bin/setAudio"));
    EXPECT_GT(form.cboChannels->count(), 0);
    EXPECT_GT(form.grdThis->Rows(), 0);
    EXPECT_GT(form.grdThis->SelectedRow(), 0);
    EXPECT_TRUE(form.Channels().m_bListsReady);
    ASSERT_TRUE(testsupport::waitFor([&] {
        return form.StatusText() == mdLanguage::LoadLanguageString(477);
    })) << form.StatusText().toStdString();

    // The panel: the running service and its event.
    EXPECT_EQ(panelName(), "Das Erste");
    EXPECT_TRUE(panelEvent().contains("Tatort")) << panelEvent().toStdString();
    EXPECT_EQ(form.Channels().m_sCurrentReference, DasErste);

    // Later EPG results ask no more.
    form.Channels().TimerEPGInfo_Timer();
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/serviceepg") == 2; }, 30000));
    testsupport::settle(500);
    EXPECT_EQ(count("/QuillhavenSuite/UpdateQHS.php"), 1);
}

// A TV-list server that works on without end in the middle of its answer is ended, and so is the one
// that takes its place: the status bar never says done while the lists are awaited, and at the end
// says which server failed.
TEST_F(ChannelsViewTest, AServerStuckInItsAnswerIsReportedAndNeverSaysDone)
{
    const QString done = mdLanguage::LoadLanguageString(2002);
    const QString program = QStringLiteral("qhs-component-testserver");
    qputenv("QHS_TESTSERVER_MESSAGES", (mdLanguage::LoadLanguageString(2007) + '\n' + done).toUtf8());
    component::registerServerProgram("cFernlow", program);
    component::setNoProgressLimitMs(1000);
    const auto restore = qScopeGuard([] {
        qunsetenv("QHS_TESTSERVER_MESSAGES");
        component::registerServerProgram("cFernlow", "fernlow");
        component::setNoProgressLimitMs(component::DefaultNoProgressLimitMs);
    });
    frmQuillhavenSuite &form = open();
    form.SetStatusText(QString());
    ASSERT_TRUE(form.Channels().Initialisieren());
    QStringList shown;
    ASSERT_TRUE(testsupport::waitFor([&] {
        if (shown.isEmpty() || shown.last() != form.StatusText())
            shown.append(form.StatusText());
        return form.Channels().m_bListsReady && form.Spinnow1->isHidden();
    })) << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains(done)) << shown.join(" | ").toStdString();
    EXPECT_EQ(form.StatusText(),
              mdLanguage::LoadLanguageString(3786).arg(mdLanguage::LoadLanguageString(3796).arg(program)));
}

// The TV-list server program of the start's window runs before the window is built to its end, so
// its start overlaps the build; the start's chain runs on it, and on a new one when it ended. The
// window's own start of it, without the component layer's spare processes.
TEST_F(ChannelsViewTest, TheStartsWindowStartsItsServerWhileItIsBuilt)
{
    qhs::component::keepSpareProcesses(false);
    const auto keepSpares = qScopeGuard([] { qhs::component::keepSpareProcesses(true); });
    const auto fernlowChildren = [] {
        QList<qint64> pids;
        for (const QString &task :
             QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &pid : children.readAll().split(' ')) {
                QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
                if (!pid.trimmed().isEmpty() && name.open(QIODevice::ReadOnly) &&
                    name.readAll().trimmed() == "fernlow")
                    pids.append(pid.toLongLong());
            }
        }
        return pids;
    };
    for (const bool earlyServerEnds : {false, true}) {
        SCOPED_TRACE(earlyServerEnds ? "the early server ended" : "the early server runs");
        testsupport::storeProfiles();
        testsupport::storeLanguage();
        receiver->clearRequests();
        qint64 early = 0;
        std::unique_ptr<cMainWindowBase> started = mdStart::Main([&] {
            auto window = std::make_unique<frmQuillhavenSuite>();
            const QList<qint64> running = fernlowChildren();
            EXPECT_EQ(running.size(), 1);
            early = running.value(0);
            if (earlyServerEnds && early > 0) {
                ::kill(pid_t(early), SIGKILL);
                EXPECT_TRUE(testsupport::waitFor([&] { return fernlowChildren().isEmpty(); }, 30000));
                QCoreApplication::processEvents();
            }
            return window;
        });
        ASSERT_NE(started, nullptr);
        m_window.reset(static_cast<frmQuillhavenSuite *>(started.release()));
        ASSERT_TRUE(form().lcGetTVList);
        const qint64 used = form().lcGetTVList->object()->serverProcessId();
        EXPECT_EQ(used == early, !earlyServerEnds);
        ASSERT_TRUE(waitForEpg()) << receiver->httpTargets().join(" ").toStdString();
        EXPECT_EQ(receiver->httpPaths().mid(0, 3),
                  QStringList({"/xml/boxstatus", "/xml/streaminfo", "/xml/currentservicedata"}));
        EXPECT_GT(form().grdThis->Rows(), 0);
        EXPECT_EQ(view().m_sCurrentReference, DasErste);
        EXPECT_EQ(fernlowChildren(), QList<qint64>{used});
        m_window->hide();
        m_window.reset();
        ASSERT_TRUE(testsupport::waitFor([&] { return fernlowChildren().isEmpty(); }, 30000));
    }
}

// Each list the chain or a mode change fills asks the EPG of its selected channel once: the
// bouquet's selection in code fills no list of its own, so no second fill asks again. Each fill
// lets events run once it selected its row, as a long list's fill does, so a request already
// asked goes out before a later one could take its place in the server.
TEST_F(ChannelsViewTest, EachFilledListAsksTheEPGOnce)
{
    struct Case
    {
        const char *name;
        QString running;
        bool modeChange; // the user picks the other mode after the chain
    };
    const Case cases[] = {
        {"the start, running service in a TV bouquet", DasErste, false},
        {"the start, running service in a radio provider", KlassikRadio, false},
        {"the start, running service in no list", "1:0:1:1:1:1:c00000:0:0:0:", false},
        {"a mode change", DasErste, true},
    };
    open();
    bool yielding = false;
    QObject::connect(form().grdThis, &ui::Grid::SelectionChange, &form(), [&] {
        if (yielding)
            return;
        yielding = true;
        testsupport::settle(300);
        yielding = false;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTvlist({{"running", c.running}});
        runChain();
        if (c.modeChange) {
            testsupport::settle(1000);
            receiver->clearRequests();
            form().grdThisEPG->Clear();
            form().cboMode->setCurrentIndex(1 - form().cboMode->currentIndex());
            ASSERT_TRUE(waitForEpg()) << receiver->httpTargets().join(" ").toStdString();
        }
        testsupport::settle(1000);
        EXPECT_GT(form().grdThis->Rows(), 0);
        EXPECT_EQ(count("/xml/serviceepg"), 1) << receiver->httpTargets().join(" ").toStdString();
    }
}

// Without an update host in system.ini the first EPG asks nobody for updates.
TEST_F(ChannelsViewTest, WithoutAnUpdateHostNoUpdateCheckIsAsked)
{
    {
        QSettings system(dataFolder() + "/system.ini", QSettings::IniFormat);
        system.remove("UpdateHost");
    }
    frmQuillhavenSuite &form = open();
    QStringList messages;
    ASSERT_TRUE(form.Channels().Initialisieren());
    QObject::connect(form.lcGetTVList.get(), &fernlow::FernlowClient::Message, &form,
                     [&](const QString &message) { messages << message; });
    ASSERT_TRUE(testsupport::waitFor([&] { return form.grdThisEPG->Rows() > 0; }, 30000));
    testsupport::settle(1000);
    EXPECT_FALSE(messages.contains(mdLanguage::LoadLanguageString(2000)))
        << messages.join(", ").toStdString();
    EXPECT_EQ(count("/QuillhavenSuite/UpdateQHS.php"), 0);
}

TEST_F(ChannelsViewTest, WithoutAProfileTheServerIsMadeButNothingIsAsked)
{
    ProfileList = std::make_shared<cProfileSettings>();
    frmQuillhavenSuite &form = open();
    ASSERT_TRUE(form.Channels().Initialisieren());
    EXPECT_TRUE(form.lcGetTVList != nullptr);
    EXPECT_FALSE(form.Spinnow1->isVisible());
    testsupport::settle(500);
    EXPECT_TRUE(receiver->httpPaths().isEmpty());
    EXPECT_EQ(panelName(), "n/a");
}

// Live TV starts with the first channel EPG after the start when the setting asks for it, or after
// a profile change that asked for it; later EPG results start nothing.
TEST_F(ChannelsViewTest, FirstEPGStartsLiveTVBySettingOrProfileChange)
{
    struct Case
    {
        const char *name;
        qint16 startAfterStarting;
        bool profileChange;
        int streams;
    };
    const Case cases[] = {
        {"neither", 0, false, 0},
        {"the setting", 1, false, 1},
        {"a profile change", 0, true, 1},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings.StartVLCStreamingAfterStarting = c.startAfterStarting;
        FirstTVListPending = !c.profileChange;
        ProfileChangeStreamPending = c.profileChange;
        runChain();
        testsupport::waitFor([&] { return count("/video.m3u") >= c.streams; });
        EXPECT_EQ(count("/video.m3u"), c.streams);
        EXPECT_FALSE(FirstTVListPending);
        EXPECT_FALSE(ProfileChangeStreamPending);
        // A later EPG result starts nothing more.
        receiver->clearRequests();
        form().grdThisEPG->Clear();
        view().TimerEPGInfo_Timer();
        ASSERT_TRUE(waitForEpg());
        EXPECT_EQ(count("/video.m3u"), 0);
        form().LiveTV().StopTV();
    }
}

// The box status reaches the window's flag that live TV reads before it starts a stream.
TEST_F(ChannelsViewTest, ARecordingReceiverKeepsLiveTVFromStarting)
{
    setTvlist({{"recording", 1}});
    start();
    EXPECT_TRUE(form().m_bRecording);
    receiver->clearRequests();
    form().LiveTV().StartTV_VLC_Streaming();
    testsupport::settle(300);
    EXPECT_EQ(count("/video.m3u"), 0);
}

// One and two audio tracks, sub-channels: what the combos select and which bands show.
TEST_F(ChannelsViewTest, AudioTracksAndSubChannelsSetTheCombosBandsAndPanel)
{
    auto track = [](const char *pid, int selected, const char *name) {
        return QJsonObject{{"pid", pid}, {"selected", selected}, {"name", name}};
    };
    auto sub = [](const QString &reference, const char *name, int selected) {
        return QJsonObject{{"reference", reference}, {"name", name}, {"selected", selected}};
    };
    const QJsonArray oneTrack{track("0x0066", 1, "Deutsch")};
    const QJsonArray twoTracks{track("0x0066", 0, "Deutsch"), track("0x0067", 1, "English")};
    const QJsonArray subChannels{sub(DasErste, "Perspektive 1", 0), sub(Zdf, "Perspektive 2", 1)};
    const QJsonArray firstSubRunning{sub(DasErste, "Perspektive 1", 1), sub(Zdf, "Perspektive 2", 0)};
    struct Case
    {
        const char *name;
        QJsonArray audio, video;
        int audioItems, audioIndex;
        bool audioBand;
        int subItems, subIndex;
        bool subBand;
        QString panel;
    };
    const Case cases[] = {
        {"one track", oneTrack, {}, 1, 0, false, 0, -1, false, "Das Erste"},
        {"two tracks, the second running", twoTracks, {}, 2, 1, true, 0, -1, false, "Das Erste"},
        {"sub-channels, the second running", oneTrack, subChannels, 1, 0, false, 2, 1, true, "Perspektive 2"},
        {"sub-channels, the first running", twoTracks, firstSubRunning, 2, 1, true, 2, 0, true, "Das Erste"},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTvlist({{"audio_channels", c.audio}, {"video_channels", c.video}});
        runChain();
        EXPECT_EQ(form().cboAudio->count(), c.audioItems);
        EXPECT_EQ(form().cboAudio->currentIndex(), c.audioIndex);
        EXPECT_EQ(bandVisible("Audiobar"), c.audioBand);
        EXPECT_EQ(form().cboSubChannels->count(), c.subItems);
        EXPECT_EQ(form().cboSubChannels->currentIndex(), c.subIndex);
        EXPECT_EQ(form().cboSubChannels->isEnabled(), c.subItems > 0);
        EXPECT_EQ(bandVisible("SubChannelsBar"), c.subBand);
        EXPECT_EQ(panelName(), c.panel);
        // Selections made in code neither set the audio nor switch.
        EXPECT_EQ(count("/cgi-bin/setAudio"), 0);
        EXPECT_EQ(count("/cgi-bin/zapTo"), 0);
    }
}

TEST_F(ChannelsViewTest, AUsersAudioChoiceIsSentAndLiveTVRestarts)
{
    setTvlist({{"audio_channels",
                QJsonArray{QJsonObject{{"pid", "0x0066"}, {"selected", 1}, {"name", "Deutsch"}},
                           QJsonObject{{"pid", "0x0067"}, {"selected", 0}, {"name", "English"}}}}});
    start();
    receiver->clearRequests();
    form().cboAudio->setCurrentIndex(1);
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/video.m3u") > 0; }, 30000))
        << receiver->httpTargets().join(" ").toStdString();
    const QStringList targets = receiver->httpTargets();
    EXPECT_EQ(targets.first(), "/cgi-bin/setAudio?channel=1=&language=0x0067");
    EXPECT_EQ(targets.count("/cgi-bin/setAudio?channel=1=&language=0x0067"), 1);
}

TEST_F(ChannelsViewTest, AUsersSubChannelChoiceSwitchesWithoutRebuildingTheLists)
{
    setTvlist({{"video_channels",
                QJsonArray{QJsonObject{{"reference", DasErste}, {"name", "Perspektive 1"}, {"selected", 1}},
                           QJsonObject{{"reference", Zdf}, {"name", "Perspektive 2"}, {"selected", 0}}}}});
    start();
    receiver->clearRequests();
    form().cboSubChannels->setCurrentIndex(1);
    EXPECT_EQ(form().StatusText(), mdLanguage::LoadLanguageString(498));
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/currentservicedata") > 0; }, 30000));
    testsupport::settle(1000);
    const QStringList paths = receiver->httpPaths();
    EXPECT_EQ(paths, QStringList(
                         {"/cgi-bin/zapTo", "/xml/boxstatus", "/xml/streaminfo", "/xml/currentservicedata"}));
    EXPECT_EQ(QUrl::fromPercentEncoding(receiver->httpTargets().first().toLatin1()),
              "/cgi-bin/zapTo?path=" + Zdf);
}

// The running service is looked for through the TV lists, then the radio lists: found in a radio
// provider, the combos show that list and the grid its channels, the running one orange.
TEST_F(ChannelsViewTest, RunningServiceIsFoundInARadioProviderList)
{
    setTvlist({{"running", KlassikRadio}});
    start();
    EXPECT_EQ(form().cboMode->currentIndex(), 1);
    EXPECT_EQ(form().cboBouquetMode->currentIndex(), 2);
    EXPECT_EQ(form().cboChannels->currentText(), "Klassik");
    EXPECT_FALSE(form().m_bTVMode);
    ASSERT_EQ(form().grdThis->Rows(), 1);
    EXPECT_EQ(cell(form().grdThis, 1, 4), KlassikRadio);
    EXPECT_EQ(foreColour(form().grdThis, 1, 1), Orange);
    EXPECT_EQ(form().grdThis->SelectedRow(), 1);
    EXPECT_EQ(view().EPGChannelReference(), KlassikRadio);
}

// "Dummy bouquet" stands first on the page but not in the combo: page bouquet 2 is combo item 1,
// both when the running service is looked for and when a bouquet is chosen.
TEST_F(ChannelsViewTest, DummyBouquetFirstShiftsComboAgainstPageNumbers)
{
    const QString page =
        QStringLiteral(
            "<html><script>\nvar channels = new Array();\nvar channelRefs = new Array();\n"
            "var bouquets = new Array(\n\t\t\"Dummy bouquet\", \"Nachrichten\", \"Sport\"\n\t\t);\n"
            "function init()\n{\n"
            "\tchannels[0] = new Array(\"none\");\n"
            "channels[1] = new Array(\"(19.2E) Das Erste - 18:45 (90) Tatort\", \"(19.2E) ZDF\");\n"
            "channels[2] = new Array(\"(19.2E) 3sat\", \"(19.2E) Eurosport - 19:00 (60) Biathlon\");\n"
            "\tchannelRefs[0] = new Array(\"none\");\n"
            "channelRefs[1] = new Array(\"%1\", \"%2\");\n"
            "channelRefs[2] = new Array(\"1:0:1:6d70:437:1:c00000:0:0:0:\", \"%3\");\n"
            "}\n</script></html>\n")
            .arg(DasErste, Zdf, Eurosport);
    setTvlist({{"running", Eurosport}, {"raw", QJsonObject{{"zap", page}}}});
    start();
    EXPECT_EQ(form().cboChannels->count(), 2);
    EXPECT_EQ(form().cboChannels->itemText(0), "Nachrichten");
    EXPECT_EQ(form().cboChannels->currentText(), "Sport");
    ASSERT_EQ(form().grdThis->Rows(), 2);
    EXPECT_EQ(cell(form().grdThis, 2, 1), "(19.2E) Eurosport ");
    EXPECT_EQ(cell(form().grdThis, 2, 3), " Biathlon");
    EXPECT_EQ(foreColour(form().grdThis, 2, 1), Orange);
    EXPECT_EQ(form().grdThis->SelectedRow(), 2);

    // Choosing the first combo item shows page bouquet 1, from the cached page.
    receiver->clearRequests();
    form().cboChannels->setCurrentIndex(0);
    ASSERT_TRUE(waitForEpg());
    EXPECT_EQ(count("/body"), 0);
    ASSERT_EQ(form().grdThis->Rows(), 2);
    EXPECT_EQ(cell(form().grdThis, 1, 4), DasErste);
    EXPECT_EQ(cell(form().grdThis, 2, 4), Zdf);
}

// A receiver without a DVB service controller answers the stream information with "not available":
// the chain goes on with the last (here: no) service, and the lists and the EPG fill all the same.
TEST_F(ChannelsViewTest, StreamInformationNotAvailableStillFillsTheLists)
{
    setTvlist({{"dvb_controller", false}});
    start();
    EXPECT_GT(form().cboChannels->count(), 0);
    EXPECT_GT(form().grdThis->Rows(), 0);
    EXPECT_GT(form().grdThisEPG->Rows(), 0);
    EXPECT_TRUE(view().m_sCurrentReference.isEmpty());
    EXPECT_EQ(panelName(), "");
}

// The server writes the receiver's "&" twice, as a label caption wants it; the panel shows one.
TEST_F(ChannelsViewTest, AnAmpersandOfTheEventShowsOnceInThePanel)
{
    setTvlist({{"current_event", QJsonObject{{"time", "20:15"},
                                             {"description", "Kriminalfilm & Spannung"},
                                             {"details", "Mord & Totschlag"}}}});
    start();
    EXPECT_EQ(panelEvent(), "20:15: Kriminalfilm & Spannung");
    EXPECT_EQ(m_window->VistrelDisplay1->lblNowDescription->text(), "Mord & Totschlag");
}

// A list without channels (the receiver's "none") has no channel to ask the EPG for.
TEST_F(ChannelsViewTest, AnEmptyListAsksNoEPG)
{
    start();
    ASSERT_GT(form().grdThisEPG->Rows(), 0);
    const QString empty = "<html><script>\nvar bouquets = new Array(\n\t\t\"Favourites\"\n\t\t);\n"
                          "function init()\n{\n\tchannels[0] = new Array(\"none\");\n"
                          "\tchannelRefs[0] = new Array(\"none\");\n}\n</script></html>\n";
    setTvlist({{"raw", QJsonObject{{"zap", empty}}}});
    form().cboMode->setCurrentIndex(1);
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/body") > 0 && view().m_bListsReady; }, 30000));
    testsupport::settle(1000);
    EXPECT_EQ(form().grdThis->Rows(), 0);
    EXPECT_EQ(count("/xml/serviceepg"), 0) << receiver->httpTargets().join(" ").toStdString();
    EXPECT_EQ(form().grdThisEPG->Rows(), 0); // the EPG of the channel shown before goes too
}

// A profile change empties what the old receiver showed before the new one answers, also when the
// new one refuses the login.
TEST_F(ChannelsViewTest, AProfileChangeEmptiesTheOldReceiversLists)
{
    start();
    ASSERT_GT(form().grdThis->Rows(), 0);
    ASSERT_GT(form().cboChannels->count(), 0);
    CurrentProfile = ProfileList->Add("Refused", receiver->host(), receiver->user(), "wrong", "23",
                                      QString::number(receiver->httpPort()));
    const auto shown = [&] {
        return form().grdThis->Rows() + form().grdThisEPG->Rows() + form().cboChannels->count() +
               form().cboAudio->count();
    };
    ASSERT_TRUE(view().Initialisieren());
    EXPECT_EQ(shown(), 0);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return form().StatusText() == mdLanguage::LoadLanguageString(2004); }, 30000))
        << form().StatusText().toStdString();
    testsupport::settle(300);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(view().EPGChannelReference().isEmpty());
}

// Minute ticks of the refresh timer: the ticks on which the zap page is fetched again.
TEST_F(ChannelsViewTest, RefreshTicksFetchThePageOnTheirMinute)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<qint16, qint16>> settings; // AutoRefresh, AutoRefreshTime, applied in order
        int ticks;
        std::vector<int> refreshAt;
        int pendingAt = 0; // a list request is pending at this tick
    };
    // The first case runs on the interval the window's activation applied: none valid yet.
    const Case cases[] = {
        {"invalid, never valid before", {{1, 9}}, 3, {}},
        {"every 2nd minute", {{1, 1}}, 5, {2, 4}},
        {"every 30th minute", {{1, 4}}, 31, {30}},
        {"every minute", {{1, 0}}, 3, {1, 2, 3}},
        {"invalid keeps the previous interval", {{1, 0}, {1, 9}}, 2, {1, 2}},
        {"a pending list request delays to the next tick", {{1, 1}}, 3, {3}, 2},
        {"off", {{0, 1}}, 3, {}},
    };
    UserSettings.AutoRefreshTime = 9;
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[on, time] : c.settings) {
            UserSettings.AutoRefresh = on;
            UserSettings.AutoRefreshTime = time;
            view().EnableAutoRefresh();
        }
        const bool ticking = form().TimerUpdateTVListData.isActive();
        EXPECT_EQ(ticking, c.settings.back().first == 1);
        form().TimerUpdateTVListData.stop(); // the test ticks for the timer
        receiver->clearRequests();
        int refreshes = 0;
        for (int tick = 1; ticking && tick <= c.ticks; ++tick) {
            const bool expected =
                std::find(c.refreshAt.begin(), c.refreshAt.end(), tick) != c.refreshAt.end();
            if (expected) {
                // Nothing came early.
                testsupport::settle(300);
                EXPECT_EQ(count("/body"), refreshes) << "before tick " << tick;
            }
            view().m_bListsReady = tick != c.pendingAt;
            view().TimerUpdateTVListData_Timer();
            view().m_bListsReady = true;
            if (expected) {
                ++refreshes;
                // A refresh fetches the page and runs the refresh form of the status chain.
                EXPECT_TRUE(testsupport::waitFor(
                    [&] { return count("/xml/currentservicedata") == refreshes; }, 30000))
                    << "tick " << tick;
            }
        }
        testsupport::settle(500);
        EXPECT_EQ(count("/body"), refreshes);
        EXPECT_EQ(count("/xml/currentservicedata"), refreshes);
    }
    // Without automatic refresh the button still fetches at once.
    receiver->clearRequests();
    emit form().cToolbarChannelBar->ButtonClick(form().cToolbarChannelBar->ButtonIndex("Refresh"));
    EXPECT_TRUE(testsupport::waitFor([&] { return count("/xml/currentservicedata") == 1; }, 30000));
    EXPECT_EQ(count("/body"), 1);
}

// The refresh rewrites the grid's event cells in place: no list, no EPG, the selection stays.
TEST_F(ChannelsViewTest, RefreshButtonUpdatesCellsInPlaceAndThePanel)
{
    UserSettings.AutoRefresh = 0;
    start();
    form().grdThis->SetSelectedRow(3);
    form().TimerEPGInfo.stop();
    ASSERT_EQ(cell(form().grdThis, 2, 3), " heute-journal");
    // 45 minutes later both channels run their next events.
    receiver->setData({{"clock", 1765743300}});
    receiver->clearRequests();
    const int refresh = form().cToolbarChannelBar->ButtonIndex("Refresh");
    ASSERT_GE(refresh, 0);
    emit form().cToolbarChannelBar->ButtonClick(refresh);
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/currentservicedata") > 0; }, 30000));
    testsupport::settle(500);
    EXPECT_EQ(receiver->httpPaths(),
              QStringList({"/body", "/xml/boxstatus", "/xml/streaminfo", "/xml/currentservicedata"}));
    EXPECT_EQ(cell(form().grdThis, 2, 3), " Wetten, dass..?");
    EXPECT_EQ(form().grdThis->SelectedRow(), 3);
    EXPECT_TRUE(panelEvent().contains("Tagesschau")) << panelEvent().toStdString();
}

} // namespace
