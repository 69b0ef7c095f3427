// The recordings toolbar's commands: request addresses, the profile's port, the answers' texts,
// questions and reloads.
#include "recordings/RecordingCommands.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadQueue.h"
#include "recordings/MovieColumns.h"
#include "recordings/RecordingsList.h"
#include "tests/core/DialogScript.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/PrintQString.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace qhs::recordings;
using qhs::ui::Grid;
using recordingstest::text;

namespace {

// A recordings-list server that never answers; the test counts the fetches.
class SilentServer : public qhs::component::ServerObject
{
public:
    // Keeps a pointer to the fixture's fetches counter rather than a count of its own, so the
    // count can still be read after the list's client and this server are gone.
    explicit SilentServer(int *calls) : m_calls(calls) {}
    // Ignores the method name and the arguments, counts the call and returns an empty QVariant.
    // Any fetch the recordings list starts therefore never gets an answer, and the list stays busy
    // until it is cancelled.
    QVariant call(const QString &, const QVariantList &) override
    {
        ++*m_calls;
        return {};
    }

private:
    // Not owned; points at RecordingCommandsTest::fetches.
    int *m_calls;
};

// Undoes one level of percent-encoding and reads the bytes as UTF-8. The input must already be
// ASCII, because toLatin1 would change any other character. References are run through this twice
// because they are encoded twice.
QString decoded(const QString &value)
{
    return QUrl::fromPercentEncoding(value.toLatin1());
}

class RecordingCommandsTest : public ::testing::Test
{
protected:
    // Gives each test a fresh program state in a temporary folder and a current profile that
    // points at the simulated receiver. It then fills a grid of three recordings whose names hold
    // a space, '%', '+' and '&', so every command has to encode them. Grid rows are numbered from
    // 1: row 1 is "A 100% + B", row 2 is "News" and row 3 is "Tom & Jerry". Each reference ends in
    // the path of the row's name, for example "/hdd/movie/News.ts".
    void SetUp() override
    {
        recordingstest::useFreshProgramState(dataHome);
        auto profile = std::make_shared<qhs::cProfiles>();
        profile->IP = receiver.host();
        profile->UserName = receiver.user();
        profile->Passwort = receiver.password();
        // The port is kept as text. The profile-change tests copy this profile and change only
        // this port, so the host stays the same and the port alone tells the two receivers apart.
        profile->HTTPPort = QString::number(receiver.httpPort());
        qhs::CurrentProfile = profile;
        AddMovieColumns(grid);
        for (const char *name : {"A 100% + B", "News", "Tom & Jerry"}) {
            const int row = grid.AddRow();
            grid.SetCellValue(row, NameColumn(), QLatin1String(name));
            grid.SetCellValue(row, MovieColumn::Reference,
                              QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/") + QLatin1String(name) +
                                  QStringLiteral(".ts"));
        }
        // Every fetch the list starts gets a client over an in-process SilentServer, so "fetches"
        // counts the reloads a command starts and none of them ever ends.
        list.CreateServer = [this] {
            return std::make_unique<qhs::wendmoor::WendmoorClient>(
                qhs::component::ComponentObject::createInProcess(std::make_unique<SilentServer>(&fetches)));
        };
        // Collects every status text in order; the delete test expects one per answer.
        QObject::connect(&commands, &RecordingCommands::StatusText, [this](const QString &t) { texts << t; });
        // Drops the requests made during setup, so that commandTargets sees only what the test
        // body sends.
        receiver.clearRequests();
    }
    // Keeps only the receiver's command requests (those under "/cgi-bin/"), so fetches and other
    // traffic are not counted.
    QStringList commandTargets() const { return receiver.httpTargets().filter(QStringLiteral("/cgi-bin/")); }

    QTemporaryDir dataHome;
    testsupport::SimulatedReceiver receiver;
    QWidget window;
    Grid grid;
    Grid queueGrid;
    // Members are built in the order they are declared: list, queue and commands take references
    // to the grids and the window declared above them, so these declarations must stay below those
    // members.
    RecordingsList list{grid};
    DownloadQueue queue{queueGrid, &window};
    RecordingCommands commands{grid, list, queue, &window};
    QStringList texts;
    // Counts the calls SilentServer receives, which means the reloads started. Zero means no
    // command reloaded the list.
    int fetches = 0;
};

} // namespace

