// The TV-list server's EPG search (the web page and the receiver plugin road) and the update check,
// in-process against the simulated receiver.
#include "servers/common/PluginFileLock.h"
#include "tests/servers/tvlist/FernlowFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <functional>

using namespace fernlowtest;

namespace {

class FernlowSearch : public FernlowFixture
{
protected:
    void SetUp() override
    {
        FernlowFixture::SetUp();
        // A receiver with the search page; the plugin road is taken when it answers 404.
        setData({{"pages_on", QJsonArray{"/getEPGSearch"}}});
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver().ftpPort()));
    }
    QString start(const QString &searchText)
    {
        return "Message(" + text(2011) + searchText + text(2012) + ")";
    }
    QByteArray remoteFile(const QString &path)
    {
        QFile file(receiver().localPath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(FernlowSearch, TheWebPageAnswersWithTheCleanedDocument)
{
    initialise();
    server->SearchEPG("tages");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}));
    const QStringList record = settle();
    ASSERT_EQ(record.size(), 3);
    EXPECT_EQ(record[0], start("tages"));
    EXPECT_EQ(record[1], "Message(" + text(2002) + ")");
    const Event *result = find("SearchEPGResult");
    EXPECT_TRUE(result->args[1].toBool());
    const QString document = result->args[0].toString();
    EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EPGSearch>"));
    EXPECT_EQ(document.count("<?xml"), 1);
    EXPECT_TRUE(document.contains("<text>Tagesschau</text>"));
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/getEPGSearch?text=tages"});
}

TEST_F(FernlowSearch, SearchTextsAreSentAsEncodedUTF8)
{
    initialise();
    struct Case
    {
        QString text, target;
    };
    for (const Case &c :
         {Case{QString("K\u00e4se"), "/getEPGSearch?text=K%C3%A4se"}, Case{"", "/getEPGSearch?text="},
          Case{"Tom & Jerry #1 + 100%", "/getEPGSearch?text=Tom%20%26%20Jerry%20%231%20%2B%20100%25"}}) {
        receiver().clearRequests();
        events.clear();
        server->SearchEPG(c.text);
        ASSERT_TRUE(waitForEvent({"SearchEPGResult"}));
        EXPECT_EQ(receiver().httpTargets(), QStringList{c.target});
        EXPECT_EQ(queryValue(receiver().httpRequests().first(), "text"), c.text);
    }
}

TEST_F(FernlowSearch, ControlCodesAreRemovedFromTheAnswer)
{
    // "A" C2 8A "B" C2 86 "C" C2 87
    setTvList({{"raw", QJsonObject{{"epgsearch", QJsonObject{{"hex", "41C28A42C28643C287"}}}}}});
    initialise();
    server->SearchEPG("x");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}));
    EXPECT_EQ(find("SearchEPGResult")->args[0].toString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>ABC");
}

TEST_F(FernlowSearch, Error404TakesThePluginRoad)
{
    setTvList({{"modes", QJsonObject{{"epgsearch", "404"}}}});
    initialise();
    server->SearchEPG("Tages");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}, 30000));
    const QStringList record = settle();
    EXPECT_EQ(record.value(1), "Message(" + text(2002) + ")");
    const Event *result = find("SearchEPGResult");
    EXPECT_TRUE(result->args[1].toBool());
    EXPECT_TRUE(result->args[0].toString().contains("<text>Tagesschau</text>"))
        << result->describe().toStdString();
    EXPECT_EQ(receiver().httpPaths(), (QStringList{"/getEPGSearch", "/cgi-bin/startPlugin"}));
    EXPECT_EQ(receiver().httpTargets().last(), "/cgi-bin/startPlugin?name=QuillhavenSuiteEPGSearch.cfg");
    const QStringList ftp = receiver().ftpCommands();
    // A leftover result is deleted first; the command goes up, the result comes down and is deleted.
    const QStringList files = ftp.filter(QRegularExpression("^(STOR|RETR|DELE) "));
    EXPECT_EQ(files, (QStringList{"DELE /tmp/quillhaven", "STOR quillhavenConfig", "RETR quillhaven",
                                  "DELE /tmp/quillhaven"}))
        << ftp.join("; ").toStdString();
    EXPECT_FALSE(QFile::exists(receiver().localPath("/tmp/quillhaven")));
}

