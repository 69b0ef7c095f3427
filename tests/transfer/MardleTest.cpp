// Mardle: transfers with the progress window against pyftpdlib.
#include "tests/transfer/FtpPeer.h"
#include "transfer/mardle/clsStart.h"
#include "transfer/mardle/frmMardle.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace transfertest;
using qhs::mardle::frmMardle;

namespace {

// Pending events are processed first, so a window that queued events have shown or closed is seen
// in its current state. Only a visible frmMardle counts: the first one found is returned, and a
// hidden window gives nullptr.
frmMardle *openWindow()
{
    QCoreApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<frmMardle *>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Every frmMardle is closed. Then the pending DeferredDelete events are sent, so any window queued
// for deletion is gone before the next look at the top-level widgets.
void closeWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<frmMardle *>(w))
            window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MardleTest : public ::testing::Test
{
protected:
    // Only the connection settings are set here, from the peer's port and its credentials. Each
    // test sets its own files and display flag.
    void SetUp() override
    {
        start.setIP(QStringLiteral("127.0.0.1"));
        start.setPort(QString::number(server.port()));
        start.setUserName(QStringLiteral("root"));
        start.setPassword(QStringLiteral("dreambox"));
    }
    // Without this, a window that one test keeps open would be found by openWindow in the next
    // test.
    void TearDown() override { closeWindows(); }

    // The core's FTP client reads the port as a signed 16-bit number.
    FtpPeer server{QStringLiteral("root"), QStringLiteral("dreambox"), 65536, true};
    QTemporaryDir folder;
    clsStart start;
};

} // namespace

TEST_F(MardleTest, DownloadLogsEachStepAndKeepsTheWindowWhenAsked)
{
    // This is 100000 bytes, and the same figure is used below for the size line of the log.
    const QByteArray content = pattern(100000, 'm');
    server.put(QStringLiteral("/hdd/movie/x.ts"), content);
    start.setRemoteFile(QStringLiteral("/hdd/movie/x.ts"));
    start.setLocalFile(folder.filePath(QStringLiteral("x.ts")));
    // With the display flag set, the window stays open after GetFile returns, so the log can be
    // read afterwards.
    start.setDisplayMessage(true);
    EXPECT_TRUE(start.GetFile());
    EXPECT_EQ(readAll(folder.filePath(QStringLiteral("x.ts"))), content);

    frmMardle *window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Download"));
    EXPECT_EQ(window->findChild<QPushButton *>(QStringLiteral("cmdCommand"))->text(),
              QStringLiteral("&Schließen"));
    const QStringList log = window->findChild<QPlainTextEdit *>(QStringLiteral("txtMessage"))
                                ->toPlainText()
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Six lines: connecting, connected, start, bytes moved, duration and success. An extra or
    // empty line fails this check.
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], QStringLiteral("Verbinde mit 127.0.0.1..."));
    EXPECT_EQ(log[1], QStringLiteral("Verbindung mit 127.0.0.1 hergestellt..."));
    EXPECT_TRUE(log[2].startsWith(QLatin1String("Download von /hdd/movie/x.ts gestartet um ")));
    // The expected text is built with FormatTransferSize, so the check does not depend on the
    // locale's number format.
    EXPECT_EQ(log[3], frmMardle::FormatTransferSize(100000) + QStringLiteral(" von ") +
                          frmMardle::FormatTransferSize(100000) + QStringLiteral(" übertragen."));
    // Durations are hh:mm:ss, so the prefix 00:00:0 holds only for a download that took under ten
    // seconds.
    EXPECT_TRUE(log[4].startsWith(QLatin1String("Downloaddauer: 00:00:0")));
    EXPECT_TRUE(log[5].startsWith(QLatin1String("Download erfolgreich beendet um ")));
    // Clicking the close button ends the kept window; openWindow then finds no visible one.
    window->findChild<QPushButton *>(QStringLiteral("cmdCommand"))->click();
    EXPECT_EQ(openWindow(), nullptr);
}

// No display flag is set on this fresh fixture, and the window is checked to be gone after each
// call.
TEST_F(MardleTest, UploadAndTextWithoutDisplayCloseTheWindow)
{
    const QByteArray content = pattern(50000, 'u');
    {
        QFile local(folder.filePath(QStringLiteral("up.bin")));
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
        local.write(content);
    }
    start.setLocalFile(folder.filePath(QStringLiteral("up.bin")));
    start.setRemoteFile(QStringLiteral("/tmp/up.bin"));
    // The tmp folder is created under the server root so the upload has a target directory.
    QDir(server.root()).mkpath(QStringLiteral("tmp"));
    EXPECT_TRUE(start.PutFile());
    EXPECT_EQ(readAll(server.root() + QStringLiteral("/tmp/up.bin")), content);
    EXPECT_EQ(openWindow(), nullptr);

    server.put(QStringLiteral("/tmp/quillhaven"), "<result>ok</result>");
    start.setRemoteFile(QStringLiteral("/tmp/quillhaven"));
    EXPECT_EQ(start.GetTextFile(), QStringLiteral("<result>ok</result>"));
    EXPECT_EQ(openWindow(), nullptr);
}

