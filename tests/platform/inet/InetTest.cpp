// HTTP GET and FTP session calls against the simulated receiver.
#include "platform/inet/FtpFile.h"
#include "platform/inet/FtpSession.h"
#include "platform/inet/HttpGet.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qhs::inet;
using testsupport::SimulatedReceiver;

namespace {

// Returns a marker instead of an empty array, so a missing file never matches expected empty
// content and shows up plainly in failure output.
QByteArray readLocal(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERT inside this void helper ends only the helper, not the calling test.
void writeLocal(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A byte sequence with no short period. i*7 steps through all 256 values, and i/251 shifts it by
// one every 251 bytes. For example, i=1 gives 7, i=37 gives 259&0xFF=3, and i=251 gives
// 1758&0xFF=222.
QByteArray pattern(qsizetype n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        data[i] = char((i * 7 + i / 251) & 0xFF);
    }
    return data;
}

// Each test gets a fresh SimulatedReceiver, whose HTTP and FTP servers and file tree are what the
// calls below talk to.
class InetTest : public ::testing::Test
{
protected:
    SimulatedReceiver receiver;

    // Fills in host, port and login from the receiver. Tests change single fields of the result
    // afterwards.
    HttpGetRequest request(const QByteArray &path) const
    {
        HttpGetRequest r;
        r.host = receiver.host().toUtf8();
        r.port = receiver.httpPort();
        r.path = path;
        r.user = receiver.user();
        r.password = receiver.password();
        return r;
    }

    // passive=false selects active-mode data connections. On failure the session's error message
    // is printed, and the ASSERT ends only this helper.
    void connect(FtpSession &ftp, bool passive = true)
    {
        ASSERT_TRUE(
            ftp.connect(receiver.host(), receiver.ftpPort(), receiver.user(), receiver.password(), passive))
            << ftp.lastError().message.toStdString();
    }
};

} // namespace

TEST_F(InetTest, HttpAnswersAreReturnedWhateverTheirStatus)
{
    // HttpGet hands back the body for every status. The 401 and 404 pages are checked as well as
    // the 200.
    const HttpGetResult ok = HttpGet(request("/xml/boxinfo"));
    EXPECT_TRUE(ok.sent);
    EXPECT_TRUE(ok.complete);
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.body.contains("<boxinfo>"));

    HttpGetRequest wrong = request("/xml/boxinfo");
    wrong.password = QStringLiteral("wrong");
    const HttpGetResult refused = HttpGet(wrong);
    EXPECT_TRUE(refused.sent);
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.body.contains("Error 401"));

    const HttpGetResult missing = HttpGet(request("/no/such/page"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.body.contains("Error 404"));

    // The receiver answers with the bytes given in hex. The body must come back byte for byte,
    // including the leading zero byte.
    const HttpGetResult raw = HttpGet(request("/__bytes?hex=00C3A480FF"));
    EXPECT_EQ(raw.body, QByteArray("\x00\xC3\xA4\x80\xFF", 5));
}

TEST_F(InetTest, HttpSendsHttp10WithLoginAndEncodesUnsafeBytes)
{
    // The path contains a space and a raw 0xE4 byte. The receiver must see them as %20 and %E4,
    // while '?', '&' and '=' pass unchanged.
    HttpGetRequest r = request("/__bytes?n=1&text=a b\xE4");
    r.userAgent = "QuillhavenSuite";
    r.headers = {"Content-Type: application/x-www-form-urlencoded"};
    EXPECT_EQ(HttpGet(r).status, 200);
    // The receiver logs every HTTP request it takes, and the last entry is this call.
    const QJsonObject seen = receiver.httpRequests().last();
    EXPECT_EQ(seen.value("target").toString(), QStringLiteral("/__bytes?n=1&text=a%20b%E4"));
    EXPECT_TRUE(seen.value("login_ok").toBool());
    const QJsonObject headers = seen.value("headers").toObject();
    EXPECT_EQ(headers.value("User-Agent").toString(), QStringLiteral("QuillhavenSuite"));
    EXPECT_EQ(headers.value("Content-Type").toString(), QStringLiteral("application/x-www-form-urlencoded"));
}

