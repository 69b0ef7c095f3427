// The download queue in the window with the real download server against the simulated receiver:
// rows in turn, a drop mid-file and the restart, cancel, deletes, cleanup, a size that doesn't
// match, a killed server, a queue file refused while a download runs and a recording above 4 GiB.
#include "tests/recordings/RecordingsWindowTest.h"

#include "recordings/EventInformation.h"
#include "recordings/MovieList.h"
#include "recordings/TarnwellClient.h"

#include <QMessageBox>
#include <gtest/gtest.h>
#include <signal.h>

using namespace recordingswindowtest;
namespace MovieColumn = qhs::recordings::MovieColumn;
namespace QueueColumn = qhs::recordings::QueueColumn;

namespace {

class DownloadsWindowTest : public RecordingsWindowTest
{
protected:
    // Three recordings; the receiver's FTP sends `throttle` bytes a second (0: at full speed).
    void startThree(int throttle = 0)
    {
        QJsonObject more;
        if (throttle > 0)
            more.insert("ftp", QJsonObject{{"throttle", throttle}});
        startReceiver({recording("Eins", "Eins", {30000, 10000}, true, 16),
                       recording("Zwei", "Zwei", {20000}), recording("Drei", "Drei", {10000})},
                      more);
        openView();
        fill();
        ASSERT_EQ(movies().Rows(), 3);
    }
    QString destination(const QString &name) const
    {
        return m_downloads.filePath(name + QStringLiteral(".ts"));
    }
    qhs::recordings::TarnwellClient *server() { return window().Downloads().Queue().lcTarnwell(); }
    int runningRow() { return server() ? server()->GetCurrentRow() : 0; }
    // Answers the next questions with Yes and notes their texts.
    void answerYes(dialogtest::DialogScript &script, QStringList &questions, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            script.then([&](QWidget *box) {
                questions << qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
            });
    }
};

} // namespace

TEST_F(DownloadsWindowTest, RowsDownloadInTurnIntoTheChosenFolder)
{
    startThree();
    queueInto({"Eins", "Zwei", "Drei"}, m_downloads.path());
    ASSERT_EQ(queue().Rows(), 3);
    EXPECT_EQ(queueText(1, QueueColumn::Destination()), destination("Eins"));
    EXPECT_EQ(queueText(1, QueueColumn::Port), QStringLiteral("21"));
    EXPECT_EQ(actions(), (QStringList{"0", "0", "0"}));
    receiver->clearRequests();
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(waitForActions({"4", "4", "4"})) << actions().join(u',').toStdString();
    EXPECT_EQ(localSize(destination("Eins")), 40000);
    EXPECT_EQ(localSize(destination("Zwei")), 20000);
    EXPECT_EQ(localSize(destination("Drei")), 10000);
    // One row after the other, each recording's slices in order, no index marks.
    EXPECT_EQ(receiver->ftpCommands().filter(QRegularExpression("^RETR /hdd/movie/.*\\.ts(\\.\\d{3})?$")),
              (QStringList{"RETR /hdd/movie/Eins.ts", "RETR /hdd/movie/Eins.ts.001",
                           "RETR /hdd/movie/Zwei.ts", "RETR /hdd/movie/Drei.ts"}));
    EXPECT_EQ(queue().CellValue(2, QueueColumn::Progress()).toDouble(), 1.0);
    EXPECT_EQ(server(), nullptr);

    // The window draws the Progress cell as a bar: a full one starts near the highlight colour.
    const QModelIndex progress = queue().model()->index(1, QueueColumn::Progress() - 1);
    queue().scrollTo(progress);
    const QRect cell = queue().visualRect(progress);
    const QImage shown = queue().viewport()->grab().toImage();
    ASSERT_TRUE(shown.rect().contains(cell.bottomLeft() + QPoint(3, -3)));
    const QColor seen = shown.pixelColor(cell.bottomLeft() + QPoint(3, -3));
    const QColor highlight = queue().palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_LE(qAbs(seen.red() - highlight.red()) + qAbs(seen.green() - highlight.green()) +
                  qAbs(seen.blue() - highlight.blue()),
              12)
        << seen.name().toStdString() << " " << highlight.name().toStdString();

    // Cleanup takes the finished rows.
    clickQueue(QStringLiteral("Cleanup"));
    EXPECT_EQ(queue().Rows(), 0);
}

