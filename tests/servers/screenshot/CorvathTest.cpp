// The screenshot server against the simulated receiver: the three screenshot types, the picture
// format of the receiver's page, every failure, progress, and the real program.
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdFolder.h"
#include "platform/component/ClassRegistry.h"
#include "servers/screenshot/CorvathClient.h"
#include "servers/screenshot/ScreenFormat.h"
#include "servers/screenshot/cCorvath.h"
#include "tests/servers/ServerTestSupport.h"
#include "tests/support/SimulatedReceiver.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

using namespace testsupport;
using qhs::corvath::CorvathClient;

namespace {

// Expected texts are loaded by id, so the checks follow the active language and not fixed wording.
QString text(qint16 id)
{
    return qhs::mdLanguage::LoadLanguageString(id);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so two missing files compare equal. Checks that
    // need a real download also test that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString cache(const QString &name)
{
    // The folder where the client leaves the downloaded and converted pictures.
    return qhs::mdFolder::GetInternetCacheFolder() + "/" + name;
}

// One simulated receiver serves every test of the suite. Each test gets a new client through run()
// or by creating one itself.
class CorvathTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { receiver = new SimulatedReceiver(); }
    static void TearDownTestSuite()
    {
        delete receiver;
        receiver = nullptr;
    }
    void SetUp() override
    {
        // The client's FTP is pointed at the receiver's own FTP port before any screenshot starts.
        useReceiverFtp(receiver->ftpPort());
        // Resets the screenshot settings to defaults, since several tests change them.
        setReceiverData(receiver->httpPort(), R"j({"screenshot": {}})j");
        // Deletes the receiver's pictures from earlier tests, so a leftover file cannot pass for
        // one written by this test.
        QFile::remove(receiver->localPath("/tmp/screenshot.bmp"));
        QFile::remove(receiver->localPath("/tmp/osdshot.png"));
        // Clears recorded requests, so the HTTP and FTP lists hold only this test's traffic.
        receiver->clearRequests();
    }

    // Starts a screenshot of the given type with width 640 and waits until either Fertig or
    // ConnectionError has arrived. The log is attached before the call, so no early event is
    // missed.
    std::unique_ptr<EventLog> run(qint16 type, const QString &password = QStringLiteral("dreambox"))
    {
        client = CorvathClient::createInProcess();
        auto log = std::make_unique<EventLog>(client->object());
        client->GetScreenShot(type, receiver->host(), receiver->user(), password,
                              QString::number(receiver->httpPort()), 640);
        EXPECT_TRUE(log->waitFor({"Fertig", "ConnectionError"}));
        settle(100);
        return log;
    }
    // The events without the progress texts.
    static QStringList steps(const EventLog &log)
    {
        // Progress texts are dropped because their number depends on how the transfer is split. A
        // Message keeps its text, so "Message " plus the text is what gets compared.
        QStringList list;
        for (const auto &event : log.events) {
            if (event.name == "Message")
                list << "Message " + event.args.value(0).toString();
            else if (event.name != "FileTransferProgress")
                list << event.name;
        }
        return list;
    }
    static QStringList messages(std::initializer_list<int> ids)
    {
        // Builds the expected messages in the same "Message <text>" form as steps(), in the order
        // given.
        QStringList list;
        for (int id : ids)
            list << "Message " + text(qint16(id));
        return list;
    }

    static SimulatedReceiver *receiver;
    std::unique_ptr<CorvathClient> client;
};

SimulatedReceiver *CorvathTest::receiver = nullptr;

TEST_F(CorvathTest, TvPictureWithOsd)
{
    // Type 0 takes the TV picture and the OSD picture.
    auto log = run(0);
    EXPECT_EQ(steps(*log),
              messages({1900, 2002, 1901, 1902, 1903, 1904, 1905, 2002}) + QStringList{"Fertig"});
    // The Fertig arguments are width, height and aspect, taken from the default format of the
    // page.
    EXPECT_EQ(log->last("Fertig")->args, QVariantList({720, 576, QString("4:3")}));

    EXPECT_EQ(readFile(cache("qhs_2.bmp")), readFile(receiver->localPath("/tmp/screenshot.bmp")));
    EXPECT_EQ(readFile(cache("qhs_1.png")), readFile(receiver->localPath("/tmp/osdshot.png")));
    // The GIF is checked by format and size only, not by content.
    QImageReader gif(cache("qhs_1.gif"));
    EXPECT_EQ(gif.format(), "gif");
    EXPECT_EQ(gif.size(), QSize(40, 24));

    // Full targets including the query, so the request parameters are checked too.
    EXPECT_EQ(receiver->httpTargets(),
              QStringList({"/body?mode=controlScreenShot", "/cgi-bin/osdshot?display=no"}));
    // Both pictures in one FTP session, the OSD picture first.
    const QStringList ftp = receiver->ftpCommands();
    EXPECT_EQ(ftp.filter(QRegularExpression("^USER ")).size(), 1) << ftp.join(" | ").toStdString();
    EXPECT_EQ(ftp.filter(QRegularExpression("^RETR ")),
              QStringList({"RETR osdshot.png", "RETR screenshot.bmp"}));
}

TEST_F(CorvathTest, AScreenshotStartsOnTheNextTurnOfTheEventLoop)
{
    client = CorvathClient::createInProcess();
    EventLog log(client->object());
    client->GetScreenShot(0, receiver->host(), receiver->user(), receiver->password(),
                          QString::number(receiver->httpPort()), 640);
    // One turn, without waiting: a job that waits for a timer of its own has not begun yet.
    QCoreApplication::processEvents();
    // The first HTTP request exists after a single turn, which proves the job started without
    // waiting for a timer.
    EXPECT_EQ(receiver->httpTargets().value(0), "/body?mode=controlScreenShot");
    // Waits for the end so that the job does not run into the next test.
    EXPECT_TRUE(log.waitFor({"Fertig", "ConnectionError"}));
}

TEST_F(CorvathTest, TvPictureOnlyAndOsdOnly)
{
    // The OSD files are removed first, so their absence after type 1 shows that type 1 does not
    // make them.
    QFile::remove(cache("qhs_1.png"));
    QFile::remove(cache("qhs_1.gif"));
    auto tv = run(1);
    EXPECT_EQ(steps(*tv), messages({1900, 2002, 1901, 1904, 2002}) + QStringList{"Fertig"});
    // Paths without the query: type 1 asks only the TV page.
    EXPECT_EQ(receiver->httpPaths(), QStringList({"/body"}));
    EXPECT_TRUE(QFile::exists(cache("qhs_2.bmp")));
    EXPECT_FALSE(QFile::exists(cache("qhs_1.gif")));

    // A different page format is set so that the OSD-only result can be seen to ignore it.
    setReceiverData(receiver->httpPort(), R"j({"screenshot": {"format": "544x576 (16:9)"}})j");
    // Clears the first run's requests, so the path list holds only the OSD run.
    receiver->clearRequests();
    auto osd = run(2);
    EXPECT_EQ(steps(*osd), messages({1902, 1903, 1905, 2002}) + QStringList{"Fertig"});
    // The OSD alone always reports the full PAL picture.
    EXPECT_EQ(osd->last("Fertig")->args, QVariantList({720, 576, QString("4:3")}));
    EXPECT_EQ(receiver->httpPaths(), QStringList({"/cgi-bin/osdshot"}));
    EXPECT_TRUE(QFile::exists(cache("qhs_1.gif")));
}

TEST_F(CorvathTest, PictureFormatOfThePage)
{
    struct Case
    {
        const char *data;
        QVariantList expected;
    };
    // "0x0 (0:0)" falls back to 720x576 4:3. A format line without an aspect, or the image_tag
    // case, keeps the size but gives an empty aspect.
    const Case cases[] = {
        {R"j({"format": "720x576 (4:3)"})j", {720, 576, QString("4:3")}},
        {R"j({"format": "0x0 (0:0)"})j", {720, 576, QString("4:3")}},
        {R"j({"format": "544x576 (16:9)"})j", {544, 576, QString("16:9")}},
        {R"j({"format": "1920x1080 (16:9)"})j", {1920, 1080, QString("16:9")}},
        {R"j({"format": "720x576"})j", {720, 576, QString()}},
        {R"j({"format": "720x576 (4:3)", "image_tag": false})j", {720, 576, QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        // Each case is wrapped into the screenshot object, and type 1 reads only the TV page.
        setReceiverData(receiver->httpPort(), QByteArray(R"j({"screenshot": )j") + c.data + "}");
        auto log = run(1);
        ASSERT_NE(log->last("Fertig"), nullptr);
        EXPECT_EQ(log->last("Fertig")->args, c.expected);
    }
}

TEST_F(CorvathTest, SizeThatCannotBeReportedShowsTheStage)
{
    // The width is too large to report as a size.
    setReceiverData(receiver->httpPort(), R"j({"screenshot": {"format": "99999999999x576 (4:3)"}})j");
    // Records the texts and titles of the modal dialogs shown during the run.
    ModalAnswerer answerer;
    auto log = run(1);
    const QString expected = "Overflow\rInternal Err Number: 3";
    // The failure is shown once as a dialog, and the same text is sent as ConnectionError with no
    // Fertig.
    EXPECT_EQ(answerer.texts, QStringList({expected}));
    EXPECT_EQ(answerer.titles, QStringList({"QuillhavenSuite"}));
    EXPECT_EQ(log->last("ConnectionError")->args, QVariantList({expected}));
    EXPECT_EQ(log->count("Fertig"), 0);
}

TEST_F(CorvathTest, FailuresOfTheTvPage)
{
    struct Case
    {
        const char *mode;
        QString error;
    };
    // An empty answer gives text 2005 followed by the host and "...". A 401 gives 2004 and a 404
    // gives 2010. Each ends after the first message.
    const Case cases[] = {
        {"empty", text(2005) + "127.0.0.1..."},
        {"401", text(2004)},
        {"404", text(2010)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        setReceiverData(receiver->httpPort(), QByteArray(R"j({"screenshot": {"mode": ")j") + c.mode + "\"}}");
        auto log = run(0);
        EXPECT_EQ(steps(*log), messages({1900}) + QStringList{"ConnectionError"});
        EXPECT_EQ(log->last("ConnectionError")->args, QVariantList({c.error}));
    }
    // A wrong password is refused with the same text as a 401 answer.
    auto refused = run(0, QStringLiteral("wrong"));
    EXPECT_EQ(refused->last("ConnectionError")->args, QVariantList({text(2004)}));
}

TEST_F(CorvathTest, ReceiverSwitchedOffOrFtpRefused)
{
    SimulatedReceiver off;
    // The port is read before stopping, so the address is known but nothing listens on it.
    const quint16 port = off.httpPort();
    off.stop();
    client = CorvathClient::createInProcess();
    EventLog down(client->object());
    // Type 2 goes straight to the OSD step, so the only message before the error is 1902.
    client->GetScreenShot(2, off.host(), off.user(), off.password(), QString::number(port), 640);
    ASSERT_TRUE(down.waitFor({"ConnectionError", "Fertig"}));
    EXPECT_EQ(steps(down), messages({1902}) + QStringList{"ConnectionError"});
    EXPECT_EQ(down.last("ConnectionError")->args, QVariantList({text(2005) + "127.0.0.1..."}));

    // The web interface answers, the FTP server does not: the error comes before any download.
    useReceiverFtp(deadLowPort());
    auto log = run(0);
    EXPECT_EQ(steps(*log), messages({1900, 2002, 1901, 1902, 1903}) + QStringList{"ConnectionError"});
    EXPECT_EQ(log->last("ConnectionError")->args, QVariantList({text(2005) + "127.0.0.1..."}));
}

TEST_F(CorvathTest, PicturesTheReceiverDidNotWriteAreAnErrorNotOldPictures)
{
    auto first = run(0);
    ASSERT_NE(first->last("Fertig"), nullptr);
    ASSERT_TRUE(QFile::exists(cache("qhs_2.bmp")));

    // The receiver writes nothing this time: the pictures of the first screenshot must not be
    // reported as new ones.
    setReceiverData(receiver->httpPort(), R"j({"screenshot": {"write_files": false}})j");
    QFile::remove(receiver->localPath("/tmp/screenshot.bmp"));
    QFile::remove(receiver->localPath("/tmp/osdshot.png"));
    // The cache still holds the first run's pictures, so only an error can show that nothing new
    // was fetched.
    auto second = run(0);
    EXPECT_EQ(second->count("Fertig"), 0);
    ASSERT_NE(second->last("ConnectionError"), nullptr);
    EXPECT_TRUE(
        second->last("ConnectionError")->args[0].toString().startsWith(text(1907) + "/tmp/osdshot.png"));
    // The old cached OSD picture and its GIF are removed and not kept.
    EXPECT_FALSE(QFile::exists(cache("qhs_1.png")));
    EXPECT_FALSE(QFile::exists(cache("qhs_1.gif")));
}

TEST_F(CorvathTest, ProgressOfALongDownload)
{
    // 100000 bytes is about 97.7 KB, which shows as 98. Reports come every 16 KB, 16 through 96,
    // and then a last one at 98.
    setReceiverData(receiver->httpPort(), R"j({"screenshot": {"bmp_bytes": 100000}})j");
    auto log = run(1);
    QStringList progress;
    for (const auto &event : log->events)
        if (event.name == "FileTransferProgress")
            progress << event.args.value(0).toString().mid(text(1906).size());
    EXPECT_EQ(progress, QStringList({"16/ 98 KB", "32/ 98 KB", "48/ 98 KB", "64/ 98 KB", "80/ 98 KB",
                                     "96/ 98 KB", "98/ 98 KB"}));
    EXPECT_EQ(readFile(cache("qhs_2.bmp")).size(), 100000);
}

TEST_F(CorvathTest, TypedSignalsAndTheRealProgram)
{
    // create() starts the separate program, so it must find it in the bin folder.
    qhs::component::setProgramFolder(binDir());
    client = CorvathClient::create();
    QStringList messages;
    QVariantList result;
    QObject::connect(client.get(), &CorvathClient::Message, [&](const QString &t) { messages << t; });
    QObject::connect(client.get(), &CorvathClient::Fertig, [&](qint32 w, qint32 h, const QString &f) {
        result = {w, h, f};
    });
    EventLog log(client->object());
    client->GetScreenShot(0, receiver->host(), receiver->user(), receiver->password(),
                          QString::number(receiver->httpPort()), 640);
    // "<failed>" ends the wait at once if the program fails to start, rather than waiting for the
    // timeout.
    ASSERT_TRUE(log.waitFor({"Fertig", "ConnectionError", "<failed>"}));
    EXPECT_EQ(result, QVariantList({720, 576, QString("4:3")})) << log.names().join(",").toStdString();
    // The same eight messages as the in-process type 0 run.
    EXPECT_EQ(messages.size(), 8);
    EXPECT_EQ(readFile(cache("qhs_2.bmp")), readFile(receiver->localPath("/tmp/screenshot.bmp")));
    EXPECT_TRUE(QImageReader(cache("qhs_1.gif")).canRead());
}

TEST(ScreenFormat, FourDigitSizesAndOddFormatLines)
{
    struct Case
    {
        const char *page;
        const char *width, *height, *aspect;
    };
    // The numbers come back as raw text; "0x0" stays "0" here. A format line after </body>, or a
    // page without an img tag, gives empty texts.
    const Case cases[] = {
        {"<img width=\"720\"><br>Original format: 1920x1080 (16:9)</body>", "1920", "1080", "16:9"},
        {"<img width=\"720\"><br>Original format: 720x576 (4:3)</body>", "720", "576", "4:3"},
        {"<img width=\"720\"><br>Original format: 0x0 (0:0)</body>", "0", "0", "0:0"},
        {"<img width=\"720\"></body>Original format: 720x576 (4:3)", "", "", ""},
        {"<br>Original format: 720x576 (4:3)</body>", "", "", ""},
    };
    for (const Case &c : cases) {
        qhs::corvath::ScreenFormat format;
        format.ReadFromPage(QString::fromLatin1(c.page));
        EXPECT_EQ(format.widthText, c.width) << c.page;
        EXPECT_EQ(format.heightText, c.height) << c.page;
        EXPECT_EQ(format.aspectText, c.aspect) << c.page;
    }
}

} // namespace

// Registers the global environment through a static initialiser, before main runs the tests.
int registerEnvironment = (::testing::AddGlobalTestEnvironment(new ServerEnvironment), 0);
