// Hallock against a loopback HTTP peer that answers from a script, piece by piece.
#include "tests/transfer/FtpPeer.h"
#include "transfer/hallock/clsDownload.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using transfertest::readAll;

namespace {

// Answers one request with the given pieces, 30 ms apart, then closes (unless told to stay).
class HttpPeer : public QObject
{
public:
    explicit HttpPeer(QList<QByteArray> pieces, bool closeAtEnd = true)
        : m_pieces(std::move(pieces)), m_closeAtEnd(closeAtEnd)
    {
        // Port 0 lets the system pick a free loopback port, which port() reads back for the tests'
        // addresses.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Only one client is served: a second connection would replace m_client, and the
            // pieces already sent would not reach it.
            m_client = m_server.nextPendingConnection();
            QObject::connect(m_client, &QTcpSocket::readyRead, this, [this] {
                request += m_client->readAll();
                // The pieces go out only after the blank line that ends the request's header, and
                // m_started keeps request bytes that arrive later from starting the sequence a
                // second time.
                if (request.contains("\r\n\r\n") && !m_started) {
                    m_started = true;
                    sendNext();
                }
            });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    // Every byte the client sent, so that the tests can compare the exact request line and header.
    QByteArray request;

private:
    void sendNext()
    {
        if (!m_client)
            return;
        // When the list runs out the peer closes, which is what ends a body that has no length;
        // with closeAtEnd false the connection stays open, so only the client can end it.
        if (m_pieces.isEmpty()) {
            if (m_closeAtEnd)
                m_client->disconnectFromHost();
            return;
        }
        // Each piece is written and flushed on its own, and the next one follows 30 ms later, so
        // the client sees the pieces as separate reads, for example a header cut in the middle of
        // a field name.
        m_client->write(m_pieces.takeFirst());
        m_client->flush();
        QTimer::singleShot(30, this, [this] { sendNext(); });
    }

    QTcpServer m_server;
    QTcpSocket *m_client = nullptr;
    QList<QByteArray> m_pieces;
    bool m_closeAtEnd;
    bool m_started = false;
};

// What a download reported, in order.
struct Outcome
{
    // Signal names in the order they arrived, such as "Start" then "Finished", so a second end or
    // a missing start shows up.
    QStringList events;
    // Each Progress as (bytes so far, announced size).
    QList<QPair<qint64, qint64>> progress;
    QString failure;
};

// Starts the download and runs a local loop until 200 ms after Finished or DownloadFailed, or at
// most 15 s; when DoDownload's return differs from expectStart it returns the empty outcome
// without waiting.
Outcome run(clsDownload &download, const QString &url, const QString &file, bool expectStart = true)
{
    Outcome outcome;
    QEventLoop loop;
    QObject::connect(&download, &clsDownload::Start, &loop,
                     [&] { outcome.events << QStringLiteral("Start"); });
    QObject::connect(&download, &clsDownload::Progress, &loop, [&](qint64 bytes, qint64 size) {
        outcome.progress.append({bytes, size});
    });
    QObject::connect(&download, &clsDownload::Finished, &loop, [&] {
        outcome.events << QStringLiteral("Finished");
        QTimer::singleShot(200, &loop, &QEventLoop::quit); // a second end would show up meanwhile
    });
    QObject::connect(&download, &clsDownload::DownloadFailed, &loop, [&](const QString &why) {
        outcome.events << QStringLiteral("Failed");
        outcome.failure = why;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    if (download.DoDownload(url, file) != expectStart)
        return outcome;
    loop.exec();
    // The connections capture the local outcome, so they are removed before it goes out of scope.
    QObject::disconnect(&download, nullptr, &loop, nullptr);
    return outcome;
}

// 70000 bytes from the seed 'h', large enough to arrive in several reads.
const QByteArray body = transfertest::pattern(70000, 'h');

} // namespace

TEST(Hallock, SplitHeaderAndBodyArriveWholeWithTheirLength)
{
    // The header is cut inside "Content-Length", and the blank line arrives together with the
    // first 1000 body bytes, so the first Progress must already be (1000, 70000).
    HttpPeer peer({"HTTP/1.1 200 OK\r\nContent-Len", "gth: 70000\r\nServer: test\r\n",
                   "\r\n" + body.left(1000), body.mid(1000)});
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Update.exe"));
    {
        // An older file under the same name must be replaced: afterwards the file has to equal the
        // body exactly.
        QFile stale(file);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("an older download that must not stay in front");
    }
    clsDownload download;
    const Outcome outcome = run(
        download, QStringLiteral("HTTP://127.0.0.1:%1/QuillhavenSuite/Update.exe").arg(peer.port()), file);
    EXPECT_EQ(outcome.events, (QStringList{QStringLiteral("Start"), QStringLiteral("Finished")}));
    EXPECT_EQ(readAll(file), body);
    ASSERT_FALSE(outcome.progress.isEmpty());
    EXPECT_EQ(outcome.progress.first(), (QPair<qint64, qint64>(1000, 70000)));
    EXPECT_EQ(outcome.progress.last(), (QPair<qint64, qint64>(70000, 70000)));
    EXPECT_EQ(peer.request,
              QStringLiteral("GET /QuillhavenSuite/Update.exe HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                             "Accept: */*\r\nConnection: close\r\n\r\n")
                  .arg(peer.port())
                  .toLatin1());
}

TEST(Hallock, BodiesWithoutLengthOrInChunksAreWrittenAsSent)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> pieces;
        QByteArray expected;
        qint64 announced;
    };
    // In the chunked case the size "1" and "5;ext=1" arrive in separate pieces and join to hex 15,
    // which is 21 bytes: ", the world! and more"; the extension after ';' is not part of the size.
    const Case cases[] = {
        {"no length: the close ends the body",
         {"HTTP/1.0 200 OK\r\n\r\nfirst ", "second"},
         "first second",
         0},
        {"chunked, sizes split across pieces",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "lo\r\n1",
          "5;ext=1\r\n, the world! and more\r\n", "0\r\n\r\n"},
         "hello, the world! and more",
         0},
        {"empty body", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer(c.pieces);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Update.exe"));
        clsDownload download;
        // An address without a scheme or a path must still give a request for "/".
        const Outcome outcome = run(download, QStringLiteral("127.0.0.1:%1").arg(peer.port()), file);
        EXPECT_EQ(outcome.events, (QStringList{QStringLiteral("Start"), QStringLiteral("Finished")}));
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(readAll(file), c.expected);
        // A body of zero bytes may report no Progress at all; when Progress is reported, the size
        // is 0 because no length was announced.
        if (!outcome.progress.isEmpty()) {
            EXPECT_EQ(outcome.progress.last().second, c.announced);
        }
        EXPECT_TRUE(peer.request.startsWith("GET / HTTP/1.1\r\n")) << peer.request.constData();
    }
}

TEST(Hallock, FailuresLeaveNoFileAndEndTheWait)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> pieces;
        const char *failureContains;
    };
    // In the second case "300 bytes" is only 9 bytes, hence "after 9 of 1000"; in the last case
    // the peer closes at once after reading the request.
    const Case cases[] = {
        {"404 is no file", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, "404"},
        {"closed before the length was reached",
         {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", "300 bytes"},
         "after 9 of 1000"},
        {"closed before the last chunk",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
         "closed"},
        {"closed without an answer", {}, "without an answer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer(c.pieces);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Update.exe"));
        clsDownload download;
        const Outcome outcome =
            run(download, QStringLiteral("http://127.0.0.1:%1/u.exe").arg(peer.port()), file);
        // Exactly one failure, last, and no Finished, and a partial or error file must not be left
        // behind.
        EXPECT_EQ(outcome.events.last(), QStringLiteral("Failed"));
        EXPECT_EQ(outcome.events.count(QStringLiteral("Failed")), 1);
        EXPECT_FALSE(outcome.events.contains(QStringLiteral("Finished")));
        EXPECT_TRUE(outcome.failure.contains(QLatin1String(c.failureContains)))
            << outcome.failure.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST(Hallock, RefusedConnectionAndWriteErrorAreReported)
{
    QTemporaryDir folder;
    clsDownload refused;
    // Nothing listens on that port, so the connection is refused before any Start.
    Outcome outcome =
        run(refused, QStringLiteral("http://127.0.0.1:%1/u.exe").arg(testsupport::freeLoopbackPort()),
            folder.filePath(QStringLiteral("u.exe")));
    EXPECT_EQ(outcome.events, QStringList{QStringLiteral("Failed")});

    // The target folder does not exist, so writing fails only after the answer has begun: Start
    // and then Failed.
    HttpPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n", body.left(20000), body.mid(20000)});
    clsDownload unwritable;
    outcome = run(unwritable, QStringLiteral("http://127.0.0.1:%1/u.exe").arg(peer.port()),
                  folder.filePath(QStringLiteral("missing/folder/u.exe")));
    EXPECT_EQ(outcome.events, (QStringList{QStringLiteral("Start"), QStringLiteral("Failed")}));
    EXPECT_TRUE(outcome.failure.startsWith(QLatin1String("Cannot write"))) << outcome.failure.toStdString();
}

TEST(Hallock, AbortEndsTheTransferWithoutAnEvent)
{
    // The peer announces 70000 bytes, sends 100 and keeps the connection open, so neither the
    // length nor a close can end the transfer; only the abort can.
    HttpPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n", body.left(100)}, false);
    QTemporaryDir folder;
    clsDownload download;
    QStringList events;
    QObject::connect(&download, &clsDownload::Finished, [&] { events << QStringLiteral("Finished"); });
    QObject::connect(&download, &clsDownload::DownloadFailed, [&] { events << QStringLiteral("Failed"); });
    QEventLoop loop;
    // The abort happens at the first Progress, and the loop then runs 300 ms longer so that a late
    // Finished or Failed would still be counted.
    QObject::connect(&download, &clsDownload::Progress, &loop, [&] {
        download.AbortDownload();
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(download.DoDownload(QStringLiteral("http://127.0.0.1:%1/u.exe").arg(peer.port()),
                                    folder.filePath(QStringLiteral("u.exe"))));
    loop.exec();
    EXPECT_TRUE(events.isEmpty());
}

TEST(Hallock, UnusableAddressShowsTheMessageAndReturnsFalse)
{
    QString shown;
    // The zero timer fires once events are processed, that is inside the message box's own loop;
    // it records the text and closes the box. Without a box, shown stays empty and the check below
    // fails.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    clsDownload download;
    QTemporaryDir folder;
    EXPECT_FALSE(
        download.DoDownload(QStringLiteral("http:///path"), folder.filePath(QStringLiteral("u.exe"))));
    EXPECT_TRUE(shown.startsWith(QLatin1String("Fehler!\r\nError: 5\r\n"))) << shown.toStdString();
}

// The update list comes over plain HTTP: an address that could add lines to the request, name
// another scheme or smuggle a login is refused before anything is sent.
TEST(Hallock, AddressesThatCouldChangeTheRequestAreRefused)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort());
    // Line breaks that would add a header or a second request, a space, a control character,
    // another scheme and a login in the address.
    for (const QString &address :
         {base + "/u.exe\r\nX-Injected: 1", base + "/u.exe\nGET /other HTTP/1.1", base + "/a b.exe",
          base + "/u\x01.exe", QStringLiteral("ftp://127.0.0.1/u.exe"),
          QStringLiteral("http://user@127.0.0.1/u.exe")}) {
        SCOPED_TRACE(address.toStdString());
        QString shown;
        // A fresh timer for each address, because each refusal shows its own box.
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        clsDownload download;
        QTemporaryDir folder;
        EXPECT_FALSE(download.DoDownload(address, folder.filePath(QStringLiteral("u.exe"))));
        EXPECT_TRUE(shown.startsWith(QLatin1String("Fehler!\r\nError: 5\r\n"))) << shown.toStdString();
    }
    // Pending connection attempts are processed first, so an attempt that reached the listener
    // would show up here as a pending connection.
    QCoreApplication::processEvents();
    EXPECT_FALSE(listener.hasPendingConnections());
}