// The receiver is lost mid-file: the row fails and says why, nothing incomplete is left under the
// recording's name; "StartDownload" runs it again from its start to the whole file.
TEST_F(DownloadsWindowTest, ADropMidFileFailsTheRowAndARestartCompletesIt)
{
    startThree();
    receiver->setData({{"ftp", QJsonObject{{"drop_after", 15000}}}});
    queueInto({"Eins"}, m_downloads.path());
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(waitForActions({"3"}));
    const QString status = queueText(1, QueueColumn::Status());
    EXPECT_TRUE(status.startsWith(text(469) + QLatin1Char(' '))) << status.toStdString();
    EXPECT_TRUE(status.contains(text(3104))) << status.toStdString();
    EXPECT_FALSE(QFileInfo::exists(destination("Eins")));
    EXPECT_FALSE(QFileInfo::exists(destination("Eins") + QStringLiteral(".part")));

    receiver->setData({{"ftp", QJsonObject{}}});
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(waitForActions({"4"})) << queueText(1, QueueColumn::Status()).toStdString();
    EXPECT_EQ(localSize(destination("Eins")), 40000);
}

// The status bar tells the download, not what stood there before it: once the data flows it says
// which recording comes in, and at the row's end what happened to it.
TEST_F(DownloadsWindowTest, TheStatusBarSaysWhatTheDownloadDoes)
{
    startThree(20000);
    QFile::remove(receiver->localPath(QStringLiteral("/hdd/movie/Eins.ts.001")));
    queueInto({"Eins"}, m_downloads.path());
    // The selection's event information has had its say.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !window().Timer1.isActive() && !window().Recordings().Information()->lcKestrine(); },
        kGenerousMs));
    QStringList shown;
    QObject::connect(&window().Downloads().Queue(), &qhs::recordings::DownloadQueue::StatusText, &window(),
                     [&] { shown << window().StatusText(); });
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(waitForActions({"3"}));
    EXPECT_TRUE(shown.contains(text(3902).arg(QStringLiteral("Eins.ts")))) << shown.join(u'|').toStdString();
    EXPECT_EQ(window().StatusText(), QStringLiteral("Eins.ts: ") + queueText(1, QueueColumn::Status()));
    EXPECT_TRUE(queueText(1, QueueColumn::Status()).startsWith(text(469) + QLatin1Char(' ')));
}

TEST_F(DownloadsWindowTest, CancelAndDeletesKeepEachRowsEvents)
{
    startThree(4000);
    queueInto({"Eins", "Zwei", "Drei"}, m_downloads.path());
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(testsupport::waitFor([&] { return runningRow() == 1; }, kGenerousMs));

    // Cancel: the row is cancelled, the next one starts.
    dialogtest::DialogScript script;
    QStringList questions;
    answerYes(script, questions);
    testsupport::settle(4000);
    clickQueue(QStringLiteral("CancelCurrentDownload"));
    ASSERT_TRUE(testsupport::waitFor([&] { return action(1) == "2" && runningRow() == 2; }, kGenerousMs))
        << actions().join(u',').toStdString();
    EXPECT_EQ(questions, QStringList{text(466)});
    // What had arrived when the cancel came (on a busy machine, part of the recording) stays where
    // the user had no file, and the row says where.
    if (QFileInfo::exists(destination("Eins")))
        EXPECT_EQ(queueText(1, QueueColumn::Status()),
                  text(468) + QLatin1Char(' ') + text(3115) + QDir::toNativeSeparators(destination("Eins")));
    else
        EXPECT_EQ(queueText(1, QueueColumn::Status()), text(468));

    // A row above the running one goes: the running row's events follow it up.
    queue().SetSelectedRow(1);
    answerYes(script, questions);
    clickQueue(QStringLiteral("Delete"));
    ASSERT_EQ(queue().Rows(), 2);
    EXPECT_EQ(queueText(1, QueueColumn::Name()), QStringLiteral("Zwei.ts"));
    EXPECT_EQ(runningRow(), 1);

    // The running row goes (asked twice): the next row starts at its place and completes.
    queue().SetSelectedRow(1);
    questions.clear();
    answerYes(script, questions, 2);
    clickQueue(QStringLiteral("Delete"));
    EXPECT_EQ(questions, (QStringList{text(555), text(556) + QLatin1Char('\r') + text(557)}));
    ASSERT_EQ(queue().Rows(), 1);
    EXPECT_EQ(queueText(1, QueueColumn::Name()), QStringLiteral("Drei.ts"));
    ASSERT_TRUE(waitForActions({"4"}));
    EXPECT_EQ(localSize(destination("Drei")), 10000);
    EXPECT_EQ(script.unexpected, 0);
}

