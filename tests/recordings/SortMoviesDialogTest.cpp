// The recordings order dialog: copy, moves, sorts, and Save against the simulated receiver.
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "recordings/frmSortMovies.h"
#include "tests/core/DialogScript.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qhs::recordings;
using qhs::ui::Grid;
using recordingstest::text;

namespace {

// One recording in two forms: the text the grid shows for name, size, file count and date, and the
// plain size and date the sorts compare. The file name is turned into the hidden reference cell.
struct Recording
{
    const char *name;
    const char *size;
    const char *files;
    const char *date;
    const char *file;
    const char *sizePlain;
    const char *datePlain;
};

const Recording kRecordings[] = {
    {"Beta", "2.00 KB", "1", "13.12.2026 21:15", "B.ts", "2048", "20261213201500"},
    {"Alpha", "10.00 Bytes", "2", "n/a", "A.ts", "10", "0"},
    {"Gamma", "1.00 GB", "3", "01.12.2026 08:00", "G.ts", "1073741824", "20261201070000"},
};

QString reference(const char *file)
{
    // The Save test expects these exact strings after "#SERVICE: ". For example, "B.ts" gives the
    // fixed prefix followed by "/hdd/movie/B.ts".
    return QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/") + QLatin1String(file);
}

void fill(Grid &grid)
{
    // Columns are made before any row is added. Cells are placed through NameColumn() and the
    // other lookups rather than fixed numbers, so they land wherever those functions put them
    // under the positions set in SetUp.
    AddMovieColumns(grid);
    for (const Recording &r : kRecordings) {
        const int row = grid.AddRow();
        grid.SetCellValue(row, NameColumn(), QLatin1String(r.name));
        grid.SetCellValue(row, SizeColumn(), QLatin1String(r.size));
        // The file count is stored as an int, not as text: "3" becomes 3.
        grid.SetCellValue(row, FilesCountColumn(), QString::fromLatin1(r.files).toInt());
        grid.SetCellValue(row, DateColumn(), QLatin1String(r.date));
        grid.SetCellValue(row, MovieColumn::Reference, reference(r.file));
        grid.SetCellValue(row, MovieColumn::SizePlain, QLatin1String(r.sizePlain));
        grid.SetCellValue(row, MovieColumn::DatePlain, QLatin1String(r.datePlain));
    }
}

QStringList names(const Grid &grid)
{
    QStringList list;
    // Rows count from 1 up to and including Rows(). The tests also treat row 0 as "no row
    // selected".
    for (int row = 1; row <= grid.Rows(); ++row)
        list << grid.CellValue(row, NameColumn()).toString();
    return list;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>" instead of empty, so it can never pass for
    // the empty or unchanged contents a test expects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A fatal assertion in a void helper returns only from this helper. The test that called it
    // keeps running with the failure already recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SortMoviesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Program state is pointed at the fresh temporary folder before any setting is changed, so
        // the positions below do not carry over between tests.
        recordingstest::useFreshProgramState(dataHome);
        // Name and date change places: the dialog follows the position settings.
        qhs::UserSettings.grdMovies_MovieName_Position = 4;
        qhs::UserSettings.grdMovies_Record_Date_Position = 1;
        // The source grid is filled only after the positions are swapped, so it uses the same
        // layout the dialog reads. The cell-by-cell comparison in the layout test depends on this.
        fill(source);
        dialog = std::make_unique<frmSortMovies>();
        // The dialog copies the source grid into its own grdMovies. The tests act on that copy and
        // compare it against source.
        dialog->Initialisieren(source);
    }

    // Members are destroyed in reverse order: dialog first, then source, then dataHome. The
    // temporary data folder therefore outlives the dialog.
    QTemporaryDir dataHome;
    Grid source;
    std::unique_ptr<frmSortMovies> dialog;
};

