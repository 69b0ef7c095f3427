// Stovey: file dates by MDTM, against pyftpdlib and a scripted peer.
#include "core/errors/RunTimeError.h"
#include "tests/support/StallProbe.h"
#include "tests/support/WaitFor.h"
#include "tests/transfer/FtpPeer.h"
#include "transfer/stovey/cStovey.h"

#include <QApplication>
#include <QDateTime>
#include <QMap>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace transfertest;

namespace {

void setModified(const QString &path, const QDateTime &utc)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(utc, QFileDevice::FileModificationTime));
}

} // namespace

TEST(Stovey, DatesOfFilesOnTheReceiverOverOneSessionPerObject)
{
    FtpPeer server;
    server.put(QStringLiteral("/hdd/movie/a.ts"), "a");
    server.put(QStringLiteral("/hdd/movie/b.eit"), "b");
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
        p.command();
    });
    cStovey dates;
    ASSERT_TRUE(dates.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                              QString::number(peer.port())));
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(dates.FtpGetFileDate(QStringLiteral("/hdd/movie/f%1.ts").arg(i)), cases[i].date) << i;
    dates.DisConnect();
    ASSERT_EQ(commands.size(), 2 + cases.size());
    EXPECT_EQ(commands[2], "MDTM /hdd/movie/f0.ts");
}

TEST(Stovey, LostConnectionIsShownAndGivesNoDate)
{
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
    EXPECT_EQ(boxes, 1);
}

// The asynchronous session sends the dates' commands back to back and reads the replies in order:
// the peer reads all three before it answers one. A path with a line end is answered empty
// without being sent.
TEST(StoveySession, DatesArriveByKeyFromCommandsSentBackToBack)
{
    QList<QByteArray> commands;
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
    EXPECT_FALSE(dates.SessionRuns());
}

// An FTP port that accepts but never answers: the caller's events run on, and a cancel ends the
// session at once with nothing more from it.
TEST(StoveySession, ACancelEndsASessionWithASilentServerAtOnce)
{
    bool closedByClient = false;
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
        EXPECT_LT(probe.longestStallMs(), testsupport::StallProbe::BoundMs());
    }
    peer.finish();
    EXPECT_TRUE(closedByClient);
    testsupport::settle(100);
    EXPECT_EQ(reported, 0);
}
