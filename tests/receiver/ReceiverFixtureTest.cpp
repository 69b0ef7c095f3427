// The simulated receiver itself: login, unknown pages, the request record and the FTP root.
#include "tests/support/SimulatedReceiver.h"

#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>

using testsupport::SimulatedReceiver;

namespace {

// One raw HTTP/1.0 GET; returns the whole answer (status line, headers and body).
QByteArray rawGet(const SimulatedReceiver &receiver, const QByteArray &target, const QByteArray &login)
{
    QTcpSocket socket;
    socket.connectToHost(receiver.host(), receiver.httpPort());
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    QByteArray request = "GET " + target + " HTTP/1.0\r\n";
    if (!login.isEmpty()) {
        request += "Authorization: Basic " + login.toBase64() + "\r\n";
    }
    socket.write(request + "\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000)) {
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
    EXPECT_TRUE(rawGet(receiver, "/xml/boxinfo", "root:wrong").contains("Error 401"));
    EXPECT_TRUE(rawGet(receiver, "/xml/boxinfo", "").contains("Error 401"));
    EXPECT_TRUE(rawGet(receiver, "/no/such/page", good).contains("Error 404"));
    EXPECT_TRUE(rawGet(receiver, "/getImageInfo", good).contains("Error 404"));

    const QStringList paths = receiver.httpPaths();
    ASSERT_EQ(paths.size(), 5);
    EXPECT_EQ(paths[0], QStringLiteral("/xml/boxinfo"));
    EXPECT_EQ(receiver.httpRequests()[1].value(QStringLiteral("login_ok")).toBool(), false);
    receiver.clearRequests();
    rawGet(receiver, "/xml/boxinfo?a=1&b=%20x", good);
    EXPECT_EQ(receiver.httpTargets(), QStringList{QStringLiteral("/xml/boxinfo?a=1&b=%20x")});
}

TEST(SimulatedReceiver, ServesItsFolderAndStops)
{
    SimulatedReceiver receiver;
    EXPECT_TRUE(QFile::exists(receiver.localPath("/hdd/movie")));
    EXPECT_TRUE(QFile::exists(receiver.localPath("/tmp")));
    EXPECT_NE(receiver.ftpPort(), 0);
    EXPECT_TRUE(receiver.isRunning());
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
    EXPECT_THROW(SimulatedReceiver receiver(options), std::runtime_error);
}
