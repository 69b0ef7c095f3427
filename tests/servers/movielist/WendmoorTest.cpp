// The recordings-list server against the simulated receiver: the good fetch, every failure of the
// two requests, and the real program.
#include "core/helpers/mdLanguage.h"
#include "platform/component/ClassRegistry.h"
#include "servers/movielist/WendmoorClient.h"
#include "tests/servers/ServerTestSupport.h"
#include "tests/support/EndlessPeer.h"
#include "tests/support/SimulatedReceiver.h"

#include <csignal>

using namespace testsupport;
using qhs::wendmoor::WendmoorClient;

namespace {

// Messages are compared through their numbered texts, so the checks follow the loaded language.
QString text(qint16 id)
{
    return qhs::mdLanguage::LoadLanguageString(id);
}

class WendmoorTest : public ::testing::Test
{
protected:
    // One receiver serves the suite; SetUp resets its data and its records before each test.
    static void SetUpTestSuite() { receiver = new SimulatedReceiver(); }
    static void TearDownTestSuite()
    {
        delete receiver;
        receiver = nullptr;
    }
    void SetUp() override
    {
        // By default, both requests answer with their normal page.
        setReceiverData(receiver->httpPort(), R"j({"movielist": {"services": "page", "listing": "page"}})j");
        receiver->clearRequests();
    }

    // Runs one GetMovieList in this process and waits for its Fertig.
    std::unique_ptr<EventLog> run(const QString &password = QStringLiteral("dreambox"),
                                  const QString &port = QString())
    {
        // A null port means the receiver's own port; an explicit string lets a test pass one that
        // is not a number.
        client = WendmoorClient::createInProcess();
        auto log = std::make_unique<EventLog>(client->object());
        client->GetMovieList(receiver->host(), receiver->user(), password,
                             port.isNull() ? QString::number(receiver->httpPort()) : port);
        EXPECT_TRUE(log->waitFor({"Fertig"}));
        settle(150);
        return log;
    }
    // The first message of every run is its numbered text, then the host, then "...".
    QString startText() const { return text(2100) + receiver->host() + "..."; }