// Files that changed on the receiver after the list was read: one that grew (a recording still
// being recorded) is received whole and its row says so; one that shrank fails its row saying it is
// smaller there now, with both sizes, and the queue goes on.
TEST_F(DownloadsWindowTest, AGrownFileIsReceivedAndAShrunkOneFailsItsRow)
{
    startThree();
    QFile grown(receiver->localPath(QStringLiteral("/hdd/movie/Zwei.ts")));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write(QByteArray(500, 'x'));
    grown.close();
    ASSERT_TRUE(QFile(receiver->localPath(QStringLiteral("/hdd/movie/Drei.ts"))).resize(9000));
    queueInto({"Zwei", "Drei"}, m_downloads.path());
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(waitForActions({"4", "3"})) << actions().join(u',').toStdString();
    EXPECT_EQ(localSize(destination("Zwei")), 20500);
    EXPECT_TRUE(queueText(1, QueueColumn::Status()).endsWith(text(3130)))
        << queueText(1, QueueColumn::Status()).toStdString();
    // Less than the listing said never becomes the download.
    EXPECT_TRUE(
        queueText(2, QueueColumn::Status())
            .startsWith(text(469) + QLatin1Char(' ') +
                        text(4281).arg(QStringLiteral("Drei.ts"), qhs::recordings::FormatFileSize(9000),
                                       qhs::recordings::FormatFileSize(10000))))
        << queueText(2, QueueColumn::Status()).toStdString();
    EXPECT_FALSE(QFileInfo::exists(destination("Drei")));
}

// A recording still being recorded fills its last slice and opens a new one after the list was read:
// the row's slices are those the receiver has when it runs, and the row says the recording grew.
TEST_F(DownloadsWindowTest, ASliceOpenedAfterTheListWasReadIsDownloaded)
{
    startThree();
    QFile filled(receiver->localPath(QStringLiteral("/hdd/movie/Eins.ts.001")));
    ASSERT_TRUE(filled.open(QIODevice::Append));
    filled.write(QByteArray(20000, 'x'));
    filled.close();
    QFile opened(receiver->localPath(QStringLiteral("/hdd/movie/Eins.ts.002")));
    ASSERT_TRUE(opened.open(QIODevice::WriteOnly));
    opened.write(QByteArray(5000, 'y'));
    opened.close();
    queueInto({"Eins"}, m_downloads.path());
    receiver->clearRequests();
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(waitForActions({"4"})) << queueText(1, QueueColumn::Status()).toStdString();
    EXPECT_EQ(localSize(destination("Eins")), 65000);
    EXPECT_TRUE(receiver->ftpCommands().contains(QStringLiteral("RETR /hdd/movie/Eins.ts.002")));
    EXPECT_TRUE(queueText(1, QueueColumn::Status()).endsWith(text(3130)))
        << queueText(1, QueueColumn::Status()).toStdString();
}

TEST_F(DownloadsWindowTest, AKilledServerFailsItsRowAndTheQueueGoesOn)
{
    startThree(8000);
    queueInto({"Eins", "Drei"}, m_downloads.path());
    clickQueue(QStringLiteral("StartDownload"));
    // Killed once it has sent progress: a server lost before its first word is replaced instead.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return runningRow() == 1 && queue().CellValue(1, QueueColumn::Progress()).toDouble() > 0; },
        kGenerousMs));
    ::kill(pid_t(server()->object()->serverProcessId()), SIGKILL);
    ASSERT_TRUE(waitForActions({"3", "4"})) << actions().join(u',').toStdString();
    // Failed, with the lost server as the reason.
    EXPECT_TRUE(queueText(1, QueueColumn::Status()).startsWith(text(469) + QLatin1Char(' ')))
        << queueText(1, QueueColumn::Status()).toStdString();
    EXPECT_EQ(localSize(destination("Drei")), 10000);
}

