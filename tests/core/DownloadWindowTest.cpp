// The update download window against a loopback HTTP server: progress, the finished download with
// its signature beside it, abort (No and Yes), and failures. Also the progress bar's drawing.
#include "CoreFixture.h"
#include "DialogScript.h"

#include "core/update/frmDownload.h"
#include "tests/support/PrintQString.h"
#include "transfer/hallock/clsDownload.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Serves a few fixed paths on 127.0.0.1: "/ok.exe" (300 bytes in three pieces) and its ".sig",
// "/nosig.exe" (no signature), "/stall.exe" (100 of 100000 bytes, then silence), anything else 404.
// A piece goes out only when the test asks for it, so that each is its own progress report however
// busy the machine is.
class LoopbackServer : public QObject
{
public:
    LoopbackServer()
    {
        // One newConnection signal can stand for several queued connections, so the loop takes
        // them all; each socket is served again on every readyRead, since a request may arrive in
        // several chunks.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    static QByteArray body() { return QByteArray(300, 'x'); }
    // A new download's pieces: none asked for yet.
    void expectPieces()
    {
        // Drops the previous run's socket and any pending ask, so a piece asked for in one run
        // cannot go out in the next.
        m_pieces = nullptr;
        m_pieceAsked = false;
    }
    // The next of the three pieces; asked before the request came, the first goes out with it.
    void sendNextPiece()
    {
        // No request has arrived yet: the ask is remembered and serve() honours it as soon as the
        // request comes.
        if (!m_pieces) {
            m_pieceAsked = true;
            return;
        }
        // After the third piece the socket is closed, so later asks do nothing.
        if (m_piecesSent >= 3)
            return;
        // Piece n is bytes n*100 to n*100+99 of the body, e.g. the second piece is bytes 100 to
        // 199.
        m_pieces->write(body().mid(m_piecesSent * 100, 100));
        // Closing after the third piece ends the 300 bytes the header promised.
        if (++m_piecesSent == 3)
            m_pieces->disconnectFromHost();
    }
    QStringList requests;

private:
    void serve(QTcpSocket *socket)
    {
        // Bytes are gathered per socket until the blank line that ends the request headers has
        // arrived.
        m_buffer[socket] += socket->readAll();
        if (!m_buffer[socket].contains("\r\n\r\n"))
            return;
        // The path is the second space-separated word of the request line, e.g. "GET /ok.exe
        // HTTP/1.1" gives "/ok.exe"; value(1) yields an empty array if there is no such word.
        const QByteArray path = m_buffer[socket].split(' ').value(1);
        requests << QString::fromLatin1(path);
        if (path == "/ok.exe" || path == "/nosig.exe") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n");
            m_pieces = socket;
            m_piecesSent = 0;
            // exchange clears the flag as it reads it, so an early ask sends exactly one piece.
            if (std::exchange(m_pieceAsked, false))
                sendNextPiece();
        } else if (path == "/ok.exe.sig") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n" + QByteArray(64, 's'));
            socket->disconnectFromHost();
        } else if (path == "/stall.exe") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            // Only 100 of the promised 100000 bytes arrive, 50 ms later, and the socket stays
            // open, so the download stays in progress until it is aborted.
            QTimer::singleShot(50, socket, [socket] { socket->write(QByteArray(100, 'y')); });
        } else {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot Found");
            socket->disconnectFromHost();
        }
    }
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
    // QPointer turns null if the socket is destroyed, and starts null so sendNextPiece knows no
    // request has come yet.
    QPointer<QTcpSocket> m_pieces;
    int m_piecesSent = 0;
    bool m_pieceAsked = false;
};