TEST_F(InetTest, HttpToAClosedPortFailsFast)
{
    HttpGetRequest r = request("/xml/boxinfo");
    // A connection to this port is refused, and the call must return within AtOnceMs without
    // sending anything.
    r.port = testsupport::freeLoopbackPort();
    QElapsedTimer clock;
    clock.start();
    const HttpGetResult result = HttpGet(r);
    EXPECT_LT(clock.elapsed(), testsupport::AtOnceMs);
    EXPECT_FALSE(result.sent);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_TRUE(result.error.isError());

    HttpGetRequest bad = request("/");
    // A host containing '@' is refused before any request goes out.
    bad.host = "user@127.0.0.1";
    EXPECT_FALSE(HttpGet(bad).sent);
}

TEST_F(InetTest, HttpStallEndsTheCallAndKeepsWhatArrived)
{
    // The receiver sends "partial" and then goes silent for 30 s. A stallMs of 1000 ends the call
    // after about a second, and the lower bound of 900 ms shows it really waited.
    HttpGetRequest r = request("/__stall?seconds=30&head=partial");
    r.timeouts.stallMs = 1000;
    int ticks = 0;
    // Ticks every 50 ms. More than five ticks in about a second shows the event loop kept running
    // inside HttpGet.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    const HttpGetResult result = HttpGet(r);
    EXPECT_LT(clock.elapsed(), testsupport::AtOnceMs);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(result.sent);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.body, QByteArray("partial"));
    EXPECT_TRUE(result.error.isError());
    EXPECT_GT(ticks, 5) << "the event loop must run while the call waits";
}

TEST_F(InetTest, FtpLoginAndDirectories)
{
    // The server's 530 reply is kept in serverResponse, and the password does not appear in the
    // error message. Calls on a session that never logged in report NotConnected.
    FtpSession refused;
    EXPECT_FALSE(refused.connect(receiver.host(), receiver.ftpPort(), receiver.user(), "wrong", true));
    EXPECT_TRUE(refused.lastError().serverResponse.startsWith(QStringLiteral("530")))
        << refused.lastError().serverResponse.toStdString();
    EXPECT_FALSE(refused.lastError().message.contains(QStringLiteral("wrong")));
    EXPECT_EQ(refused.deleteFile("/tmp/x"), false);
    EXPECT_EQ(refused.lastError().code, InetError::NotConnected);

    FtpSession nobody;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(nobody.connect(receiver.host(), testsupport::freeLoopbackPort(), receiver.user(),
                                receiver.password(), true));
    EXPECT_LT(clock.elapsed(), testsupport::AtOnceMs);
    EXPECT_FALSE(nobody.isConnected());

    FtpSession ftp;
    connect(ftp);
    EXPECT_EQ(ftp.currentDirectory(), QByteArray("/"));
    EXPECT_TRUE(ftp.setCurrentDirectory("/hdd/movie"));
    EXPECT_EQ(ftp.currentDirectory(), QByteArray("/hdd/movie"));
    // A failed change of directory leaves the previous current directory in place.
    EXPECT_FALSE(ftp.setCurrentDirectory("/no/such"));
    EXPECT_EQ(ftp.currentDirectory(), QByteArray("/hdd/movie"));

    EXPECT_TRUE(ftp.makeDirectory("/tmp/new dir"));
    EXPECT_TRUE(QFile::exists(receiver.localPath("/tmp/new dir")));
    // Creating an existing directory fails, and the server's 5xx reply is kept.
    EXPECT_FALSE(ftp.makeDirectory("/tmp/new dir"));
    EXPECT_TRUE(ftp.lastError().serverResponse.startsWith(u'5'));
    EXPECT_TRUE(ftp.removeDirectory("/tmp/new dir"));
    EXPECT_FALSE(QFile::exists(receiver.localPath("/tmp/new dir")));

    // A line break in a path would smuggle a command of its own.
    EXPECT_FALSE(ftp.deleteFile("/tmp/a\r\nDELE /hdd/movie/x"));
    // The session refuses a path containing CR or LF with its own error code, InvalidPath.
    EXPECT_EQ(ftp.lastError().code, InetError::InvalidPath);
}

