// The download queue's client of the download server: events as signals with the row the client
// keeps, a lost server as serverFailed.
#include "recordings/TarnwellClient.h"
#include "core/settings/ProgramState.h"
#include "platform/component/ClassRegistry.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/WaitFor.h"
#include "tests/transfer/FtpPeer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

using qhs::recordings::TarnwellClient;

namespace {

class TarnwellClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordingstest::useFreshProgramState(dataHome);
        // A 300000-byte file that the download fetches in full. The downloaded size is checked at
        // the end of the test.
        server.put(QStringLiteral("/hdd/movie/x.ts"), QByteArray(300000, 'x'));
    }

    void start(TarnwellClient &client, qint16 row)
    {
        // Connects to the local FTP peer on its own port with the peer's user and password.
        client.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                       QString::number(server.port()), 16000);
        client.DownLoadFile(QStringLiteral("/hdd/movie/x.ts"), folder.filePath(QStringLiteral("x.ts")),
                            300000, 1, row);
    }

    QTemporaryDir dataHome;
    QTemporaryDir folder;
    transfertest::FtpPeer server;
};

} // namespace

TEST_F(TarnwellClientTest, KeepsTheRunningRowAndReportsItsEvents)
{
    // Runs the client inside the test process, unlike create() below, which starts a server
    // process.
    auto client = TarnwellClient::createInProcess();
    // Each Fertig keeps its six arguments in order: index 0 is cancel, 4 is error and 5 is the
    // row.
    QList<QVariantList> fertig;
    int messages = 0;
    QObject::connect(client.get(), &TarnwellClient::Fertig,
                     [&](bool cancel, const QString &bytes, const QString &rate, const QString &elapsed,
                         bool error, qint16 row) {
                         fertig.append({cancel, bytes, rate, elapsed, error, row});
                     });
    QObject::connect(client.get(), &TarnwellClient::Message, [&] { ++messages; });
    start(*client, 7);
    EXPECT_EQ(client->GetCurrentRow(), 7);
    // A row above was removed: the client answers at once and the end names the new row.
    client->SetCurrentRow(6);
    EXPECT_EQ(client->GetCurrentRow(), 6);
    // Waits up to 60 seconds for the single end event.
    ASSERT_TRUE(testsupport::waitFor([&] { return fertig.size() == 1; }, 60000));
    EXPECT_FALSE(fertig[0][0].toBool());
    EXPECT_FALSE(fertig[0][4].toBool());
    // The end event names row 6, the row set after the download started, not the 7 it started
    // with.
    EXPECT_EQ(fertig[0][5].toInt(), 6);
    EXPECT_GT(messages, 0);
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("x.ts"))).size(), 300000);
}

TEST_F(TarnwellClientTest, AKilledServerIsReportedAsFailed)
{
    // create() starts the server from the program folder, so the folder is set to the test
    // binaries first.
    qhs::component::setProgramFolder(testsupport::binDir());
    auto client = TarnwellClient::create();
    int failed = 0, fertig = 0;
    QObject::connect(client.get(), &TarnwellClient::serverFailed, [&] { ++failed; });
    QObject::connect(client.get(), &TarnwellClient::Fertig, [&] { ++fertig; });
    // Connected, not yet downloading: nothing can end the job before the kill.
    client->Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                    QString::number(server.port()), 16000);
    // Waits until the client knows the server's process id, which it needs before it can be
    // killed.
    ASSERT_TRUE(testsupport::waitFor([&] { return client->object()->serverProcessId() != 0; }, 20000));
    ::kill(pid_t(client->object()->serverProcessId()), SIGKILL);
    ASSERT_TRUE(testsupport::waitFor([&] { return failed == 1; }, 20000));
    EXPECT_FALSE(client->isAlive());
    // A lost server is reported only through serverFailed, never as a finished job.
    EXPECT_EQ(fertig, 0);
}