class DownloadWindow : public coretest::CoreTest
{
protected:
    struct Outcome
    {
        // How often each of the window's two end signals fired; more than one would show a double
        // report.
        int finished = 0;
        int errors = 0;
        QStringList statusAtProgress;
        QString finalStatus;
        bool abortEnabledAtProgress = false;
    };
    // Shows the window modally; `onProgress` runs after the window handled each progress report.
    Outcome run(const QString &url, std::function<void(qhs::frmDownload &)> onProgress = {})
    {
        Outcome outcome;
        server.expectPieces();
        // The window and every connection below are parented to it, so the lambdas' by-reference
        // captures of `outcome`, `status` and `window` stay valid only for this call.
        qhs::frmDownload window;
        window.URL = url;
        window.LocalFile = localFile();
        auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
        // Either end signal closes the modal loop, so exec() returns.
        QObject::connect(&window, &qhs::frmDownload::DownloadFinished, &window, [&] {
            ++outcome.finished;
            window.done(0);
        });
        QObject::connect(&window, &qhs::frmDownload::DownloadError, &window, [&] {
            ++outcome.errors;
            window.done(0);
        });
        // The window's own download object exists once the load has run.
        QTimer::singleShot(5, &window, [&] {
            // If no download object is found, no progress is recorded and only the single piece
            // asked for below is sent.
            if (auto *download = window.findChild<clsDownload *>())
                QObject::connect(download, &clsDownload::Progress, &window, [&] {
                    outcome.statusAtProgress << status->text();
                    outcome.abortEnabledAtProgress =
                        window.findChild<QPushButton *>(QStringLiteral("cmdAbort"))->isEnabled();
                    if (onProgress)
                        onProgress(window);
                    // Each report asks for the next piece, so every piece becomes its own report.
                    server.sendNextPiece();
                });
            server.sendNextPiece();
        });
        // Closes the window after ten seconds if neither end signal came.
        QTimer::singleShot(10000, &window, [&] { window.done(0); }); // never hang
        window.exec();
        // The label is a child of the window, which lives until this function returns.
        outcome.finalStatus = status->text();
        return outcome;
    }
    QString localFile() const { return home() + QStringLiteral("/Update.exe"); }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file reads as empty, so content checks fail instead of erroring.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    LoopbackServer server;
    dialogtest::DialogScript answerer;
    void SetUp() override
    {
        CoreTest::SetUp();
        answerer.ignore(QStringLiteral("frmDownload"));
    }
};

} // namespace

// Its caption and button speak the language chosen, as its status texts do.
TEST_F(DownloadWindow, CaptionAndButtonSpeakTheLanguageChosen)
{
    const struct
    {
        const char *language, *caption, *abort;
    } cases[] = {
        {"Resource.German", "Update-Paket herunterladen", "&Abbrechen"},
        {"Resource.English", "Download Update Package", "&Abort"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.language);
        // The language is set before the window is built, and the caption is read straight after
        // construction.
        qhs::LanguageId = QString::fromLatin1(each.language);
        const qhs::frmDownload window;
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(each.caption));
        EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("cmdAbort"))->text(),
                  QString::fromUtf8(each.abort));
    }
}

TEST_F(DownloadWindow, DownloadsInstallerAndSignatureWithProgress)
{
    const Outcome outcome = run(server.url("/ok.exe"));
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_EQ(outcome.errors, 0);
    // Three pieces of 100 bytes give three reports, each showing the running total against 300.
    EXPECT_EQ(outcome.statusAtProgress,
              (QStringList{QStringLiteral("100 von 300 Bytes"), QStringLiteral("200 von 300 Bytes"),
                           QStringLiteral("300 von 300 Bytes")}));
    EXPECT_TRUE(outcome.abortEnabledAtProgress);
    EXPECT_EQ(outcome.finalStatus, QStringLiteral("Download beendet."));
    EXPECT_EQ(read(localFile()), LoopbackServer::body());
    // The signature is fetched from the installer's address plus ".sig" and saved beside the local
    // file.
    EXPECT_EQ(read(localFile() + QStringLiteral(".sig")), QByteArray(64, 's'));
    EXPECT_EQ(server.requests, (QStringList{QStringLiteral("/ok.exe"), QStringLiteral("/ok.exe.sig")}));
    EXPECT_EQ(answerer.unexpected, 0);
}