// Loading a queue file would put other rows under the running server's row number.
TEST_F(DownloadsWindowTest, AQueueFileIsNotOpenedWhileADownloadRuns)
{
    startThree(4000);
    queueInto({"Eins"}, m_downloads.path());
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(testsupport::waitFor([&] { return runningRow() == 1; }, kGenerousMs));
    dialogtest::DialogScript script;
    QString message;
    script.then([&](QWidget *box) {
        message = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->accept();
    });
    clickQueue(QStringLiteral("OpenQueueFile"));
    EXPECT_EQ(message, text(1774));
    EXPECT_EQ(script.seen.size(), 1); // no file dialog after the refusal
    EXPECT_EQ(queue().Rows(), 1);
    EXPECT_EQ(runningRow(), 1);
}

// A recording above 4 GiB keeps its exact size from the listing into the queue's Bytes; one row is
// queued through the save dialog, which proposes the recording's name.
TEST_F(DownloadsWindowTest, ARecordingAbove4GiBKeepsItsBytes)
{
    const qint64 big = Q_INT64_C(5368709120) + 7;
    startReceiver({recording("Gross", "Gross", {big}, false)});
    openView();
    fill();
    ASSERT_EQ(movies().Rows(), 1);
    EXPECT_EQ(movies().CellValue(1, MovieColumn::SizePlain).toString(), QString::number(big));
    movies().SetSelectedRow(1);
    dialogtest::DialogScript script;
    QStringList filters;
    script.then([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        filters = files->nameFilters();
        files->setDirectory(m_downloads.path());
        static_cast<QDialog *>(files)->accept();
    });
    clickVideo(QStringLiteral("DownloadMovie"));
    // The window speaks German here.
    EXPECT_EQ(filters, QStringList{"TS-Dateien (*.ts)"});
    ASSERT_EQ(queue().Rows(), 1);
    EXPECT_EQ(queueText(1, QueueColumn::Destination()), m_downloads.filePath("Gross.ts"));
    EXPECT_EQ(qint64(queue().CellValue(1, QueueColumn::Bytes).toDouble()), big);
}

// Closing the window while a download runs asks first: No keeps both, Yes cancels and closes.
TEST_F(DownloadsWindowTest, ClosingTheWindowAsksAboutARunningDownload)
{
    startThree(4000);
    queueInto({"Eins"}, m_downloads.path());
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(testsupport::waitFor([&] { return runningRow() == 1; }, kGenerousMs));
    dialogtest::DialogScript script;
    QStringList questions;
    script.then([&](QWidget *box) {
        questions << qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
    });
    window().close();
    EXPECT_EQ(questions, QStringList{text(466)});
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(runningRow(), 1);

    answerYes(script, questions);
    window().close();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(server(), nullptr);
}

// Once the close asks about a running download, the selected recording's information is asked of
// the receiver no more while the question is up; the window kept open fetches it then.
TEST_F(DownloadsWindowTest, TheEventInformationAsksNothingWhileTheCloseIsAsked)
{
    startThree(4000);
    queueInto({"Eins"}, m_downloads.path());
    clickQueue(QStringLiteral("StartDownload"));
    ASSERT_TRUE(testsupport::waitFor([&] { return runningRow() == 1; }, kGenerousMs));
    qhs::recordings::EventInformation &information = *window().Recordings().Information();
    ASSERT_TRUE(testsupport::waitFor([&] { return !window().Timer1.isActive() && !information.lcKestrine(); },
                                     kGenerousMs));
    // Another recording chosen just before the close: its information is due half a second later.
    movies().SetSelectedRow(movieRow(QStringLiteral("Zwei")));
    ASSERT_TRUE(window().Timer1.isActive());
    receiver->clearRequests();
    dialogtest::DialogScript script;
    bool requested = true;
    script.then([&](QWidget *box) {
        // The question stays up well past the information's delay.
        requested = testsupport::waitFor([&] { return information.lcKestrine() != nullptr; }, 1500);
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
    });
    window().close();
    EXPECT_FALSE(requested);
    EXPECT_FALSE(receiver->httpPaths().contains(QStringLiteral("/getVideoInfo")))
        << receiver->httpPaths().join(u' ').toStdString();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(script.unexpected, 0);

    // Kept open: the information due is fetched.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return receiver->httpPaths().contains(QStringLiteral("/getVideoInfo")); }, kGenerousMs));
    QStringList questions;
    answerYes(script, questions);
    window().close();
    EXPECT_FALSE(window().isVisible());
}
