// A program that ends right after it cancelled and released a download over a slow data connection
// (as the main window's close does): the download server still gets both, removes its part file and
// ends by itself before the program is gone.
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ReleaseAtExit, TheDownloadServerCleansUpBeforeTheProgramEnds)
{
    testsupport::SimulatedReceiver receiver;
    receiver.setData({{"ftp", QJsonObject{{"throttle", 20000}}}});
    constexpr int kBytes = 400000;
    {
        QFile file(receiver.localPath(QStringLiteral("/hdd/movie/slow.ts")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kBytes, 's'));
    }
    QTemporaryDir folder;
    const QString destination = folder.filePath(QStringLiteral("slow.ts"));
    const auto parts = [&] { return QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files); };

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedChannels);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/release_at_exit_probe"),
                {testsupport::binDir(), receiver.host(), QString::number(receiver.ftpPort()), receiver.user(),
                 receiver.password(), QStringLiteral("/hdd/movie/slow.ts"), destination,
                 QString::number(kBytes)});
    ASSERT_TRUE(probe.waitForStarted(testsupport::WaitMs));
    const bool ended = probe.waitForFinished(60000);
    if (!ended)
        probe.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    // The data had begun to flow, and was still far from its end.
    EXPECT_TRUE(receiver.ftpCommands().contains(QStringLiteral("RETR /hdd/movie/slow.ts")))
        << receiver.ftpCommands().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(destination));
    // Nothing is left: a killed server would have left its part file for good.
    EXPECT_EQ(parts(), QStringList());
    testsupport::settle(1500);
    EXPECT_EQ(parts(), QStringList());
}