    static SimulatedReceiver *receiver;
    std::unique_ptr<WendmoorClient> client;
};

SimulatedReceiver *WendmoorTest::receiver = nullptr;

TEST_F(WendmoorTest, FetchesRecordingsAndListingWithWindowsLineEnds)
{
    auto log = run();
    // A good run gives three messages and then Fertig. Fertig carries the recordings XML, the
    // folder listing and an error flag, which must be false.
    EXPECT_EQ(log->names(), QStringList({"Message", "Message", "Message", "Fertig"}));
    EXPECT_EQ(log->messages(), QStringList({startText(), text(2002), text(2101)}));

    const auto *done = log->last("Fertig");
    const QString xml = done->args[0].toString();
    const QString dir = done->args[1].toString();
    EXPECT_FALSE(done->args[2].toBool());
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<movies>\r\n"));
    EXPECT_TRUE(xml.contains("/hdd/movie/25-12-13 - Das Erste - Tatort.ts</reference><name>Tatort</name>"));
    // Every line feed must follow a carriage return, so both texts use Windows line ends
    // throughout.
    EXPECT_EQ(xml.count("\n"), xml.count("\r\n"));
    EXPECT_TRUE(dir.contains("<directory path=\"/hdd/movie\" dircount=\"2\" filecount=\""));
    EXPECT_TRUE(
        dir.contains("<object type=\"file\" name=\"25-12-13 - Das Erste - Tatort.ts\" size=\"4096\"/>\r\n"));
    EXPECT_EQ(dir.count("\n"), dir.count("\r\n"));

    // The recordings are requested first and the folder listing second, each exactly once.
    EXPECT_EQ(receiver->httpTargets(),
              QStringList({"/xml/services?mode=3&submode=4", "/cgi-bin/ls?/hdd/movie"}));
}

TEST_F(WendmoorTest, AStartRunsItsJobOnTheNextTurnOfTheEventLoop)
{
    client = WendmoorClient::createInProcess();
    EventLog log(client->object());
    client->GetMovieList(receiver->host(), receiver->user(), receiver->password(),
                         QString::number(receiver->httpPort()));
    // One turn, without waiting: a job that waits for a timer of its own has not begun yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver->httpTargets().value(0), "/xml/services?mode=3&submode=4");
    EXPECT_TRUE(log.waitFor({"Fertig"}));
}

TEST_F(WendmoorTest, TypedSignalsCarryTheAnswer)
{
    client = WendmoorClient::createInProcess();
    QStringList messages;
    QString xml, dir;
    bool error = true, done = false;
    // The handlers are connected before the call and the log only after it. This works because the
    // job begins on a later turn of the event loop.
    QObject::connect(client.get(), &WendmoorClient::Message, [&](const QString &t) { messages << t; });
    QObject::connect(client.get(), &WendmoorClient::Fertig, [&](const QString &a, const QString &b, bool e) {
        xml = a;
        dir = b;
        error = e;
        done = true;
    });
    client->GetMovieList(receiver->host(), receiver->user(), receiver->password(),
                         QString::number(receiver->httpPort()));
    EventLog log(client->object());
    ASSERT_TRUE(log.waitFor({"Fertig"}));
    EXPECT_TRUE(done);
    EXPECT_FALSE(error);
    EXPECT_TRUE(xml.contains("<movies>"));
    EXPECT_TRUE(dir.contains("<directory"));
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(WendmoorTest, FailuresOfTheRecordingsRequest)
{
    struct Case
    {
        const char *mode;
        QString message;
        bool box;
    };
    // For each mode of the recordings request there are only the start and failure messages, and
    // no listing is requested. Only the 404 kinds also show a message box with text 2010 under the
    // suite's title.
    const Case cases[] = {
        {"empty", text(2005) + "127.0.0.1...", false}, {"401", text(2004), false},
        {"404", "Error 404: Not found...", true},      {"404lower", "Error 404: Not found...", true},
        {"both", "Error 404: Not found...", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        setReceiverData(receiver->httpPort(),
                        QByteArray(R"j({"movielist": {"services": ")j") + c.mode + "\"}}");
        receiver->clearRequests();
        // Records the text and title of each message box shown while it exists.
        ModalAnswerer answerer;
        auto log = run();
        EXPECT_EQ(log->names(), QStringList({"Message", "Message", "Fertig"}));
        EXPECT_EQ(log->messages(), QStringList({startText(), c.message}));
        const auto *done = log->last("Fertig");
        EXPECT_EQ(done->args, QVariantList({QString(), QString(), true}));
        EXPECT_EQ(receiver->httpPaths(), QStringList({"/xml/services"})) << "no listing after a failure";
        EXPECT_EQ(answerer.texts, c.box ? QStringList({text(2010)}) : QStringList());
        if (c.box) {
            EXPECT_EQ(answerer.titles, QStringList({"QuillhavenSuite"}));
        }
    }
}

TEST_F(WendmoorTest, FailedListingIsAnError)
{
    struct Case
    {
        const char *mode;
        QString message;
    };
    // When the second request fails, the run is an error too: no recordings are handed on, and the
    // messages stop at the failure.
    const Case cases[] = {
        {"empty", text(2005) + "127.0.0.1..."},
        {"401", text(2004)},
        {"404", "Error 404: Not found..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        setReceiverData(receiver->httpPort(),
                        QByteArray(R"j({"movielist": {"listing": ")j") + c.mode + "\"}}");
        ModalAnswerer answerer;
        auto log = run();
        EXPECT_EQ(log->messages(), QStringList({startText(), c.message}));
        EXPECT_EQ(log->last("Fertig")->args, QVariantList({QString(), QString(), true}));
    }
}

TEST_F(WendmoorTest, GarbageIsHandedOnUnparsed)
{
    // An answer that is not a page still comes through as the XML text, with the error flag false.
    setReceiverData(receiver->httpPort(), R"j({"movielist": {"services": "garbage"}})j");
    auto log = run();
    const auto *done = log->last("Fertig");
    EXPECT_FALSE(done->args[2].toBool());
    EXPECT_TRUE(done->args[0].toString().contains("not a page at all"));
}

TEST_F(WendmoorTest, RefusedLoginAndBadPort)
{
    auto refused = run(QStringLiteral("wrong"));
    EXPECT_EQ(refused->messages(), QStringList({startText(), text(2004)}));
    EXPECT_EQ(refused->last("Fertig")->args, QVariantList({QString(), QString(), true}));

    // "eighty" is not a port: the second message starts with text 3862 and names the value given.
    auto badPort = run(QStringLiteral("dreambox"), QStringLiteral("eighty"));
    ASSERT_EQ(badPort->messages().size(), 2);
    EXPECT_TRUE(badPort->messages()[1].startsWith(text(3862))) << badPort->messages()[1].toStdString();
    EXPECT_TRUE(badPort->messages()[1].contains("eighty"));
    EXPECT_EQ(badPort->last("Fertig")->args, QVariantList({QString(), QString(), true}));
}

TEST_F(WendmoorTest, ReceiverSwitchedOff)
{
    // The port is read before stop, so the client aims at a closed port; the failure message names
    // the host, 127.0.0.1.
    SimulatedReceiver off;
    const quint16 port = off.httpPort();
    off.stop();
    client = WendmoorClient::createInProcess();
    EventLog log(client->object());
    client->GetMovieList(off.host(), off.user(), off.password(), QString::number(port));
    ASSERT_TRUE(log.waitFor({"Fertig"}));
    EXPECT_EQ(log.messages(), QStringList({startText(), text(2005) + "127.0.0.1..."}));
    EXPECT_EQ(log.last("Fertig")->args, QVariantList({QString(), QString(), true}));
}

TEST_F(WendmoorTest, RealProgramAnswersAndEndsOnRelease)
{
    // create starts the real program from the build folder. serverProcessId gives its process,
    // whose /proc entry must vanish within 5 s of release.
    qhs::component::setProgramFolder(binDir());
    client = WendmoorClient::create();
    EventLog log(client->object());
    client->GetMovieList(receiver->host(), receiver->user(), receiver->password(),
                         QString::number(receiver->httpPort()));
    ASSERT_TRUE(log.waitFor({"Fertig", "<failed>"}));
    EXPECT_EQ(log.names(), QStringList({"Message", "Message", "Message", "Fertig"}));
    EXPECT_FALSE(log.last("Fertig")->args[2].toBool());
    EXPECT_TRUE(log.last("Fertig")->args[0].toString().contains("<movies>"));

    const qint64 pid = client->object()->serverProcessId();
    ASSERT_GT(pid, 0);
    client->release();
    QElapsedTimer clock;
    clock.start();
    while (QFile::exists(QStringLiteral("/proc/%1").arg(pid)) && clock.elapsed() < 5000)
        settle(20);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
}

// A peer that answers without end: the real program takes in no more than the largest answer it
// accepts, says why, and ends the request as failed.
TEST_F(WendmoorTest, AnAnswerWithoutEndIsCutOffWithItsReason)
{
    // EndlessPeer sends without end. The wait allows up to 120 s, and the peer must have sent less
    // than 64 MiB, so the program stopped reading near the limit of 32 that its message names.
    EndlessPeer peer;
    ASSERT_NE(peer.port, 0);
    qhs::component::setProgramFolder(binDir());
    client = WendmoorClient::create();
    EventLog log(client->object());
    client->GetMovieList(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                         QString::number(peer.port));
    ASSERT_TRUE(log.waitFor({"Fertig", "<failed>"}, 120000));
    ASSERT_NE(log.last("Fertig"), nullptr);
    EXPECT_TRUE(log.last("Fertig")->args[2].toBool());
    const QString reason = text(3782).arg(32);
    EXPECT_TRUE(log.last("Message")->args[0].toString().contains(reason))
        << qPrintable(log.last("Message")->args[0].toString());
    EXPECT_LT(peer.sent.load(), 64 * 1024 * 1024);
    client->release();
}

// A server killed while it works is named in the user's words, with what happened.
TEST_F(WendmoorTest, AKilledServerIsReportedInTheUsersWords)
{
    EndlessPeer peer;
    qhs::component::setProgramFolder(binDir());
    client = WendmoorClient::create();
    QStringList failures;
    QObject::connect(client.get(), &WendmoorClient::serverFailed,
                     [&](const QString &message) { failures << message; });
    client->GetMovieList(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                         QString::number(peer.port));
    // Polls in 10 ms steps for up to 20 s and returns the final result, so a timeout fails the
    // ASSERT instead of hanging.
    const auto waitUntil = [](const std::function<bool()> &done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000)
            settle(10);
        return done();
    };
    // The kill is sent only once the peer has begun sending, so the server dies in the middle of
    // its request.
    ASSERT_TRUE(waitUntil([&] { return peer.sent.load() > 0; }));
    ::kill(pid_t(client->object()->serverProcessId()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    // serverFailed must carry exactly one message: text 3783 filled in with text 3793.
    EXPECT_EQ(failures, QStringList{text(3783).arg(text(3793))});
}

} // namespace

// Registers the shared server environment with gtest during static initialisation.
int registerEnvironment = (::testing::AddGlobalTestEnvironment(new ServerEnvironment), 0);
