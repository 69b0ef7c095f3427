// The TV-list server's status jobs (box status, stream information, audio channels) in-process
// against the simulated receiver: results, combo boxes called back, and every failure path.
#include "tests/servers/tvlist/FernlowFixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QTimer>

using namespace fernlowtest;

namespace {

// No members are added; each test starts from FernlowFixture's setup, and most call initialise()
// before the first job is started.
class FernlowStatus : public FernlowFixture
{
};

TEST_F(FernlowStatus, GoodAnswersRaiseTheResultBetweenTheMessages)
{
    initialise();
    server->GetBoxStatus(true);
    ASSERT_TRUE(waitForEvent({"GetBoxStatusFertig"}));
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    // settle() gives the recorded events in order: each job's start message, then its result, then
    // text 2002 after the result, so a result always sits between two messages.
    EXPECT_EQ(settle(),
              (QStringList{
                  "Message(" + text(2001) + ")",
                  "GetBoxStatusFertig(false, false, true)",
                  "Message(" + text(2002) + ")",
                  "Message(" + text(2003) + ")",
                  "GetStreamInfoFertig(1:0:1:6dca:44d:1:c00000:0:0:0:, Das Erste, true, false, false)",
                  "Message(" + text(2002) + ")",
              }));
    // One request per job: the second job is started only after the first job's result was
    // awaited, so the two requests never overlap.
    EXPECT_EQ(receiver().httpPaths(), (QStringList{"/xml/boxstatus", "/xml/streaminfo"}));
}

// Each status page failing in each way: the start message, then Message and ConnectionError with the
// same text, and never a result.
TEST_F(FernlowStatus, FailuresAreReportedAndNeverAResult)
{
    // page names the simulated receiver page whose answer mode is changed, startText is the number
    // of the job's first message, and result is the event that must never be raised.
    struct Case
    {
        const char *page;
        const char *mode;
        qint16 startText;
        std::function<void(qhs::fernlow::FernlowClient &)> start;
        const char *result;
    };
    // The last case calls the short form GetAudioChannels(true), whose success event is
    // GetChannelsDescriptionFertig rather than GetAudioChannelsFertig.
    const std::vector<Case> cases{
        {"boxstatus", "401", 2001, [](auto &s) { s.GetBoxStatus(); }, "GetBoxStatusFertig"},
        {"boxstatus", "empty", 2001, [](auto &s) { s.GetBoxStatus(); }, "GetBoxStatusFertig"},
        {"boxstatus", "garbage", 2001, [](auto &s) { s.GetBoxStatus(); }, "GetBoxStatusFertig"},
        {"boxstatus", "404", 2001, [](auto &s) { s.GetBoxStatus(); }, "GetBoxStatusFertig"},
        {"streaminfo", "401", 2003, [](auto &s) { s.GetStreamInfo(); }, "GetStreamInfoFertig"},
        {"streaminfo", "empty", 2003, [](auto &s) { s.GetStreamInfo(); }, "GetStreamInfoFertig"},
        {"currentservicedata", "401", 2006, [](auto &s) { s.GetAudioChannels(); }, "GetAudioChannelsFertig"},
        {"currentservicedata", "empty", 2006, [](auto &s) { s.GetAudioChannels(); },
         "GetAudioChannelsFertig"},
        {"currentservicedata", "garbage", 2006, [](auto &s) { s.GetAudioChannels(true); },
         "GetChannelsDescriptionFertig"},
    };
    initialise();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.mode);
        setTvList({{"modes", QJsonObject{{c.page, c.mode}}}});
        events.clear();
        c.start(*server);
        ASSERT_TRUE(waitForEvent({"ConnectionError"}));
        // The failure text follows the mode: 401 gives the refused-login text 2004, an empty
        // answer gives noAnswer(), and garbage or 404 give text 2013; for example boxstatus with
        // 404 expects Message(text(2013)) and ConnectionError(text(2013)).
        QString why = std::string(c.mode) == "401"     ? text(2004)
                      : std::string(c.mode) == "empty" ? noAnswer()
                                                       : text(2013);
        EXPECT_EQ(settle(), (QStringList{"Message(" + text(c.startText) + ")", "Message(" + why + ")",
                                         "ConnectionError(" + why + ")"}));
        // find() gives nullptr when no event of that name was recorded, which proves no result was
        // raised.
        EXPECT_EQ(find(c.result), nullptr);
    }
}

