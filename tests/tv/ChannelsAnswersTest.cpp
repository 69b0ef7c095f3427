// Which answers the TV view acts on: a profile change (the user's choice, from a zero-delay timer)
// while a request of the old receiver runs, an EPG page that names its channel in another form, and
// a TV-list server that was killed.
#include "tests/tv/ChannelsViewFixture.h"

#include "components/busyindicator/SpinnowLoad.h"
#include "platform/component/ComponentObject.h"
#include "platform/player/VLCPlugin.h"
#include "recordings/ScreenshotsView.h"
#include "servers/tvlist/FernlowClient.h"
#include "tests/support/ChildProcesses.h"
#include "tv/LiveTVView.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <signal.h>

using namespace qhs;
using namespace channelstest;

namespace {

class ChannelsAnswers : public ChannelsViewTest
{
protected:
    void SetUp() override
    {
        ChannelsViewTest::SetUp();
        other = std::make_unique<testsupport::SimulatedReceiver>();
        ProfileList->Add("Other", other->host(), other->user(), other->password(), "23",
                         QString::number(other->httpPort()));
        ProfileList->setActive(1);
        UserSettings.StartVLCStreamingAfterProfileChange = 0;
        start();
        ASSERT_EQ(form().cboProfiles->count(), 2);
        receiver->clearRequests();
    }
    void TearDown() override
    {
        form().LiveTV().StopTV();
        ChannelsViewTest::TearDown();
        other.reset();
    }
    // The user's choice of profile entry `index` (0: the first receiver, 1: the other one).
    void choose(int index)
    {
        form().cboProfiles->setCurrentIndex(index);
        emit form().cboProfiles->activated(index);
    }
    // Asks for the EPG of the first channel row; the profile changes to `index` from a zero-delay
    // timer, while the request runs.
    void changeProfileDuringTheEPGRequest(int index)
    {
        form().grdThis->SetSelectedRow(1);
        form().TimerEPGInfo.stop();
        QTimer::singleShot(0, &form(), [this, index] { choose(index); });
        view().TimerEPGInfo_Timer();
    }
    // Runs `act` inside the n-th yield from now: a yield runs the events posted before it began.
    void inYield(int n, const std::function<void()> &act)
    {
        QMetaObject::invokeMethod(
            &form(),
            [this, n, act] {
                if (n > 1)
                    inYield(n - 1, act);
                else
                    act();
            },
            Qt::QueuedConnection);
    }
    bool epgBusy() const { return !m_window->SpinnowLoad2->isHidden(); }
    // The lists and the EPG of a receiver are shown.
    bool listsShown()
    {
        return view().m_bListsReady && form().cboChannels->count() > 0 && form().grdThis->Rows() > 0 &&
               form().grdThisEPG->Rows() > 0;
    }

    std::unique_ptr<testsupport::SimulatedReceiver> other;
};

// The channel EPG's page as the receiver sends it, naming its service `reference`.
QString epgPage(const QString &reference)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<service_epg>\n\t<service>\n\t\t<reference>" +
           reference +
           "</reference>\n\t\t<name>Das Erste</name>\n\t</service>\n\t<event id=\"0\">\n"
           "\t<date>14.12.2025</date>\n\t<time>20:15</time>\n\t<duration>900</duration>\n"
           "\t<description>Tatort</description>\n\t<start>1765737900</start>\n"
           "\t<details>Krimi</details>\n</event>\n</service_epg>\n";
}

} // namespace