TEST_F(InetTest, FtpFilesListRenameDelete)
{
    QTemporaryDir dir;
    FtpSession ftp;
    connect(ftp, false); // active mode
    // The receiver's server converts line ends in ASCII type (CRLF to LF on the way up); binary
    // keeps every byte, also after a text transfer on the same connection.
    const QByteArray text = "a\r\nb\r\n";
    writeLocal(dir.filePath("text"), text);
    // The text goes up in ASCII mode, where the receiver stores LF line ends. Coming back in ASCII
    // mode restores CRLF.
    ASSERT_TRUE(ftp.putFile(dir.filePath("text"), "/tmp/text", FtpTransferType::Ascii));
    EXPECT_EQ(readLocal(receiver.localPath("/tmp/text")), QByteArray("a\nb\n"));
    ASSERT_TRUE(ftp.getFile("/tmp/text", dir.filePath("text back"), true, FtpTransferType::Ascii));
    EXPECT_EQ(readLocal(dir.filePath("text back")), text);
    ASSERT_TRUE(ftp.deleteFile("/tmp/text"));

    // 70000 pattern bytes followed by stray CR and LF bytes. A binary upload straight after the
    // ASCII one must keep every one of them.
    const QByteArray data = pattern(70000) + QByteArray("\r\n\n\r");
    writeLocal(dir.filePath("up"), data);
    ASSERT_TRUE(ftp.putFile(dir.filePath("up"), "/tmp/a file.bin", FtpTransferType::Binary));
    EXPECT_EQ(readLocal(receiver.localPath("/tmp/a file.bin")), data);

    FtpEntry entry;
    // An exact path and a wildcard both find the file. A missing name and a missing directory both
    // end with NoMoreFiles.
    ASSERT_TRUE(ftp.findFirstFile("/tmp/a file.bin", entry));
    EXPECT_EQ(entry.name, QByteArray("a file.bin"));
    EXPECT_EQ(entry.size, data.size());
    EXPECT_TRUE(ftp.findFirstFile("/tmp/*.bin", entry));
    EXPECT_FALSE(ftp.findFirstFile("/tmp/none", entry));
    EXPECT_EQ(ftp.lastError().code, InetError::NoMoreFiles);
    EXPECT_FALSE(ftp.findFirstFile("/nodir/none", entry));
    EXPECT_EQ(ftp.lastError().code, InetError::NoMoreFiles);

    ASSERT_TRUE(ftp.getFile("/tmp/a file.bin", dir.filePath("down"), true, FtpTransferType::Binary));
    EXPECT_EQ(readLocal(dir.filePath("down")), data);
    // With the third argument false, a local target that already exists makes the download fail.
    EXPECT_FALSE(ftp.getFile("/tmp/a file.bin", dir.filePath("down"), false, FtpTransferType::Binary));

    EXPECT_TRUE(ftp.rename("/tmp/a file.bin", "/tmp/b.bin"));
    QList<FtpEntry> entries;
    // The earlier text file was deleted, so after the rename b.bin is the only entry in /tmp.
    ASSERT_TRUE(ftp.listEntries("/tmp", entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QByteArray("b.bin"));
    EXPECT_TRUE(ftp.deleteFile("/tmp/b.bin"));
    EXPECT_FALSE(QFile::exists(receiver.localPath("/tmp/b.bin")));
    // The session's one control connection carried all of it.
    EXPECT_EQ(receiver.ftpCommands().filter(QRegularExpression("^USER")).size(), 1);
    // Once the file is gone, both deleting it and downloading it fail.
    EXPECT_FALSE(ftp.deleteFile("/tmp/b.bin"));
    EXPECT_FALSE(ftp.getFile("/tmp/b.bin", dir.filePath("down2"), true, FtpTransferType::Binary));
}

TEST_F(InetTest, FtpBlockReadsAndWrites)
{
    FtpSession ftp;
    connect(ftp);
    // Written in blocks of 16384, 16384 and 7232 bytes.
    const QByteArray data = pattern(40000);
    {
        std::unique_ptr<FtpFile> out =
            ftp.openFile("/tmp/blocks", FtpSession::OpenMode::Write, FtpTransferType::Binary);
        ASSERT_TRUE(out);
        // While a file is open, other calls on the same session fail with Busy.
        EXPECT_FALSE(ftp.deleteFile("/tmp/other")) << "no second call while a file is open";
        EXPECT_EQ(ftp.lastError().code, InetError::Busy);
        for (qsizetype at = 0; at < data.size(); at += 16384) {
            ASSERT_TRUE(out->write(data.mid(at, 16384)));
        }
        // Closing ends the upload. The file is checked only after this scope has ended.
        EXPECT_TRUE(out->close());
    }
    EXPECT_EQ(readLocal(receiver.localPath("/tmp/blocks")), data);

    std::unique_ptr<FtpFile> in =
        ftp.openFile("/tmp/blocks", FtpSession::OpenMode::Read, FtpTransferType::Binary);
    ASSERT_TRUE(in);
    QByteArray back;
    // read appends to back. Three reads bring it to 16384, 32768 and 40000 bytes. A further read
    // at the end succeeds, adds nothing and sets atEnd.
    ASSERT_TRUE(in->read(back, 16384));
    EXPECT_EQ(back.size(), 16384);
    while (back.size() < data.size()) {
        ASSERT_TRUE(in->read(back, 16384));
    }
    EXPECT_EQ(back, data);
    QByteArray rest;
    EXPECT_TRUE(in->read(rest, 10));
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_TRUE(in->atEnd());
    EXPECT_TRUE(in->close());
    in.reset();

    // Reading part of a file and closing early leaves the session usable.
    in = ftp.openFile("/tmp/blocks", FtpSession::OpenMode::Read, FtpTransferType::Binary);
    ASSERT_TRUE(in);
    QByteArray part;
    ASSERT_TRUE(in->read(part, 100));
    EXPECT_EQ(part, data.left(100));
    // Dropping the file without close after 100 bytes must still leave the session able to delete.
    in.reset();
    EXPECT_TRUE(ftp.deleteFile("/tmp/blocks"));

    // Blocks larger than the read-ahead.
    const QByteArray large = pattern(3 << 20);
    // Written straight into the receiver's folder rather than uploaded.
    writeLocal(receiver.localPath("/tmp/large"), large);
    in = ftp.openFile("/tmp/large", FtpSession::OpenMode::Read, FtpTransferType::Binary);
    ASSERT_TRUE(in);
    QByteArray all;
    // Two reads of up to 2 MiB each together cover the 3 MiB file.
    ASSERT_TRUE(in->read(all, 2 << 20));
    ASSERT_TRUE(in->read(all, 2 << 20));
    EXPECT_EQ(all, large);
    EXPECT_TRUE(in->atEnd());
    in.reset();

    // Opening fails for a missing file when reading and for a missing folder when writing.
    EXPECT_FALSE(ftp.openFile("/tmp/nothing", FtpSession::OpenMode::Read, FtpTransferType::Binary));
    EXPECT_FALSE(ftp.openFile("/nodir/x", FtpSession::OpenMode::Write, FtpTransferType::Binary));
    EXPECT_TRUE(ftp.lastError().isError());
}

// A file read to the size its caller expected and closed leaves the session's connection open, so
// the next file comes without a second login; a longer file is cut off at once.
TEST_F(InetTest, FtpFileReadToItsExpectedEndKeepsTheLogin)
{
    const QByteArray data = pattern(40000);
    writeLocal(receiver.localPath("/tmp/a"), data);
    writeLocal(receiver.localPath("/tmp/b"), data);
    // Clears the receiver's log, so the USER count below covers only this session.
    receiver.clearRequests();
    FtpSession ftp;
    connect(ftp, false);
    for (const QByteArray &path : {QByteArray("/tmp/a"), QByteArray("/tmp/b")}) {
        std::unique_ptr<FtpFile> in = ftp.openFile(path, FtpSession::OpenMode::Read, FtpTransferType::Binary);
        ASSERT_TRUE(in);
        QByteArray back;
        while (back.size() < data.size())
            ASSERT_TRUE(in->read(back, qMin<qsizetype>(16384, data.size() - back.size())));
        EXPECT_EQ(back, data);
        EXPECT_TRUE(in->close());
    }
    const QStringList commands = receiver.ftpCommands();
    // A single USER command means both files came over one login.
    EXPECT_EQ(commands.filter(QRegularExpression("^USER ")).size(), 1) << commands.join(" | ").toStdString();

    // Sent slowly, the rest of the file would take half a minute: a close that read it would show.
    receiver.setData({{"ftp", QJsonObject{{"throttle", 100000}}}});
    writeLocal(receiver.localPath("/tmp/large"), pattern(3 << 20));
    std::unique_ptr<FtpFile> in =
        ftp.openFile("/tmp/large", FtpSession::OpenMode::Read, FtpTransferType::Binary);
    ASSERT_TRUE(in);
    QByteArray part;
    ASSERT_TRUE(in->read(part, 40000));
    QElapsedTimer clock;
    clock.start();
    // Closing after 40000 of 3 MiB bytes must return within AtOnceMs, so it does not read the
    // throttled rest. It still reports success.
    EXPECT_TRUE(in->close());
    EXPECT_LT(clock.elapsed(), testsupport::AtOnceMs);
    in.reset();
    // The session stays usable after the early close.
    EXPECT_TRUE(ftp.deleteFile("/tmp/large"));
}

namespace {

// Runs `call` inside the program's event loop and ends that loop (as closing the main window does)
// once `waits` says the call waits for the server. Returns how long the call went on after that,
// or -1 when it ended before.
qint64 msAfterTheLoopsEnd(const std::function<void()> &call, const std::function<bool()> &waits)
{
    QElapsedTimer sinceQuit;
    QTimer watch;
    // Polls every 20 ms from inside the loop. The first time waits() is true, the clock starts and
    // the loop is told to end. The isValid check makes this happen only once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sinceQuit.isValid() && waits()) {
            sinceQuit.start();
            QCoreApplication::quit();
        }
    });
    qint64 took = -1;
    // The call runs inside exec, as a program's calls do, rather than before the loop starts.
    QTimer::singleShot(0, [&] {
        watch.start(20);
        call();
        // took stays -1 when waits() never became true before call returned.
        took = sinceQuit.isValid() ? sinceQuit.elapsed() : -1;
        // Ends exec when the call finished without the watch having quit the loop.
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return took;
}

} // namespace