// Stream information that is no XML page (a receiver without a DVB service controller answers
// "not available") still gives the result: the last service, both flags off; the chain goes on.
TEST_F(FernlowStatus, StreamInformationThatIsNoPageReportsTheLastService)
{
    initialise();
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    // The good call before the loop sets the last service; each failing case below must report
    // that same service again, with the two flags off.
    const QString last = "GetStreamInfoFertig(1:0:1:6dca:44d:1:c00000:0:0:0:, Das Erste, false, false, true)";
    // The three cases are a receiver without a DVB service controller, a page that is not XML and
    // a 404 answer.
    const std::vector<QJsonObject> cases{{{"dvb_controller", false}},
                                         {{"modes", QJsonObject{{"streaminfo", "garbage"}}}},
                                         {{"modes", QJsonObject{{"streaminfo", "404"}}}}};
    for (const QJsonObject &tvlist : cases) {
        SCOPED_TRACE(QJsonDocument(tvlist).toJson(QJsonDocument::Compact).toStdString());
        setTvList(tvlist);
        events.clear();
        server->GetStreamInfo(true);
        ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
        EXPECT_EQ(settle(),
                  (QStringList{"Message(" + text(2003) + ")", last, "Message(" + text(2002) + ")"}));
        // Only the stream information page is asked for, so the last service comes from the client
        // and not from a second request.
        EXPECT_EQ(receiver().httpPaths(), QStringList{"/xml/streaminfo"});
    }
}

TEST_F(FernlowStatus, AReceiverThatIsOffIsNoAnswer)
{
    initialise();
    // With the receiver stopped the connection cannot be made; the longer wait of 20 s covers the
    // failing connection attempt.
    receiver().stop();
    server->GetBoxStatus();
    ASSERT_TRUE(waitForEvent({"ConnectionError"}, 20000));
    EXPECT_EQ(settle().last(), "ConnectionError(" + noAnswer() + ")");
}

TEST_F(FernlowStatus, StreamInformationFlagsAndNames)
{
    initialise();
    struct Case
    {
        QString format, crypt;
        bool widescreen, scrambled;
    };
    // The widescreen flag is on for "16:9" and "16:9 anamorph" and off for "4:3"; the scrambled
    // flag is off only for "None" and on for "Irdeto" and for an empty crypt system.
    for (const Case &c : {Case{"4:3", "None", false, false}, Case{"16:9", "Irdeto", true, true},
                          Case{"16:9 anamorph", "", true, true}}) {
        SCOPED_TRACE(c.format.toStdString() + "/" + c.crypt.toStdString());
        setTvList({{"video_format", c.format}, {"used_crypt_systems", c.crypt}});
        events.clear();
        server->GetStreamInfo();
        ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
        const Event *result = find("GetStreamInfoFertig");
        EXPECT_EQ(result->args[2].toBool(), c.widescreen);
        EXPECT_EQ(result->args[3].toBool(), c.scrambled);
    }

    // A name in UTF-8 is decoded; the reference passes unchanged.
    setTvList({{"raw", QJsonObject{{"streaminfo", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                                  "<streaminfo><service><name>S\u00fcdwest</name>"
                                                  "<reference>1:0:1:\u00e4:0:</reference></service>"
                                                  "<video_format>4:3</video_format></streaminfo>"}}}});
    events.clear();
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    EXPECT_EQ(find("GetStreamInfoFertig")->args[1].toString(), QString("S\u00fcdwest"));
    // The reference is not decoded: the two UTF-8 bytes C3 A4 of "ä" come back as the two
    // characters U+00C3 and U+00A4, while the name is decoded to "Südwest".
    EXPECT_EQ(find("GetStreamInfoFertig")->args[0].toString(), QString("1:0:1:\u00c3\u00a4:0:"));
}

TEST_F(FernlowStatus, AudioChannelsFillTheClientsComboBoxes)
{
    initialise();
    // The stale item proves the audio box is cleared before it is filled: it ends with exactly the
    // three channels.
    cboAudio.addItem("stale");
    const QJsonArray audio{QJsonObject{{"pid", "0x66"}, {"selected", 0}, {"name", "Deutsch"}},
                           QJsonObject{{"pid", "0x67"}, {"selected", 1}, {"name", "Englisch AC3"}},
                           QJsonObject{{"pid", "0x68"}, {"selected", 0}, {"name", "ac3 lower"}}};
    const QJsonArray video{QJsonObject{{"reference", "1:0:1:a:"}, {"name", "Feed 1"}, {"selected", 0}},
                           QJsonObject{{"reference", "1:0:1:b:"}, {"name", "Feed 2"}, {"selected", 1}}};
    setTvList(
        {{"audio_channels", audio},
         {"video_channels", video},
         {"current_event",
          QJsonObject{{"time", "20:15"}, {"description", "News & Weather"}, {"details", "Rain & \u00e4"}}}});
    server->SetSwitchFlag(true);
    server->GetAudioChannels();
    ASSERT_TRUE(waitForEvent({"GetAudioChannelsFertig"}));
    const QStringList record = settle();
    EXPECT_EQ(record.first(), "Message(" + text(2006) + ")");
    EXPECT_EQ(record.last(), "Message(" + text(2002) + ")");
    // Ampersands in the event texts are doubled, the time and description are joined by ": ", pids
    // and references are joined with '|', and the second audio channel and second video service
    // are the selected ones.
    EXPECT_EQ(find("GetAudioChannelsFertig")->describe(),
              QString("GetAudioChannelsFertig(true, Rain && \u00e4, 20:15: News && Weather, 0x66|0x67|0x68, "
                      "1:0:1:a:|1:0:1:b:, true, 1, 1)"));
    ASSERT_EQ(cboAudio.count(), 3);
    EXPECT_EQ(cboAudio.itemText(0), "Deutsch");
    EXPECT_EQ(cboSubChannels.count(), 2);

    // The short form reads the event texts and the AC3 flag only.
    cboAudio.clear();
    setTvList({{"audio_channels", QJsonArray{QJsonObject{{"pid", "1"}, {"name", "mono"}}}},
               {"current_event", QJsonObject{{"time", ""}, {"description", "Late"}, {"details", "x"}}}});
    events.clear();
    server->GetAudioChannels(true);
    ASSERT_TRUE(waitForEvent({"GetChannelsDescriptionFertig"}));
    // The short form gives the AC3 flag (off for "mono") and the details; with an empty time the
    // third argument comes out empty although the description is "Late".
    EXPECT_EQ(find("GetChannelsDescriptionFertig")->describe(), "GetChannelsDescriptionFertig(false, x, )");
    // The short form leaves the combo boxes alone, so the cleared audio box stays empty.
    EXPECT_EQ(cboAudio.count(), 0);
}