// The old receiver's EPG fills the grid when the profile changes: the work that waits for the first
// EPG after a profile change (live TV) waits for the new receiver's EPG, after its status was read.
TEST_F(ChannelsAnswers, AProfileChangeDuringTheEPGFillLeavesLiveTVToTheNewReceiversEPG)
{
    UserSettings.EPGEntries = -1;
    UserSettings.StartVLCStreamingAfterProfileChange = 1;
    setTvlist({{"generated_events", 20000}});
    form().grdThis->SetSelectedRow(1);
    form().TimerEPGInfo.stop();
    form().grdThisEPG->Clear();
    // The user's click, from the event loop once the fill has begun.
    QTimer click;
    click.setInterval(0);
    QObject::connect(&click, &QTimer::timeout, &form(), [&] {
        if (form().grdThisEPG->Rows() == 0)
            return;
        click.stop();
        choose(1);
    });
    click.start();
    view().TimerEPGInfo_Timer();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const QStringList paths = other->httpPaths();
            return paths.contains("/video.m3u") && paths.contains("/xml/serviceepg");
        },
        60000))
        << other->httpPaths().join(" ").toStdString();
    const QStringList paths = other->httpPaths();
    EXPECT_LT(paths.indexOf("/xml/boxstatus"), paths.indexOf("/video.m3u")) << paths.join(" ").toStdString();
    EXPECT_LT(paths.indexOf("/xml/serviceepg"), paths.indexOf("/video.m3u")) << paths.join(" ").toStdString();
    EXPECT_EQ(count("/video.m3u"), 0);
    EXPECT_FALSE(ProfileChangeStreamPending);
}

// The old receiver's EPG request is abandoned by a profile change; the new receiver asks no EPG
// (its list is empty) or does not answer: the EPG busy state ends all the same.
TEST_F(ChannelsAnswers, AProfileChangeDuringTheEPGRequestEndsItsBusyState)
{
    const QString emptyList = "<html><script>\nvar bouquets = new Array(\n\t\t\"Favourites\"\n\t\t);\n"
                              "function init()\n{\n\tchannels[0] = new Array(\"none\");\n"
                              "\tchannelRefs[0] = new Array(\"none\");\n}\n</script></html>\n";
    other->setData({{"tvlist", QJsonObject{{"raw", QJsonObject{{"zap", emptyList}}}}}});
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "a receiver that is off" : "a receiver with an empty list");
        if (off)
            other->stop();
        other->clearRequests();
        changeProfileDuringTheEPGRequest(1);
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return ProfileList->Active() == 2 && view().m_bListsReady &&
                       (off || other->httpPaths().contains("/body"));
            },
            60000));
        testsupport::settle(500);
        EXPECT_FALSE(epgBusy());
        EXPECT_EQ(form().grdThisEPG->Rows(), 0);
        // Back to the first receiver: its chain runs to its EPG.
        choose(0);
        ASSERT_TRUE(waitForEpg());
        ASSERT_TRUE(testsupport::waitFor([&] { return !epgBusy(); }, 30000));
    }
}

// The page names the channel in another form than the request (case of the hex digits, escaped
// colons): it is the answer to the request all the same.
TEST_F(ChannelsAnswers, AnEPGPageNamingItsChannelInAnotherFormIsShown)
{
    const QString cases[] = {DasErste.toUpper(), QString(DasErste).toUpper().replace(":", "%3A")};
    for (const QString &named : cases) {
        SCOPED_TRACE(named.toStdString());
        setTvlist({{"raw", QJsonObject{{"serviceepg", epgPage(named)}}}});
        form().grdThis->SetSelectedRow(1);
        form().TimerEPGInfo.stop();
        form().grdThisEPG->Clear();
        view().TimerEPGInfo_Timer();
        ASSERT_TRUE(testsupport::waitFor([&] { return count("/xml/serviceepg") > 0 && !epgBusy(); }, 30000));
        testsupport::settle(200);
        ASSERT_EQ(form().grdThisEPG->Rows(), 1);
        EXPECT_EQ(cell(form().grdThisEPG, 1, 2), "Tatort");
        EXPECT_EQ(view().EPGChannelReference(), DasErste);
    }
}