// The reference holds a space, '%', '+', '&' and '#'. The name holds '/', '&', '%', '+' and a
// non-ASCII letter. The query must split into exactly two parts at '&', so neither value can
// contain a raw '&', and no raw space, '+' or '#' may appear anywhere. mid(4) drops "ref=" from
// the first part.
TEST(RecordingRequests, EveryValueIsEncodedAndReferencesTwice)
{
    const QString reference = QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/A 100% + B&C#1.ts");
    const QString rename = RecordingCommands::RenameRequest(reference, QStringLiteral("x/y & 50% + \u00FC"));
    ASSERT_TRUE(rename.startsWith(QStringLiteral("/cgi-bin/renameMovie?ref=")));
    const QStringList parts = rename.mid(rename.indexOf(QLatin1Char('?')) + 1).split(QLatin1Char('&'));
    ASSERT_EQ(parts.size(), 2);
    for (QChar ch : {QLatin1Char(' '), QLatin1Char('+'), QLatin1Char('#')})
        EXPECT_FALSE(rename.contains(ch));
    // The receiver decodes the query, then the reference once more.
    EXPECT_EQ(decoded(decoded(parts[0].mid(4))), reference);
    // The new name is encoded only once and compared as bytes: '/' becomes '-' and the letter
    // becomes its two UTF-8 bytes. mid(5) drops the second part's key and its '='.
    EXPECT_EQ(QByteArray::fromPercentEncoding(parts[1].mid(5).toLatin1()),
              QByteArray("x-y & 50% + \xC3\xBC"));
    // The delete request encodes the reference in the same two layers as the rename does.
    const QString remove = RecordingCommands::DeleteRequest(reference);
    EXPECT_EQ(decoded(decoded(remove.mid(QStringLiteral("/cgi-bin/deleteMovie?ref=").size()))), reference);
}

// Renames row 2 ("News") to the name row 3 already has; a duplicate name is still sent. Exactly
// one command request must go out, equal to RenameRequest, and exactly one reload must follow.
TEST_F(RecordingCommandsTest, RenameSendsToTheProfilesPortAndReloads)
{
    grid.SetSelectedRow(2);
    const QString reference = grid.CellValue(2, MovieColumn::Reference).toString();
    dialogtest::DialogScript script;
    int titleRoom = 0;
    script.then([&titleRoom](QWidget *dialog) {
        // The title bar has room for the whole title beside its buttons.
        const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
        // Room left in the title bar is the dialog's width minus the title's width in the system
        // title font. It must be at least 150 pixels, so the title is not cut off beside the
        // window buttons.
        titleRoom = dialog->width() - title.horizontalAdvance(dialog->windowTitle());
        auto *input = dialog->findChild<QLineEdit *>();
        input->setText(QStringLiteral("Tom & Jerry"));
        static_cast<QDialog *>(dialog)->accept();
    });
    // Runs the command through the toolbar's dispatch by button name, not by calling RenameMovie
    // directly.
    commands.cToolbarVideoManager_ButtonClick(QStringLiteral("RenameMovie"));
    EXPECT_GE(titleRoom, 150);
    const QStringList targets = commandTargets();
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0], RecordingCommands::RenameRequest(reference, QStringLiteral("Tom & Jerry")));
    EXPECT_EQ(fetches, 1);
}