TEST_F(FernlowStatus, SelectedPositionDependsOnTheOrderOfTheElements)
{
    initialise();
    // Each page has one video service whose selected element follows its name, so the video index
    // stays 0 in every case.
    const auto page = [](const QString &audio) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><currentservicedata><audio_channels>" + audio +
               "</audio_channels><video_channels><service><name>V0</name><selected>1</selected>"
               "<reference>r0</reference></service></video_channels></currentservicedata>";
    };
    struct Case
    {
        QString audio;
        int audioIndex;
        QString pids;
    };
    // Only the element order differs: with selected before name the second channel gives index 1,
    // after name it gives 2, and a single channel with no selected element gives 0.
    for (const Case &c : {
             Case{"<channel><name>A</name><pid>1</pid></channel><channel><selected>1</selected><name>B</name>"
                  "<pid>2</pid></channel>",
                  1, "1|2"},
             Case{"<channel><name>A</name><pid>1</pid></channel><channel><name>B</name><selected>1</selected>"
                  "<pid>2</pid></channel>",
                  2, "1|2"},
             Case{"<channel><name>A</name><pid>9</pid></channel>", 0, "9"},
         }) {
        setTvList({{"raw", QJsonObject{{"currentservicedata", page(c.audio)}}}});
        events.clear();
        server->GetAudioChannels();
        ASSERT_TRUE(waitForEvent({"GetAudioChannelsFertig"}));
        const Event *result = find("GetAudioChannelsFertig");
        EXPECT_EQ(result->args[7].toInt(), c.audioIndex);
        EXPECT_EQ(result->args[6].toInt(), 0); // name before selected: 0-based for video services
        EXPECT_EQ(result->args[3].toStringList().join('|'), c.pids);
    }
}

TEST_F(FernlowStatus, AComboBoxThatIsGoneIsShownWithTheStep)
{
    // The audio box is deleted after it was handed to the client, so the job meets a box that is
    // gone.
    auto *audio = new QComboBox;
    server->Initialisieren(receiver().host(), receiver().user(), receiver().password(),
                           QString::number(receiver().httpPort()), audio, &cboSubChannels, &cboChannels);
    delete audio;
    QString shown;
    // The timer checks every 20 ms for a modal message box, keeps its text and accepts it so the
    // job is not held up by the dialog.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start();
    server->GetAudioChannels();
    waitFor([&] { return !shown.isEmpty(); });
    // The shown text ends with a carriage return and the step number 1.
    EXPECT_TRUE(shown.endsWith("\r1")) << shown.toStdString();
    const QStringList record = settle();
    // Only the start message is recorded: the job raises neither a result nor a ConnectionError.
    EXPECT_EQ(record, QStringList{"Message(" + text(2006) + ")"});
}

TEST_F(FernlowStatus, AWrongPortEndsTheJobWithAFailure)
{
    // A port that is no number ends the job before any request: the failure text names the port
    // and the receiver sees no HTTP path.
    initialise("eighty");
    server->GetBoxStatus();
    ASSERT_TRUE(waitForEvent({"ConnectionError"}));
    EXPECT_TRUE(find("ConnectionError")->args[0].toString().contains("eighty"));
    EXPECT_TRUE(receiver().httpPaths().isEmpty());
}

TEST_F(FernlowStatus, StartsBeforeInitialiseOrAfterDestroyFailAtTheCaller)
{
    // Starts before initialise() and after Destroy() are recorded by name in callFailures and
    // raise no event at all.
    server->GetBoxStatus();
    initialise();
    server->Destroy();
    server->GetStreamInfo();
    settle();
    EXPECT_EQ(callFailures, (QStringList{"GetBoxStatus", "GetStreamInfo"}));
    EXPECT_TRUE(events.empty());
}

} // namespace
