// Stovey: file dates by MDTM, against pyftpdlib and a scripted peer.
#include "core/errors/RunTimeError.h"
#include "tests/transfer/FtpPeer.h"
#include "transfer/stovey/cStovey.h"

#include <QApplication>
#include <QDateTime>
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