TEST_F(MardleTest, FailuresReturnFalseWithTheirLogLines)
{
    // A remote file that is not there: the client's error text, false.
    start.setRemoteFile(QStringLiteral("/hdd/movie/none.ts"));
    start.setLocalFile(folder.filePath(QStringLiteral("none.ts")));
    start.setDisplayMessage(true);
    EXPECT_FALSE(start.GetFile());
    frmMardle *window = openWindow();
    ASSERT_NE(window, nullptr);
    QString log = window->findChild<QPlainTextEdit *>(QStringLiteral("txtMessage"))->toPlainText();
    EXPECT_FALSE(log.contains(QLatin1String("erfolgreich")));
    // The reason is logged, not an empty line.
    EXPECT_TRUE(log.contains(QLatin1String("The file is not on the receiver: /hdd/movie/none.ts")))
        << log.toStdString();
    // A doubled newline would mean an empty log line.
    EXPECT_FALSE(log.contains(QLatin1String("\n\n")));
    // The first window is closed first, so openWindow below finds the window of the second
    // attempt.
    closeWindows();

    // The display flag set above still holds, so this failed login also leaves its window.
    start.setPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(start.GetFile());
    window = openWindow();
    ASSERT_NE(window, nullptr);
    log = window->findChild<QPlainTextEdit *>(QStringLiteral("txtMessage"))->toPlainText();
    // The log stops after the failed connection line: no download start is logged when the login
    // fails.
    EXPECT_EQ(log, QStringLiteral("Verbinde mit 127.0.0.1...\nVerbindung mit 127.0.0.1 fehlgeschlagen...\n"));
    // A failed login gives an empty text.
    EXPECT_EQ(start.GetTextFile(), QString());
}

// Closing the window during a transfer stops the transfer (the connection is closed), it does not
// just hide the window while the file goes on to its end.
TEST_F(MardleTest, ClosingTheWindowStopsTheTransfer)
{
    // 40 << 20 is 41,943,040 bytes, large enough that the transfer is still running when the timer
    // fires.
    const qsizetype size = 40 << 20;
    server.put(QStringLiteral("/hdd/movie/big.ts"), pattern(size, 'b'));
    start.setRemoteFile(QStringLiteral("/hdd/movie/big.ts"));
    start.setLocalFile(folder.filePath(QStringLiteral("big.ts")));
    start.setDisplayMessage(true);
    QTimer closer;
    // The timer can only fire while GetFile lets the event loop run.
    closer.setInterval(1);
    // Closed as soon as the first blocks have arrived.
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<frmMardle *>(w);
            // A progress value above zero shows that blocks have arrived before the close.
            if (window && window->isVisible() && window->findChild<QProgressBar *>()->value() > 0)
                window->close();
        }
    });
    closer.start();
    EXPECT_FALSE(start.GetFile());
    closer.stop();
    // A file smaller than the remote one shows the transfer ended early.
    EXPECT_LT(QFileInfo(folder.filePath(QStringLiteral("big.ts"))).size(), size);
}

// Cancel pressed while the new window is not shown yet (the call yields before showing it): the
// call sees the cancel, moves nothing and returns its failure; the window goes only afterwards.
TEST_F(MardleTest, CancelBeforeTheWindowIsShownEndsTheCallCleanly)
{
    server.put(QStringLiteral("/hdd/movie/in.bin"), pattern(20000, 'c'));
    {
        QFile local(folder.filePath(QStringLiteral("out.bin")));
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
        // This 20000-byte file is the source for the PutFile case.
        local.write(pattern(20000, 'o'));
    }
    const struct
    {
        const char *name;
        std::function<bool(clsStart &)> call;
        const char *localFile;
        const char *remoteFile;
    } cases[] = {
        {"GetFile", [](clsStart &s) { return s.GetFile(); }, "in.bin", "/hdd/movie/in.bin"},
        {"PutFile", [](clsStart &s) { return s.PutFile(); }, "out.bin", "/hdd/movie/out.bin"},
        {"GetTextFile", [](clsStart &s) { return !s.GetTextFile().isEmpty(); }, "", "/hdd/movie/in.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start.setLocalFile(folder.filePath(QString::fromLatin1(c.localFile)));
        start.setRemoteFile(QString::fromLatin1(c.remoteFile));
        start.setDisplayMessage(true);
        int pressed = 0;
        // A zero-delay shot runs at the first event processing inside the call. At that point the
        // window exists but is not yet visible, so only hidden windows are clicked.
        QTimer::singleShot(0, [&pressed] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *window = qobject_cast<frmMardle *>(w); window && !window->isVisible()) {
                    window->findChild<QPushButton *>(QStringLiteral("cmdCommand"))->click();
                    ++pressed;
                }
        });
        EXPECT_FALSE(c.call(start));
        // Exactly one press means exactly one hidden window existed at that moment.
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(openWindow(), nullptr);
        // Deferred deletions are flushed, so a window still waiting for deletion would not hide a
        // leak in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList left = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(left.cbegin(), left.cend(),
                                 [](QWidget *w) { return qobject_cast<frmMardle *>(w) != nullptr; }));
    }
    // The cancelled download created no local file, and the cancelled upload left nothing on the
    // server.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("in.bin"))));
    EXPECT_FALSE(QFileInfo::exists(server.root() + QStringLiteral("/hdd/movie/out.bin")));
}

TEST(MardleFormat, TransferSizesHaveOneDecimal)
{
    // The locale is fixed to US English so the group separator is a comma and the decimal mark is
    // a point.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(frmMardle::FormatTransferSize(QString()), QString());
    // 1000 stays in bytes with one decimal, 1536 / 1024 gives 1.5 KB, and 5 × 1024³ gives 5.0 GB.
    EXPECT_EQ(frmMardle::FormatTransferSize(1000), QStringLiteral("1,000.0 Bytes"));
    EXPECT_EQ(frmMardle::FormatTransferSize(1536), QStringLiteral("1.5 KB"));
    EXPECT_EQ(frmMardle::FormatTransferSize(Q_INT64_C(5) * 1024 * 1024 * 1024), QStringLiteral("5.0 GB"));
}
