// The recordings steps of the demo in one window against the simulated receiver with its demo
// data: the list with sizes, counts, dates and event information; rename, delete and reorder; two
// recordings downloaded into a folder with the bar moving.
#include "tests/recordings/RecordingsWindowTest.h"

#include "recordings/MovieList.h"
#include "recordings/TSEITDisplay.h"
#include "recordings/frmSortMovies.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace recordingswindowtest;
using qhs::recordings::FilesCountColumn;
namespace MovieColumn = qhs::recordings::MovieColumn;
namespace QueueColumn = qhs::recordings::QueueColumn;

namespace {

// The demo's recordings and throttled FTP, from the file scripts/run.sh gives the receiver.
QJsonObject demoData()
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/tests/receiver/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class RecordingsDemoTest : public RecordingsWindowTest
{
};

} // namespace

TEST_F(RecordingsDemoTest, ListRenameDeleteReorderAndDownloadTwo)
{
    QJsonObject data = demoData();
    ASSERT_FALSE(data.isEmpty());
    const QJsonArray recordings = data.take("recordings").toArray();
    ASSERT_EQ(recordings.size(), 3);
    // Slower than the demo, so the bar is seen between its ends.
    data.insert("ftp", QJsonObject{{"throttle", 2097152}});
    startReceiver(recordings, data);
    qhs::frmQuillhavenSuite &form = openView();
    fill();

    // The list: sizes, counts and dates.
    ASSERT_EQ(movies().Rows(), 3);
    EXPECT_EQ(movieName(1), QStringLiteral("Tatort"));
    EXPECT_EQ(movies().CellValue(1, MovieColumn::SizePlain).toString(),
              QString::number(6291456 + 3145728 + 1048576));
    EXPECT_EQ(movies().CellValue(1, FilesCountColumn()).toString(), QStringLiteral("3"));
    for (int row = 1; row <= 3; ++row)
        EXPECT_NE(movies().CellValue(row, MovieColumn::DatePlain).toString(), QStringLiteral("0")) << row;

    // Event information of the selected recording.
    movies().SetSelectedRow(1);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.TSEITDisplay1->lblName->text() == "Tatort"; }, kGenerousMs));

    // Rename the second recording.
    movies().SetSelectedRow(2);
    {
        dialogtest::DialogScript script;
        script.then([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Samstagabend"));
            static_cast<QDialog *>(dialog)->accept();
        });
        clickVideo(QStringLiteral("RenameMovie"));
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return movieName(2) == "Samstagabend"; }, kGenerousMs));
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, kGenerousMs));

    // Delete the third.
    movies().SetSelectedRow(3);
    {
        dialogtest::DialogScript script;
        script.then(
            [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
        clickVideo(QStringLiteral("DeleteMovie"));
    }
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !form.Recordings().List()->IsBusy() && movies().Rows() == 2; }, kGenerousMs));

    // Reorder: the second recording up, saved to the receiver's list.
    {
        dialogtest::DialogScript script;
        script.then([](QWidget *dialog) {
            auto *order = qobject_cast<qhs::recordings::frmSortMovies *>(dialog);
            ASSERT_NE(order, nullptr);
            order->grdMovies->SetSelectedRow(2);
            order->Command3->click();
            order->Command4->click();
        });
        clickVideo(QStringLiteral("SortMovies"));
        EXPECT_EQ(script.unexpected, 0);
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, kGenerousMs));
    QFile epl(receiver->localPath(QStringLiteral("/hdd/movie/recordings.epl")));
    ASSERT_TRUE(epl.open(QIODevice::ReadOnly));
    const QByteArray list = epl.readAll();
    EXPECT_LT(list.indexOf("#DESCRIPTION: Samstagabend"), list.indexOf("#DESCRIPTION: Tatort"));
    EXPECT_TRUE(receiver->httpPaths().contains(QStringLiteral("/cgi-bin/reloadRecordings")));
    // The receiver took the new order: the list shown again has it.
    ASSERT_TRUE(testsupport::waitFor([&] { return movieName(1) == "Samstagabend"; }, kGenerousMs))
        << movieName(1).toStdString();
    EXPECT_EQ(movieName(2), QStringLiteral("Tatort"));

    // Two recordings into a folder; the bar moves while they come.
    selectMovies({movieName(1), movieName(2)});
    {
        dialogtest::DialogScript script;
        script.then([&](QWidget *dialog) {
            qobject_cast<QFileDialog *>(dialog)->setDirectory(m_downloads.path());
            static_cast<QDialog *>(dialog)->accept();
        });
        clickVideo(QStringLiteral("DownloadMovie"));
    }
    ASSERT_EQ(queue().Rows(), 2);
    clickQueue(QStringLiteral("StartDownload"));
    bool moving = false;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            for (int row = 1; row <= 2; ++row) {
                const double done = queue().CellValue(row, QueueColumn::Progress()).toDouble();
                moving = moving || (done > 0 && done < 1);
            }
            return actions() == QStringList{"4", "4"};
        },
        kGenerousMs))
        << actions().join(u',').toStdString();
    EXPECT_TRUE(moving);
    EXPECT_EQ(QFileInfo(m_downloads.filePath(QStringLiteral("Tatort.ts"))).size(),
              6291456 + 3145728 + 1048576);
    EXPECT_EQ(QFileInfo(m_downloads.filePath(QStringLiteral("Samstagabend.ts"))).size(), 4194304);
}
