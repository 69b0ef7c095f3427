// The event-information server against the simulated receiver: the receiver's page, the .eit file
// after "Error 401", the plugin road after "Error 404", every failure, and the real program.
#include "core/helpers/mdLanguage.h"
#include "platform/component/ClassRegistry.h"
#include "servers/eventinfo/KestrineClient.h"
#include "tests/servers/ServerTestSupport.h"
#include "tests/servers/eventinfo/EitWriter.h"
#include "tests/support/SimulatedReceiver.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

using namespace testsupport;
using qhs::kestrine::KestrineClient;

namespace {

// The reference and the .eit path hold a space, '&', '#', '+' and '%', each of which must be
// percent-encoded in a query, so the tests show whether the values reach the receiver unchanged.
const QString Reference = QStringLiteral("1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/Krimi & Co #1+2 100%.ts");
const QString EitPath = QStringLiteral("/hdd/movie/Krimi & Co #1+2 100%.eit");

// Looks up a user-visible text by its number, so expectations follow the loaded language instead
// of fixed wording.
QString text(qint16 id)
{
    return qhs::mdLanguage::LoadLanguageString(id);
}

// Fertig's arguments come in the order the typed signal declares them: text, duration, name,
// dolby, format. Here all three strings are empty and both flags are false.
QVariantList failureAnswer()
{
    return {QString(), QString(), QString(), false, false};
}

class KestrineTest : public ::testing::Test
{
protected:
    // One simulated receiver serves the whole suite and is deleted after the last test, so SetUp
    // must put back everything a test may change.
    static void SetUpTestSuite() { receiver = new SimulatedReceiver(); }
    static void TearDownTestSuite()
    {
        delete receiver;
        receiver = nullptr;
    }
    void SetUp() override
    {
        // Points FTP back at the live receiver, because some cases switch it to a port where
        // nothing listens.
        useReceiverFtp(receiver->ftpPort());
        setReceiverData(receiver->httpPort(),
                        R"j({"video_info": {"mode": "page", "events": {}}, "tvlist": {},)j"
                        R"j( "pages_on": ["/getVideoInfo"]})j");
        // The duration bytes are BCD hours and minutes: 0x01, 0x30 is 1 h 30 min, which the answer
        // shows as 90 min.
        writeEit(EitWriter()
                     .duration(0x01, 0x30)
                     .shortEvent("Tatort", "Krimi")
                     .extendedEvent("Kommissare ermitteln.")
                     .component("16:9 Breitbild")
                     .component("Dolby Digital 2.0")
                     .bytes());
        // Empties the receiver's request and command records, so each test checks only the traffic
        // caused by its own run.
        receiver->clearRequests();
    }
    void writeEit(const QByteArray &bytes)
    {
        QFile file(receiver->localPath(EitPath));
        // ASSERT_TRUE here only leaves this helper, not the test, so a failed open also shows up
        // later as a wrong answer.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<EventLog> run(const QString &password = QStringLiteral("dreambox"))
    {
        // Each run makes a fresh in-process client, replacing any earlier one. The log is attached
        // before GetEITInfo, so no signal from the job can be missed.
        client = KestrineClient::createInProcess();
        auto log = std::make_unique<EventLog>(client->object());
        client->GetEITInfo(0, receiver->host(), receiver->user(), password,
                           QString::number(receiver->httpPort()), EitPath, Reference);
        EXPECT_TRUE(log->waitFor({"Fertig"}));
        // Waits 150 ms past Fertig, so a second, late Fertig would be counted and fail the next
        // check.
        settle(150);
        EXPECT_EQ(log->count("Fertig"), 1);
        return log;
    }
    // The answer the .eit file above decodes to.
    static QVariantList eitAnswer()
    {
        // The text comes from the extended event and the length caption ends in 90 min. The name
        // is the short event's name and text, joined by CRLF. Both flags are true for SetUp's
        // file, which holds a 16:9 component and a Dolby Digital component.
        return {QString("Kommissare ermitteln."), text(2200) + "90 min", QString("Tatort\r\nKrimi"), true,
                true};
    }

    static SimulatedReceiver *receiver;
    std::unique_ptr<KestrineClient> client;
};

SimulatedReceiver *KestrineTest::receiver = nullptr;

TEST_F(KestrineTest, AStartRunsItsJobOnTheNextTurnOfTheEventLoop)
{
    client = KestrineClient::createInProcess();
    EventLog log(client->object());
    client->GetEITInfo(0, receiver->host(), receiver->user(), receiver->password(),
                       QString::number(receiver->httpPort()), EitPath, Reference);
    // One turn, without waiting: a job that waits for a timer of its own has not begun yet.
    QCoreApplication::processEvents();
    // value(0) is empty when nothing has arrived, so the check fails if the first page request was
    // not sent within that one turn.
    EXPECT_EQ(receiver->httpPaths().value(0), "/getVideoInfo");
    EXPECT_TRUE(log.waitFor({"Fertig"}));
}

TEST_F(KestrineTest, ReceiverPageAnswers)
{
    // Gives the page one event, keyed by the exact .eit path. Traced: "Kür" becomes the name and
    // "15 min" follows the caption. ac3 "0" gives dolby false, format "1" gives format true, and
    // the text stays empty.
    setReceiverData(receiver->httpPort(), QByteArray(R"j({"video_info": {"mode": "page", "events": {")j") +
                                              EitPath.toUtf8() +
                                              R"j(": {"short_description": "Kür", "long_description": "",
                                                "movie_length": "15 min", "ac3": "0", "format": "1"}}}})j");
    receiver->clearRequests();
    auto log = run();
    EXPECT_EQ(log->names(), QStringList({"Fertig"}));
    EXPECT_EQ(log->last("Fertig")->args,
              QVariantList({QString(), text(2200) + "15 min", QString::fromUtf8("Kür"), false, true}));

    // The reference and the path reach the receiver as they are, whatever they hold.
    const auto requests = receiver->httpRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["path"].toString(), "/getVideoInfo");
    const QString query = requests[0]["query"].toString();
    EXPECT_TRUE(query.startsWith("ref=") && query.contains("&eit=")) << query.toStdString();
    // None of these characters may appear raw, so they must have been percent-encoded; decoding
    // below must still give back exactly what was sent.
    EXPECT_FALSE(query.contains(' ') || query.contains('#') || query.contains('+'));
    QUrlQuery parsed(query);
    EXPECT_EQ(parsed.queryItemValue("ref", QUrl::FullyDecoded), Reference);
    EXPECT_EQ(parsed.queryItemValue("eit", QUrl::FullyDecoded), EitPath);
    EXPECT_TRUE(receiver->ftpCommands().isEmpty());
}