class SortMoviesSaveTest : public SortMoviesDialogTest
{
protected:
    void SetUp() override
    {
        SortMoviesDialogTest::SetUp();
        // The FTP port reaches the dialog through this environment variable, while the HTTP port
        // comes from the profile. TearDown removes the variable again.
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver.ftpPort()));
        auto profile = std::make_shared<qhs::cProfiles>();
        profile->IP = receiver.host();
        profile->UserName = receiver.user();
        profile->Passwort = receiver.password();
        profile->HTTPPort = QString::number(receiver.httpPort());
        // The profile is set before reopen(). The dialog made in the base SetUp was opened under
        // the earlier profile.
        qhs::CurrentProfile = profile;
        reopen();
        // Clears whatever opening the dialog sent, so the tests count only the requests Save
        // makes.
        receiver.clearRequests();
    }
    void TearDown() override { qunsetenv("QHS_RECEIVER_FTP_PORT"); }

    // The dialog opened anew: it saves to the receiver of the profile active now.
    void reopen()
    {
        dialog = std::make_unique<frmSortMovies>();
        dialog->Initialisieren(source);
    }

    QString eplPath() const { return receiver.localPath(QStringLiteral("/hdd/movie/recordings.epl")); }
    QStringList reloads() const
    {
        // Selects the HTTP requests to the reload path. A successful save expects exactly one.
        return receiver.httpPaths().filter(QStringLiteral("/cgi-bin/reloadRecordings"));
    }

    // Saves and returns the text of the message box it showed ("" for none).
    QString save()
    {
        // Stays empty when no box appears, because the script's callback then never runs.
        QString message;
        dialogtest::DialogScript script;
        script.then([&](QWidget *box) {
            message = qobject_cast<QMessageBox *>(box)->text();
            // Accepting the box ends its modal loop, so the click below can return.
            qobject_cast<QMessageBox *>(box)->accept();
        });
        // Command4 is the "&OK" button. The save and any message box it shows run inside click().
        dialog->Command4->click();
        return message;
    }

    testsupport::SimulatedReceiver receiver;
};

} // namespace

TEST_F(SortMoviesDialogTest, LayoutAndCopyFollowThePositionSettings)
{
    EXPECT_EQ(dialog->size(), QSize(813, 447));
    EXPECT_EQ(dialog->Command4->text(), QStringLiteral("&OK"));
    ASSERT_EQ(dialog->grdMovies->Rows(), 3);
    // These are the two columns whose positions SetUp swapped: the name column at 4 and the date
    // column at 1.
    EXPECT_EQ(dialog->grdMovies->ColumnKey(4), QStringLiteral("Moviename"));
    EXPECT_EQ(dialog->grdMovies->ColumnKey(1), QStringLiteral("Record Date & Time"));
    // Compares row 3 (Gamma) across columns 1 to 7 as text, so the copy keeps every one of those
    // cells in the swapped layout.
    for (int c = 1; c <= 7; ++c)
        EXPECT_EQ(dialog->grdMovies->CellValue(3, c).toString(), source.CellValue(3, c).toString()) << c;
    EXPECT_FALSE(dialog->grdMovies->ColumnVisible(MovieColumn::Reference));
}

