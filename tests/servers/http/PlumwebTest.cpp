// The HTTP client class: address handling, login, byte text bodies and failures.
#include "servers/http/clsPlumweb.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using qhs::clsPlumweb;
using qhs::HttpClientSettings;
using testsupport::SimulatedReceiver;

TEST(clsPlumweb, AddressSplitsIntoHostAndObjectPath)
{
    struct Case
    {
        const char *ip;
        const char *urlPath;
        const char *host;
        const char *path;
    };
    const Case cases[] = {
        {"192.168.0.20/xml/boxstatus", "", "192.168.0.20", "/xml/boxstatus"},
        {"192.168.0.20", "/xml/currentservicedata", "192.168.0.20", "/xml/currentservicedata"},
        {" HTTP://box/xml/boxstatus", "", "box", "/xml/boxstatus"},
        {"box", "", "box", "/"},
        {"https://box/x", "", "https:", "//box/x"},
        {"box:8080/a?b=c d", "", "box:8080", "/a?b=c d"},
    };
    for (const Case &c : cases) {
        clsPlumweb web;
        const QString address = QString::fromUtf8(c.ip) + QString::fromUtf8(c.urlPath);
        const auto request = web.BuildRequest(address, 0, QStringLiteral("root"), QStringLiteral("pw"));
        EXPECT_EQ(request.host, QByteArray(c.host)) << c.ip;
        EXPECT_EQ(request.path, QByteArray(c.path)) << c.ip;
        EXPECT_EQ(request.port, 80) << "port 0 goes to the default port";
    }
    clsPlumweb web;
    // -1 comes out as 65535, the value -1 has in 16 unsigned bits, while a real port passes
    // through unchanged.
    EXPECT_EQ(web.BuildRequest(QStringLiteral("box"), -1, {}, {}).port, 65535);
    EXPECT_EQ(web.BuildRequest(QStringLiteral("box"), 8080, {}, {}).port, 8080);
}

TEST(clsPlumweb, EmptyPasswordSendsThePlaceholderSetting)
{
    clsPlumweb web;
    // An empty password is replaced by the placeholder from the settings, "plank" by default; a
    // given password is kept.
    EXPECT_EQ(web.BuildRequest(QStringLiteral("box"), 80, QStringLiteral("root"), {}).password,
              QStringLiteral("plank"));
    EXPECT_EQ(
        web.BuildRequest(QStringLiteral("box"), 80, QStringLiteral("root"), QStringLiteral("pw")).password,
        QStringLiteral("pw"));

    HttpClientSettings settings;
    settings.PlaceholderPassword = QStringLiteral("other");
    clsPlumweb configured(settings);
    EXPECT_EQ(configured.BuildRequest(QStringLiteral("box"), 80, {}, {}).password, QStringLiteral("other"));

    // This receiver accepts only the placeholder, and the live client sets no password, so the
    // page can load only if the placeholder is sent.
    SimulatedReceiver::Options options;
    options.password = QStringLiteral("plank");
    SimulatedReceiver receiver(options);
    clsPlumweb live;
    live.setIP(receiver.host() + QStringLiteral("/xml/boxinfo"));
    live.setPort(qint16(receiver.httpPort()));
    live.setUsername(receiver.user());
    EXPECT_TRUE(live.GetUrlText().contains(QStringLiteral("<boxinfo>")));
}

// Each test gets a fresh receiver. client returns, by value, a client already set up for one path
// and one password.
class PlumwebReceiverTest : public ::testing::Test
{
protected:
    SimulatedReceiver receiver;

    clsPlumweb client(const QString &urlPath, const QString &password) const
    {
        clsPlumweb web;
        web.setIP(receiver.host());
        web.setURLPath(urlPath);
        web.setPort(qint16(receiver.httpPort()));
        web.setUsername(receiver.user());
        web.setPassword(password);
        return web;
    }
};

TEST_F(PlumwebReceiverTest, AnswersComeBackAsByteText)
{
    struct Case
    {
        const char *urlPath;
        bool rightPassword;
        QString expected; // contained in the answer
        long status;
    };
    // Error pages still count as finished requests: their body comes back as text, along with the
    // status code. Each byte becomes one character and bytes are not combined as UTF-8: C3 A4
    // stays two characters, and byte 0x86 maps to U+2020.
    const Case cases[] = {
        {"/xml/boxinfo", true, QStringLiteral("<model>DM7000</model>"), 200},
        {"/xml/boxinfo", false, QStringLiteral("Error 401"), 401},
        {"/no/such/page", true, QStringLiteral("Error 404"), 404},
        {"/__bytes?hex=C3A4", true, QString(QChar(0xC3)) + QChar(0xA4), 200},
        {"/__bytes?hex=C286", true, QString(QChar(0xC2)) + QChar(0x2020), 200},
    };
    for (const Case &c : cases) {
        clsPlumweb web = client(QString::fromUtf8(c.urlPath), c.rightPassword ? receiver.password() : "nope");
        const QString text = web.GetUrlText();
        EXPECT_TRUE(text.contains(c.expected)) << c.urlPath << ": " << text.toStdString();
        EXPECT_TRUE(web.HTTPRequestOK());
        EXPECT_EQ(web.StatusCode(), c.status) << c.urlPath;
    }
    // Exactly 2048 bytes must give exactly 2048 characters, with nothing lost or added.
    clsPlumweb exact = client(QStringLiteral("/__bytes?n=2048"), receiver.password());
    EXPECT_EQ(exact.GetUrlText().size(), 2048);

    // The last request is the 2048-byte one; it must carry the suite's User-Agent and the target
    // exactly as written.
    const QJsonObject last = receiver.httpRequests().last();
    EXPECT_EQ(last.value("headers").toObject().value("User-Agent").toString(),
              QStringLiteral("QuillhavenSuite"));
    EXPECT_EQ(last.value("target").toString(), QStringLiteral("/__bytes?n=2048"));
}

TEST_F(PlumwebReceiverTest, ReceiverSwitchedOffGivesEmptyTextQuickly)
{
    clsPlumweb web = client(QStringLiteral("/xml/boxinfo"), receiver.password());
    // With the receiver stopped, the connection fails. The empty text, the false flag and status 0
    // must come at once, not after a timeout.
    receiver.stop();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(web.GetUrlText(), QString());
    EXPECT_FALSE(web.HTTPRequestOK());
    EXPECT_EQ(web.StatusCode(), 0);
    EXPECT_LT(clock.elapsed(), testsupport::AtOnceMs);

    clsPlumweb otherScheme = client(QString(), receiver.password());
    // An https address is not fetched: the text is empty and the request counts as failed.
    otherScheme.setIP(QStringLiteral("https://127.0.0.1/xml/boxinfo"));
    EXPECT_EQ(otherScheme.GetUrlText(), QString());
    EXPECT_FALSE(otherScheme.HTTPRequestOK());
}

TEST_F(PlumwebReceiverTest, AStalledAnswerEndsWithWhatArrived)
{
    HttpClientSettings settings;
    // A one-second stall limit against a page that sends "half" and then waits 30 s. The read must
    // end with what arrived and still count as OK.
    settings.Timeouts.stallMs = 1000;
    clsPlumweb web(settings);
    web.setIP(receiver.host() + QStringLiteral("/__stall?seconds=30&head=half"));
    web.setPort(qint16(receiver.httpPort()));
    web.setUsername(receiver.user());
    web.setPassword(receiver.password());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(web.GetUrlText(), QStringLiteral("half"));
    EXPECT_LT(clock.elapsed(), testsupport::AtOnceMs);
    EXPECT_TRUE(web.HTTPRequestOK());
}
