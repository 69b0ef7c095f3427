// The simulated receiver's live TV: /video.m3u and the stream service it names.
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using testsupport::SimulatedReceiver;

namespace {

// An answer split at the first blank line: the status line and headers, then the body.
struct Answer
{
    QByteArray head;
    QByteArray body;
};

// One raw HTTP/1.0 GET read until the peer closes or maxBody bytes of body arrived.
Answer rawGet(const QString &host, quint16 port, const QByteArray &target, const QByteArray &login,
              qsizetype maxBody = -1)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    // With no connection both parts are empty.
    if (!socket.waitForConnected(testsupport::WaitMs))
        return {};
    QByteArray request = "GET " + target + " HTTP/1.0\r\n";
    if (!login.isEmpty())
        request += "Authorization: Basic " + login.toBase64() + "\r\n";
    socket.write(request + "\r\n");
    QByteArray all;
    // Each wait lasts up to WaitMs, so the loop ends when the peer closes or stays silent that
    // long.
    while (socket.waitForReadyRead(testsupport::WaitMs)) {
        all += socket.readAll();
        const qsizetype end = all.indexOf("\r\n\r\n");
        // Body bytes so far are size − end − 4. With the blank line at 100 and maxBody 10, reading
        // stops once 114 bytes are in.
        if (maxBody >= 0 && end >= 0 && all.size() - end - 4 >= maxBody)
            break;
    }
    // Picks up bytes that came with the last signal but after the last read.
    all += socket.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    // No blank line: everything counts as head and the body is empty.
    if (end < 0)
        return {all, {}};
    return {all.left(end), all.mid(end + 4)};
}

QByteArray login(const SimulatedReceiver &receiver)
{
    return (receiver.user() + u':' + receiver.password()).toUtf8();
}

TEST(SimulatedReceiverLiveTV, PlaylistNamesTheStreamServiceInOneLine)
{
    SimulatedReceiver receiver;
    const Answer answer = rawGet(receiver.host(), receiver.httpPort(), "/video.m3u", login(receiver));
    EXPECT_TRUE(answer.head.startsWith("HTTP/1.0 200")) << answer.head.constData();
    EXPECT_TRUE(answer.head.contains("Content-Type: video/mpegfile"));
    // The stream service's port comes from the receiver's ready information and must be positive
    // for the URL below.
    const int streamPort = receiver.readyInfo().value("stream_port").toInt();
    ASSERT_GT(streamPort, 0);
    // The body is exactly one URL with no line end, naming the programme's PIDs 0064, 0065 and
    // 0066.
    EXPECT_EQ(answer.body, QStringLiteral("http://127.0.0.1:%1/0,0064,0065,0066").arg(streamPort).toLatin1());
    EXPECT_TRUE(
        rawGet(receiver.host(), receiver.httpPort(), "/video.m3u", "root:wrong").body.contains("Error 401"));
}

TEST(SimulatedReceiverLiveTV, AServiceWithoutVideoYetAnswersFfffffffAsOftenAsAsked)
{
    QTemporaryDir dir;
    QFile data(dir.filePath("livetv.json"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // no_video_answers 1: only the first playlist answer puts ffffffff where the video PID goes.
    // address replaces the host in the URL.
    data.write(R"({"livetv": {"no_video_answers": 1, "address": "192.0.2.7"}})");
    data.close();
    SimulatedReceiver::Options options;
    options.dataFile = data.fileName();
    SimulatedReceiver receiver(options);

    const QByteArray first = rawGet(receiver.host(), receiver.httpPort(), "/video.m3u", login(receiver)).body;
    const QByteArray second =
        rawGet(receiver.host(), receiver.httpPort(), "/video.m3u", login(receiver)).body;
    EXPECT_TRUE(first.startsWith("http://192.0.2.7:")) << first.constData();
    EXPECT_TRUE(first.endsWith("/0,0064,ffffffff,0066")) << first.constData();
    EXPECT_TRUE(second.endsWith("/0,0064,0065,0066")) << second.constData();
}

TEST(SimulatedReceiverLiveTV, TheStreamIsATransportStreamThatEndsByItself)
{
    SimulatedReceiver::Options options;
    // A one-second stream, so the service closes by itself and rawGet, with no maxBody, returns.
    options.extraArguments = {"--stream-seconds", "1"};
    SimulatedReceiver receiver(options);
    const QUrl url(QString::fromLatin1(
        rawGet(receiver.host(), receiver.httpPort(), "/video.m3u", login(receiver)).body));
    ASSERT_TRUE(url.isValid());

    // Read until the service closes: it does so by itself after its time.
    const Answer stream = rawGet(url.host(), quint16(url.port()), url.path().toLatin1(), {});
    EXPECT_TRUE(stream.head.startsWith("HTTP/1.0 200 OK")) << stream.head.constData();
    // At least ten packets, and only whole 188-byte packets.
    ASSERT_GE(stream.body.size(), 188 * 10);
    ASSERT_EQ(stream.body.size() % 188, 0);
    // Each packet begins with the sync byte 0x47.
    for (qsizetype at = 0; at < stream.body.size(); at += 188)
        ASSERT_EQ(quint8(stream.body[at]), 0x47) << at;
    // The first packet is the programme table (PID 0), the second the programme's map (PID 0x64).
    EXPECT_EQ(((quint8(stream.body[1]) & 0x1F) << 8) | quint8(stream.body[2]), 0);
    // A PID is the low 5 bits of a packet's byte 1 followed by byte 2; bytes 189 and 190 are those
    // of the second packet.
    EXPECT_EQ(((quint8(stream.body[189]) & 0x1F) << 8) | quint8(stream.body[190]), 0x64);
    // The map names MPEG-1 video on the video PID first, then the audio; both PIDs carry packets.
    // Behind the packet header, its stuffing, the pointer and the map's fixed fields.
    const qsizetype stuffing = (quint8(stream.body[188 + 3]) & 0x20) ? 1 + quint8(stream.body[188 + 4]) : 0;
    // Start of the second packet, 4 header bytes, the stuffing, 1 pointer byte and 12 fixed map
    // bytes. Without stuffing that is 188 + 4 + 0 + 1 + 12 = 205.
    const qsizetype firstStream = 188 + 4 + stuffing + 1 + 12;
    // Stream type 0x01 is MPEG-1 video, on PID 0x65 in the next two bytes.
    EXPECT_EQ(quint8(stream.body[firstStream]), 0x01);
    EXPECT_EQ(((quint8(stream.body[firstStream + 1]) & 0x1F) << 8) | quint8(stream.body[firstStream + 2]),
              0x65);
    // The next entry starts 5 bytes on (type, two PID bytes, two info-length bytes), if the first
    // entry carries no extra info; 0x03 is MPEG-1 audio.
    EXPECT_EQ(quint8(stream.body[firstStream + 5]), 0x03);
    QSet<int> pids;
    for (qsizetype at = 0; at < stream.body.size(); at += 188)
        pids.insert(((quint8(stream.body[at + 1]) & 0x1F) << 8) | quint8(stream.body[at + 2]));
    EXPECT_TRUE(pids.contains(0x65) && pids.contains(0x66));

    QStringList log;
    // The receiver's request record must hold exactly the playlist request and then the stream
    // request, in that order.
    for (const QJsonObject &entry : receiver.requests())
        log << entry.value("proto").toString() + u' ' + entry.value("path").toString();
    EXPECT_EQ(log, (QStringList{"http /video.m3u", "stream /0,0064,0065,0066"}));
}

} // namespace
