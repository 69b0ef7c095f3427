// Stovey: file dates by MDTM, against pyftpdlib and a scripted peer.
#include "core/errors/RunTimeError.h"
#include "tests/support/FullListener.h"
#include "tests/support/StallProbe.h"
#include "tests/support/WaitFor.h"
#include "tests/transfer/FtpPeer.h"
#include "transfer/stovey/FileDateWorker.h"
#include "transfer/stovey/cStovey.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>

using namespace transfertest;

namespace {

// Sets the file's modification time, which MDTM against the served folder then reports.
// setFileTime needs an open file, hence the open. An ASSERT failing here returns only from this
// helper, not from the test.
void setModified(const QString &path, const QDateTime &utc)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(utc, QFileDevice::FileModificationTime));
}

// An FTP server on 127.0.0.1 that takes one connection after another and handles only the first
// line of each read, as a daemon that takes one command per read: of commands written back to
// back only the first is answered. MDTM /fN gives the date 2023010100000N.
class OneLinePerReadPeer
{
public:
    OneLinePerReadPeer()
    {
        m_listen = testsupport::ListenOnLoopback(4, m_port);
        // Without a listening socket the constructor throws before any thread starts, so the
        // destructor never joins an unstarted thread.
        if (m_listen < 0)
            throw std::runtime_error("peer cannot listen");
        // Connections are served strictly one after another: the next accept runs only after serve
        // returns. A second client therefore waits in the listen queue until the first session
        // ends.
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_listen, nullptr, nullptr);
                // Fails once the destructor has shut down the listening socket; returning here is
                // what lets join finish.
                if (fd < 0)
                    return;
                const QList<QByteArray> handled = serve(fd);
                ::close(fd);
                // A session is stored only after its connection is closed, under the same mutex
                // sessions() takes, so readers see whole sessions only.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_sessions << handled;
            }
        });
    }
    // The order matters. Shutdown wakes the blocked accept, join waits for any session still being
    // served (at most the 20 s receive limit), and the descriptor is closed only once the thread
    // no longer uses it.
    ~OneLinePerReadPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }
    // The commands handled, one list per connection that has ended.
    QList<QList<QByteArray>> sessions()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sessions;
    }

private:
    // Each recv counts as one command: only the text before the first CRLF is recorded and
    // answered, and the rest of that read is dropped. A read of "MDTM /f2\r\nMDTM /f3\r\n" yields
    // only "MDTM /f2". With no CRLF, indexOf gives -1 and left(-1) keeps the whole read.
    static QList<QByteArray> serve(int fd)
    {
        // A client that goes quiet without closing still ends its session after 20 s, freeing the
        // thread for the next connection.
        const timeval limit{20, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const auto reply = [fd](const QByteArray &text) {
            ::send(fd, text.constData(), size_t(text.size()), 0);
        };
        reply("220 hi\r\n");
        QList<QByteArray> handled;
        char buffer[8192];
        for (;;) {
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero is the client's close, negative an error or the receive time-out; either ends
            // the session with what was handled so far.
            if (count <= 0)
                return handled;
            const QByteArray read(buffer, count);
            const QByteArray line = read.left(read.indexOf("\r\n"));
            handled << line;
            // Any other command gets a 213 whose last digit is whatever follows the line's last
            // 'f': "MDTM /hdd/movie/f3" gets "213 20230101000003". A line with no 'f' has the
            // whole line appended, since mid(0) is all of it.
            if (line.startsWith("USER"))
                reply("331 password\r\n");
            else if (line.startsWith("PASS"))
                reply("230 in\r\n");
            else
                reply("213 2023010100000" + line.mid(line.lastIndexOf('f') + 1) + "\r\n");
        }
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    // One list per ended connection, in the order the connections ended, guarded by m_mutex.
    QList<QList<QByteArray>> m_sessions;
};

} // namespace