TEST_F(FernlowSearch, TheCommandLineEncodesTheSearchText)
{
    // The plugin does not run, so the command file stays as it was written.
    setTvList({{"modes", QJsonObject{{"epgsearch", "404"}, {"startplugin", "fail"}}}});
    initialise();
    server->SearchEPG(QString("S\u00fc\u00df & Co"));
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}, 30000));
    EXPECT_EQ(remoteFile("/tmp/quillhavenConfig"), "getEPGSearch?text=S%C3%BC%C3%9F%20%26%20Co");
    const QString answer = find("ConnectionErrorSearchEPG")->args[0].toString();
    EXPECT_EQ(answer, "E: currently another plugin is running...");
    EXPECT_EQ(settle().mid(1),
              (QStringList{"Message(" + answer + ")", "ConnectionErrorSearchEPG(" + answer + ")",
                           "SearchEPGResult(" + answer + ", false)"}));
    EXPECT_TRUE(receiver().ftpCommands().filter("RETR").isEmpty());
}

TEST_F(FernlowSearch, PluginRoadFailuresAreFailures)
{
    struct Case
    {
        const char *startPlugin;
        bool stopFtp;
        QString why;
    };
    initialise();
    // OK without a result file: the download fails, and no stale result can stand in for it.
    QFile stale(receiver().localPath("/tmp/quillhaven"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("<?xml version=\"1.0\"?><EPGSearch>old</EPGSearch>");
    stale.close();
    setTvList({{"modes", QJsonObject{{"epgsearch", "404"}, {"startplugin", "nofile"}}}});
    server->SearchEPG("x");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}, 30000));
    const QString why = text(2014) + "/tmp/quillhaven";
    EXPECT_EQ(settle().mid(1), (QStringList{"Message(" + why + ")", "ConnectionErrorSearchEPG(" + why + ")",
                                            "SearchEPGResult(" + why + ", false)"}));

    // The plugin's files are in use by another job of the suite.
    events.clear();
    worker()->pluginLockTimeoutMs = 200;
    {
        qhs::servers::PluginFileLock held(receiver().host());
        ASSERT_TRUE(held.isLocked());
        server->SearchEPG("x");
        ASSERT_TRUE(waitForEvent({"SearchEPGResult"}, 10000));
    }
    EXPECT_EQ(find("ConnectionErrorSearchEPG")->args[0].toString(), text(2015));

    // No FTP server: nothing is uploaded or started.
    events.clear();
    receiver().clearRequests();
    qputenv("QHS_RECEIVER_FTP_PORT", "1");
    server->SearchEPG("x");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}, 30000));
    EXPECT_EQ(find("ConnectionErrorSearchEPG")->args[0].toString(), noAnswer());
    EXPECT_EQ(receiver().httpPaths(), QStringList{"/getEPGSearch"});
}

TEST_F(FernlowSearch, RefusedAndMissingAnswers)
{
    initialise();
    setTvList({{"modes", QJsonObject{{"epgsearch", "401"}}}});
    server->SearchEPG("x");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}));
    EXPECT_EQ(settle(), (QStringList{start("x"), "Message(" + text(2004) + ")",
                                     "ConnectionError(" + text(2004) + ")", "SearchEPGResult(, false)"}));

    setTvList({{"modes", QJsonObject{{"epgsearch", "empty"}}}});
    events.clear();
    server->SearchEPG("x");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}));
    EXPECT_EQ(settle(),
              (QStringList{start("x"), "Message(" + noAnswer() + ")",
                           "ConnectionErrorSearchEPG(" + noAnswer() + ")", "SearchEPGResult(, false)"}));
}

// A channel EPG or search job replaced by another start before it ran never runs; the server names
// what it asked for, so the caller can end its wait. A start of the same job runs in its place.
TEST_F(FernlowSearch, AReplacedRequestIsReportedWithWhatItAskedFor)
{
    initialise();
    const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
    using Start = std::function<void()>;
    const Start search = [&] { server->SearchEPG("tages"); };
    const Start epg = [&] { server->GetChannelEPG(DasErste, "3"); };
    const Start streamInfo = [&] { server->GetStreamInfo(); };
    struct Case
    {
        const char *what;
        Start first, second;
        QString cancelled; // the replaced job's event, none when nothing was replaced
        QString path;      // the one request: the second job's
    };
    for (const Case &c : {
             Case{"search, then stream information", search, streamInfo, "SearchEPGCancelled(tages)",
                  "/xml/streaminfo"},
             Case{"search, then channel EPG", search, epg, "SearchEPGCancelled(tages)", "/xml/serviceepg"},
             Case{"channel EPG, then search", epg, search, "GetChannelEPGCancelled(" + DasErste + ")",
                  "/getEPGSearch"},
             Case{"search, then another search", [&] { server->SearchEPG("krimi"); }, search, QString(),
                  "/getEPGSearch"},
         }) {
        SCOPED_TRACE(c.what);
        receiver().clearRequests();
        events.clear();
        // Both in one turn: the first is still pending when the second arrives.
        c.first();
        c.second();
        ASSERT_TRUE(waitForEvent({"GetStreamInfoFertig", "GetChannelEPGResult", "SearchEPGResult"}));
        QStringList cancelled;
        for (const QString &event : settle())
            if (event.contains("Cancelled("))
                cancelled << event;
        EXPECT_EQ(cancelled, c.cancelled.isEmpty() ? QStringList() : QStringList{c.cancelled});
        EXPECT_EQ(receiver().httpPaths(), QStringList{c.path});
    }
}

