// The player control over the real engine (libvlc with dummy picture and sound outputs): it plays,
// reports errors, stops, and lets go of a stream that stalls.
#include "platform/player/VLCPlugin.h"
#include "tests/support/WaitFor.h"

#include <QDataStream>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using qhs::player::PlayerState;
using qhs::player::VLCPlugin;

namespace {

// Every wait on the real engine may take this long before the test fails, since the engine opens,
// plays and stops media on its own threads and its states arrive later.
constexpr int kGenerousMs = 20000;

// A short mono 16-bit PCM WAV file of silence.
QString writeSilentWav(const QTemporaryDir &dir, int seconds)
{
    const QString path = dir.filePath("silence.wav");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // At 8000 samples a second and 2 bytes a mono sample, two seconds give dataSize = 8000 * 2 * 2
    // = 32000 bytes.
    const quint32 rate = 8000;
    const quint32 dataSize = rate * 2 * quint32(seconds);
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after these 8 bytes: "WAVE" (4), the whole fmt chunk (24)
    // and the data header (8) make 36, plus the samples.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk in order: its size 16, format 1 (PCM), 1 channel, the rate, bytes per second
    // rate * 2, block align 2 and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    // Zero samples in 16-bit PCM are silence.
    file.write(QByteArray(int(dataSize), '\0'));
    // The file URL is the uri that addTarget takes and the one Playlist() must report back.
    return QUrl::fromLocalFile(path).toString();
}

class LibVlcPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Connected before any test plays, so states holds every change the player reports from
        // here on, in the order they arrive.
        QObject::connect(player.get(), &VLCPlugin::StateChanged, [this](PlayerState s) { states << s; });
    }

    QTemporaryDir dir;
    // Held by pointer so the stalling test can release the engine mid-stream with reset; being
    // declared after dir, it is destroyed before the temporary directory and its file.
    std::unique_ptr<VLCPlugin> player = std::make_unique<VLCPlugin>();
    QList<PlayerState> states;
};

TEST_F(LibVlcPlayerTest, PlaysAFileUntilStopped)
{
    const QString uri = writeSilentWav(dir, 2);
    // Old-style options: ":input-repeat" becomes ":input-repeat=65535", so the two-second file
    // keeps playing until the stop.
    player->addTarget(uri, QStringList{":input-repeat", ":vout-filter=deinterlace", ":deinterlace-mode=bob"},
                      VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player->play();
    player->setVolume(30);
    ASSERT_TRUE(testsupport::waitFor([&] { return player->State() == PlayerState::Playing; }, kGenerousMs));
    EXPECT_EQ(player->Volume(), 30);
    ASSERT_EQ(player->Playlist().size(), 1);
    EXPECT_EQ(player->Playlist()[0].uri, uri);

    player->stop();
    ASSERT_TRUE(testsupport::waitFor([&] { return player->State() == PlayerState::Stopped; }, kGenerousMs));
    // No Error may appear anywhere among the states recorded since SetUp.
    EXPECT_FALSE(states.contains(PlayerState::Error));
}

TEST_F(LibVlcPlayerTest, AVisualisationItCannotLoadNeverStopsTheSound)
{
    const QString uri = writeSilentWav(dir, 2);
    player->addTarget(uri, QVariant(), VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    // A visualisation the engine cannot find; the sound must still reach Playing with no Error
    // state.
    player->setVariable("conf::audio-visual", "no-such-visualisation");
    player->play();
    ASSERT_TRUE(testsupport::waitFor([&] { return player->State() == PlayerState::Playing; }, kGenerousMs));
    EXPECT_FALSE(states.contains(PlayerState::Error));
}

TEST_F(LibVlcPlayerTest, AnAddressNobodyAnswersIsReportedAsAnError)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    // The port was free a moment ago and nothing listens on it now, so the connection is refused.
    closed.close();
    int errors = 0;
    QObject::connect(player.get(), &VLCPlugin::EncounteredError, [&] { ++errors; });

    player->addTarget(QStringLiteral("http://127.0.0.1:%1/0,64,65,66").arg(port), QVariant(),
                      VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player->play();
    ASSERT_TRUE(testsupport::waitFor([&] { return errors > 0; }, kGenerousMs));
    // The refusal must come both as EncounteredError and as an Error state.
    EXPECT_TRUE(states.contains(PlayerState::Error));
}

TEST_F(LibVlcPlayerTest, ReleasingWhileTheStreamStallsReturns)
{
    // A source that answers the request and then sends nothing more.
    QTcpServer stalling;
    ASSERT_TRUE(stalling.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    QObject::connect(&stalling, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *client = stalling.nextPendingConnection()) {
            clients << client;
            QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
                // The request is read and only a header is sent back, so the engine waits for
                // stream data that never comes.
                client->readAll();
                client->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n");
            });
        }
    });
    player->addTarget(QStringLiteral("http://127.0.0.1:%1/0,64,65,66").arg(stalling.serverPort()), QVariant(),
                      VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    player->play();
    ASSERT_TRUE(testsupport::waitFor([&] { return !clients.isEmpty(); }, kGenerousMs));
    // Gives the engine time to send its request and read the header before the release.
    testsupport::settle(300);

    // Destroying the player releases the engine while its input is still waiting on the silent
    // socket.
    player.reset(); // a hang here ends the test by its time-out
    SUCCEED();
}

} // namespace