// Each object keeps its own session, so one object's DisConnect must not touch the other's. A
// missing file gives an empty date rather than an error. Using an object after its DisConnect
// throws. A refused Connect returns false, and the DisConnect after it must not throw.
TEST(Stovey, DatesOfFilesOnTheReceiverOverOneSessionPerObject)
{
    FtpPeer server;
    server.put(QStringLiteral("/hdd/movie/a.ts"), "a");
    server.put(QStringLiteral("/hdd/movie/b.eit"), "b");
    // Dates are set in UTC and read back as yyyyMMddHHmmss: 2023-12-31 23:59:58 becomes
    // "20231231235958".
    setModified(server.root() + QStringLiteral("/hdd/movie/a.ts"),
                QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58), Qt::UTC));
    setModified(server.root() + QStringLiteral("/hdd/movie/b.eit"),
                QDateTime(QDate(2007, 1, 2), QTime(3, 4, 5), Qt::UTC));

    cStovey first;
    cStovey second;
    const QString port = QString::number(server.port());
    ASSERT_TRUE(
        first.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"), port));
    ASSERT_TRUE(second.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"),
                               QStringLiteral("dreambox"), port));
    EXPECT_EQ(first.FtpGetFileDate(QStringLiteral("/hdd/movie/a.ts")), QStringLiteral("20231231235958"));
    EXPECT_EQ(first.FtpGetFileDate(QStringLiteral("/hdd/movie/b.eit")), QStringLiteral("20070102030405"));
    EXPECT_EQ(first.FtpGetFileDate(QStringLiteral("/hdd/movie/none.ts")), QString());

    // Closing one object's session leaves the other's open.
    first.DisConnect();
    EXPECT_EQ(second.FtpGetFileDate(QStringLiteral("/hdd/movie/a.ts")), QStringLiteral("20231231235958"));
    second.DisConnect();
    EXPECT_THROW(first.FtpGetFileDate(QStringLiteral("/hdd/movie/a.ts")), qhs::RunTimeError);
    EXPECT_THROW(first.DisConnect(), qhs::RunTimeError);

    cStovey refused;
    EXPECT_FALSE(
        refused.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("wrong"), port));
    EXPECT_FALSE(
        refused.Connect(QStringLiteral(" "), QStringLiteral("root"), QStringLiteral("dreambox"), port));
    refused.DisConnect();
}

TEST(Stovey, RepliesAreReadAsNumbersOnOneConnection)
{
    struct Case
    {
        QByteArray reply;
        QString date;
    };
    const QList<Case> cases = {
        {"213 20231231235959\r\n", QStringLiteral("20231231235959")},
        {"213 20231231235959.123\r\n", QStringLiteral("20231231235959")},
        {"213-status\r\n213 20240101000000\r\n", QStringLiteral("20240101000000")},
        {"550 No such file\r\n", QString()},
        {"213 not a date\r\n", QString()},
    };
    QList<QByteArray> commands;
    // The script is the peer's side in order: greeting, USER, PASS, exactly one MDTM per case,
    // then a last read that takes whatever DisConnect sends or the close.
    ScriptedPeer peer([&](ScriptedPeer &p) {
        p.sendPiece("220 hi\r\n");
        commands << p.command();
        p.sendPiece("331 password\r\n");
        commands << p.command();
        p.sendPiece("230 in\r\n");
        for (const Case &c : cases) {
            commands << p.command();
            p.sendPiece(c.reply);
        }
        // Not recorded, so commands holds USER, PASS and one MDTM per case: 2 + 5 = 7.
        p.command();
    });
    cStovey dates;
    ASSERT_TRUE(dates.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                              QString::number(peer.port())));
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(dates.FtpGetFileDate(QStringLiteral("/hdd/movie/f%1.ts").arg(i)), cases[i].date) << i;
    dates.DisConnect();
    peer.finish();
    ASSERT_EQ(commands.size(), 2 + cases.size());
    EXPECT_EQ(commands[2], "MDTM /hdd/movie/f0.ts");
}

TEST(Stovey, LostConnectionIsShownAndGivesNoDate)
{
    // The peer accepts the login at USER with 230, so Connect succeeds with an empty password. Its
    // script then returns, and the connection is gone before the first MDTM.
    ScriptedPeer peer([](ScriptedPeer &p) {
        p.sendPiece("220 hi\r\n");
        p.command();
        p.sendPiece("230 in\r\n");
    });
    cStovey dates;
    ASSERT_TRUE(dates.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QString(),
                              QString::number(peer.port())));
    QString title;
    QString text;
    int boxes = 0;
    // The box is modal and runs its own event loop inside FtpGetFileDate. This timer fires within
    // that loop every 20 ms, records the box's title and text, and accepts it so the lookup can
    // return.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            ++boxes;
            box->accept();
        }
    });
    answer.start(20);
    // The remaining lookups of a list fail quietly: one message for the lost connection.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dates.FtpGetFileDate(QStringLiteral("/hdd/movie/a.ts")), QString());
    EXPECT_EQ(title, QStringLiteral("FTP"));
    EXPECT_EQ(text, QStringLiteral("Connection with the server has been terminated"));
    // Four failed lookups, yet only one message.
    EXPECT_EQ(boxes, 1);
}