TEST_F(SortMoviesDialogTest, MovesKeepEveryCellAndStopAtTheEnds)
{
    Grid &grid = *dialog->grdMovies;
    // No current row: nothing moves.
    grid.SetSelectedRow(0);
    // Command2 moves the selected row down and Command3 moves it up. With row 0 selected, neither
    // does anything.
    dialog->Command2->click();
    dialog->Command3->click();
    EXPECT_EQ(names(grid), (QStringList{"Beta", "Alpha", "Gamma"}));
    grid.SetSelectedRow(1);
    dialog->Command3->click(); // up on row 1
    EXPECT_EQ(names(grid), (QStringList{"Beta", "Alpha", "Gamma"}));
    // Two moves down carry Beta from row 1 to row 3: first Alpha, Beta, Gamma, then Alpha, Gamma,
    // Beta. The selection follows the moved row.
    dialog->Command2->click();
    dialog->Command2->click();
    EXPECT_EQ(names(grid), (QStringList{"Alpha", "Gamma", "Beta"}));
    EXPECT_EQ(grid.SelectedRow(), 3);
    dialog->Command2->click(); // down on the last row
    EXPECT_EQ(names(grid), (QStringList{"Alpha", "Gamma", "Beta"}));
    // The hidden reference and plain cells travel with their row, not only the visible ones.
    EXPECT_EQ(grid.CellValue(3, MovieColumn::Reference).toString(), reference("B.ts"));
    EXPECT_EQ(grid.CellValue(3, MovieColumn::SizePlain).toString(), QStringLiteral("2048"));
    EXPECT_EQ(grid.CellValue(3, MovieColumn::DatePlain).toString(), QStringLiteral("20261213201500"));
    // A move up from row 3 swaps Beta with Gamma and leaves row 2 selected.
    dialog->Command3->click();
    EXPECT_EQ(names(grid), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(grid.SelectedRow(), 2);
}

TEST_F(SortMoviesDialogTest, SortsByThePlainSizeAndDateAndReverseOnTheSecondPress)
{
    Grid &grid = *dialog->grdMovies;
    // Command6 sorts by plain size. The first press sorts ascending and the second descending.
    dialog->Command6->click();
    EXPECT_EQ(names(grid), (QStringList{"Alpha", "Beta", "Gamma"})); // 10, 2048, 1 GiB: not by text
    dialog->Command6->click();
    EXPECT_EQ(names(grid), (QStringList{"Gamma", "Beta", "Alpha"}));
    // Command7 sorts by plain date, where Alpha's 0 comes before the other two.
    dialog->Command7->click();
    EXPECT_EQ(names(grid), (QStringList{"Alpha", "Gamma", "Beta"})); // n/a (0) first
    // Command5 sorts by name and also starts ascending, because each sort button keeps its own
    // direction.
    dialog->Command5->click();
    EXPECT_EQ(names(grid), (QStringList{"Alpha", "Beta", "Gamma"}));
    dialog->Command5->click();
    EXPECT_EQ(names(grid), (QStringList{"Gamma", "Beta", "Alpha"}));
    // Size again continues from its own order: descending was last, so ascending now.
    dialog->Command6->click();
    EXPECT_EQ(names(grid), (QStringList{"Alpha", "Beta", "Gamma"}));
}

TEST_F(SortMoviesSaveTest, SaveReplacesTheListKeepsWhatTheGridLacksAndReloads)
{
    // The planted list has CRLF line endings. It contains Locked.ts, which is not in the grid, and
    // an Alpha entry that carries an extra "#CURRENT_POSITION" line.
    writeFile(eplPath(), "#NAME recorded movies\r\n"
                         "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/Locked.ts\r\n"
                         "#DESCRIPTION: Locked\r\n"
                         "#TYPE 16385\r\n"
                         "/hdd/movie/Locked.ts\r\n"
                         "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/A.ts\r\n"
                         "#DESCRIPTION: Alpha\r\n"
                         "#TYPE 16385\r\n"
                         "#CURRENT_POSITION 77\r\n"
                         "/hdd/movie/A.ts\r\n");
    // Row 2 is Alpha, so one move up gives the order Alpha, Beta, Gamma.
    dialog->grdMovies->SetSelectedRow(2);
    dialog->Command3->click();
    EXPECT_EQ(save(), QString());
    // The expected file follows the grid's order and replaces the header. Alpha keeps its extra
    // line, Beta and Gamma get new four-line entries, and Locked.ts is kept at the end. Every line
    // ends in LF.
    EXPECT_EQ(readAll(eplPath()), QByteArray("#NAME Aufgenommene Filme\n"
                                             "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/A.ts\n"
                                             "#DESCRIPTION: Alpha\n"
                                             "#TYPE 16385\n"
                                             "#CURRENT_POSITION 77\n"
                                             "/hdd/movie/A.ts\n"
                                             "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/B.ts\n"
                                             "#DESCRIPTION: Beta\n"
                                             "#TYPE 16385\n"
                                             "/hdd/movie/B.ts\n"
                                             "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/G.ts\n"
                                             "#DESCRIPTION: Gamma\n"
                                             "#TYPE 16385\n"
                                             "/hdd/movie/G.ts\n"
                                             "#SERVICE: 1:0:1:0:0:0:0:0:0:0:/hdd/movie/Locked.ts\n"
                                             "#DESCRIPTION: Locked\n"
                                             "#TYPE 16385\n"
                                             "/hdd/movie/Locked.ts\n"));
    // No upload file remains on the receiver. Together with the single RNTO checked below, the
    // list arrives as an upload that is then renamed.
    EXPECT_FALSE(QFile::exists(receiver.localPath(QLatin1String(frmSortMovies::kUploadPath))));
    // The reload went to the profile's HTTP port (the receiver serves on no other).
    EXPECT_EQ(reloads().size(), 1);
    EXPECT_TRUE(receiver.ftpCommands().filter(QStringLiteral("RNTO /hdd/movie/recordings.epl")).size() == 1);
    // The dialog closes after a successful save.
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SortMoviesSaveTest, FailedLoginSaysSoAndWritesNothing)
{
    writeFile(eplPath(), "old");
    // The password is changed on the shared profile, and the dialog is reopened so that it uses
    // the wrong one.
    qhs::CurrentProfile->Passwort = QStringLiteral("wrong");
    reopen();
    EXPECT_EQ(save(), QStringLiteral("Error in FTP login!!!"));
    // A failed login leaves the list untouched and asks for no reload.
    EXPECT_EQ(readAll(eplPath()), QByteArray("old"));
    EXPECT_TRUE(reloads().isEmpty());
}

TEST_F(SortMoviesSaveTest, FailedUploadKeepsTheReceiversListAndAsksNoReload)
{
    writeFile(eplPath(), "#NAME recorded movies\r\n");
    // A folder where the upload's file would go: the upload fails.
    ASSERT_TRUE(QDir().mkpath(receiver.localPath(QLatin1String(frmSortMovies::kUploadPath))));
    // The upload fails, so the old list stays and no reload is requested.
    EXPECT_EQ(save(), QStringLiteral("Error in updating recordings.epl!!!"));
    EXPECT_EQ(readAll(eplPath()), QByteArray("#NAME recorded movies\r\n"));
    EXPECT_TRUE(reloads().isEmpty());
}

// The dialog shows the first receiver's list; the user changes to a profile of another receiver
// while it is open, then presses OK: the other receiver's list stays as it was, nothing is sent to
// either, and the user is told.
TEST_F(SortMoviesSaveTest, AfterAProfileChangeSaveWritesToNoReceiver)
{
    testsupport::SimulatedReceiver other;
    const QString otherEpl = other.localPath(QStringLiteral("/hdd/movie/recordings.epl"));
    writeFile(otherEpl, "#NAME the other receiver's list\r\n");
    writeFile(eplPath(), "#NAME recorded movies\r\n");
    // The new profile is a copy of the current one with only the HTTP port changed. Its FTP port
    // is switched separately, through the environment variable.
    auto otherProfile = std::make_shared<qhs::cProfiles>(*qhs::CurrentProfile);
    otherProfile->HTTPPort = QString::number(other.httpPort());
    qhs::CurrentProfile = otherProfile;
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(other.ftpPort()));
    other.clearRequests();
    // The expected message is text 3835 with the first receiver's host as its argument.
    EXPECT_EQ(save(), text(3835).arg(receiver.host()));
    EXPECT_EQ(readAll(otherEpl), QByteArray("#NAME the other receiver's list\r\n"));
    EXPECT_EQ(readAll(eplPath()), QByteArray("#NAME recorded movies\r\n"));
    // Neither receiver gets a single FTP command. On failure, the other receiver's commands are
    // printed.
    EXPECT_TRUE(other.ftpCommands().isEmpty()) << other.ftpCommands().join(' ').toStdString();
    EXPECT_TRUE(other.httpPaths().isEmpty());
    EXPECT_TRUE(receiver.ftpCommands().isEmpty());
    // The dialog closes even though nothing was saved.
    EXPECT_FALSE(dialog->isVisible());
}