TEST_F(DownloadWindow, MissingSignatureStillFinishesAndLeavesNoStaleOne)
{
    // A leftover signature is written first; after the ".sig" request gets 404 it must be gone.
    QFile stale(localFile() + QStringLiteral(".sig"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    const Outcome outcome = run(server.url("/nosig.exe"));
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_EQ(read(localFile()), LoopbackServer::body());
    EXPECT_FALSE(QFile::exists(localFile() + QStringLiteral(".sig")));
}

TEST_F(DownloadWindow, AbortAnsweredNoGoesOnYesRaisesError)
{
    // Answers are used in order: the first abort question gets No, the second Yes.
    answerer.then([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("msgAbortDownload"));
        static_cast<QMessageBox *>(dialog)->button(QMessageBox::No)->click();
    });
    answerer.then(
        [](QWidget *dialog) { static_cast<QMessageBox *>(dialog)->button(QMessageBox::Yes)->click(); });
    bool enabledAfterNo = false;
    const Outcome outcome = run(server.url("/stall.exe"), [&](qhs::frmDownload &window) {
        auto *abort = window.findChild<QPushButton *>(QStringLiteral("cmdAbort"));
        // The clicks are deferred with a zero timer so they run after the progress handler
        // returns; each raises a question the script answers.
        QTimer::singleShot(0, &window, [&window, abort, &enabledAfterNo] {
            abort->click(); // No
            // After No the button must still be enabled so the user can abort again.
            enabledAfterNo = abort->isEnabled();
            abort->click(); // Yes
        });
    });
    EXPECT_TRUE(enabledAfterNo);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_EQ(outcome.finalStatus, QStringLiteral("Download abgebrochen."));
}

TEST_F(DownloadWindow, FailuresRaiseDownloadError)
{
    // Not found: the user is told, the owner gets DownloadError, no file is left.
    answerer.then([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("msgDownloadFailed"));
        static_cast<QMessageBox *>(dialog)->accept();
    });
    // "/gone.exe" falls into the server's 404 branch.
    Outcome outcome = run(server.url("/gone.exe"));
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_FALSE(QFile::exists(localFile()));

    // An address that can't be started: Hallock's own message, then DownloadError at load.
    answerer.then([](QWidget *dialog) { static_cast<QMessageBox *>(dialog)->accept(); });
    // "notaport" is no port number, so the address cannot be started and the server never sees a
    // request.
    outcome = run(QStringLiteral("http://127.0.0.1:notaport/x.exe"));
    EXPECT_EQ(outcome.errors, 1);
    // seen counts across both runs: one message box each.
    EXPECT_EQ(answerer.seen.size(), 2);
    EXPECT_EQ(answerer.unexpected, 0);
}

TEST(frmDownloadBar, PercentAndBar)
{
    const struct
    {
        qint64 value, maximum;
        int percent; // -1: nothing drawn
    } cases[] = {{1, 3, 33}, {199, 200, 100}, {1, 200, 1}, {5, 3, 100},
                 {7, 0, -1}, {0, 10, -1},     {-4, 10, -1}};
    QLabel target;
    target.setFixedSize(200, 20);
    for (const auto &c : cases) {
        qhs::frmDownload::DrawProgressBar(&target, c.value, 0, c.maximum, false);
        const QImage image = target.pixmap().toImage();
        ASSERT_EQ(image.width(), 200);
        const QColor blue(0, 0, 192);
        if (c.percent < 0) {
            EXPECT_NE(image.pixelColor(0, 10), blue) << c.value << "/" << c.maximum;
            continue;
        }
        // The bar spans percent of 200 pixels, e.g. 33% gives 66 pixels, so column 65 is blue and
        // column 66 is not.
        const int bar = c.percent * 2;
        EXPECT_EQ(image.pixelColor(bar - 1, 10), blue) << c.value << "/" << c.maximum;
        // At 100% the bar fills all 200 columns and there is no column past it to check.
        if (bar < 200) {
            EXPECT_NE(image.pixelColor(bar, 10), blue) << c.value << "/" << c.maximum;
        }
    }
    EXPECT_EQ(qhs::frmDownload::Percent(1, 3), 33);
    EXPECT_EQ(qhs::frmDownload::Percent(1, 200), 1);
    // 1/3 gives 33 and 1/200 gives 1, so halves round up; a zero maximum reports 100 instead of
    // dividing by zero.
    EXPECT_EQ(qhs::frmDownload::Percent(1, 0), 100);
}

TEST(frmDownloadBar, TextIsWhiteOverTheBarAndBlackBesideIt)
{
    QLabel target;
    target.setFixedSize(200, 24);
    // Counts matching pixels over the whole height in columns 60 to 139, where the text is looked
    // for.
    const auto count = [&](auto predicate) {
        const QImage image = target.pixmap().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 60; x < 140; ++x)
                n += predicate(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    const auto white = [](const QColor &c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    const auto black = [](const QColor &c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    // At 100% the bar covers the middle, so the text there must be white with no black pixels.
    qhs::frmDownload::DrawProgressBar(&target, 100, 0, 100, true);
    EXPECT_GT(count(white), 0);
    EXPECT_EQ(count(black), 0);
    // At 1% the bar is about two pixels wide, so the text in the middle lies beside it and is
    // drawn black.
    qhs::frmDownload::DrawProgressBar(&target, 1, 0, 100, true);
    EXPECT_GT(count(black), 0);
}