TEST_F(KestrineTest, LoginRefusedByThePageReadsTheEitFile)
{
    // Mode 401 refuses the page's login, which sends the server to fetch and decode the .eit file
    // over FTP.
    setReceiverData(receiver->httpPort(), R"j({"video_info": {"mode": "401"}})j");
    auto log = run();
    EXPECT_EQ(log->last("Fertig")->args, eitAnswer());
    // The retrieval names the file alone, without its folder, and with its characters unencoded.
    EXPECT_TRUE(receiver->ftpCommands().contains("RETR Krimi & Co #1+2 100%.eit"))
        << receiver->ftpCommands().join("|").toStdString();
}

TEST_F(KestrineTest, RawPathFailures)
{
    setReceiverData(receiver->httpPort(), R"j({"video_info": {"mode": "401"}})j");
    // Every case must end in the failure answer. The cases are: no file; a duration that is not
    // BCD (0x1A); a short event with its last two bytes cut off; and a good file behind an FTP
    // port where nothing listens.
    struct Case
    {
        const char *name;
        QByteArray eit;
        bool ftpDown;
    };
    const Case cases[] = {
        {"missing file", QByteArray(), false},
        {"duration no BCD", EitWriter().duration(0x1A, 0x00).bytes(), false},
        {"short event cut", EitWriter().shortEvent("Name", "Text").bytes().chopped(2), false},
        {"FTP refused", EitWriter().bytes(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file; the missing-file case then writes nothing.
        QFile::remove(receiver->localPath(EitPath));
        if (!c.eit.isEmpty())
            writeEit(c.eit);
        // SetUp runs once for the whole loop, so the FTP port is set again for each case.
        useReceiverFtp(c.ftpDown ? deadLowPort() : receiver->ftpPort());
        auto log = run();
        EXPECT_EQ(log->last("Fertig")->args, failureAnswer());
    }
}

// A file past the largest answer taken in is no event file: no information, and the reason is told
// before the answer.
TEST_F(KestrineTest, AnEventFileTooLargeToBeOneSaysWhy)
{
    setReceiverData(receiver->httpPort(), R"j({"video_info": {"mode": "401"}})j");
    // 33 MiB of zeros push the file past the limit of 32 that the expected message names.
    writeEit(EitWriter().shortEvent("Name", "Text").bytes() + QByteArray(33 * 1024 * 1024, '\0'));
    auto log = run();
    // The Message with the reason must be the only other signal, and it must come before Fertig.
    EXPECT_EQ(log->names(), QStringList({"Message", "Fertig"}));
    ASSERT_NE(log->last("Message"), nullptr);
    EXPECT_EQ(log->last("Message")->args, QVariantList({text(3782).arg(32)}));
    EXPECT_EQ(log->last("Fertig")->args, failureAnswer());
}

TEST_F(KestrineTest, RealLoginRefusedAndFtpRefusedToo)
{
    // The wrong password: the page says "Error 401" and the FTP server refuses the same login.
    auto log = run(QStringLiteral("wrong"));
    EXPECT_EQ(log->last("Fertig")->args, failureAnswer());
}

TEST_F(KestrineTest, PageMissingTakesThePluginRoad)
{
    // Both "404" and "both" must take the plugin road: the command file is stored over FTP and the
    // plugin is started over HTTP.
    for (const char *mode : {"404", "both"}) {
        SCOPED_TRACE(mode);
        setReceiverData(receiver->httpPort(), QByteArray(R"j({"video_info": {"mode": ")j") + mode + "\"}}");
        receiver->clearRequests();
        auto log = run();
        // Whether the plugin answered or the .eit file was read, the answer is the recording's.
        const QVariantList answer = log->last("Fertig")->args;
        // Only the start of the name and the end of the duration are compared, because either
        // route may have produced the answer and the caption's wording comes from the language
        // table.
        EXPECT_EQ(answer.value(2).toString().left(6), "Tatort");
        EXPECT_TRUE(answer.value(1).toString().endsWith("90 min"));
        const QStringList ftp = receiver->ftpCommands();
        EXPECT_TRUE(ftp.contains("STOR quillhavenConfig")) << ftp.join("|").toStdString();
        EXPECT_TRUE(receiver->httpPaths().contains("/cgi-bin/startPlugin"));
        // With the plugin's host program built, the receiver runs the real plugin: its result file
        // is read and deleted, and the .eit file is not fetched by the server.
        if (QFile::exists(binDir() + "/quillhaven-host")) {
            EXPECT_TRUE(ftp.contains("RETR quillhaven")) << ftp.join("|").toStdString();
            EXPECT_TRUE(ftp.contains("DELE /tmp/quillhaven")) << ftp.join("|").toStdString();
            EXPECT_FALSE(ftp.contains("RETR Krimi & Co #1+2 100%.eit"));
            EXPECT_FALSE(QFile::exists(receiver->localPath("/tmp/quillhaven")));
        }
    }
}

TEST_F(KestrineTest, PluginNotStartedLeavesTheEncodedCommandAndReadsTheEitFile)
{
    // The page answers 404 and the plugin start fails, so the server must fall back to reading the
    // .eit file.
    setReceiverData(receiver->httpPort(),
                    R"j({"video_info": {"mode": "404"}, "tvlist": {"modes": {"startplugin": "fail"}}})j");
    auto log = run();
    EXPECT_EQ(log->last("Fertig")->args, eitAnswer());
    bool started = false;
    for (const auto &request : receiver->httpRequests())
        if (request["path"].toString() == "/cgi-bin/startPlugin") {
            started = true;
            EXPECT_EQ(request["query"].toString(), "name=QuillhavenSuiteEPGSearch.cfg");
        }
    EXPECT_TRUE(started);
    // The plugin did not run, so its command file shows what was sent: every value encoded.
    QFile file(receiver->localPath("/tmp/quillhavenConfig"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray line = file.readAll();
    // The reference keeps its colons, while the path is encoded: space becomes %20, '&' becomes
    // %26, '#' becomes %23, '+' becomes %2B and '%' becomes %25. The slashes stay as they are.
    EXPECT_TRUE(line.startsWith("getVideoInfo?ref=1:0:1:6dca")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("&eit=/hdd/movie/Krimi%20%26%20Co%20%231%2B2%20100%25.eit"))
        << line.toStdString();
    EXPECT_TRUE(receiver->ftpCommands().contains("RETR Krimi & Co #1+2 100%.eit"));
}

TEST_F(KestrineTest, UnusableAnswers)
{
    // Not XML: no texts, only the length caption.
    setReceiverData(receiver->httpPort(), R"j({"video_info": {"mode": "garbage"}})j");
    auto garbage = run();
    EXPECT_EQ(garbage->last("Fertig")->args, QVariantList({QString(), text(2200), QString(), false, false}));

    // No answer at all: the failure answer, not an empty "good" one.
    setReceiverData(receiver->httpPort(), R"j({"video_info": {"mode": "empty"}})j");
    auto empty = run();
    EXPECT_EQ(empty->last("Fertig")->args, failureAnswer());
}

TEST_F(KestrineTest, ReceiverSwitchedOff)
{
    // The port is read before stop, so the client is aimed at an address where nothing answers any
    // more.
    SimulatedReceiver off;
    const quint16 port = off.httpPort();
    off.stop();
    client = KestrineClient::createInProcess();
    EventLog log(client->object());
    client->GetEITInfo(0, off.host(), off.user(), off.password(), QString::number(port), EitPath, Reference);
    ASSERT_TRUE(log.waitFor({"Fertig"}));
    EXPECT_EQ(log.last("Fertig")->args, failureAnswer());
}

TEST_F(KestrineTest, TypedSignalAndTheRealProgram)
{
    setReceiverData(receiver->httpPort(), R"j({"video_info": {"mode": "401"}})j");
    // create starts the real server program from the build's binary folder, instead of running the
    // job in this process.
    qhs::component::setProgramFolder(binDir());
    client = KestrineClient::create();
    QVariantList answer;
    // The typed signal is connected directly, to check that its five arguments arrive in the same
    // order as eitAnswer lists them.
    QObject::connect(client.get(), &KestrineClient::Fertig,
                     [&](const QString &t, const QString &d, const QString &n, bool dolby, bool format) {
                         answer = {t, d, n, dolby, format};
                     });
    EventLog log(client->object());
    client->GetEITInfo(0, receiver->host(), receiver->user(), receiver->password(),
                       QString::number(receiver->httpPort()), EitPath, Reference);
    // Waiting for "<failed>" as well ends the wait early if the program cannot run; the log's
    // names are printed to show which one happened.
    ASSERT_TRUE(log.waitFor({"Fertig", "<failed>"}));
    EXPECT_EQ(answer, eitAnswer()) << log.names().join(",").toStdString();
}

} // namespace

// Registers the shared server environment with gtest during static initialisation; the comma
// expression only gives the call a variable to initialise.
int registerEnvironment = (::testing::AddGlobalTestEnvironment(new ServerEnvironment), 0);