// The asynchronous session sends the dates' commands back to back and reads the replies in order:
// the peer reads all three before it answers one. A path with a line end is answered empty
// without being sent.
TEST(StoveySession, DatesArriveByKeyFromCommandsSentBackToBack)
{
    QList<QByteArray> commands;
    // The peer reads all three MDTMs before answering any, then writes the three replies in a
    // single send. The client must pair them with keys 7, 9 and 10 by the order they were sent.
    // The final read comes back empty, which the fixture's serve also treats as the client having
    // closed: nothing follows the replies.
    ScriptedPeer peer([&commands](ScriptedPeer &p) {
        p.sendPiece("220 hi\r\n");
        commands << p.command();
        p.sendPiece("331 password\r\n");
        commands << p.command();
        p.sendPiece("230 in\r\n");
        for (int i = 0; i < 3; ++i)
            commands << p.command();
        p.send("213 20231231235959\r\n550 No such file\r\n213 20070102030405\r\n");
        commands << p.command();
    });
    cStovey dates;
    QList<bool> opened;
    QMap<qint64, QString> answers;
    bool ended = false;
    QObject::connect(&dates, &cStovey::SessionOpened, [&](bool ok) { opened << ok; });
    QObject::connect(&dates, &cStovey::FileDate,
                     [&](qint64 key, const QString &date) { answers.insert(key, date); });
    QObject::connect(&dates, &cStovey::SessionEnded, [&] { ended = true; });
    dates.BeginSession(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                       QString::number(peer.port()));
    dates.AskFileDate(7, QStringLiteral("/hdd/movie/a.eit"));
    dates.AskFileDate(8, QStringLiteral("/hdd/movie/b.eit\r\nDELE /hdd/movie/c.ts"));
    dates.AskFileDate(9, QStringLiteral("/hdd/movie/b.ts"));
    dates.AskFileDate(10, QStringLiteral("/hdd/movie/c.eit"));
    dates.EndSession();
    // SessionEnded is the last signal, so once it fired every key must have its answer.
    ASSERT_TRUE(testsupport::waitFor([&] { return ended; }, 60000));
    EXPECT_EQ(opened, QList<bool>{true});
    const QMap<qint64, QString> expected{{7, QStringLiteral("20231231235959")},
                                         {8, QString()},
                                         {9, QString()},
                                         {10, QStringLiteral("20070102030405")}};
    EXPECT_EQ(answers, expected);
    peer.finish();
    EXPECT_EQ(commands, (QList<QByteArray>{"USER root", "PASS dreambox", "MDTM /hdd/movie/a.eit",
                                           "MDTM /hdd/movie/b.ts", "MDTM /hdd/movie/c.eit", ""}));
    // After SessionEnded the session no longer reports itself as running.
    EXPECT_FALSE(dates.SessionRuns());
}

// An FTP port that accepts but never answers: the caller's events run on, and a cancel ends the
// session at once with nothing more from it.
TEST(StoveySession, ACancelEndsASessionWithASilentServerAtOnce)
{
    bool closedByClient = false;
    // The peer never writes, not even a greeting. Its only read returns empty when the client
    // closes, which the test requires.
    ScriptedPeer peer([&closedByClient](ScriptedPeer &p) { closedByClient = p.command().isEmpty(); });
    int reported = 0;
    {
        cStovey dates;
        QObject::connect(&dates, &cStovey::SessionOpened, [&] { ++reported; });
        QObject::connect(&dates, &cStovey::FileDate, [&] { ++reported; });
        QObject::connect(&dates, &cStovey::SessionEnded, [&] { ++reported; });
        testsupport::StallProbe probe;
        dates.BeginSession(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                           QString::number(peer.port()));
        dates.AskFileDate(1, QStringLiteral("/hdd/movie/a.eit"));
        testsupport::settle(300);
        dates.CancelSession();
        EXPECT_FALSE(dates.SessionRuns());
        // The probe's longest stall must stay under its bound: neither BeginSession nor
        // CancelSession may hold the caller's event loop for long.
        EXPECT_LT(probe.longestStallMs(), testsupport::StallProbe::BoundMs());
    }
    peer.finish();
    EXPECT_TRUE(closedByClient);
    // Letting events run after the object is gone shows that no signal from the cancelled session
    // was still queued.
    testsupport::settle(100);
    EXPECT_EQ(reported, 0);
}