// A server that took the request and never answers holds nothing once the program's event loops are
// told to end: the call ends at once, and a call made after that sends nothing.
TEST_F(InetTest, CallsEndAtOnceWhenTheEventLoopsAreToldToEnd)
{
    // The receiver's FTP server is set to stall, so reading all 100000 bytes of the file waits on
    // it.
    receiver.setData({{"ftp", QJsonObject{{"stall_after", 1000}, {"stall_seconds", 20}}}});
    writeLocal(receiver.localPath("/tmp/held"), pattern(100000));
    FtpSession ftp;
    connect(ftp);
    // The read is what must end: the close comes once the file is open, not while it opens (a slow
    // machine can take the RETR long before the open returns).
    bool opened = false;
    struct Case
    {
        const char *name;
        std::function<bool()> call; // true when the call ended as the closing program's call
        // True once the call is blocked on the server, which is when the loop is told to end.
        std::function<bool()> waits;
    };
    const Case cases[] = {
        {"HTTP GET",
         [&] {
             const HttpGetResult result = HttpGet(request("/__stall?seconds=20&head=partial"));
             // Made after the loop was told to end, this request must come back cancelled and
             // unsent.
             const HttpGetResult after = HttpGet(request("/xml/boxinfo"));
             return result.cancelled && !result.complete && after.cancelled && !after.sent;
         },
         [&] { return receiver.httpPaths().contains(QStringLiteral("/__stall")); }},
        {"FTP read",
         [&] {
             std::unique_ptr<FtpFile> in =
                 ftp.openFile("/tmp/held", FtpSession::OpenMode::Read, FtpTransferType::Binary);
             // Set before the read starts, so the loop is ended during the read and not during the
             // open.
             opened = in != nullptr;
             QByteArray block;
             // The read must end with failure rather than wait out the stall.
             return in && !in->read(block, 100000);
         },
         [&] { return opened; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool ended = false;
        // Each case runs in an exec of its own, with its own clock.
        const qint64 took = msAfterTheLoopsEnd([&] { ended = c.call(); }, c.waits);
        EXPECT_GE(took, 0) << "the call ended before it waited";
        EXPECT_LT(took, testsupport::AtOnceMs);
        EXPECT_TRUE(ended);
    }
    const QStringList paths = receiver.httpPaths();
    // The receiver's path log shows whether the request made after the loop's end reached it.
    EXPECT_FALSE(paths.contains(QStringLiteral("/xml/boxinfo"))) << paths.join(u' ').toStdString();
}