// The TV-list server program is killed while it runs an EPG request: the window says so, the busy
// state ends, and the next commands (EPG, refresh) start a new server that answers. The view shows
// the TV channels of the second list (providers): the new server's refresh asks that page.
TEST_F(ChannelsAnswers, AKilledTVListServerIsReplacedByTheNextCommand)
{
    form().cboBouquetMode->setCurrentIndex(1);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return view().m_bListsReady && form().grdThis->Rows() >= 2; }, 30000));
    ASSERT_EQ(form().cboMode->currentIndex(), 0);
    ASSERT_TRUE(form().lcGetTVList && form().lcGetTVList->isAlive());
    const qint64 pid = form().lcGetTVList->object()->serverProcessId();
    ASSERT_GT(pid, 0);
    form().grdThis->SetSelectedRow(2);
    form().TimerEPGInfo.stop();
    view().TimerEPGInfo_Timer();
    ASSERT_TRUE(epgBusy());
    form().SetStatusText(QString());
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(testsupport::waitFor([&] { return !form().lcGetTVList->isAlive(); }, 30000));
    ASSERT_TRUE(testsupport::waitFor([&] { return !form().StatusText().isEmpty() && !epgBusy(); }, 30000))
        << form().StatusText().toStdString();
    EXPECT_TRUE(view().m_bListsReady);

    form().grdThis->SetSelectedRow(1);
    form().grdThisEPG->Clear();
    receiver->clearRequests();
    view().TimerEPGInfo_Timer();
    ASSERT_TRUE(waitForEpg()) << form().StatusText().toStdString();
    EXPECT_TRUE(form().lcGetTVList->isAlive());
    EXPECT_NE(form().lcGetTVList->object()->serverProcessId(), pid);
    ASSERT_TRUE(testsupport::waitFor([&] { return !epgBusy(); }, 30000));

    receiver->clearRequests();
    view().RefreshTVList();
    ASSERT_TRUE(testsupport::waitFor([&] { return count("/body") > 0; }, 30000));
    EXPECT_EQ(receiver->httpTargets().filter("/body").first(), "/body?mode=zap&zapmode=0&zapsubmode=2");
}

// The TV-list server of a profile change is lost before its chain filled the lists: killed right
// after the change or 30 ms after it, or its idle spare killed just before the change. A new server
// runs the chain, and the new receiver's bouquets, channels and EPG are shown.
TEST_F(ChannelsAnswers, AServerLostDuringAProfileChangeIsReplacedAndFillsTheLists)
{
    struct Case
    {
        const char *what;
        int killAfterMs; // -1: the spare before the change
    };
    const Case cases[] = {
        {"the server at once", 0}, {"the server after 30 ms", 30}, {"its spare before", -1}};
    int entry = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SimulatedReceiver &next = entry == 1 ? *other : *receiver;
        next.clearRequests();
        if (c.killAfterMs < 0) {
            const qint64 serving = form().lcGetTVList->object()->serverProcessId();
            qint64 spare = 0;
            ASSERT_TRUE(testsupport::waitFor(
                [&] {
                    for (const qint64 pid :
                         testsupport::childCommandLines(QCoreApplication::applicationPid(), "fernlow").keys())
                        if (pid != serving)
                            spare = pid;
                    return spare != 0;
                },
                30000));
            ::kill(pid_t(spare), SIGKILL);
        }
        choose(entry);
        if (c.killAfterMs >= 0) {
            if (c.killAfterMs > 0)
                testsupport::settle(c.killAfterMs);
            const qint64 pid = form().lcGetTVList->object()->serverProcessId();
            ASSERT_GT(pid, 0);
            ::kill(pid_t(pid), SIGKILL);
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return listsShown(); }, 60000))
            << form().StatusText().toStdString() << " | " << next.httpPaths().join(" ").toStdString();
        EXPECT_TRUE(form().lcGetTVList->isAlive());
        EXPECT_TRUE(next.httpPaths().contains("/xml/serviceepg"));
        entry = 1 - entry;
    }
}

// The new receiver refuses its status page at a profile change: the lists stay empty. Once it
// answers, Refresh reads them.
TEST_F(ChannelsAnswers, RefreshFillsListsThatAFailedChainLeftEmpty)
{
    other->setData({{"tvlist", QJsonObject{{"modes", QJsonObject{{"boxstatus", "401"}}}}}});
    other->clearRequests();
    choose(1);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return view().m_bListsReady && other->httpPaths().contains("/xml/boxstatus"); }, 30000));
    testsupport::settle(300);
    ASSERT_EQ(form().cboChannels->count(), 0);
    ASSERT_EQ(form().grdThis->Rows(), 0);
    other->setData({{"tvlist", QJsonObject{}}});
    view().cToolbarChannelBar_ButtonClick(form().cToolbarChannelBar->ButtonIndex("Refresh"));
    ASSERT_TRUE(testsupport::waitFor([&] { return listsShown(); }, 30000))
        << form().StatusText().toStdString() << " | " << other->httpPaths().join(" ").toStdString();
}

