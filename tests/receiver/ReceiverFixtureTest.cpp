// The simulated receiver itself: login, unknown pages, the request record and the FTP root.
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <gtest/gtest.h>

using testsupport::SimulatedReceiver;

namespace {

// One raw HTTP/1.0 GET; returns the whole answer (status line, headers and body).
QByteArray rawGet(const SimulatedReceiver &receiver, const QByteArray &target, const QByteArray &login)
{
    QTcpSocket socket;
    socket.connectToHost(receiver.host(), receiver.httpPort());
    if (!socket.waitForConnected(testsupport::WaitMs)) {
        return {};
    }
    QByteArray request = "GET " + target + " HTTP/1.0\r\n";
    if (!login.isEmpty()) {
        request += "Authorization: Basic " + login.toBase64() + "\r\n";
    }
    socket.write(request + "\r\n");
    QByteArray answer;
    // Reads until the peer closes or stays silent for WaitMs; the answer is not split.
    while (socket.waitForReadyRead(testsupport::WaitMs)) {
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

} // namespace

TEST(SimulatedReceiver, AnswersLoginRefusalsAndUnknownPages)
{
    SimulatedReceiver receiver;
    const QByteArray good = (receiver.user() + u':' + receiver.password()).toUtf8();
    const QByteArray box = rawGet(receiver, "/xml/boxinfo", good);
    EXPECT_TRUE(box.startsWith("HTTP/1.0 200")) << box.constData();
    EXPECT_TRUE(box.contains("<boxinfo>"));
    // A wrong password and no login at all both get the 401 page.
    EXPECT_TRUE(rawGet(receiver, "/xml/boxinfo", "root:wrong").contains("Error 401"));
    EXPECT_TRUE(rawGet(receiver, "/xml/boxinfo", "").contains("Error 401"));
    EXPECT_TRUE(rawGet(receiver, "/no/such/page", good).contains("Error 404"));
    EXPECT_TRUE(rawGet(receiver, "/getImageInfo", good).contains("Error 404"));

    const QStringList paths = receiver.httpPaths();
    // Five requests, one per rawGet above, refused ones included, so the record is written before
    // the login check.
    ASSERT_EQ(paths.size(), 5);
    EXPECT_EQ(paths[0], QStringLiteral("/xml/boxinfo"));
    // The second request, the one with the wrong password, is recorded with login_ok false.
    EXPECT_EQ(receiver.httpRequests()[1].value(QStringLiteral("login_ok")).toBool(), false);
    // After clearRequests only the next request is recorded, and its target keeps the query
    // exactly as sent, %20 included.
    receiver.clearRequests();
    rawGet(receiver, "/xml/boxinfo?a=1&b=%20x", good);
    EXPECT_EQ(receiver.httpTargets(), QStringList{QStringLiteral("/xml/boxinfo?a=1&b=%20x")});
}

// The firmware's way of answering: 404 before the login check, error pages without
// Content-Length, no Date or Server header, 204 for commands, osdshot's empty reason phrase, the
// optional pages switched on by the data set, the first of two equal query keys.
TEST(SimulatedReceiver, AnswersLikeTheFirmware)
{
    SimulatedReceiver receiver;
    const QByteArray good = (receiver.user() + u':' + receiver.password()).toUtf8();
    const QByteArray missing = rawGet(receiver, "/no/such/page", "root:wrong");
    // A wrong login on an unknown page still gets 404, because the page is looked up before the
    // login is checked. The bytes match exactly, with no Content-Length.
    EXPECT_TRUE(
        missing.startsWith("HTTP/1.0 404 Not found\r\nConnection: close\r\nContent-Type: text/html\r\n\r\n"))
        << missing.constData();
    // The optional page is off by default, so it answers 404 even without a login.
    EXPECT_TRUE(rawGet(receiver, "/getEPGSearch?text=a", "").startsWith("HTTP/1.0 404 "));
    const QByteArray refused = rawGet(receiver, "/xml/boxstatus", "root:wrong");
    EXPECT_TRUE(refused.startsWith("HTTP/1.0 401 Unauthorized\r\n"));
    EXPECT_FALSE(refused.contains("Content-Length"));
    EXPECT_TRUE(refused.contains("WWW-Authenticate: Basic realm=\"dreambox\"\r\n"));

    const QByteArray zap = rawGet(receiver, "/cgi-bin/zapTo?path=1:0:1:6d66:437:1:c00000:0:0:0:", good);
    // The whole answer is compared byte for byte. zapTo also switches the current service, which
    // streaminfo shows below.
    EXPECT_EQ(zap, QByteArray("HTTP/1.0 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"));
    const QByteArray osd = rawGet(receiver, "/cgi-bin/osdshot", good);
    // The status line ends right after "307 ": no reason phrase.
    EXPECT_TRUE(osd.startsWith("HTTP/1.0 307 \r\n")) << osd.constData();
    EXPECT_TRUE(osd.endsWith("\r\n\r\n+ok"));
    // display=no turns the osdshot answer into 204.
    EXPECT_TRUE(rawGet(receiver, "/cgi-bin/osdshot?display=no", good).startsWith("HTTP/1.0 204 "));

    const QByteArray info = rawGet(receiver, "/xml/streaminfo", good);
    EXPECT_FALSE(info.contains("Date:") || info.contains("Server:") || info.contains("Content-Type"));
    EXPECT_TRUE(info.contains("<reference>1:0:1:6d66:437:1:c00000:0:0:0:</reference>"))
        << "switched by zapTo";

    // zapmode appears twice: the first, 0, counts, so the page shows the TV bouquets.
    const QByteArray zapPage = rawGet(receiver, "/body?mode=zap&zapmode=0&zapsubmode=4&zapmode=1", good);
    EXPECT_TRUE(zapPage.contains("\r\n\r\n<script>parent.setTitle('ZAP: TV - Bouquets');</script><html>"));
    EXPECT_TRUE(zapPage.contains("\"Kultur & Wissen\""));
    EXPECT_TRUE(zapPage.contains("channelRefs[3] = new Array(\"none\");"));

    // setData switches the page on. From then on it needs a login, as the request without one
    // shows.
    receiver.setData(QJsonObject{{"pages_on", QJsonArray{"/getEPGSearch"}}});
    EXPECT_TRUE(rawGet(receiver, "/getEPGSearch?text=tages", good).contains("<text>Tagesschau</text>"));
    EXPECT_TRUE(rawGet(receiver, "/getEPGSearch?text=tages", "").startsWith("HTTP/1.0 401 "));
}

// The recordings as the recorder leaves them: slices, .eit, .ts.indexmarks, a CRLF list.
TEST(SimulatedReceiver, HoldsRecordingsInTheirRealShape)
{
    SimulatedReceiver receiver;
    // localPath maps a receiver path into the folder the simulated receiver serves.
    const QString stem = receiver.localPath("/hdd/movie/25-12-13 - Das Erste - Tatort");
    for (const char *suffix : {".ts", ".ts.001", ".ts.002", ".eit", ".ts.indexmarks"}) {
        EXPECT_TRUE(QFile::exists(stem + suffix)) << suffix;
    }
    QFile list(receiver.localPath("/hdd/movie/recordings.epl"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray epl = list.readAll();
    EXPECT_TRUE(
        epl.startsWith("#NAME recorded movies\r\n#SERVICE: 1:0:1:6dca:44d:1:c00000:7:0:0:/hdd/movie/"));
    // Every LF has a CR before it, so the list uses CRLF throughout.
    EXPECT_EQ(epl.count("\n"), epl.count("\r\n"));
}

// reloadRecordings reads recordings.epl back as the firmware does: its order and descriptions, with
// or without the colon after the keys; the movie list answers from it.
TEST(SimulatedReceiver, ReloadRebuildsTheRecordingsFromTheWrittenList)
{
    SimulatedReceiver receiver;
    const QByteArray good = (receiver.user() + u':' + receiver.password()).toUtf8();
    QFile list(receiver.localPath("/hdd/movie/recordings.epl"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QList<QByteArray> services;
    // The line is split on LF only; trimmed drops the CR before the reference is kept.
    for (const QByteArray &line : list.readAll().split('\n'))
        if (line.startsWith("#SERVICE: "))
            services.append(line.trimmed().mid(10));
    list.close();
    ASSERT_GE(services.size(), 2);
    // The last recording first, renamed, written without the colons.
    QByteArray epl = "#NAME recorded movies\r\n";
    // section(':', 10) takes everything from the eleventh colon-separated field on. For example,
    // "1:0:1:6dca:44d:1:c00000:7:0:0:/hdd/movie/x.ts" gives "/hdd/movie/x.ts".
    epl += "#SERVICE " + services.last() + "\r\n#DESCRIPTION Zuerst\r\n#END_DESCRIPTION\r\n#TYPE 16385\r\n" +
           QString::fromUtf8(services.last()).section(u':', 10).toUtf8() + "\r\n";
    epl += "#SERVICE: " + services.first() +
           "\r\n#DESCRIPTION: Danach\r\n#END_DESCRIPTION\r\n#TYPE 16385\r\n" +
           QString::fromUtf8(services.first()).section(u':', 10).toUtf8() + "\r\n";
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write(epl);
    list.close();

    // After splitting on LF, the answer's last line is "+ok".
    EXPECT_EQ(rawGet(receiver, "/cgi-bin/reloadRecordings", good).split('\n').last(), QByteArray("+ok"));
    const QByteArray movies = rawGet(receiver, "/xml/services?mode=3&submode=4", good);
    const qsizetype first = movies.indexOf("<name>Zuerst</name>");
    const qsizetype second = movies.indexOf("<name>Danach</name>");
    EXPECT_GE(first, 0) << movies.constData();
    EXPECT_GT(second, first) << movies.constData();
    // Exactly two services: the list read back replaces the recordings held before.
    EXPECT_EQ(movies.count("<service>"), 2) << movies.constData();
}

TEST(SimulatedReceiver, ServesItsFolderAndStops)
{
    SimulatedReceiver receiver;
    EXPECT_TRUE(QFile::exists(receiver.localPath("/hdd/movie")));
    EXPECT_TRUE(QFile::exists(receiver.localPath("/tmp")));
    EXPECT_NE(receiver.ftpPort(), 0);
    EXPECT_TRUE(receiver.isRunning());
    // After stop nothing listens on the HTTP port any more, so the connection below fails within
    // two seconds.
    receiver.stop();
    EXPECT_FALSE(receiver.isRunning());
    QTcpSocket socket;
    socket.connectToHost(receiver.host(), receiver.httpPort());
    EXPECT_FALSE(socket.waitForConnected(2000));
}

TEST(SimulatedReceiver, AReceiverThatCannotStartIsReported)
{
    SimulatedReceiver::Options options;
    options.extraArguments = {QStringLiteral("--no-such-option")};
    // The receiver program rejects the unknown option, and the constructor reports that as
    // std::runtime_error.
    EXPECT_THROW(SimulatedReceiver receiver(options), std::runtime_error);
}
