// The FTP client class against the simulated receiver: blocks and progress events, texts, sizes,
// folder commands and the texts of failures.
#include "core/errors/RunTimeError.h"
#include "core/helpers/clsFTP.h"
#include "core/helpers/mdLanguage.h"
#include "tests/support/SimulatedReceiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using qhs::clsFTP;
using testsupport::SimulatedReceiver;

namespace {

using Events = QList<std::pair<double, double>>;

QByteArray readLocal(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeLocal(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray pattern(qsizetype n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        data[i] = char((i * 13 + i / 509) & 0xFF);
    }
    return data;
}

class FtpClientTest : public ::testing::Test
{
protected:
    SimulatedReceiver receiver;
    QTemporaryDir local;
    clsFTP ftp;
    Events events;

    void SetUp() override
    {
        QObject::connect(&ftp, &clsFTP::FileTransferProgress, [this](double current, double total) {
            events.append({current, total});
        });
        ftp.SetTransferBinary();
        ftp.SetModePassive();
        ASSERT_TRUE(ftp.OpenConnection(receiver.host(), receiver.user(), receiver.password(),
                                       QString::number(receiver.ftpPort())))
            << ftp.GetLastErrorMessage().toStdString();
    }

    QString at(const QString &name) const { return local.filePath(name); }
};

} // namespace

TEST_F(FtpClientTest, DownloadsInBlocksWithProgress)
{
    struct Case
    {
        qsizetype size;
        Events expected;
    };
    const Case cases[] = {
        {16384, {{16384, 16384}}},
        {16385, {{16384, 16385}, {16385, 16385}}},
        {1, {{1, 1}}},
        {40000, {{16384, 40000}, {32768, 40000}, {40000, 40000}}},
    };
    for (const Case &c : cases) {
        const QByteArray data = pattern(c.size);
        writeLocal(receiver.localPath("/hdd/movie/f.ts"), data);
        writeLocal(at("f.ts"), pattern(100000)); // longer than the remote file
        events.clear();
        EXPECT_TRUE(ftp.FTPDownloadFile(at("f.ts"), QStringLiteral("  /hdd/movie/f.ts ")));
        EXPECT_EQ(readLocal(at("f.ts")), data) << c.size;
        EXPECT_EQ(events, c.expected) << c.size;
    }
}

TEST_F(FtpClientTest, EmptyOrMissingRemoteFilesAreNotDownloaded)
{
    writeLocal(receiver.localPath("/tmp/empty"), QByteArray());
    EXPECT_EQ(ftp.GetMardleSize(QStringLiteral("/tmp/empty")), 0);
    EXPECT_EQ(ftp.GetMardleSize(QStringLiteral("/tmp/absent")), -1);
    EXPECT_FALSE(ftp.FTPDownloadFile(at("a"), QStringLiteral("/tmp/empty")));
    EXPECT_FALSE(ftp.FTPDownloadFile(at("b"), QStringLiteral("/tmp/absent")));
    EXPECT_EQ(ftp.FTPDownloadTextFile(QStringLiteral("/tmp/absent")), QString());
    EXPECT_FALSE(QFile::exists(at("a")));
    EXPECT_FALSE(QFile::exists(at("b")));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(FtpClientTest, SizesBeyond4GiB)
{
    QFile big(receiver.localPath("/hdd/movie/big.ts"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(5LL * 1024 * 1024 * 1024 + 3)); // sparse
    big.close();
    EXPECT_EQ(ftp.GetMardleSize(QStringLiteral("/hdd/movie/big.ts")), 5LL * 1024 * 1024 * 1024 + 3);
}

TEST_F(FtpClientTest, UploadsInBlocksWithProgress)
{
    const QByteArray data = pattern(40000);
    writeLocal(at("up"), data);
    EXPECT_TRUE(ftp.FTPUploadFile(QStringLiteral(" ") + at("up"), QStringLiteral("/tmp/up ")));
    EXPECT_EQ(readLocal(receiver.localPath("/tmp/up")), data);
    EXPECT_EQ(events, (Events{{16384, 40000}, {32768, 40000}, {40000, 40000}}));

    events.clear();
    writeLocal(at("empty"), QByteArray());
    EXPECT_TRUE(ftp.FTPUploadFile(at("empty"), QStringLiteral("/tmp/up")));
    EXPECT_EQ(readLocal(receiver.localPath("/tmp/up")), QByteArray());
    EXPECT_EQ(events, (Events{{0, 0}}));

    // A local file that isn't there: nothing reaches the receiver.
    writeLocal(receiver.localPath("/tmp/keep"), "old");
    events.clear();
    receiver.clearRequests();
    EXPECT_FALSE(ftp.FTPUploadFile(at("absent"), QStringLiteral("/tmp/keep")));
    EXPECT_EQ(readLocal(receiver.localPath("/tmp/keep")), QByteArray("old"));
    EXPECT_TRUE(receiver.ftpCommands().isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

// The program ends during a transfer (the quit is asked with the first block's progress and taken
// at the next yield): the transfer stops a block later instead of moving the rest, and says why.
TEST_F(FtpClientTest, TheProgramsEndStopsATransferBetweenBlocks)
{
    const QByteArray data = pattern(5 * clsFTP::kBlockSize);
    writeLocal(at("up"), data);
    writeLocal(receiver.localPath("/hdd/movie/down.ts"), data);
    QObject::connect(&ftp, &clsFTP::FileTransferProgress, [this] {
        if (events.size() == 1)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const struct Case
    {
        const char *name;
        std::function<bool()> transfer;
    } cases[] = {
        {"upload", [&] { return ftp.FTPUploadFile(at("up"), QStringLiteral("/tmp/up")); }},
        {"download", [&] { return ftp.FTPDownloadFile(at("down"), QStringLiteral("/hdd/movie/down.ts")); }},
        {"text", [&] { return !ftp.FTPDownloadTextFile(QStringLiteral("/hdd/movie/down.ts")).isEmpty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        ASSERT_TRUE(ftp.OpenConnection(receiver.host(), receiver.user(), receiver.password(),
                                       QString::number(receiver.ftpPort())));
        bool done = true;
        QTimer::singleShot(0, [&] { done = c.transfer(); });
        QCoreApplication::exec();
        EXPECT_FALSE(done);
        EXPECT_LE(events.size(), 2) << "of 5";
        EXPECT_TRUE(ftp.GetLastErrorMessage().contains(QStringLiteral("the program is ending")))
            << ftp.GetLastErrorMessage().toStdString();
    }
    EXPECT_LT(readLocal(receiver.localPath("/tmp/up")).size(), data.size());
    EXPECT_LT(readLocal(at("down")).size(), data.size());
}

TEST_F(FtpClientTest, ALocalWriteFailureFailsTheDownload)
{
    writeLocal(receiver.localPath("/hdd/movie/f.ts"), pattern(40000));
    EXPECT_FALSE(ftp.FTPDownloadFile(QStringLiteral("/dev/full"), QStringLiteral("/hdd/movie/f.ts")));
    EXPECT_FALSE(ftp.GetLastErrorMessage().isEmpty());
    EXPECT_FALSE(ftp.FTPDownloadFile(at("no/such/folder/f.ts"), QStringLiteral("/hdd/movie/f.ts")));
    // The connection stays usable.
    EXPECT_TRUE(ftp.FTPDownloadFile(at("f.ts"), QStringLiteral("/hdd/movie/f.ts")));
    EXPECT_EQ(readLocal(at("f.ts")), pattern(40000));
}

TEST_F(FtpClientTest, TextsTravelAsByteText)
{
    receiver.clearRequests();
    EXPECT_FALSE(ftp.FTPUploadText(QString()));
    EXPECT_TRUE(receiver.ftpCommands().isEmpty());

    EXPECT_TRUE(ftp.FTPUploadText2(QStringLiteral("getEPGSearch?")));
    EXPECT_EQ(readLocal(receiver.localPath("/tmp/quillhavenConfig")), QByteArray("getEPGSearch?"));
    const QString epl = QStringLiteral("#NAME x\n") + QChar(0xE4) + QChar(0x2020);
    EXPECT_TRUE(ftp.FTPUploadText(epl));
    EXPECT_EQ(readLocal(receiver.localPath("/hdd/movie/recordings.epl")), QByteArray("#NAME x\n\xE4\x86"));
    EXPECT_TRUE(events.isEmpty());

    writeLocal(receiver.localPath("/tmp/quillhaven"), QByteArray("\x41\x0A\xE4"));
    ftp.SetTransferASCII();
    EXPECT_EQ(ftp.FTPDownloadTextFile(QStringLiteral("/tmp/quillhaven")),
              QStringLiteral("A\n") + QChar(0xE4));
}

// A text file without end (here far larger than any real one) is not taken in; the reason is kept.
TEST_F(FtpClientTest, ATextLargerThanAnyRealOneIsNotTakenIn)
{
    QFile big(receiver.localPath("/tmp/quillhaven"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(40LL * 1024 * 1024)); // sparse
    big.close();
    EXPECT_EQ(ftp.FTPDownloadTextFile(QStringLiteral("/tmp/quillhaven")), QString());
    EXPECT_EQ(ftp.GetLastErrorMessage(), qhs::mdLanguage::LoadLanguageString(3782).arg(32));
}

// The receiver's server converts line ends in ASCII type: texts go in binary type, whatever type is
// set, and are read to the end of the transfer, not cut at the listed size.
TEST_F(FtpClientTest, TextsKeepTheirLineEndsAndTheirEnd)
{
    ftp.SetTransferASCII();
    const QByteArray epl = "#NAME recorded movies\r\n#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/a.ts\r\n";
    EXPECT_TRUE(ftp.FTPUploadText(QString::fromLatin1(epl)));
    EXPECT_EQ(readLocal(receiver.localPath("/hdd/movie/recordings.epl")), epl);

    QByteArray result = "<?xml version=\"1.0\"?>\n<EPGSearch>\n";
    for (int i = 0; i < 3000; ++i) {
        result += "<event>\n<text>" + QByteArray::number(i) + "</text>\n</event>\n";
    }
    result += "</EPGSearch>\n";
    writeLocal(receiver.localPath("/tmp/quillhaven"), result);
    EXPECT_EQ(ftp.FTPDownloadTextFile(QStringLiteral("/tmp/quillhaven")), QString::fromLatin1(result));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last(), std::make_pair(double(result.size()), double(result.size())));
}

// A "?" or "*" in a remote name is part of the name: the size is the file's own, however the
// folder lists its neighbours.
TEST_F(FtpClientTest, SizesAreLookedUpByExactName)
{
    for (char c = 'a'; c <= 'z'; ++c) {
        writeLocal(receiver.localPath(QStringLiteral("/hdd/movie/Tatort%1.ts").arg(QChar(c))), "0123456789");
    }
    writeLocal(receiver.localPath("/hdd/movie/Tatort?.ts"), pattern(40000));
    EXPECT_EQ(ftp.GetMardleSize(QStringLiteral("/hdd/movie/Tatort?.ts")), 40000);
    EXPECT_EQ(ftp.GetMardleSize(QStringLiteral("/hdd/movie/Tatort*.ts")), -1);
    EXPECT_TRUE(ftp.FTPDownloadFile(at("t.ts"), QStringLiteral("/hdd/movie/Tatort?.ts")));
    EXPECT_EQ(readLocal(at("t.ts")), pattern(40000));
}

TEST_F(FtpClientTest, FolderCommandsAndServerReplies)
{
    EXPECT_EQ(ftp.GetFTPDirectory(), QStringLiteral("/"));
    EXPECT_TRUE(ftp.SetFTPDirectory(QStringLiteral("/hdd/movie")));
    EXPECT_EQ(ftp.GetFTPDirectory(), QStringLiteral("/hdd/movie"));
    EXPECT_TRUE(ftp.CreateFTPDirectory(QStringLiteral("sub")));
    EXPECT_TRUE(QFileInfo(receiver.localPath("/hdd/movie/sub")).isDir());
    EXPECT_TRUE(ftp.RemoveFTPDirectory(QStringLiteral("/hdd/movie/sub")));

    writeLocal(receiver.localPath("/tmp/a"), "x");
    EXPECT_TRUE(ftp.RenameMardle(QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")));
    EXPECT_TRUE(QFile::exists(receiver.localPath("/tmp/b")));
    EXPECT_TRUE(ftp.DeleteMardle(QStringLiteral("/tmp/b")));
    EXPECT_FALSE(QFile::exists(receiver.localPath("/tmp/b")));

    // A refused command leaves the server's own reply as the error text, until the next failure.
    EXPECT_FALSE(ftp.DeleteMardle(QStringLiteral("/tmp/b")));
    EXPECT_TRUE(ftp.GetLastErrorMessage().startsWith(QStringLiteral("550")))
        << ftp.GetLastErrorMessage().toStdString();
    const QString kept = ftp.GetLastErrorMessage();
    EXPECT_TRUE(ftp.CreateFTPDirectory(QStringLiteral("/tmp/d")));
    EXPECT_EQ(ftp.GetLastErrorMessage(), kept);
    EXPECT_FALSE(ftp.SetFTPDirectory(QStringLiteral("/no/such")));

    ftp.CloseConnection();
    EXPECT_FALSE(ftp.DeleteMardle(QStringLiteral("/tmp/d")));
    EXPECT_EQ(ftp.GetFTPDirectory(), QString());
}

TEST_F(FtpClientTest, LoginRefusalAndPortText)
{
    clsFTP other;
    EXPECT_FALSE(other.OpenConnection(receiver.host(), receiver.user(), QStringLiteral("s3cret-wrong"),
                                      QString::number(receiver.ftpPort())));
    const QString text = other.GetLastErrorMessage();
    EXPECT_TRUE(text.startsWith(QStringLiteral("InternetConnect error code: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" Message: ")));
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));

    EXPECT_THROW(other.OpenConnection(receiver.host(), receiver.user(), receiver.password(), "abc"),
                 qhs::RunTimeError);
    EXPECT_THROW(other.OpenConnection(receiver.host(), receiver.user(), receiver.password(), "70000"),
                 qhs::RunTimeError);
}

TEST_F(FtpClientTest, ModeTakesEffectAtTheNextConnection)
{
    clsFTP other;
    other.SetTransferBinary();
    other.SetModeActive();
    ASSERT_TRUE(other.OpenConnection(receiver.host(), receiver.user(), receiver.password(),
                                     QString::number(receiver.ftpPort())));
    other.SetModePassive();
    receiver.clearRequests();
    EXPECT_TRUE(other.FTPUploadText2(QStringLiteral("x")));
    EXPECT_FALSE(receiver.ftpCommands().filter(QRegularExpression("^(EPRT|PORT)")).isEmpty());
    ASSERT_TRUE(other.OpenConnection(receiver.host(), receiver.user(), receiver.password(),
                                     QString::number(receiver.ftpPort())));
    receiver.clearRequests();
    EXPECT_TRUE(other.FTPUploadText2(QStringLiteral("y")));
    EXPECT_FALSE(receiver.ftpCommands().filter(QRegularExpression("^(EPSV|PASV)")).isEmpty());
    EXPECT_TRUE(receiver.ftpCommands().filter(QRegularExpression("^(EPRT|PORT)")).isEmpty());
}
