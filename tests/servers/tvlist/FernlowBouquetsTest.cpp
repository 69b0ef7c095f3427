// The TV-list server's zap pages, channel switching, channel EPG and the search for the running
// service's view, in-process against the simulated receiver.
#include "tests/servers/tvlist/FernlowFixture.h"

#include <QElapsedTimer>

using namespace fernlowtest;

namespace {

// Service references used both as request values and as expected results.
const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const QString KlassikRadio = "1:0:2:3390:3fb:1:c00000:0:0:0:";

class FernlowBouquets : public FernlowFixture
{
};

TEST_F(FernlowBouquets, ZapPagesAreAddressedByListAndMode)
{
    initialise();
    struct Case
    {
        qint16 index;
        bool tv;
        QString target;
    };
    // Index 0 on TV maps to zapmode 0 and zapsubmode 4, index 1 on radio to 1 and 2, and index 2
    // on TV to 0 and 3. Index 5 has no mapping and asks the bare "/body?".
    for (const Case &c : {Case{0, true, "/body?mode=zap&zapmode=0&zapsubmode=4"},
                          Case{1, false, "/body?mode=zap&zapmode=1&zapsubmode=2"},
                          Case{2, true, "/body?mode=zap&zapmode=0&zapsubmode=3"}, Case{5, true, "/body?"}}) {
        SCOPED_TRACE(c.target.toStdString());
        receiver().clearRequests();
        events.clear();
        server->GetTVList(c.index, c.tv, -1);
        ASSERT_TRUE(waitForEvent({"GetBouquetsResult"}));
        EXPECT_EQ(receiver().httpTargets(), QStringList{c.target});
    }
}

TEST_F(FernlowBouquets, ThePageComesBackCleanedWithTheBouquetNumber)
{
    initialise();
    // "Das" C2 86 "Erste" C2 87 / "Eins" C2 8A "Zwei"
    setTvList({{"raw", QJsonObject{{"zap", QJsonObject{{"hex", "6261737175657473202844617320C28645727374"
                                                               "65C287290A45696E73C28A5A776569"}}}}}});
    // The third argument, 3, comes back as the second value of GetBouquetsResult, after the page
    // text the server cleaned.
    server->GetTVList(0, true, 3);
    ASSERT_TRUE(waitForEvent({"GetBouquetsResult"}));
    EXPECT_EQ(settle(), (QStringList{"Message(" + text(2007) + ")", "Message(" + text(2002) + ")",
                                     "GetBouquetsResult(basquets (Das Erste)\nEins\rZwei, 3)"}));
}

TEST_F(FernlowBouquets, OnlyTheLastStartBeforeTheTickRuns)
{
    initialise();
    // Two starts in the same turn: only the second one, radio list 2 with 4, runs. The first
    // leaves no result and no request.
    server->GetTVList(0, true, 1);
    server->GetChannels(2, false, 4);
    ASSERT_TRUE(waitForEvent({"GetChannelsResult"}));
    settle();
    EXPECT_EQ(find("GetBouquetsResult"), nullptr);
    EXPECT_EQ(find("GetChannelsResult")->args[1].toInt(), 4);
    EXPECT_TRUE(find("GetChannelsResult")->args[0].toString().contains("\"Klassik\""));
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/body?mode=zap&zapmode=1&zapsubmode=3"});
}

TEST_F(FernlowBouquets, AStartRunsItsJobOnTheNextTurnOfTheEventLoop)
{
    initialise();
    server->GetTVList(0, true, 1);
    // One turn, without waiting: a job that waits for a timer of its own has not begun yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/body?mode=zap&zapmode=0&zapsubmode=4"});
}

// With no earlier list, the web bouquet data comes from radio list 0, which is zapmode 1 and
// zapsubmode 4.
TEST_F(FernlowBouquets, WebBouquetDataAsFirstJobFetchesRadioListZero)
{
    initialise();
    server->GetWebBouquetData();
    ASSERT_TRUE(waitForEvent({"GetWebBouquetDataResult"}));
    EXPECT_TRUE(find("GetWebBouquetDataResult")->args[0].toString().contains("Favourites (Radio)"));
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/body?mode=zap&zapmode=1&zapsubmode=4"});
}

TEST_F(FernlowBouquets, AFailedZapPageIsAFailureNotAnEmptyList)
{
    initialise();
    for (const char *mode : {"401", "empty"}) {
        SCOPED_TRACE(mode);
        // Switches the zap page to answer with 401, or with nothing, for this round.
        setTvList({{"modes", QJsonObject{{"zap", mode}}}});
        events.clear();
        server->GetChannels(0, true, 0);
        ASSERT_TRUE(waitForEvent({"ConnectionError"}));
        // Each failure gives its own text, once as a message and once as ConnectionError.
        const QString why = std::string(mode) == "401" ? text(2004) : noAnswer();
        EXPECT_EQ(settle(), (QStringList{"Message(" + text(2007) + ")", "Message(" + why + ")",
                                         "ConnectionError(" + why + ")"}));
    }
}

TEST_F(FernlowBouquets, SwitchingChangesTheRunningServiceAndWaits)
{
    initialise();
    // Overrides the fixture's 50 ms, so an elapsed time of at least 1500 proves the server waits
    // after switching.
    worker()->switchWaitMs = 1500;
    const QString zdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
    QElapsedTimer clock;
    clock.start();
    server->SwitchChannel(zdf, false);
    ASSERT_TRUE(waitForEvent({"SwitchChannelDone"}));
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_EQ(settle(), (QStringList{"Message(" + text(2008) + zdf + "...)", "Message(" + text(2002) + ")",
                                     "SwitchChannelDone(" + zdf + ", false)"}));
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/cgi-bin/zapTo?path=1:0:1:6d66:437:1:c00000:0:0:0:"});
    events.clear();
    // The stream info afterwards names the new service, so the switch reached the receiver.
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    EXPECT_EQ(find("GetStreamInfoFertig")->args[0].toString(), zdf);
}

TEST_F(FernlowBouquets, SwitchingWithoutArgumentsAndSwitchingFailures)
{
    initialise();
    server->SwitchChannel();
    ASSERT_TRUE(waitForEvent({"SwitchChannelDone"}));
    // With no arguments the path is empty and the second value defaults to true.
    EXPECT_EQ(settle().last(), "SwitchChannelDone(, true)");
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/cgi-bin/zapTo?path="});

    setTvList({{"modes", QJsonObject{{"zapto", "401"}}}});
    events.clear();
    server->SwitchChannel(DasErste);
    ASSERT_TRUE(waitForEvent({"ConnectionError"}));
    // A refused switch reports only the error, with no SwitchChannelDone.
    EXPECT_EQ(find("SwitchChannelDone"), nullptr);
}

TEST_F(FernlowBouquets, ValuesInTheAddressCannotChangeTheRequest)
{
    initialise();
    server->GetChannelEPG("1:0:1:a&entries=999#x y+%", "");
    ASSERT_TRUE(waitForEvent({"GetChannelEPGResult"}));
    EXPECT_EQ(receiver().httpTargets(),
              QStringList{"/xml/serviceepg?ref=1:0:1:a%26entries%3D999%23x%20y%2B%25&entries="});
    // The receiver decodes the value back to exactly the reference sent.
    EXPECT_EQ(queryValue(receiver().httpRequests().first(), "ref"), "1:0:1:a&entries=999#x y+%");
}

TEST_F(FernlowBouquets, ChannelEPGIsCleanedAndItsFailuresReported)
{
    initialise();
    server->GetChannelEPG(DasErste, "3");
    ASSERT_TRUE(waitForEvent({"GetChannelEPGResult"}));
    QStringList record = settle();
    EXPECT_EQ(record.first(), "Message(" + text(2009) + ")");
    EXPECT_EQ(record.last(), "Message(" + text(2002) + ")");
    const QString document = find("GetChannelEPGResult")->args[0].toString();
    // The answer names the request it belongs to, as it was asked.
    EXPECT_EQ(find("GetChannelEPGResult")->args.value(1).toString(), DasErste);
    EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><service_epg>") ||
                document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"))
        << document.toStdString();
    // Cleaning leaves a single XML declaration and removes the stylesheet instruction.
    EXPECT_EQ(document.count("<?xml"), 1);
    EXPECT_FALSE(document.contains("xml-stylesheet"));
    EXPECT_TRUE(document.contains("Tagesschau"));

    struct Case
    {
        const char *mode;
        QString event, why;
    };
    for (const Case &c :
         {Case{"404", "ConnectionErrorGetChannelEPG", text(2010)}, Case{"401", "ConnectionError", text(2004)},
          Case{"empty", "ConnectionErrorGetChannelEPG", noAnswer()}}) {
        SCOPED_TRACE(c.mode);
        setTvList({{"modes", QJsonObject{{"serviceepg", c.mode}}}});
        events.clear();
        server->GetChannelEPG(DasErste);
        ASSERT_TRUE(waitForEvent({c.event}));
        EXPECT_EQ(settle(), (QStringList{"Message(" + text(2009) + ")", "Message(" + c.why + ")",
                                         c.event + "(" + c.why + ")"}));
    }
}

TEST_F(FernlowBouquets, RunningServiceInTVListZeroNeedsNoFetch)
{
    initialise();
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    const QString input = "var bouquets = new Array(\"A\", \"B\");\nchannelRefs[0] = new Array(\"x\");\n"
                          "channelRefs[1] = new Array(\"y\", \"" +
                          DasErste + "\");";
    receiver().clearRequests();
    events.clear();
    server->GetCurrentServiceView(input);
    ASSERT_TRUE(waitForEvent({"GetCurrentServiceViewResult"}));
    // The answer comes from the passed text alone: no request is made, and the text comes back as
    // the fourth value.
    EXPECT_EQ(settle(), QStringList{"GetCurrentServiceViewResult(1, 0, 1, " + input + ")"});
    EXPECT_TRUE(receiver().httpTargets().isEmpty());
}

TEST_F(FernlowBouquets, RunningServiceFoundInRadioProvidersAndRemembered)
{
    setTvList({{"running", KlassikRadio}});
    initialise();
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    receiver().clearRequests();
    events.clear();
    server->GetCurrentServiceView("");
    ASSERT_TRUE(waitForEvent({"GetCurrentServiceViewResult"}));
    EXPECT_EQ(
        receiver().httpTargets(),
        (QStringList{"/body?mode=zap&zapmode=0&zapsubmode=3", "/body?mode=zap&zapmode=0&zapsubmode=2",
                     "/body?mode=zap&zapmode=1&zapsubmode=4", "/body?mode=zap&zapmode=1&zapsubmode=3"}));
    const Event *result = find("GetCurrentServiceViewResult");
    EXPECT_EQ(result->args[0].toInt(), 1);
    EXPECT_EQ(result->args[1].toInt(), 2);
    EXPECT_EQ(result->args[2].toInt(), 0);
    EXPECT_TRUE(result->args[3].toString().contains("\"Klassik\""));

    receiver().clearRequests();
    events.clear();
    server->GetWebBouquetData();
    ASSERT_TRUE(waitForEvent({"GetWebBouquetDataResult"}));
    // The list found is remembered, so the web bouquet data now asks zapsubmode 3 and not the
    // first-job default 4.
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/body?mode=zap&zapmode=1&zapsubmode=3"});
}

TEST_F(FernlowBouquets, RunningServiceNowhereEndsInRadioListOne)
{
    setTvList({{"running", "1:0:1:dead:0:0:0:0:0:0:"}});
    initialise();
    server->GetStreamInfo();
    ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig"}));
    receiver().clearRequests();
    events.clear();
    server->GetCurrentServiceView("");
    ASSERT_TRUE(waitForEvent({"GetCurrentServiceViewResult"}));
    // A service found nowhere costs five requests.
    EXPECT_EQ(receiver().httpTargets().size(), 5);
    const Event *result = find("GetCurrentServiceViewResult");
    EXPECT_EQ(result->args[0].toInt(), -1);
    EXPECT_EQ(result->args[1].toInt(), 1);
    EXPECT_EQ(result->args[2].toInt(), -1);
    EXPECT_TRUE(result->args[3].toString().contains("Klassik Radio"));
    // Afterwards the worker is left on bouquet index 1 with bbTVMode set.
    EXPECT_EQ(worker()->iBouquetIndex, 1);
    EXPECT_TRUE(worker()->bbTVMode);
}

} // namespace