// The profile changes inside a yield of the status chain's audio step (the user's click, taken by
// that yield): its own yield, and the next one, inside the window's resize step. The old chain stops
// there, and the new receiver's chain runs from its status page.
TEST_F(ChannelsAnswers, AProfileChangeInsideTheStatusChainLeavesTheNewChainWhole)
{
    struct Case
    {
        const char *yield;
        int yieldsAhead; // the change runs in this yield from the track's selection on
        int to;          // the profile entry changed to
    };
    const Case cases[] = {
        {"the audio step's own", 1, 1},
        {"the resize step's", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.yield);
        testsupport::SimulatedReceiver &to = c.to == 1 ? *other : *receiver;
        bool changed = false;
        // The audio step selects its track after it set the panel's event, right before its yield.
        const QMetaObject::Connection watch =
            QObject::connect(form().cboAudio, &QComboBox::currentIndexChanged, &form(), [&] {
                if (changed || panelEvent().isEmpty())
                    return;
                changed = true;
                inYield(c.yieldsAhead, [this, &c] { choose(c.to); });
            });
        to.clearRequests();
        ASSERT_TRUE(view().Initialisieren());
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return changed && ProfileList->Active() == c.to + 1 && listsShown(); }, 60000))
            << to.httpPaths().join(" ").toStdString();
        QObject::disconnect(watch);
        const QStringList paths = to.httpPaths();
        ASSERT_FALSE(paths.isEmpty());
        EXPECT_EQ(paths.first(), "/xml/boxstatus") << paths.join(" ").toStdString();
        EXPECT_EQ(panelName(), "Das Erste");
    }
}

// Live TV plays the first receiver's stream; the profile changes to a receiver that does not answer:
// the stream stops with the change. A screenshot of the first receiver that waits for it ends its
// busy state with the change too.
TEST_F(ChannelsAnswers, NothingOfTheReceiverBeforeGoesOnAfterAProfileChange)
{
    form().LiveTV().StartTV_VLC_Streaming();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return form().VLCPlugin1->State() == player::PlayerState::Playing; }, 30000))
        << form().StatusText().toStdString();
    receiver->setData({{"hold", QJsonObject{{"paths", QJsonArray{"/body"}}, {"seconds", 60}}}});
    form().Screenshots().GetScreenShot(0);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            for (const QJsonObject &entry : receiver->httpRequests())
                if (entry.value("event").toString() == QLatin1String("held"))
                    return true;
            return false;
        },
        30000));
    ASSERT_FALSE(form().SpinnowScreenShotDownload->isHidden());
    other->stop();
    choose(1);
    EXPECT_TRUE(form().SpinnowScreenShotDownload->isHidden());
    ASSERT_TRUE(testsupport::waitFor([&] { return view().m_bListsReady; }, 60000));
    EXPECT_EQ(panelName(), "n/a");
    EXPECT_TRUE(
        testsupport::waitFor([&] { return form().VLCPlugin1->State() != player::PlayerState::Playing; }));
}

// A TV-list server program that can't be started at a profile change is tried once more, not again
// and again: the busy state ends and says why.
TEST_F(ChannelsAnswers, AServerProgramThatCannotStartEndsTheChainAfterOneMoreTry)
{
    QTemporaryDir empty;
    component::setProgramFolder(empty.path());
    choose(1);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return view().m_bListsReady && form().Spinnow1->isHidden(); }, 30000));
    testsupport::settle(500);
    EXPECT_TRUE(view().m_bListsReady);
    EXPECT_TRUE(form().Spinnow1->isHidden());
    EXPECT_TRUE(form().StatusText().contains("fernlow")) << form().StatusText().toStdString();
    component::setProgramFolder(testsupport::binDir());
}