// A receiver without the search page answers 404 before it checks the login, so a wrong password
// first shows as the refused FTP login of the plugin road: it is reported as a refused login.
TEST_F(FernlowSearch, AWrongPasswordOnThePluginRoadIsARefusedLogin)
{
    setData({{"pages_on", QJsonArray()}});
    server->Initialisieren(receiver().host(), receiver().user(), "wrong",
                           QString::number(receiver().httpPort()), &cboAudio, &cboSubChannels, &cboChannels);
    server->SearchEPG("x");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}, 30000));
    EXPECT_EQ(settle(), (QStringList{start("x"), "Message(" + text(2004) + ")",
                                     "ConnectionError(" + text(2004) + ")", "SearchEPGResult(, false)"}));
    EXPECT_EQ(receiver().httpPaths(), QStringList{"/getEPGSearch"});
}

// The plugin road by default: the result file comes over FTP whole, whatever its line ends.
TEST_F(FernlowSearch, ThePluginRoadBringsTheWholeResult)
{
    setData({{"pages_on", QJsonArray()}});
    initialise();
    server->SearchEPG("a");
    ASSERT_TRUE(waitForEvent({"SearchEPGResult"}, 30000));
    const Event *result = find("SearchEPGResult");
    ASSERT_TRUE(result->args[1].toBool()) << result->args[0].toString().toStdString();
    const QString document = result->args[0].toString();
    EXPECT_TRUE(document.trimmed().endsWith("</EPGSearch>")) << document.toStdString();
    EXPECT_TRUE(document.contains("Tagesschau"));
    EXPECT_EQ(receiver().httpPaths(), (QStringList{"/getEPGSearch", "/cgi-bin/startPlugin"}));
}

TEST_F(FernlowSearch, UpdateCheckAsksTheUpdateHostWithTheGuid)
{
    QSettings system(m_dataHome.path() + "/QuillhavenSuite/system.ini", QSettings::IniFormat);
    system.setValue("UpdateHost", QStringLiteral("127.0.0.1:%1").arg(receiver().httpPort()));
    system.sync();
    setTvList({{"update_answer", "<Packets><P><GUID>{1}</GUID></P></Packets>"}});
    initialise();
    server->GetVersionInfo("{5F3C-A&B}");
    ASSERT_TRUE(waitForEvent({"VersionInfoResult"}));
    EXPECT_EQ(settle(), (QStringList{"Message(" + text(2000) + ")", "Message(" + text(2002) + ")",
                                     "VersionInfoResult(<Packets><P><GUID>{1}</GUID></P></Packets>)"}));
    EXPECT_EQ(receiver().httpTargets(), QStringList{"/QuillhavenSuite/UpdateQHS.php?guid=%7B5F3C-A%26B%7D"});
    EXPECT_EQ(queryValue(receiver().httpRequests().first(), "guid"), "{5F3C-A&B}");

    // An update host that does not answer gives an empty answer, which the main program tells apart.
    system.setValue("UpdateHost", QStringLiteral("127.0.0.1:%1").arg(testsupport::freeLoopbackPort()));
    system.sync();
    events.clear();
    server->GetVersionInfo("g");
    ASSERT_TRUE(waitForEvent({"VersionInfoResult"}, 20000));
    EXPECT_EQ(settle().last(), "VersionInfoResult()");

    // Without an update host nothing is asked: the answer is empty at once.
    system.remove("UpdateHost");
    system.sync();
    events.clear();
    const int asked = int(receiver().httpRequests().size());
    server->GetVersionInfo("g");
    ASSERT_TRUE(waitForEvent({"VersionInfoResult"}));
    EXPECT_EQ(settle(), QStringList{"VersionInfoResult()"});
    EXPECT_EQ(int(receiver().httpRequests().size()), asked);
}

} // namespace