// Against a server that answers only the first of the commands sent back to back, the session
// waits a few seconds for the other replies, then asks the rest one at a time over a fresh
// session: every date arrives, long before the reply time-out.
TEST(StoveySession, AServerTakingOneCommandPerReadIsAskedOneAtATime)
{
    OneLinePerReadPeer peer;
    cStovey dates;
    QMap<qint64, QString> answers;
    bool ended = false;
    QObject::connect(&dates, &cStovey::FileDate,
                     [&](qint64 key, const QString &date) { answers.insert(key, date); });
    QObject::connect(&dates, &cStovey::SessionEnded, [&] { ended = true; });
    QElapsedTimer clock;
    clock.start();
    dates.BeginSession(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                       QString::number(peer.port()));
    QMap<qint64, QString> expected;
    for (int i = 1; i <= 5; ++i) {
        dates.AskFileDate(i, QStringLiteral("/hdd/movie/f%1").arg(i));
        expected.insert(i, QStringLiteral("2023010100000%1").arg(i));
    }
    dates.EndSession();
    ASSERT_TRUE(testsupport::waitFor([&] { return ended; }, 60000));
    EXPECT_EQ(answers, expected);
    // The whole run, fallback included, must stay under 30 s.
    EXPECT_LT(clock.elapsed(), 30000);
    // The peer records a session only when its connection ends, so wait until both are stored. The
    // first handled only f1 because f2 to f5 arrived in the same read and were dropped. The second
    // session asked f2 to f5 one per read.
    ASSERT_TRUE(testsupport::waitFor([&] { return peer.sessions().size() == 2; }));
    const QList<QList<QByteArray>> sessions = peer.sessions();
    EXPECT_EQ(sessions[0], (QList<QByteArray>{"USER root", "PASS dreambox", "MDTM /hdd/movie/f1"}));
    EXPECT_EQ(sessions[1],
              (QList<QByteArray>{"USER root", "PASS dreambox", "MDTM /hdd/movie/f2", "MDTM /hdd/movie/f3",
                                 "MDTM /hdd/movie/f4", "MDTM /hdd/movie/f5"}));
}

// A host that never completes the connect: a cancel ends the session's thread within a moment,
// not after the connect time-out.
TEST(StoveySession, ACancelEndsAConnectThatNeverCompletes)
{
    testsupport::FullListener full;
    // A port of 0 means no such listener could be made, so the test stops there.
    ASSERT_NE(full.port, 0);
    QObject receiver;
    // All five callbacks do nothing; only the thread's ending is checked.
    const qhs::stovey::FileDateWorker::Events events{[](bool) {}, [](qint64, const QString &) {},
                                                     [](const QString &) {}, [](qhs::stovey::DateFault) {},
                                                     [] {}};
    qhs::stovey::FileDateWorker worker({QStringLiteral("127.0.0.1"), QStringLiteral("root"),
                                        QStringLiteral("dreambox"), QString::number(full.port), 60000},
                                       &receiver, events);
    worker.start();
    testsupport::settle(300);
    // After 300 ms the worker must still be stuck in its connect, or the cancel would prove
    // nothing.
    ASSERT_TRUE(worker.isRunning());
    QElapsedTimer clock;
    clock.start();
    // Detach is the cancel. Both the wait result and the clock, started just before, must stay
    // within AtOnceMs.
    worker.Detach();
    EXPECT_TRUE(worker.wait(testsupport::AtOnceMs));
    EXPECT_LT(clock.elapsed(), testsupport::AtOnceMs);
}