// A rejected rename dialog must send no request and start no reload.
TEST_F(RecordingCommandsTest, CancelledRenameSendsNothing)
{
    grid.SetSelectedRow(2);
    dialogtest::DialogScript script;
    script.then([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    commands.RenameMovie();
    EXPECT_TRUE(commandTargets().isEmpty());
    EXPECT_EQ(fetches, 0);
}

TEST_F(RecordingCommandsTest, DeleteAsksOnceSendsInSelectionOrderAndReloadsOnce)
{
    // SetSelectedRow takes a grid row counted from 1, while selectRow takes a view row counted
    // from 0. So these three calls select grid rows 1, 2 and 3.
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    grid.SetSelectedRow(1);
    grid.selectRow(1);
    grid.selectRow(2);
    ASSERT_EQ(grid.SelectedRowCount(), 3);
    QStringList references;
    for (int row = 1; row <= 3; ++row)
        references << grid.CellValue(row, MovieColumn::Reference).toString();
    dialogtest::DialogScript script;
    QString question;
    script.then([&](QWidget *box) {
        question = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    commands.DeleteMovie();
    // Asks a single question for all three rows: the text, then each name after a '\r', then a
    // '?'.
    EXPECT_EQ(question, text(546) + QStringLiteral("\rA 100% + B\rNews\rTom & Jerry?"));
    const QStringList targets = commandTargets();
    ASSERT_EQ(targets.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(targets[i], RecordingCommands::DeleteRequest(references[i]));
    // All three deletes go out in selection order and are followed by a single reload. Each answer
    // gives one status text, so there are three.
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(texts.size(), 3);
}

// Two receivers hold recordings of the same names. The user deletes two on the first and changes the
// profile while the first delete waits: the second delete goes to neither receiver (the new one
// keeps its recordings) and the user is told; the new receiver's list is the profile change's.
TEST_F(RecordingCommandsTest, AProfileChangeDuringADeleteOfSeveralSendsNothingToTheNewReceiver)
{
    // Both receivers start with the same two files. Only the first receiver is slowed: each of its
    // delete answers takes 1.5 s.
    testsupport::SimulatedReceiver other;
    const QStringList files{QStringLiteral("/hdd/movie/25-12-13 - Das Erste - Tatort.ts"),
                            QStringLiteral("/hdd/movie/25-12-12 - ZDF - Wetten_ dass___.ts")};
    for (int row = 1; row <= 2; ++row) {
        grid.SetCellValue(row, MovieColumn::Reference,
                          QStringLiteral("1:0:1:0:0:0:0:0:0:0:") + files[row - 1]);
        for (const testsupport::SimulatedReceiver *box : {&receiver, &other})
            ASSERT_TRUE(QFile::exists(box->localPath(files[row - 1])));
    }
    receiver.setData(
        {{"delay", QJsonObject{{"paths", QJsonArray{"/cgi-bin/deleteMovie"}}, {"seconds", 1.5}}}});
    auto otherProfile = std::make_shared<qhs::cProfiles>(*qhs::CurrentProfile);
    otherProfile->HTTPPort = QString::number(other.httpPort());
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    grid.SetSelectedRow(1);
    grid.selectRow(1);
    ASSERT_EQ(grid.SelectedRowCount(), 2);
    dialogtest::DialogScript script;
    script.then([&](QWidget *box) {
        // The timer is started before Yes is clicked, so after 500 ms the profile switches to the
        // other receiver while the first delete is still waiting for its answer.
        QTimer::singleShot(500, [&] { qhs::CurrentProfile = otherProfile; });
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    QString told;
    // The second dialog is the message that tells the user; its text must name the first
    // receiver's host.
    script.then([&](QWidget *box) {
        told = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->accept();
    });
    commands.DeleteMovie();
    // The first file is gone from the first receiver and the second file is still there. The other
    // receiver keeps both files and never got a delete request, and no reload starts.
    EXPECT_FALSE(QFile::exists(receiver.localPath(files[0])));
    EXPECT_TRUE(QFile::exists(receiver.localPath(files[1])));
    for (const QString &file : files)
        EXPECT_TRUE(QFile::exists(other.localPath(file))) << file.toStdString();
    EXPECT_FALSE(other.httpPaths().contains(QStringLiteral("/cgi-bin/deleteMovie")));
    EXPECT_EQ(told, text(3835).arg(receiver.host()));
    EXPECT_EQ(fetches, 0);
}

// A profile change while the rename's dialog or the recovery's question is open: the command sends
// to neither receiver and says so.
TEST_F(RecordingCommandsTest, AProfileChangeWhileItsDialogIsOpenStopsRenameAndRecover)
{
    // Each case runs its command, switches the profile inside its dialog answer and then checks
    // that nothing reached either receiver.
    testsupport::SimulatedReceiver other;
    const auto first = qhs::CurrentProfile;
    auto otherProfile = std::make_shared<qhs::cProfiles>(*first);
    otherProfile->HTTPPort = QString::number(other.httpPort());
    grid.SetSelectedRow(2);
    const struct
    {
        const char *name;
        std::function<void()> run;
        std::function<void(QWidget *)> answer;
    } cases[] = {
        {"rename", [&] { commands.RenameMovie(); },
         [](QWidget *dialog) {
             dialog->findChild<QLineEdit *>()->setText(QStringLiteral("New name"));
             static_cast<QDialog *>(dialog)->accept();
         }},
        {"recover", [&] { commands.RecoverMovies(); },
         [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the first profile, because the case before it left the other
        // profile in place.
        qhs::CurrentProfile = first;
        dialogtest::DialogScript script;
        script.then([&](QWidget *dialog) {
            // The switch happens before the dialog is accepted, so the command finds a changed
            // profile once its dialog returns.
            qhs::CurrentProfile = otherProfile;
            c.answer(dialog);
        });
        QString told;
        script.then([&](QWidget *box) {
            told = qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->accept();
        });
        c.run();
        EXPECT_EQ(told, text(3835).arg(receiver.host()));
        EXPECT_TRUE(commandTargets().isEmpty());
        EXPECT_TRUE(other.httpTargets().filter(QStringLiteral("/cgi-bin/")).isEmpty());
        EXPECT_EQ(fetches, 0);
    }
}

TEST_F(RecordingCommandsTest, AnswersGiveTheirTexts)
{
    grid.SetSelectedRow(1);
    // Deletes row 1 and returns the first status text, or an empty string if there was none. It
    // adds a row again when the reload of an earlier delete has left the grid empty.
    const auto deleteFirst = [&] {
        texts.clear();
        if (grid.Rows() == 0) {
            const int row = grid.AddRow();
            grid.SetCellValue(row, MovieColumn::Reference,
                              QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/x.ts"));
        }
        grid.SetSelectedRow(1);
        dialogtest::DialogScript script;
        script.then(
            [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
        commands.DeleteMovie();
        return texts.value(0);
    };
    // Changes the profile object the commands use, so the receiver rejects the login.
    qhs::CurrentProfile->Passwort = QStringLiteral("wrong");
    EXPECT_EQ(deleteFirst(), text(2004));
    // With the receiver stopped, the text names its host and ends in "...".
    receiver.stop();
    EXPECT_EQ(deleteFirst(), text(2005) + receiver.host() + QStringLiteral("..."));
}

TEST_F(RecordingCommandsTest, NoSendsNothingAndTheOrderDialogWaitsForAFill)
{
    grid.SetSelectedRow(1);
    dialogtest::DialogScript script;
    // Two No answers: the first to the delete question and the second to the recovery question.
    // Neither command may send a request or reload.
    script.then([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click(); });
    script.then([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click(); });
    commands.DeleteMovie();
    commands.RecoverMovies();
    EXPECT_TRUE(commandTargets().isEmpty());
    EXPECT_EQ(fetches, 0);
    // While a fetch runs the order dialog does not open (it would save a half-filled list).
    list.GetMovieList();
    ASSERT_TRUE(list.IsBusy());
    commands.SortMovies();
    EXPECT_EQ(script.seen.size(), 2);
    EXPECT_EQ(fetches, 1);
}

// What the delete question names is what Yes deletes, for generated grids: names alike, any rows
// selected, the current cell inside the selection, outside it (the view sets one when it gets the
// focus) or none. With nothing selected it says to select first and sends nothing. A failing seed
// reruns alone with QHS_TEST_SEED=<seed>.
TEST_F(RecordingCommandsTest, TheDeleteQuestionNamesExactlyWhatYesDeletes)
{
    // The seed comes from QHS_TEST_SEED when that variable is set and is random otherwise. It is
    // printed with every failure.
    const quint32 seed = qEnvironmentVariableIsSet("QHS_TEST_SEED")
                             ? qEnvironmentVariable("QHS_TEST_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    SCOPED_TRACE("QHS_TEST_SEED=" + std::to_string(seed));
    QRandomGenerator random(seed);
    const QStringList pool{QStringLiteral("News"), QStringLiteral("Tom & Jerry"),
                           QStringLiteral("A 100% + B")};
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        grid.Clear();
        // Each round uses 1 to 5 rows. The names are drawn from a pool of three, so duplicates are
        // common, but the references stay unique: round 3, row 2 gets ".../3-2.ts".
        const int rows = 1 + random.bounded(5);
        for (int i = 0; i < rows; ++i) {
            const int row = grid.AddRow();
            grid.SetCellValue(row, NameColumn(), pool[random.bounded(pool.size())]);
            grid.SetCellValue(row, MovieColumn::Reference,
                              QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/%1-%2.ts").arg(round).arg(row));
        }
        QList<int> selected;
        for (int row = 1; row <= rows; ++row)
            if (random.bounded(2) == 1)
                selected << row;
        grid.SelectRows(selected);
        // A value of 0 leaves no current index. Any other value c makes view row c-1 (grid row c)
        // current, whether or not that row is selected. NoUpdate keeps the selection unchanged.
        const int current = random.bounded(rows + 1); // 0: none
        grid.selectionModel()->setCurrentIndex(current == 0 ? QModelIndex()
                                                            : grid.model()->index(current - 1, 0),
                                               QItemSelectionModel::NoUpdate);
        QStringList names, expected;
        for (const int row : selected) {
            names << grid.CellValue(row, NameColumn()).toString();
            expected << RecordingCommands::DeleteRequest(
                grid.CellValue(row, MovieColumn::Reference).toString());
        }
        // The command asks only when a current index exists and at least one row is selected. For
        // example, with 3 rows, {2} selected and current 1, it asks text(545) + "\r" + the name of
        // row 2 + "?" and sends one delete, for row 2. In every other case it shows text(547) and
        // sends nothing.
        const bool asks = current != 0 && !selected.isEmpty();
        SCOPED_TRACE(QStringLiteral("rows %1, selected %2, current %3, grid: current %4, selected %5")
                         .arg(rows)
                         .arg(QString::number(selected.size()))
                         .arg(current)
                         .arg(grid.SelectedRow())
                         .arg(grid.SelectedRowCount())
                         .toStdString());
        if (!asks)
            expected.clear();
        receiver.clearRequests();
        dialogtest::DialogScript script;
        QString said;
        script.then([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            said = box->text();
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            (yes ? yes : box->button(QMessageBox::Ok))->click();
        });
        commands.DeleteMovie();
        EXPECT_EQ(said, asks ? text(selected.size() == 1 ? 545 : 546) + QLatin1Char('\r') +
                                   names.join(QLatin1Char('\r')) + QLatin1Char('?')
                             : text(547));
        EXPECT_EQ(commandTargets(), expected);
        // Any dialog beyond the scripted one counts as unexpected.
        EXPECT_EQ(script.unexpected, 0);
    }
}

// The order dialog's reload keeps the same recordings selected, found by their reference in the
// receiver's new order; a choice the user made meanwhile stands.
TEST_F(RecordingCommandsTest, TheOrderDialogsReloadKeepsTheSelectedRecordings)
{
    QStringList references;
    for (int row = 1; row <= 3; ++row)
        references << grid.CellValue(row, MovieColumn::Reference).toString();
    // Rebuilds the grid from the three references in the given order, leaving every name empty.
    const auto refill = [&](const QList<int> &order) {
        grid.Clear();
        for (const int i : order) {
            const int row = grid.AddRow();
            grid.SetCellValue(row, MovieColumn::Reference, references[i]);
        }
    };
    // Reads the selected rows' references in the order SelectedRowByIndex gives, from 1 to the
    // count.
    const auto selectedReferences = [&] {
        QStringList selected;
        for (int i = 1; i <= grid.SelectedRowCount(); ++i)
            selected << grid.CellValue(grid.SelectedRowByIndex(i), MovieColumn::Reference).toString();
        return selected;
    };
    for (const bool userChose : {false, true}) {
        SCOPED_TRACE(userChose ? "the user chose a row meanwhile" : "nothing chosen meanwhile");
        refill({0, 1, 2});
        grid.SelectRows({1, 3});
        dialogtest::DialogScript script;
        script.then([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        // Even when the order dialog is rejected, the reload runs and empties the grid. Because
        // the silent server never answers, the test fills in the receiver's new order itself and
        // ends the fetch by hand.
        commands.SortMovies();
        ASSERT_EQ(script.seen.size(), 1);
        ASSERT_EQ(grid.Rows(), 0); // the reload runs
        // The receiver's list in its new order.
        refill({1, 2, 0});
        if (userChose)
            grid.SetSelectedRow(1);
        emit list.FetchEnded();
        const QStringList expected =
            userChose ? QStringList{references[1]} : QStringList{references[2], references[0]};
        EXPECT_EQ(selectedReferences(), expected);
        // Ends the fetch the reload started, since the silent server never will.
        list.CancelGetMovieList();
    }
}
