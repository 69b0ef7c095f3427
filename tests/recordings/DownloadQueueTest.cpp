// The download queue: queueing from the recordings grid, rows downloaded in turn from the simulated
// receiver, cancel, delete, cleanup, final states and queue files.
#include "recordings/DownloadQueue.h"
#include "core/helpers/mdLanguage.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileError.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFile.h"
#include "tests/core/DialogScript.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/PicturesHome.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WaitingFifo.h"
#include "tests/transfer/FtpPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>
#include <utility>

using namespace qhs::recordings;
using qhs::ui::Grid;
using recordingstest::text;

// Readable texts in failure messages come with the FTP peer's header.

namespace {

// A download server that does nothing but note its calls; the test raises its events.
class ScriptedTarnwell : public qhs::component::ServerObject
{
public:
    QVariant call(const QString &method, const QVariantList &args) override
    {
        calls.append(method + QLatin1Char(' ') + args.value(0).toString());
        if (method == QLatin1String("DownLoadFile")) {
            row = args.value(4).toInt();
            partBytes = args.value(5).toList();
            eventBytes = args.value(6);
        }
        return {};
    }
    void fire(const QString &event, const QVariantList &args) { raise(event, args); }
    QStringList calls;
    int row = 0;
    QVariantList partBytes;
    QVariant eventBytes;
};

class DownloadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordingstest::useFreshProgramState(dataHome);
        // The user's folders (download, pictures) lie in a test folder.
        home.emplace(homeFolder.path());
        qhs::UserSettings.EnableMarrowbyInitialDir = 0;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AddQueueColumns(grid);
        queue = std::make_unique<DownloadQueue>(grid, &window);
        queue->CreateServer = [this] {
            auto server = std::make_unique<ScriptedTarnwell>();
            scripted.append(server.get());
            return std::make_unique<TarnwellClient>(
                qhs::component::ComponentObject::createInProcess(std::move(server)));
        };
        auto profile = std::make_shared<qhs::cProfiles>();
        profile->IP = QStringLiteral("127.0.0.1");
        profile->UserName = QStringLiteral("root");
        profile->Passwort = QStringLiteral("dreambox");
        qhs::CurrentProfile = profile;
    }
    void TearDown() override
    {
        qunsetenv("QHS_RECEIVER_FTP_PORT");
        QLocale::setDefault(QLocale::c());
        home.reset();
    }

    void add(const QString &name, qint64 bytes, int files = 1, const QString &destination = {})
    {
        ASSERT_TRUE(queue->AddDownloadQueue(
            name + QStringLiteral(".ts"), QStringLiteral("size"),
            QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/") + name + QStringLiteral(".ts"),
            destination.isEmpty() ? folder.filePath(name + QStringLiteral(".ts")) : destination,
            qint16(files), bytes));
    }
    // Points the queue's servers at the simulated receiver and its login, for this test.
    void useReceiver(const testsupport::SimulatedReceiver &receiver)
    {
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver.ftpPort()));
        qhs::CurrentProfile->UserName = receiver.user();
        qhs::CurrentProfile->Passwort = receiver.password();
        qhs::component::setProgramFolder(testsupport::binDir());
    }
    // The queue file saves handed over are written and have said what they had to say.
    static void saved()
    {
        qhs::StoredFileWriteQueue::WaitUntilWritten();
        QCoreApplication::processEvents();
    }
    // Puts "Row<i>.ts" of `bytes` on the receiver and adds its row.
    void addRecording(testsupport::SimulatedReceiver &receiver, int i, qint64 bytes)
    {
        const QString name = QStringLiteral("Row%1").arg(i);
        QFile file(receiver.localPath(QStringLiteral("/hdd/movie/") + name + QStringLiteral(".ts")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, char('0' + i)));
        file.close();
        add(name, bytes);
    }
    // Each row's server is the real server program's; `running` notes for each whether its process
    // was running before the row began.
    void noteServersRunningAlready(QList<bool> &running)
    {
        queue->CreateServer = [&running] {
            const QList<qint64> before =
                testsupport::childCommandLines(::getpid(), QStringLiteral("tarnwell")).keys();
            auto server = TarnwellClient::create();
            running << before.contains(server->object()->serverProcessId());
            return server;
        };
    }
    QString action(int row) const { return grid.CellValue(row, QueueColumn::Action).toString(); }
    QString status(int row) const { return grid.CellValue(row, QueueColumn::Status()).toString(); }
    QStringList actions() const
    {
        QStringList list;
        for (int row = 1; row <= grid.Rows(); ++row)
            list << action(row);
        return list;
    }
    ScriptedTarnwell &server() { return *scripted.last(); }
    void finish(bool cancel = false, bool error = false)
    {
        server().fire(QStringLiteral("Fertig"), {cancel, QString(), QStringLiteral("1 KB/s"),
                                                 QStringLiteral("00:00:01"), error, server().row});
    }
    // A queue file of one row, then a line of 300 MB that no row holds: reading it takes a while.
    void writeSlowQueueFile(const QString &path)
    {
        const QByteArray s("\\\\\\");
        const QByteArray row = s + "File.ts" + s + s + "1" + s + s + "/hdd/movie/File.ts" + s +
                               folder.filePath(QStringLiteral("File.ts")).toUtf8() + s.repeated(6) + "10" +
                               s.repeated(6) + "0\r\n";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row);
        ASSERT_TRUE(file.resize(row.size() + 300 * 1024 * 1024));
    }

    void writeSized(const QString &path, qint64 size)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }

    // The next file dialog opens the test's folder and takes `name` as typed in its name box.
    void typeName(dialogtest::DialogScript &script, const QString &name)
    {
        script.then([this, name](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            files->setDirectory(folder.path());
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(files, "accept");
        });
    }

    // A queued row per name; the first is selected in the returned grid.
    static void fillMovies(Grid &movies, const QStringList &names)
    {
        AddMovieColumns(movies);
        for (const QString &name : names) {
            const int row = movies.AddRow();
            movies.SetCellValue(row, NameColumn(), name);
            movies.SetCellValue(row, FilesCountColumn(), 1);
            movies.SetCellValue(row, MovieColumn::Reference,
                                QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/") + name +
                                    QStringLiteral(".ts"));
        }
        movies.SetSelectedRow(1);
    }

    QTemporaryDir dataHome;
    QTemporaryDir homeFolder;
    std::optional<testsupport::PicturesHome> home;
    QTemporaryDir folder;
    QWidget window;
    Grid grid;
    std::unique_ptr<DownloadQueue> queue;
    QList<ScriptedTarnwell *> scripted;
};

} // namespace

TEST_F(DownloadQueueTest, RowsRunInTurnAndEndByTheLocalSize)
{
    add(QStringLiteral("A"), 10);
    add(QStringLiteral("B"), 20, 2);
    add(QStringLiteral("C"), 30);
    EXPECT_EQ(actions(), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(grid.CellIcon(1, QueueColumn::IconStatus()), 2);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Source()).toString(), QStringLiteral("/hdd/movie/A.ts"));
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Port).toString(), QStringLiteral("21"));
    EXPECT_TRUE(scripted.isEmpty()); // adding never starts

    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("StartDownload"));
    ASSERT_EQ(scripted.size(), 1);
    // Rows follow: the server may keep its session to the receiver for the next.
    EXPECT_EQ(server().calls,
              (QStringList{"Connect 127.0.0.1", "KeepSession true", "DownLoadFile /hdd/movie/A.ts"}));
    EXPECT_EQ(actions(), (QStringList{"1", "0", "0"}));
    // A second start while one runs does nothing.
    queue->StartMovieDownload(1);
    EXPECT_EQ(scripted.size(), 1);

    server().fire(QStringLiteral("DownloadStatus"),
                  {QStringLiteral("50"), QStringLiteral("5 of 10"), QStringLiteral("1 KB/s"),
                   QStringLiteral("00:00:01"), QStringLiteral("00:00:01"), 1});
    ASSERT_TRUE(testsupport::waitFor([&] { return !status(1).isEmpty(); }));
    EXPECT_DOUBLE_EQ(grid.CellValue(1, QueueColumn::Progress()).toDouble(), 0.5);

    writeSized(folder.filePath(QStringLiteral("A.ts")), 10);
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
    EXPECT_EQ(actions(), (QStringList{"4", "1", "0"}));
    EXPECT_EQ(status(1),
              text(471) + QStringLiteral("10.00 Bytes") + text(472) + QStringLiteral("10.00 Bytes."));
    EXPECT_EQ(grid.CellIcon(1, QueueColumn::IconStatus()), 0);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Left()).toString(), QStringLiteral("00:00:00"));

    // One byte short: failed, and the queue goes on.
    writeSized(folder.filePath(QStringLiteral("B.ts")), 19);
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 3; }));
    EXPECT_EQ(actions(), (QStringList{"4", "3", "1"}));
    EXPECT_EQ(status(2), text(473).arg(QStringLiteral("19.00 Bytes"), QStringLiteral("20.00 Bytes")));
    EXPECT_EQ(grid.CellIcon(2, QueueColumn::IconStatus()), 1);

    finish(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return action(3) == QLatin1String("2"); }));
    EXPECT_EQ(status(3), text(468));
    EXPECT_EQ(queue->lcTarnwell(), nullptr);
    // A later start runs the failed and the cancelled rows again, from the top.
    queue->StartMovieDownload(1);
    ASSERT_EQ(scripted.size(), 4);
    EXPECT_EQ(server().calls.last(), QStringLiteral("DownLoadFile /hdd/movie/B.ts"));
}

// A recording still being recorded is longer at the end than the listing said: received, and the
// row says it grew where the server says so; a file larger than the row's figure alone is no growth.
// The server's notes on the recording stand beside the state. Only a shorter file fails, and says so
// with both sizes.
TEST_F(DownloadQueueTest, ALongerFileIsReceivedAndAShorterOneFailsSayingWhichWay)
{
    struct Case
    {
        const char *name;
        qint64 local;
        const char *action;
        QString status;
        qint64 bytes = 1000; // the row's
        QStringList notes = {};
    };
    const QString larger =
        text(471) + QStringLiteral("1.46 KB") + text(472) + QStringLiteral("1,000.00 Bytes.");
    const Case cases[] = {
        {"as listed", 1000, "4",
         text(471) + QStringLiteral("1,000.00 Bytes") + text(472) + QStringLiteral("1,000.00 Bytes.")},
        {"grew", 1500, "4", larger + QLatin1Char(' ') + text(3130), 1000, {text(3130)}},
        {"larger than the row says", 1500, "4", larger},
        {"grew, size unchecked",
         1500,
         "4",
         larger + QLatin1Char(' ') + text(3130) + QLatin1Char(' ') + text(4284),
         1000,
         {text(3130), text(4284)}},
        {"short", 999, "3", text(473).arg(QStringLiteral("999.00 Bytes"), QStringLiteral("1,000.00 Bytes"))},
        {"missing", -1, "3", text(473).arg(QStringLiteral("0.00 Bytes"), QStringLiteral("1,000.00 Bytes"))},
        {"no size", 1500, "4",
         text(471) + QStringLiteral("1.46 KB") + text(472) + QStringLiteral("0.00 Bytes."), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name).remove(QLatin1Char(' ')).remove(QLatin1Char(','));
        add(name, c.bytes);
        const int row = grid.Rows();
        queue->StartMovieDownload(row);
        ASSERT_EQ(action(row), QStringLiteral("1"));
        if (c.local >= 0)
            writeSized(folder.filePath(name + QStringLiteral(".ts")), c.local);
        for (const QString &note : c.notes)
            server().fire(QStringLiteral("Note"), {note});
        finish();
        ASSERT_TRUE(testsupport::waitFor([&] { return action(row) != QLatin1String("1"); }));
        EXPECT_EQ(action(row), QLatin1String(c.action));
        EXPECT_EQ(status(row), c.status);
    }
}

// The rows were queued from the first receiver's list; the profile changes while the first runs:
// the next row is not read from the new receiver. The queue stops, says so, and the user's next
// start takes the profile active then.
TEST_F(DownloadQueueTest, AProfileChangeStopsTheRunBeforeItsNextRow)
{
    QStringList texts;
    QObject::connect(queue.get(), &DownloadQueue::StatusText, [&](const QString &t) { texts << t; });
    add(QStringLiteral("A"), 10);
    add(QStringLiteral("B"), 20);
    queue->StartMovieDownload(1);
    ASSERT_EQ(scripted.size(), 1);
    auto other = std::make_shared<qhs::cProfiles>(*qhs::CurrentProfile);
    other->IP = QStringLiteral("127.0.0.2");
    qhs::CurrentProfile = other;
    writeSized(folder.filePath(QStringLiteral("A.ts")), 10);
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return action(1) == QLatin1String("4"); }));
    testsupport::settle(100);
    EXPECT_EQ(scripted.size(), 1);
    EXPECT_EQ(actions(), (QStringList{"4", "0"}));
    EXPECT_EQ(queue->lcTarnwell(), nullptr);
    EXPECT_TRUE(texts.contains(text(3835).arg(QStringLiteral("127.0.0.1")))) << texts.join('|').toStdString();

    queue->StartMovieDownload(1);
    ASSERT_EQ(scripted.size(), 2);
    EXPECT_EQ(server().calls, (QStringList{"Connect 127.0.0.2", "DownLoadFile /hdd/movie/B.ts"}));
}

TEST_F(DownloadQueueTest, FinishedRowAbove4GiBMatchesItsBytes)
{
    const qint64 bytes = Q_INT64_C(5) << 30;
    add(QStringLiteral("Big"), bytes, 5);
    queue->StartMovieDownload(1);
    writeSized(folder.filePath(QStringLiteral("Big.ts")), bytes); // sparse
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return action(1) != QLatin1String("1"); }));
    EXPECT_EQ(action(1), QStringLiteral("4"));
    EXPECT_EQ(status(1), text(471) + QStringLiteral("5.00 GB") + text(472) + QStringLiteral("5.00 GB."));
}

TEST_F(DownloadQueueTest, DeletingAboveTheRunningRowKeepsItsEventsInIt)
{
    add(QStringLiteral("A"), 1);
    add(QStringLiteral("B"), 2);
    add(QStringLiteral("C"), 3);
    grid.SetCellValue(1, QueueColumn::Action, QStringLiteral("4"));
    queue->StartMovieDownload(1);
    EXPECT_EQ(queue->lcTarnwell()->GetCurrentRow(), 2);
    grid.SetSelectedRow(1);
    dialogtest::DialogScript script;
    script.then([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("Delete"));
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(server().calls.last(), QStringLiteral("SetCurrentRow 1"));
    // The server still names row 2 in its event: the client's own row wins.
    writeSized(folder.filePath(QStringLiteral("B.ts")), 2);
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
    EXPECT_EQ(actions(), (QStringList{"4", "1"}));
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("B.ts"));
}

TEST_F(DownloadQueueTest, DeletingTheRunningRowAsksTwiceThenStartsTheNext)
{
    add(QStringLiteral("A"), 1);
    add(QStringLiteral("B"), 2);
    queue->StartMovieDownload(1);
    grid.SetSelectedRow(1);
    {
        // "No" to the second question changes nothing.
        dialogtest::DialogScript script;
        script.then(
            [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
        script.then([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click(); });
        queue->DeleteMovieFromQueue();
        EXPECT_EQ(script.seen.size(), 2);
    }
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(scripted.size(), 1);
    dialogtest::DialogScript script;
    QString second;
    script.then([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    script.then([&](QWidget *box) {
        second = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    ScriptedTarnwell *first = &server();
    queue->DeleteMovieFromQueue();
    EXPECT_EQ(second, text(556) + QLatin1Char('\r') + text(557));
    EXPECT_TRUE(first->calls.contains(QStringLiteral("CancelFTP ")) || scripted.size() == 2);
    ASSERT_EQ(grid.Rows(), 1);
    ASSERT_EQ(scripted.size(), 2);
    EXPECT_EQ(server().calls.last(), QStringLiteral("DownLoadFile /hdd/movie/B.ts"));
    EXPECT_EQ(action(1), QStringLiteral("1"));
}

TEST_F(DownloadQueueTest, DeleteWithoutSelectionAndCleanup)
{
    add(QStringLiteral("A"), 1);
    add(QStringLiteral("B"), 2);
    add(QStringLiteral("C"), 3);
    grid.SetSelectedRow(0);
    dialogtest::DialogScript script;
    QString message;
    script.then([&](QWidget *box) {
        message = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->accept();
    });
    queue->DeleteMovieFromQueue();
    EXPECT_EQ(message, text(558));
    grid.SetCellValue(1, QueueColumn::Action, QStringLiteral("4"));
    grid.SetCellValue(3, QueueColumn::Action, QStringLiteral("4"));
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("Cleanup"));
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("B.ts"));
    // Start with only complete rows, or none: nothing happens.
    grid.SetCellValue(1, QueueColumn::Action, QStringLiteral("4"));
    queue->StartMovieDownload(1);
    EXPECT_TRUE(scripted.isEmpty());
}

// A download server not started because the program is ending is no server that ended unexpectedly:
// the row's reason is the refusal's own. The quit ends a program's spares for good, so the queue
// runs in a process of its own.
TEST(DownloadQueueRefused, AServerRefusedAsTheProgramEndsIsReportedSo)
{
    const testsupport::OwnTestRun program = testsupport::runOwnTest(
        "QHS_REFUSED_CLIENT", QStringLiteral("DownloadQueueTest.RefusedClientStartsWhileTheProgramEnds"));
    ASSERT_TRUE(program.finished) << qPrintable(program.output);
    EXPECT_EQ(program.exitCode, 0) << qPrintable(program.output);
    EXPECT_TRUE(program.output.contains("[  PASSED  ] 1 test")) << qPrintable(program.output);
}

TEST_F(DownloadQueueTest, RefusedClientStartsWhileTheProgramEnds)
{
    if (!qEnvironmentVariableIsSet("QHS_REFUSED_CLIENT"))
        GTEST_SKIP() << "the client half of DownloadQueueRefused";
    qhs::component::setProgramFolder(testsupport::binDir());
    // The server is asked for by a handler that goes on after the quit.
    queue->CreateServer = [] {
        QCoreApplication::quit();
        return TarnwellClient::create();
    };
    add(QStringLiteral("A"), 1);
    QTimer::singleShot(0, [&] { queue->StartMovieDownload(1); });
    QCoreApplication::exec();
    ASSERT_TRUE(testsupport::waitFor([&] { return action(1) != QLatin1String("1"); }));
    EXPECT_EQ(status(1), text(469) + QLatin1Char(' ') + text(3788).arg(text(3794)));
}

TEST_F(DownloadQueueTest, AServerThatDiesOrASourceWithALineEndFailsOnlyItsRow)
{
    add(QStringLiteral("A"), 1);
    add(QStringLiteral("B"), 2);
    add(QStringLiteral("C"), 3);
    grid.SetCellValue(2, QueueColumn::SourcePath, QStringLiteral("/hdd/movie/B.ts\r\nDELE /hdd/movie/C.ts"));
    queue->StartMovieDownload(1);
    // The server's process ends: the client reports it as a lost server.
    emit queue->lcTarnwell()->serverFailed(QStringLiteral("gone"));
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
    EXPECT_EQ(actions(), (QStringList{"3", "3", "1"}));
    // Said in the user's language, not in the component layer's words.
    EXPECT_EQ(status(1), text(469) + QLatin1Char(' ') + text(3118));
    EXPECT_EQ(status(2), text(469));
    for (const ScriptedTarnwell *s : scripted)
        for (const QString &call : s->calls)
            EXPECT_FALSE(call.contains(QLatin1String("DELE")));
    // An event for a row that is no longer there changes nothing.
    grid.SetSelectedRow(3);
    server().fire(QStringLiteral("DownloadStatus"),
                  {QStringLiteral("10"), QStringLiteral("x"), QString(), QString(), QString(), 3});
    testsupport::settle(50);
}

// The receiver's path is UTF-8 bytes: the Source cell shows the name they encode, the download asks
// for the bytes, and a queue file keeps the bytes in the form it always had.
TEST_F(DownloadQueueTest, SourceShowsTheDecodedPathAndTheDownloadAsksForItsBytes)
{
    const QString shown = QStringLiteral("/hdd/movie/25-12-11 - arte - Kultur f\u00FCr Gro\u00DF _ Klein.ts");
    const QString bytePath = qhs::mdUTF8::EncodeUTF8(shown);
    ASSERT_TRUE(queue->AddDownloadQueue(QStringLiteral("Kultur.ts"), QStringLiteral("size"),
                                        QStringLiteral("1:0:1:0:0:0:0:0:0:0:") + bytePath,
                                        folder.filePath(QStringLiteral("Kultur.ts")), 1, 10));
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Source()).toString(), shown);

    const QString path = folder.filePath(QStringLiteral("q.que"));
    QString error;
    ASSERT_TRUE(WriteQueueFile(grid, path, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> cells = file.readAll().split('\\');
    EXPECT_TRUE(cells.contains(bytePath.toUtf8()));
    EXPECT_FALSE(cells.contains(shown.toUtf8()));

    grid.Clear();
    ASSERT_TRUE(LoadQueueFile(grid, path, error)) << error.toStdString();
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Source()).toString(), shown);
    queue->StartMovieDownload(1);
    ASSERT_EQ(scripted.size(), 1);
    EXPECT_EQ(server().calls.last(), QStringLiteral("DownLoadFile ") + bytePath);
}

TEST_F(DownloadQueueTest, QueuesFromTheRecordingsGridIntoTheChosenFolder)
{
    Grid movies;
    AddMovieColumns(movies);
    const char *names[] = {"../a/b:c", "News", "Empty"};
    for (const char *name : names) {
        const int row = movies.AddRow();
        movies.SetCellValue(row, NameColumn(), QLatin1String(name));
        movies.SetCellValue(row, SizeColumn(), QStringLiteral("1.00 KB"));
        movies.SetCellValue(row, FilesCountColumn(), QLatin1String(name) == QLatin1String("Empty") ? 0 : 2);
        movies.SetCellValue(row, MovieColumn::Reference,
                            QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/") + QLatin1String(name) +
                                QStringLiteral(".ts"));
        movies.SetCellValue(row, MovieColumn::SizePlain, QStringLiteral("6442450944"));
    }
    movies.SetCellValue(2, MovieColumn::PartSizes, QStringLiteral("4294967296 2147483648 e300"));
    movies.setSelectionMode(QAbstractItemView::MultiSelection);
    movies.SetSelectedRow(1);
    movies.selectRow(1);
    movies.selectRow(2);
    ASSERT_EQ(movies.SelectedRowCount(), 3);
    const QString chosen = folder.filePath(QStringLiteral("sub"));
    QDir().mkpath(chosen);
    dialogtest::DialogScript script;
    script.then([&](QWidget *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        chooser->setDirectory(chosen);
        static_cast<QDialog *>(chooser)->accept();
    });
    queue->DownloadMovie(movies, true);
    ASSERT_EQ(grid.Rows(), 2); // the recording without files is not queued
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("..-a-b-c.ts"));
    const QString destination = grid.CellValue(1, QueueColumn::Destination()).toString();
    EXPECT_EQ(QFileInfo(destination).absolutePath(), QFileInfo(chosen).absoluteFilePath());
    EXPECT_EQ(CellNumber(grid.CellValue(1, QueueColumn::Bytes)), 6442450944.0);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Source()).toString(), QStringLiteral("/hdd/movie/../a/b:c.ts"));
    EXPECT_EQ(queue->LastDownloadFolder, chosen);

    // One row from the toolbar: the save dialog proposes the name in the last folder.
    movies.SetSelectedRow(2);
    QString proposed;
    script.then([&](QWidget *dialog) {
        auto *save = qobject_cast<QFileDialog *>(dialog);
        proposed = save->findChild<QLineEdit *>()->text();
        save->findChild<QLineEdit *>()->setText(folder.filePath(QStringLiteral("typed.ts")));
        static_cast<QDialog *>(save)->accept();
    });
    queue->DownloadMovie(movies, false);
    EXPECT_EQ(proposed, QStringLiteral("News.ts"));
    ASSERT_EQ(grid.Rows(), 3);
    // The File name column names the file written.
    EXPECT_EQ(grid.CellValue(3, QueueColumn::Name()).toString(), QStringLiteral("typed.ts"));
    EXPECT_EQ(grid.CellValue(3, QueueColumn::Destination()).toString(),
              folder.filePath(QStringLiteral("typed.ts")));

    // Each row's download gets the listed size of each of its files and of its event file, where the
    // list had them (the server then reads no listing of its own).
    queue->StartMovieDownload(1);
    ASSERT_EQ(scripted.size(), 1);
    EXPECT_EQ(server().partBytes, QVariantList());
    EXPECT_FALSE(server().eventBytes.isValid());
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
    EXPECT_EQ(server().partBytes, (QVariantList{Q_INT64_C(4294967296), Q_INT64_C(2147483648)}));
    EXPECT_EQ(server().eventBytes.toLongLong(), 300);
}

// A wildcard typed in the Save-As is a filter, not a name: the list shows what matches (in the
// pattern's folder), the dialog stays open and no file "*" is queued; a name then is taken.
TEST_F(DownloadQueueTest, AWildcardTypedInTheSaveAsFiltersAndNamesNoFile)
{
    Grid movies;
    fillMovies(movies, {QStringLiteral("News")});
    const QString sub = folder.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    struct Typed
    {
        QString text, filter, folder;
    };
    const Typed patterns[] = {{QStringLiteral("*"), QStringLiteral("*"), folder.path()},
                              {sub + QStringLiteral("/Tat?rt*.ts"), QStringLiteral("Tat?rt*.ts"), sub}};
    dialogtest::DialogScript script;
    script.then([&](QWidget *dialog) {
        auto *save = qobject_cast<QFileDialog *>(dialog);
        auto *box = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        save->setDirectory(folder.path());
        for (const Typed &typed : patterns) {
            SCOPED_TRACE(typed.text.toStdString());
            box->setText(typed.text);
            QMetaObject::invokeMethod(save, "accept");
            EXPECT_TRUE(save->isVisible());
            EXPECT_EQ(
                save->findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"))->nameFilters(),
                QStringList{typed.filter});
            EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("TS Files (*.ts)")})
                << "the type stays";
            EXPECT_EQ(save->directory().absolutePath(), QDir(typed.folder).absolutePath());
            EXPECT_TRUE(box->text().isEmpty());
        }
        box->setText(QStringLiteral("x.ts"));
        QMetaObject::invokeMethod(save, "accept");
    });
    queue->DownloadMovie(movies, false);
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Destination()).toString(), sub + QStringLiteral("/x.ts"));
}

// A recording's "?" or "*" stays in its name wherever no dialog reads the name (a folder chosen for
// several recordings, a drop), so a recording downloaded before lands on the same file. The Save-As
// proposes it with "-" instead, which it takes as a name, not a filter; the Name cell names the file
// written.
TEST_F(DownloadQueueTest, WildcardsStayInTheNameWhereNoDialogReadsIt)
{
    Grid movies;
    movies.setObjectName(QStringLiteral("grdMovies"));
    fillMovies(movies, {QStringLiteral("Wetten, dass..?"), QStringLiteral("*Neu* Tatort")});
    movies.setSelectionMode(QAbstractItemView::MultiSelection);
    dialogtest::DialogScript script;
    QStringList leftOpen;
    const auto acceptAsProposed = [&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        files->setDirectory(folder.path());
        QMetaObject::invokeMethod(files, "accept");
        if (files->isVisible()) {
            if (auto *box = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                leftOpen << box->text();
            files->reject();
        }
    };
    const QString kept[] = {QStringLiteral("Wetten, dass..?.ts"), QStringLiteral("*Neu* Tatort.ts")};
    const QString shown[] = {QStringLiteral("Wetten, dass..-.ts"), QStringLiteral("-Neu- Tatort.ts")};
    const struct
    {
        const char *name;
        std::function<void()> queueBoth;
        bool saveAs;
    } paths[] = {
        {"Save-As, one at a time",
         [&] {
             for (int row = 1; row <= 2; ++row) {
                 movies.SetSelectedRow(row);
                 script.then(acceptAsProposed);
                 queue->DownloadMovie(movies, false);
             }
         },
         true},
        {"a folder for both",
         [&] {
             movies.SetSelectedRow(1);
             movies.selectRow(1);
             script.then(acceptAsProposed);
             queue->DownloadMovie(movies, false);
         },
         false},
        {"a drop of both",
         [&] {
             movies.SetSelectedRow(1);
             movies.selectRow(1);
             script.then(acceptAsProposed);
             queue->grdDownloadQueue_DragDrop(&movies, movies);
         },
         false},
    };
    for (const auto &path : paths) {
        SCOPED_TRACE(path.name);
        grid.Clear();
        path.queueBoth();
        EXPECT_EQ(leftOpen, QStringList());
        ASSERT_EQ(grid.Rows(), 2);
        for (int row = 1; row <= 2; ++row) {
            EXPECT_EQ(grid.CellValue(row, QueueColumn::Name()).toString(),
                      path.saveAs ? shown[row - 1] : kept[row - 1]);
            EXPECT_EQ(grid.CellValue(row, QueueColumn::Destination()).toString(),
                      folder.filePath(path.saveAs ? shown[row - 1] : kept[row - 1]));
        }
    }
}

// The Save-As to a recording's name whose event file is there already asks before the download
// replaces that file, as a row from a queue file does: "No" queues nothing and keeps the file. The
// event file follows the recording's name whatever the case of its extension.
TEST_F(DownloadQueueTest, TheSaveAsAsksBeforeTheEventFileBesideItIsReplaced)
{
    Grid movies;
    fillMovies(movies, {QStringLiteral("Tatort")});
    const QString eventFile = folder.filePath(QStringLiteral("Neu.eit"));
    {
        QFile file(eventFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's file");
    }
    for (const QString &typed :
         {QStringLiteral("Neu.ts"), QStringLiteral("Neu.TS"), QStringLiteral("Neu.")}) {
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            SCOPED_TRACE(typed.toStdString() + (answer == QMessageBox::No ? " No" : " Yes"));
            grid.Clear();
            dialogtest::DialogScript script;
            typeName(script, typed);
            QString question;
            script.then([&](QWidget *box) {
                question = qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QMessageBox *>(box)->button(answer)->click();
            });
            queue->DownloadMovie(movies, false);
            EXPECT_EQ(question, text(3120) + eventFile + QLatin1Char('\r') + text(3901));
            EXPECT_EQ(script.unexpected, 0);
            ASSERT_EQ(grid.Rows(), answer == QMessageBox::No ? 0 : 1);
            QFile file(eventFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("the user's file"));
        }
        EXPECT_EQ(grid.CellValue(1, QueueColumn::Destination()).toString(),
                  folder.filePath(typed.endsWith(QLatin1Char('.')) ? QStringLiteral("Neu.ts") : typed));
    }
}

// Completed rows are not saved: a queue of only those writes a file without a download, and the
// status bar says that no unfinished download was saved.
TEST_F(DownloadQueueTest, SavingAQueueOfCompletedRowsSaysNoDownloadWasSaved)
{
    add(QStringLiteral("One"), 10);
    add(QStringLiteral("Two"), 10);
    grid.SetCellValue(1, QueueColumn::Action, QStringLiteral("4"));
    grid.SetCellValue(2, QueueColumn::Action, QStringLiteral("4"));
    QStringList texts;
    QObject::connect(queue.get(), &DownloadQueue::StatusText, [&](const QString &t) { texts << t; });
    dialogtest::DialogScript script;
    typeName(script, QStringLiteral("q2"));
    queue->SaveQueueFile();
    saved();
    const QString path = folder.filePath(QStringLiteral("q2.que"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(texts, QStringList{text(4110).arg(path)});

    // With an unfinished row the file holds it, and nothing more is said.
    texts.clear();
    grid.SetCellValue(2, QueueColumn::Action, QStringLiteral("0"));
    typeName(script, QStringLiteral("q3"));
    queue->SaveQueueFile();
    saved();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("q3.que"))).size(), 3);
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(DownloadQueueTest, OpeningAQueueFileWhileADownloadRunsIsRefused)
{
    add(QStringLiteral("A"), 1);
    queue->StartMovieDownload(1);
    dialogtest::DialogScript script;
    QString message;
    script.then([&](QWidget *box) {
        message = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->accept();
    });
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("OpenQueueFile"));
    EXPECT_EQ(message, text(1774));
    EXPECT_EQ(grid.Rows(), 1);
}

// A file the queue refuses, for whatever reason, leaves the queue as it was: its queued row and its
// completed row stay, and the message says why. A row with no file to download is no row: the
// user's file at its destination is never taken for its recording.
TEST_F(DownloadQueueTest, ARefusedQueueFileLeavesTheQueueAsItWas)
{
    const QString own = folder.filePath(QStringLiteral("Own.ts"));
    writeSized(own, 500000);
    const QByteArray s("\\\\\\");
    const auto line = [&](const QByteArray &files, const QByteArray &bytes) {
        return s + "Own.ts" + s + s + files + s + s + "/hdd/movie/Own.ts" + s + own.toUtf8() + s.repeated(6) +
               bytes + s.repeated(6) + "0\r\n";
    };
    struct Case
    {
        const char *name;
        QByteArray content;
        std::function<QString(const QString &path)> message;
    };
    const Case cases[] = {
        {"a FIFO",
         {},
         [](const QString &path) {
             return text(1773) + qhs::StoredFileMessage(qhs::StoredFileError::notAFile(path));
         }},
        {"larger than any queue file", {}, [](const QString &path) { return text(4240) + path; }},
        {"only empty lines", QByteArray("\r\n").repeated(1000),
         [](const QString &path) { return text(4112) + path; }},
        {"not a queue file", "GIF89a\r\n\x01\x02\x03\r\n",
         [](const QString &path) {
             return text(4112) + path + QLatin1Char('\n') + text(4071).arg(2).arg(1);
         }},
        {"rows with no file or no floor", line("0", "0") + line("", "") + line("1e3", "1.000"),
         [](const QString &path) {
             return text(4112) + path + QLatin1Char('\n') + text(4071).arg(2).arg(2) + QLatin1Char('\n') +
                    recordingstest::rowsOutOfRange(1, 1);
         }},
    };
    add(QStringLiteral("Queued"), 10);
    add(QStringLiteral("Done"), 10);
    grid.SetCellValue(2, QueueColumn::Action, QStringLiteral("4"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("refused.que"));
        QFile::remove(path);
        std::optional<testsupport::WaitingFifo> fifo;
        if (c.content.isNull() && std::string(c.name) == "a FIFO") {
            fifo.emplace(path);
            ASSERT_TRUE(fifo->made());
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content.isNull() ? line("1", "10") : c.content);
            if (c.content.isNull()) {
                ASSERT_TRUE(file.resize(kMaxQueueFileBytes + 1)); // sparse: no disk is filled
            }
        }
        dialogtest::DialogScript script;
        typeName(script, QStringLiteral("refused.que"));
        QString message;
        script.then([&](QWidget *box) {
            message = qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->accept();
        });
        queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("OpenQueueFile"));
        EXPECT_EQ(message, c.message(path));
        EXPECT_EQ(script.unexpected, 0);
        ASSERT_EQ(grid.Rows(), 2);
        EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("Queued.ts"));
        EXPECT_EQ(grid.CellValue(2, QueueColumn::Name()).toString(), QStringLiteral("Done.ts"));
        EXPECT_EQ(actions(), (QStringList{"0", "4"}));
    }
    EXPECT_EQ(QFileInfo(own).size(), 500000);
}

// A queue file is read while the window goes on: a second open meanwhile is refused, naming the file
// being read, and a download begun meanwhile keeps the rows it reports to. The queue gone meanwhile
// ends the read and nothing more happens.
TEST_F(DownloadQueueTest, AQueueFileIsReadWhileTheWindowGoesOn)
{
    const QString path = folder.filePath(QStringLiteral("long.que"));
    ASSERT_NO_FATAL_FAILURE(writeSlowQueueFile(path));
    add(QStringLiteral("Queued"), 10);
    dialogtest::DialogScript script;
    QStringList messages;
    const auto note = [&](QWidget *box) {
        messages << qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->accept();
    };
    // Once the file is chosen, the window goes on while it is read.
    script.then([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        files->setDirectory(folder.path());
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("long.que"));
        QMetaObject::invokeMethod(files, "accept");
        QTimer::singleShot(0, queue.get(), [&] {
            queue->OpenQueueFile();
            queue->StartMovieDownload(1);
        });
    });
    script.then(note);
    script.then(note);
    queue->OpenQueueFile();
    EXPECT_EQ(messages, (QStringList{text(4242) + path, text(1774)}));
    EXPECT_EQ(script.unexpected, 0);
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("Queued.ts"));
    EXPECT_EQ(action(1), QStringLiteral("1"));
    ASSERT_EQ(scripted.size(), 1);
    finish(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return action(1) == QLatin1String("2"); }));

    // The queue goes with its window while the file is read.
    const int seen = script.seen.size();
    bool gone = false;
    script.then([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        files->setDirectory(folder.path());
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("long.que"));
        QMetaObject::invokeMethod(files, "accept");
        QTimer::singleShot(0, [&] {
            queue.reset();
            gone = true;
        });
    });
    queue->OpenQueueFile();
    EXPECT_TRUE(gone);
    EXPECT_EQ(script.seen.size(), seen + 1); // the file dialog, no message
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(grid.Rows(), 1);
}

// A download begun and ended while a queue file is read keeps its row: the file's rows come after
// it, without a word, and only the rows still waiting make room for them.
TEST_F(DownloadQueueTest, ARowThatRanWhileAQueueFileWasReadStaysAboveTheFilesRows)
{
    const QString path = folder.filePath(QStringLiteral("long.que"));
    ASSERT_NO_FATAL_FAILURE(writeSlowQueueFile(path));
    add(QStringLiteral("Short"), 10);
    writeSized(folder.filePath(QStringLiteral("Short.ts")), 10);
    dialogtest::DialogScript script;
    // While the file is read the row is downloaded to its end, and another one is queued.
    script.then([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        files->setDirectory(folder.path());
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("long.que"));
        QMetaObject::invokeMethod(files, "accept");
        QTimer::singleShot(0, queue.get(), [&] {
            queue->StartMovieDownload(1);
            finish();
            EXPECT_TRUE(testsupport::waitFor([&] { return action(1) == QLatin1String("4"); }));
            add(QStringLiteral("Waiting"), 10);
        });
    });
    // The file's long line is left out, and that is all the open says.
    QString message;
    script.then([&](QWidget *box) {
        message = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->accept();
    });
    queue->OpenQueueFile();
    EXPECT_EQ(message, recordingstest::takenWithRowsLeftOut(path, 1, 1, {text(3900).arg(1).arg(2)}));
    EXPECT_EQ(script.unexpected, 0);
    QStringList names;
    for (int r = 1; r <= grid.Rows(); ++r)
        names << grid.CellValue(r, QueueColumn::Name()).toString();
    EXPECT_EQ(names, (QStringList{"Short.ts", "File.ts"}));
    EXPECT_EQ(actions(), (QStringList{"4", "0"}));
    EXPECT_EQ(grid.CellIcon(1, QueueColumn::IconStatus()), QueueIcon::Complete);
}

// A file that fills the queue beside a finished download is taken, and one message in the user's
// language names it, the rows taken and the row left out with its line; the status bar says the same
// once the message is closed.
TEST_F(DownloadQueueTest, AFileThatFillsTheQueueIsTakenAndSaysWhatItLeftOut)
{
    qhs::LanguageId = QStringLiteral("Resource.German");
    add(QStringLiteral("Done"), 10);
    grid.SetCellValue(1, QueueColumn::Action, QStringLiteral("4"));
    const QByteArray s("\\\\\\");
    const QByteArray row = s + "a.ts" + s + s + "1" + s + s + "/hdd/movie/a.ts" + s +
                           folder.filePath(QStringLiteral("a.ts")).toUtf8() + s.repeated(6) + "10" +
                           s.repeated(6) + "0\r\n";
    const QString path = folder.filePath(QStringLiteral("full.que"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.repeated(kMaxQueueRows));
    file.close();
    QStringList texts;
    QObject::connect(queue.get(), &DownloadQueue::StatusText, [&](const QString &t) { texts << t; });
    dialogtest::DialogScript script;
    typeName(script, QStringLiteral("full.que"));
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    script.then([&](QWidget *box) {
        message = qobject_cast<QMessageBox *>(box)->text();
        icon = qobject_cast<QMessageBox *>(box)->icon();
        qobject_cast<QMessageBox *>(box)->accept();
    });
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("OpenQueueFile"));
    const QString said = recordingstest::takenWithRowsLeftOut(
        path, kMaxQueueRows - 1, 1, {recordingstest::rowsPastTheQueue(1, kMaxQueueRows)});
    EXPECT_EQ(message, said);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Die Warteschlangendatei ") + path)) << qPrintable(message);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(texts, QStringList{QString(said).replace(QLatin1Char('\n'), QLatin1Char(' '))});
    EXPECT_EQ(script.unexpected, 0);
    ASSERT_EQ(grid.Rows(), kMaxQueueRows);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("Done.ts"));
    EXPECT_EQ(grid.CellValue(kMaxQueueRows, QueueColumn::Name()).toString(), QStringLiteral("a.ts"));
}

// A queue file taken replaces the waiting rows of the queue in one step, with rows marked as read
// from the file and columns widened to them; the rows that ran stay above them, as they were. The
// next file taken replaces the first file's rows.
TEST_F(DownloadQueueTest, ATakenQueueFileReplacesTheWaitingRowsInOneStep)
{
    const QByteArray s("\\\\\\");
    const auto file = [&](const QString &name, const QList<QByteArray> &recordings) {
        QFile out(folder.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        for (const QByteArray &recording : recordings)
            out.write(s + recording + s + s + "1" + s + s + "/hdd/movie/" + recording + s +
                      folder.filePath(QString::fromUtf8(recording)).toUtf8() + s.repeated(6) + "10" +
                      s.repeated(6) + "0\r\n");
    };
    const QByteArray longName("Kriminalfilm und Spannung am Sonntagabend in zwei Teilen.ts");
    file(QStringLiteral("first.que"), {longName, "Short.ts"});
    file(QStringLiteral("second.que"), {"Other.ts"});
    add(QStringLiteral("Queued"), 10);
    add(QStringLiteral("Done"), 10);
    add(QStringLiteral("Failed"), 10);
    grid.SetCellValue(2, QueueColumn::Action, QStringLiteral("4"));
    grid.SetCellValue(3, QueueColumn::Action, QStringLiteral("3"));
    const QString nameKey = grid.ColumnKey(QueueColumn::Name());
    grid.SetColumnWidth(nameKey, 40);
    const quint64 clears = grid.ClearCount();
    int removed = 0, inserted = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::rowsRemoved, &grid, [&] { ++removed; });
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, &grid, [&] { ++inserted; });
    const auto names = [&] {
        QStringList list;
        for (int row = 1; row <= grid.Rows(); ++row)
            list << grid.CellValue(row, QueueColumn::Name()).toString() +
                        grid.CellValue(row, QueueColumn::FromFile).toString();
        return list;
    };
    dialogtest::DialogScript script;
    typeName(script, QStringLiteral("first.que"));
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("OpenQueueFile"));
    EXPECT_EQ(names(), (QStringList{"Done.ts", "Failed.ts", QString::fromUtf8(longName) + "1", "Short.ts1"}));
    EXPECT_EQ(actions(), (QStringList{"4", "3", "0", "0"}));
    EXPECT_EQ(grid.CellIcon(4, QueueColumn::IconStatus()), QueueIcon::Waiting);
    EXPECT_EQ(grid.CellValue(2, QueueColumn::Destination()).toString(), folder.filePath("Failed.ts"));
    EXPECT_EQ(std::make_pair(removed, inserted), std::make_pair(1, 1));
    EXPECT_EQ(grid.ClearCount(), clears + 1);
    EXPECT_GE(grid.ColumnWidth(nameKey), QFontMetrics(grid.font()).horizontalAdvance(longName.left(30)));

    typeName(script, QStringLiteral("second.que"));
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("OpenQueueFile"));
    EXPECT_EQ(names(), (QStringList{"Done.ts", "Failed.ts", "Other.ts1"}));
    EXPECT_EQ(actions(), (QStringList{"4", "3", "0"}));
    EXPECT_EQ(script.seen.size(), 2); // the file dialogs, no message
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(DownloadQueueTest, NoRowBeyondTheServersRowNumbers)
{
    grid.SetRedraw(false);
    for (int i = 0; i < kMaxQueueRows; ++i)
        grid.AddRow();
    grid.SetRedraw(true);
    EXPECT_FALSE(queue->AddDownloadQueue(QStringLiteral("x.ts"), QString(),
                                         QStringLiteral("r:/hdd/movie/x.ts"), QStringLiteral("/tmp/x.ts"), 1,
                                         1));
    EXPECT_EQ(grid.Rows(), kMaxQueueRows);
}

// Adding a thousand rows and cleaning them up measures each row's texts once, when it comes in:
// no add or removal measures the rows already there again. The program narrows the name column
// after a long name; a new measuring of that row would widen it back.
TEST_F(DownloadQueueTest, AThousandRowsAddAndCleanUpWithoutMeasuringEachRowAgain)
{
    add(QStringLiteral("Kriminalfilm am Sonntagabend mit langem Namen"), 1);
    const QString name = grid.ColumnKey(QueueColumn::Name());
    // As wide as its header needs, far less than the long name.
    const int narrow = std::max(80, grid.horizontalHeader()->sectionSizeHint(QueueColumn::Name() - 1));
    ASSERT_GT(grid.ColumnWidth(name), narrow + 40);
    grid.SetColumnWidth(name, narrow);
    for (int i = 2; i <= 1000; ++i)
        add(QString::number(i % 10), i);
    EXPECT_EQ(grid.ColumnWidth(name), narrow);
    for (int row = 1; row <= grid.Rows(); row += 2)
        grid.SetCellValue(row + 1, QueueColumn::Action, QStringLiteral("4"));
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("Cleanup"));
    EXPECT_EQ(grid.Rows(), 500);
    EXPECT_EQ(grid.ColumnWidth(name), narrow);
}

// The real server program against the simulated receiver: two recordings in turn, then a killed
// server fails its row and the queue goes on.
TEST_F(DownloadQueueTest, RealServerDownloadsAndAKilledOneFailsItsRow)
{
    testsupport::SimulatedReceiver receiver;
    useReceiver(receiver);
    queue->CreateServer = [] { return TarnwellClient::create(); };
    QStringList texts;
    QObject::connect(queue.get(), &DownloadQueue::StatusText, [&](const QString &t) { texts << t; });
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile file(receiver.localPath(QStringLiteral("/hdd/movie/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put(QStringLiteral("One.ts"), QByteArray(100000, '1'));
    put(QStringLiteral("Two.ts"), QByteArray(70000, '2'));
    put(QStringLiteral("Two.ts.001"), QByteArray(5000, '3'));
    add(QStringLiteral("One"), 100000);
    add(QStringLiteral("Two"), 75000, 2);
    queue->StartMovieDownload(1);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return actions() == QStringList{"4", "4"};
        },
        60000))
        << actions().join(QLatin1Char(',')).toStdString() << " "
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Two.ts"))).size(), 75000);

    // Killed while its data flows: the row fails in the user's words, and the part file the
    // server can no longer remove is removed by the queue.
    receiver.setData(
        {{QStringLiteral("ftp"), QJsonObject{{QStringLiteral("throttle"), 20000},
                                             {QStringLiteral("match"), QStringLiteral(".ts")}}}});
    const auto receiving = [&] {
        return !QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty();
    };
    grid.SetCellValue(1, QueueColumn::Action, QStringLiteral("0"));
    queue->StartMovieDownload(1);
    TarnwellClient *server = queue->lcTarnwell();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(testsupport::waitFor(receiving, 30000));
    ::kill(pid_t(server->object()->serverProcessId()), SIGKILL);
    ASSERT_TRUE(testsupport::waitFor([&] { return action(1) != QLatin1String("1"); }, 30000));
    EXPECT_EQ(action(1), QStringLiteral("3"));
    EXPECT_EQ(status(1), text(469) + QLatin1Char(' ') + text(3118));
    EXPECT_FALSE(receiving());
    // The receiver's raw replies never reach the status bar.
    for (const QString &t : texts)
        EXPECT_FALSE(t.startsWith(QLatin1String("1")) || t.startsWith(QLatin1String("2"))) << t.toStdString();

    // The running row deleted: no part file stays, and the user's copy neither changes nor goes.
    grid.SetCellValue(2, QueueColumn::Action, QStringLiteral("0"));
    queue->StartMovieDownload(2);
    ASSERT_TRUE(testsupport::waitFor(receiving, 30000));
    grid.SetSelectedRow(2);
    dialogtest::DialogScript script;
    for (int i = 0; i < 2; ++i)
        script.then(
            [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    queue->DeleteMovieFromQueue();
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return !receiving(); }));
    testsupport::settle(1500);
    EXPECT_FALSE(receiving());
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Two.ts"))).size(), 75000);
}

// A row whose size no recording can have is refused by the server with that reason, the user's file
// stays, and the size is never shown as the recording's total.
TEST_F(DownloadQueueTest, ARowWithASizeNoRecordingCanHaveFailsSayingSo)
{
    testsupport::SimulatedReceiver receiver;
    useReceiver(receiver);
    queue->CreateServer = [] { return TarnwellClient::create(); };
    QFile onReceiver(receiver.localPath(QStringLiteral("/hdd/movie/Huge.ts")));
    ASSERT_TRUE(onReceiver.open(QIODevice::WriteOnly));
    onReceiver.write(QByteArray(200000, 'h'));
    onReceiver.close();
    writeSized(folder.filePath(QStringLiteral("Huge.ts")), 500000);
    add(QStringLiteral("Huge"), qint64(1) << 53);
    queue->StartMovieDownload(1);
    ASSERT_TRUE(testsupport::waitFor([&] { return action(1) != QLatin1String("1"); }, 60000));
    EXPECT_EQ(action(1), QStringLiteral("3"));
    // The server speaks the language of its own data folder: the number is what is compared.
    EXPECT_TRUE(status(1).startsWith(text(469) + QLatin1Char(' '))) << status(1).toStdString();
    EXPECT_TRUE(status(1).contains(QStringLiteral("(9007199254740992 "))) << status(1).toStdString();
    EXPECT_FALSE(status(1).contains(QStringLiteral("GB"))) << status(1).toStdString();
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Huge.ts"))).size(), 500000);
}

// While rows wait, each row begins on a server program that was running already: the last row's,
// whose session to the receiver serves it, or one started while the row before it ran.
TEST_F(DownloadQueueTest, EachWaitingRowBeginsOnAServerThatIsRunningAlready)
{
    testsupport::SimulatedReceiver receiver;
    useReceiver(receiver);
    QList<bool> running;
    noteServersRunningAlready(running);
    constexpr int kRows = 5;
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_NO_FATAL_FAILURE(addRecording(receiver, i, 20000));
    }
    queue->StartMovieDownload(1);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return actions() == QStringList(kRows, QStringLiteral("4")); }, 60000))
        << actions().join(QLatin1Char(',')).toStdString();
    // The first row's server may be the spare an earlier use left; the receiver answers in step, so
    // its session serves every later row.
    ASSERT_EQ(running.size(), 1);
}

// The server kept for the next row dies while that row asks before it replaces the user's file: the
// row, answered Yes, goes to a server of its own, and the received row stays received.
TEST_F(DownloadQueueTest, AKeptServerKilledWhileTheNextRowAsksLeavesTheRowToAFreshOne)
{
    testsupport::SimulatedReceiver receiver;
    useReceiver(receiver);
    QList<qint64> pids;
    int died = 0;
    queue->CreateServer = [&] {
        auto server = TarnwellClient::create();
        pids << server->object()->serverProcessId();
        QObject::connect(server.get(), &TarnwellClient::serverFailed, [&died] { ++died; });
        return server;
    };
    ASSERT_NO_FATAL_FAILURE(addRecording(receiver, 1, 20000));
    ASSERT_NO_FATAL_FAILURE(addRecording(receiver, 2, 30000));
    // The second row came from a queue file, and its file is there already.
    grid.SetCellValue(2, QueueColumn::FromFile, QStringLiteral("1"));
    writeSized(folder.filePath(QStringLiteral("Row2.ts")), 5);
    dialogtest::DialogScript script;
    script.then([&](QWidget *box) {
        ASSERT_EQ(pids.size(), 1);
        ::kill(pid_t(pids[0]), SIGKILL);
        EXPECT_TRUE(testsupport::waitFor([&] { return died == 1; }, 30000));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    queue->StartMovieDownload(1);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return actions() == QStringList{"4", "4"};
        },
        60000))
        << actions().join(QLatin1Char(',')).toStdString() << " " << status(2).toStdString();
    EXPECT_EQ(script.seen.size(), 1);
    EXPECT_EQ(pids.size(), 2);
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Row2.ts"))).size(), 30000);
}

// The server kept for the next row dies right after its row ended, before the queue noticed: the
// next row, given to it before anything of the row was done, goes to a server of its own once and is
// received.
TEST_F(DownloadQueueTest, AKeptServerDeadBeforeTheNextRowBeganLeavesTheRowToAFreshOne)
{
    testsupport::SimulatedReceiver receiver;
    useReceiver(receiver);
    QList<qint64> pids;
    bool killedKept = false;
    queue->CreateServer = [&] {
        auto server = TarnwellClient::create();
        TarnwellClient *client = server.get();
        pids << client->object()->serverProcessId();
        // Connected before the queue's own handler: the server is dead when the queue hands on.
        QObject::connect(client, &TarnwellClient::Fertig, [&, client] {
            if (pids.size() != 1 || !client->SessionKept())
                return;
            const pid_t pid = pid_t(pids[0]);
            ::kill(pid, SIGKILL);
            const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
            const auto dead = [&] {
                QFile file(stat);
                return !file.open(QIODevice::ReadOnly) || file.readAll().contains(") Z ");
            };
            // No event may run here: the queue must not hear of the end before it hands on.
            QElapsedTimer clock;
            clock.start();
            while (!(killedKept = dead()) && clock.elapsed() < 20000)
                QThread::msleep(5);
        });
        return server;
    };
    ASSERT_NO_FATAL_FAILURE(addRecording(receiver, 1, 20000));
    ASSERT_NO_FATAL_FAILURE(addRecording(receiver, 2, 30000));
    queue->StartMovieDownload(1);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return actions() == QStringList{"4", "4"} || actions().contains(QStringLiteral("3"));
        },
        60000))
        << actions().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(killedKept);
    EXPECT_EQ(actions(), (QStringList{"4", "4"})) << status(2).toStdString();
    EXPECT_EQ(pids.size(), 2);
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Row2.ts"))).size(), 30000);
}

// A row that ends when it is no longer in the queue takes its server with it, also one that kept
// its session: no later row may go to it.
TEST_F(DownloadQueueTest, ARowEndingOutsideTheQueueReleasesItsServer)
{
    add(QStringLiteral("A"), 10);
    add(QStringLiteral("B"), 10);
    queue->StartMovieDownload(1);
    QPointer<TarnwellClient> running = queue->lcTarnwell();
    ASSERT_FALSE(running.isNull());
    running->SetCurrentRow(9);
    server().fire(QStringLiteral("SessionKept"), {});
    finish();
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return running.isNull();
        },
        testsupport::AtOnceMs));
    EXPECT_EQ(scripted.size(), 1);
}

// A row received whose server kept its session gives the next row to that server; after a row that
// failed, or whose server kept nothing, the next row gets a server of its own. The last row is told
// that none follows, and a server that no row takes goes.
TEST_F(DownloadQueueTest, OnlyAKeptSessionCarriesTheNextRow)
{
    for (const QString name : {"A", "B", "C", "D", "E"})
        add(name, 10);
    queue->StartMovieDownload(1);
    const auto end = [&](bool kept, bool received) {
        if (received)
            writeSized(folder.filePath(QFileInfo(server().calls.last().section(u' ', 1)).fileName()), 10);
        if (kept)
            server().fire(QStringLiteral("SessionKept"), {});
        finish(false, !received);
    };
    end(true, true); // A
    ASSERT_TRUE(testsupport::waitFor([&] { return action(2) == QLatin1String("1"); }));
    ASSERT_EQ(scripted.size(), 1);
    EXPECT_EQ(server().calls.mid(3),
              (QStringList{"Connect 127.0.0.1", "KeepSession true", "DownLoadFile /hdd/movie/B.ts"}));
    end(true, false); // B fails: its session carries nothing
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
    end(false, true); // C: nothing kept
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 3; }));
    end(true, true); // D
    ASSERT_TRUE(testsupport::waitFor([&] { return action(5) == QLatin1String("1"); }));
    ASSERT_EQ(scripted.size(), 3);
    EXPECT_EQ(server().calls.mid(3), (QStringList{"Connect 127.0.0.1", "DownLoadFile /hdd/movie/E.ts"}));
    QPointer<ScriptedTarnwell> last = &server();
    end(true, true); // E, kept all the same
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return last.isNull();
    }));
    EXPECT_EQ(actions(), (QStringList{"4", "3", "4", "4", "4"}));
}

// A queue started again right after a run ended begins on a server program that is running already:
// the last row of a run readies the next server as well, beside its own.
TEST_F(DownloadQueueTest, ARunStartedRightAfterTheLastBeginsOnAServerThatIsRunningAlready)
{
    testsupport::SimulatedReceiver receiver;
    useReceiver(receiver);
    QList<bool> running;
    noteServersRunningAlready(running);
    ASSERT_NO_FATAL_FAILURE(addRecording(receiver, 1, 20000));
    queue->StartMovieDownload(1);
    ASSERT_TRUE(testsupport::waitFor([&] { return actions() == QStringList{QStringLiteral("4")}; }, 60000));
    ASSERT_NO_FATAL_FAILURE(addRecording(receiver, 2, 20000));
    queue->StartMovieDownload(1);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return actions() == QStringList{QStringLiteral("4"), QStringLiteral("4")};
        },
        60000))
        << actions().join(QLatin1Char(',')).toStdString();
    // The first row's server may be the spare an earlier use left.
    ASSERT_EQ(running.size(), 2);
    EXPECT_TRUE(running[1]);
}

// Rows without the listing's sizes (a queue file's) read their folder's listing once per run where the
// receiver answers SIZE: the first row's listing serves the rest, and a new run reads it anew.
TEST_F(DownloadQueueTest, RowsOfOneFolderReadItsListingOncePerRun)
{
    testsupport::SimulatedReceiver receiver;
    useReceiver(receiver);
    queue->CreateServer = [] { return TarnwellClient::create(); };
    constexpr int kRows = 3;
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_NO_FATAL_FAILURE(addRecording(receiver, i, 20000 + i));
    }
    const auto listings = [&] {
        return receiver.ftpCommands().filter(QRegularExpression(QStringLiteral("^LIST\\b"))).size();
    };
    queue->StartMovieDownload(1);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return actions() == QStringList(kRows, QStringLiteral("4")); }, 60000))
        << actions().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(listings(), 1);
    for (int i = 1; i <= kRows; ++i)
        EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Row%1.ts").arg(i))).size(), 20000 + i);

    grid.SetCellValue(2, QueueColumn::Action, QStringLiteral("0"));
    queue->StartMovieDownload(2);
    ASSERT_TRUE(testsupport::waitFor([&] { return action(2) == QLatin1String("4"); }, 60000));
    EXPECT_EQ(listings(), 2);
}

// A recording that runs grows after an earlier row read the folder's listing: where the receiver
// refuses SIZE, its row reads the listing afresh, so a data connection closed early with 226 keeps
// the user's file instead of replacing it with less.
TEST_F(DownloadQueueTest, ARowWhoseSizeIsRefusedIsNotMeasuredByAnEarlierRowsListing)
{
    transfertest::FtpPeer receiver(QStringLiteral("root"), QStringLiteral("dreambox"), 65536, true,
                                   {QStringLiteral("--size-answer"), QStringLiteral("500 Unknown command"),
                                    QStringLiteral("--cut"), QStringLiteral("heute-journal.ts:400000")});
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver.port()));
    qhs::component::setProgramFolder(testsupport::binDir());
    receiver.put(QStringLiteral("/hdd/movie/Tagesschau.ts"), QByteArray(200000, 't'));
    receiver.put(QStringLiteral("/hdd/movie/heute-journal.ts"), QByteArray(319600, 'h'));
    const QString copy = folder.filePath(QStringLiteral("heute-journal.ts"));
    ASSERT_NO_FATAL_FAILURE(writeSized(copy, 500000));
    // The recording goes on once the first row has read the listing.
    bool grown = false;
    queue->CreateServer = [&receiver, &grown] {
        auto server = TarnwellClient::create();
        QObject::connect(server.get(), &TarnwellClient::FolderListing, [&receiver, &grown] {
            if (!std::exchange(grown, true))
                receiver.put(QStringLiteral("/hdd/movie/heute-journal.ts"), QByteArray(507600, 'h'));
        });
        return server;
    };
    add(QStringLiteral("Tagesschau"), 200000);
    add(QStringLiteral("heute-journal"), 319600);
    queue->StartMovieDownload(1);
    const auto ended = [&](int row) {
        return action(row) == QLatin1String("3") || action(row) == QLatin1String("4");
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return ended(1) && ended(2); }))
        << actions().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(actions(), (QStringList{"4", "3"})) << status(2).toStdString();
    EXPECT_EQ(QFileInfo(copy).size(), 500000);
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Tagesschau.ts"))).size(), 200000);
}

TEST_F(DownloadQueueTest, ADropFromTheRecordingsGridAsksForAFolderOthersAreIgnored)
{
    Grid movies;
    movies.setObjectName(QStringLiteral("grdMovies"));
    AddMovieColumns(movies);
    const int row = movies.AddRow();
    movies.SetCellValue(row, NameColumn(), QStringLiteral("One"));
    movies.SetCellValue(row, FilesCountColumn(), 1);
    movies.SetCellValue(row, MovieColumn::Reference, QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/One.ts"));
    movies.SetSelectedRow(1);
    Grid other;
    other.setObjectName(QStringLiteral("grdOther"));
    dialogtest::DialogScript script;
    queue->grdDownloadQueue_DragDrop(&other, movies);
    testsupport::settle(50);
    EXPECT_TRUE(script.seen.isEmpty());
    // One recording dropped: the folder chooser, not the save dialog.
    script.then([&](QWidget *dialog) {
        qobject_cast<QFileDialog *>(dialog)->setDirectory(folder.path());
        static_cast<QDialog *>(dialog)->accept();
    });
    queue->grdDownloadQueue_DragDrop(&movies, movies);
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("cFolderChooser")});
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Destination()).toString(),
              folder.filePath(QStringLiteral("One.ts")));
}

// A receiver's name never brings a control character into a cell, a queue file or a path.
TEST(DownloadQueueNames, ControlCharactersAreReplacedInTheProposedName)
{
    const struct
    {
        QString recording, proposed;
    } cases[] = {
        {QStringLiteral("Tatort\n/home/u/.bashrc"), QStringLiteral("Tatort--home-u-.bashrc.ts")},
        {QStringLiteral("a\r\nb\tc\x7F"), QStringLiteral("a--b-c-.ts")},
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("c"), QStringLiteral("abc.ts")},
        // Wildcards are no danger to a path: they stay, as names downloaded before have them.
        {QStringLiteral("Wetten, dass..? *Live*"), QStringLiteral("Wetten, dass..? *Live*.ts")},
        {QStringLiteral("Kultur f\u00FCr Gro\u00DF: 1/2"),
         QStringLiteral("Kultur f\u00FCr Gro\u00DF- 1-2.ts")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DownloadQueue::ProposedFileName(c.recording), c.proposed);
}

// A failed or cancelled row shows why, in its status cell and its tool tip.
TEST_F(DownloadQueueTest, AFailedOrCancelledRowShowsWhy)
{
    add(QStringLiteral("A"), 10);
    add(QStringLiteral("B"), 10);
    add(QStringLiteral("C"), 10);
    queue->StartMovieDownload(1);
    const QString refused = text(2004);
    server().fire(QStringLiteral("ErrorMessage"), {refused});
    finish(false, true);
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
    EXPECT_EQ(status(1), text(469) + QLatin1Char(' ') + refused);
    EXPECT_EQ(queue->RowToolTip(1), status(1));

    const QString removed = text(3104) + folder.filePath(QStringLiteral("B.ts.part"));
    server().fire(QStringLiteral("ErrorMessage"), {removed});
    finish(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 3; }));
    EXPECT_EQ(status(2), text(468) + QLatin1Char(' ') + removed);
    EXPECT_EQ(queue->RowToolTip(2), status(2));
    // A running row, and one without a row, have no reason to show.
    EXPECT_EQ(queue->RowToolTip(3), QString());
    EXPECT_EQ(queue->RowToolTip(4), QString());
    // The next row starts without the last one's reason.
    writeSized(folder.filePath(QStringLiteral("C.ts")), 5);
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return action(3) == QLatin1String("3"); }));
    EXPECT_EQ(status(3), text(473).arg(QStringLiteral("5.00 Bytes"), QStringLiteral("10.00 Bytes")));
}

// The status bar follows the rows: "Connecting to" gives way once a row's data flows (said once, so
// other views' texts stay readable), and each row's end says what happened to it, by its name: a
// file found short after the server said "File received.", a row that never started, a cancel.
TEST_F(DownloadQueueTest, TheStatusBarSaysWhatHappensToEachRow)
{
    QStringList texts;
    QObject::connect(queue.get(), &DownloadQueue::StatusText, [&](const QString &t) { texts << t; });
    add(QStringLiteral("A"), 10);
    add(QStringLiteral("B"), 10, 1, QStringLiteral("relative/B.ts"));
    add(QStringLiteral("C"), 10);
    queue->StartMovieDownload(1);
    const QString connecting = text(2300) + QStringLiteral("127.0.0.1...");
    server().fire(QStringLiteral("Message"), {connecting});
    for (const char *percent : {"10", "20"})
        server().fire(QStringLiteral("DownloadStatus"), {QLatin1String(percent), QStringLiteral("1 of 10"),
                                                         QString(), QString(), QString(), 1});
    ASSERT_TRUE(
        testsupport::waitFor([&] { return CellNumber(grid.CellValue(1, QueueColumn::Progress())) > 0.15; }));
    EXPECT_EQ(texts, (QStringList{connecting, text(3902).arg(QStringLiteral("A.ts"))}));

    writeSized(folder.filePath(QStringLiteral("A.ts")), 5);
    server().fire(QStringLiteral("Message"), {text(2303)});
    finish();
    ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
    EXPECT_EQ(texts.mid(2),
              (QStringList{text(2303),
                           QStringLiteral("A.ts: ") +
                               text(473).arg(QStringLiteral("5.00 Bytes"), QStringLiteral("10.00 Bytes")),
                           QStringLiteral("B.ts: ") + text(3123)}));
    finish(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return action(3) == QLatin1String("2"); }));
    EXPECT_EQ(texts.last(), QStringLiteral("C.ts: ") + text(468));
}

// The cancel question acts on what runs when the answer comes: nothing, if that download ended
// while the question was open (not the row that started after it), and the status bar says so; no
// question when nothing runs.
TEST_F(DownloadQueueTest, TheCancelAnswerActsOnlyOnTheDownloadItWasAbout)
{
    dialogtest::DialogScript script;
    QStringList said;
    QObject::connect(queue.get(), &DownloadQueue::StatusText, [&](const QString &line) { said << line; });
    queue->CancelCurrentDownload();
    testsupport::settle(50);
    EXPECT_TRUE(script.seen.isEmpty());

    add(QStringLiteral("A"), 10);
    add(QStringLiteral("B"), 10);
    queue->StartMovieDownload(1);
    ScriptedTarnwell *first = &server();
    script.then([&](QWidget *box) {
        // The download ends while the question is open, and the next row starts.
        finish();
        ASSERT_TRUE(testsupport::waitFor([&] { return scripted.size() == 2; }));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("CancelCurrentDownload"));
    ASSERT_EQ(script.seen.size(), 1);
    ASSERT_EQ(scripted.size(), 2);
    EXPECT_FALSE(first->calls.contains(QStringLiteral("CancelFTP ")));
    EXPECT_FALSE(server().calls.contains(QStringLiteral("CancelFTP ")));
    EXPECT_EQ(action(2), QStringLiteral("1"));
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.last(), text(3920));

    // Asked about the running one, answered while it still runs: it is cancelled.
    script.then([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    queue->CancelCurrentDownload();
    EXPECT_TRUE(server().calls.contains(QStringLiteral("CancelFTP ")));
}

// The dialogs for a destination open in an absolute folder that exists: the configured one, else
// its nearest existing parent (nothing is made), else the user's download folder; the name box holds
// the file name only.
TEST_F(DownloadQueueTest, TheDestinationDialogsOpenInAnExistingAbsoluteFolder)
{
    Grid movies;
    fillMovies(movies, {QStringLiteral("Tatort")});
    struct Case
    {
        const char *name;
        qint16 enabled;
        QString configured;
        QString opensIn;
    };
    const QString missing = homeFolder.filePath(QStringLiteral("Documents/Recordings"));
    const Case cases[] = {
        {"configured but missing: its nearest parent", 1, missing, homeFolder.path()},
        // The download folder is missing too: its nearest parent, the home folder.
        {"not used: the download folder", 0, missing, homeFolder.path()},
        {"relative: the download folder", 1, QStringLiteral("Documents"), homeFolder.path()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(homeFolder.path()).removeRecursively();
        QDir().mkpath(homeFolder.path());
        queue->LastDownloadFolder.clear();
        qhs::UserSettings.EnableMarrowbyInitialDir = c.enabled;
        qhs::UserSettings.MarrowbyInitialDir = c.configured;
        for (const bool drop : {false, true}) {
            SCOPED_TRACE(drop ? "drop" : "toolbar");
            queue->LastDownloadFolder.clear();
            dialogtest::DialogScript script;
            QString directory, nameBox;
            script.then([&](QWidget *dialog) {
                auto *files = qobject_cast<QFileDialog *>(dialog);
                directory = files->directory().absolutePath();
                if (!drop)
                    nameBox = files->findChild<QLineEdit *>()->text();
                static_cast<QDialog *>(files)->accept();
            });
            queue->DownloadMovie(movies, drop);
            EXPECT_EQ(directory, c.opensIn);
            EXPECT_TRUE(QFileInfo(c.opensIn).isDir());
            EXPECT_FALSE(QFileInfo::exists(missing));
            if (!drop) {
                EXPECT_EQ(nameBox, QStringLiteral("Tatort.ts"));
            }
            const QString destination = grid.CellValue(grid.Rows(), QueueColumn::Destination()).toString();
            EXPECT_EQ(destination, c.opensIn + QStringLiteral("/Tatort.ts"));
        }
    }
}

// A start folder that can't be made (a disk not plugged in) blocks nothing: the dialog opens at its
// nearest existing parent, without a message, and the download is queued there.
TEST_F(DownloadQueueTest, AStartFolderThatCannotBeMadeOpensAtItsNearestParent)
{
    Grid movies;
    fillMovies(movies, {QStringLiteral("Tatort")});
    QFile blocker(homeFolder.filePath(QStringLiteral("usb")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
    blocker.close();
    qhs::UserSettings.EnableMarrowbyInitialDir = 1;
    qhs::UserSettings.MarrowbyInitialDir = homeFolder.filePath(QStringLiteral("usb/Recordings"));
    dialogtest::DialogScript script;
    QString directory;
    script.then([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_NE(files, nullptr);
        directory = files->directory().absolutePath();
        static_cast<QDialog *>(files)->accept();
    });
    queue->DownloadMovie(movies, false);
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("CommonDialogSaveFiles")});
    EXPECT_EQ(directory, homeFolder.path());
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Destination()).toString(),
              homeFolder.filePath(QStringLiteral("Tatort.ts")));
}

// The queue file dialogs start in the folder of the queue file last opened or saved, also after a
// restart, else in the downloads folder, and never in the folder the program was started in; a
// folder gone since opens at its nearest existing parent.
TEST_F(DownloadQueueTest, TheQueueFileDialogsStartWhereTheLastQueueFileWas)
{
    // The program started elsewhere than in the user's folders.
    QTemporaryDir working;
    const struct Back
    {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{QDir::currentPath()};
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const QString downloads = homeFolder.filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString queues = homeFolder.filePath(QStringLiteral("queues/kept"));
    ASSERT_TRUE(QDir().mkpath(queues));
    add(QStringLiteral("A"), 10);
    dialogtest::DialogScript script;
    QString directory;
    // Notes where the next file dialog opens, then chooses `name` in `into`, or cancels.
    const auto dialogAt = [&](const QString &into = {}, const QString &name = {}) {
        script.then([&directory, into, name](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            directory = files->directory().absolutePath();
            if (name.isEmpty()) {
                files->reject();
                return;
            }
            files->setDirectory(into);
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(files, "accept");
        });
    };
    const auto open = [&] { queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("OpenQueueFile")); };
    const auto save = [&] {
        queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("SaveQueueFile"));
        saved();
    };

    dialogAt();
    open();
    EXPECT_EQ(directory, downloads);
    dialogAt(queues, QStringLiteral("kept"));
    save();
    EXPECT_EQ(directory, downloads);
    ASSERT_TRUE(QFileInfo::exists(queues + QStringLiteral("/kept.que")));
    dialogAt();
    open();
    EXPECT_EQ(directory, queues);

    // After a restart: the settings as the close saves them, read by the next start.
    QDir().mkpath(qhs::mdFolder::GetProgramDataFolder());
    testsupport::storeAsTheClose();
    qhs::UserSettings = {};
    qhs::mdSettings::Properties_Load();
    EXPECT_EQ(qhs::UserSettings.QueueFileFolder, queues);
    queue = std::make_unique<DownloadQueue>(grid, &window);
    dialogAt(queues, QStringLiteral("kept.que"));
    open();
    EXPECT_EQ(directory, queues);
    EXPECT_EQ(grid.Rows(), 1);
    dialogAt();
    save();
    EXPECT_EQ(directory, queues);

    // The folder is gone: its parent.
    ASSERT_TRUE(QDir(queues).removeRecursively());
    dialogAt();
    open();
    EXPECT_EQ(directory, homeFolder.filePath(QStringLiteral("queues")));
    EXPECT_EQ(script.unexpected, 0);
}

// Positions that are no permutation put every cell where the grid puts its column: the default.
TEST_F(DownloadQueueTest, ColumnPositionsThatAreNoPermutationGiveTheDefaultEverywhere)
{
    qhs::UserSettings.grdDownloadQueue_Name_Position = 3; // Size keeps 3 as well
    qhs::UserSettings.grdMovies_Size_Position = 1;        // MovieName keeps 1 as well
    EXPECT_EQ(QueueColumn::Name(), 2);
    EXPECT_EQ(QueueColumn::Size(), 3);
    EXPECT_EQ(NameColumn(), 1);
    EXPECT_EQ(SizeColumn(), 2);
    Grid queueGrid;
    AddQueueColumns(queueGrid);
    EXPECT_EQ(queueGrid.ColumnKey(QueueColumn::Name()), QStringLiteral("Name"));
    EXPECT_EQ(queueGrid.ColumnKey(QueueColumn::Size()), QStringLiteral("Size"));
    // A permutation is taken as stored.
    qhs::UserSettings.grdDownloadQueue_Size_Position = 2;
    EXPECT_EQ(QueueColumn::Name(), 3);
    EXPECT_EQ(QueueColumn::Size(), 2);
}

// A queue file from elsewhere: a row whose destination is not a plain file path shows failed with
// why and never downloads; a row whose file exists replaces it only when the user says so.
// A name typed without an extension gets the dialog's one, for a download and for a queue file,
// and the queue's File name column shows the name written.
TEST_F(DownloadQueueTest, SaveDialogsAddTheirExtensionToANameTypedWithoutOne)
{
    Grid movies;
    fillMovies(movies, {QStringLiteral("Wetten, dass..?")});
    dialogtest::DialogScript script;
    typeName(script, QStringLiteral("Wetten"));
    queue->DownloadMovie(movies, false);
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Destination()).toString(),
              folder.filePath(QStringLiteral("Wetten.ts")));
    EXPECT_EQ(grid.CellValue(1, QueueColumn::Name()).toString(), QStringLiteral("Wetten.ts"));

    typeName(script, QStringLiteral("q2"));
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("SaveQueueFile"));
    saved();
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("q2.que"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("q2"))));
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(DownloadQueueTest, RowsFromAQueueFileWriteOnlyWhereTheUserAgreed)
{
    const QString path = folder.filePath(QStringLiteral("foreign.que"));
    const QString existing = folder.filePath(QStringLiteral("bashrc"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's file");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray s("\\\\\\");
    for (const QByteArray &destination : {QByteArray("../../.bashrc"), existing.toUtf8()})
        file.write(s + "a.ts" + s + s + "1" + s + s + "/hdd/movie/a.ts" + s + destination + s.repeated(6) +
                   "10" + s.repeated(6) + "0\r\n");
    file.close();
    dialogtest::DialogScript script;
    typeName(script, QStringLiteral("foreign.que"));
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("OpenQueueFile"));
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(script.seen.size(), 1); // the rows tell; no message
    EXPECT_EQ(action(1), QStringLiteral("3"));
    EXPECT_EQ(status(1), text(3123));
    EXPECT_EQ(grid.CellIcon(1, QueueColumn::IconStatus()), QueueIcon::Failed);
    EXPECT_EQ(grid.CellIcon(2, QueueColumn::IconStatus()), QueueIcon::Waiting);

    // "No": the file stays, the row fails and says why; the refused row never starts.
    QString question;
    script.then([&](QWidget *box) {
        question = qobject_cast<QMessageBox *>(box)->text();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
    });
    queue->cToolbarDownloadMovie_ButtonClick(QStringLiteral("StartDownload"));
    EXPECT_EQ(question, text(3120) + existing + QLatin1Char('\r') + text(3121));
    EXPECT_TRUE(scripted.isEmpty());
    EXPECT_EQ(actions(), (QStringList{"3", "3"}));
    EXPECT_EQ(status(1), text(3123));
    EXPECT_EQ(status(2), text(3122));

    // "Yes": it downloads, and is not asked again.
    script.then([&](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    queue->StartMovieDownload(1);
    ASSERT_EQ(scripted.size(), 1);
    EXPECT_EQ(server().calls.last(), QStringLiteral("DownLoadFile /hdd/movie/a.ts"));
    EXPECT_EQ(action(2), QStringLiteral("1"));
    finish(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return action(2) == QLatin1String("2"); }));
    const int asked = script.seen.size();
    queue->StartMovieDownload(1);
    EXPECT_EQ(script.seen.size(), asked);
    EXPECT_EQ(scripted.size(), 2);
}

// A row from a queue file asks before it replaces the recording or the event file beside it, also
// where only the event file is there; "No" keeps both.
TEST_F(DownloadQueueTest, ARowFromAQueueFileAsksBeforeItReplacesTheEventFile)
{
    const QString recording = folder.filePath(QStringLiteral("y.ts"));
    const QString eventFile = folder.filePath(QStringLiteral("y.eit"));
    struct Case
    {
        const char *name;
        QStringList existing;
        QString question;
    };
    const Case cases[] = {
        {"event file only", {eventFile}, text(3120) + eventFile + QLatin1Char('\r') + text(3121)},
        {"both",
         {recording, eventFile},
         text(3131) + recording + QStringLiteral(", ") + eventFile + QLatin1Char('\r') + text(3132)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : c.existing) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's file");
        }
        add(QStringLiteral("y"), 10, 1, recording);
        const int row = grid.Rows();
        grid.SetCellValue(row, QueueColumn::FromFile, QStringLiteral("1"));
        dialogtest::DialogScript script;
        QString question;
        script.then([&](QWidget *box) {
            question = qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
        });
        queue->StartMovieDownload(row);
        EXPECT_EQ(question, c.question);
        EXPECT_TRUE(scripted.isEmpty());
        EXPECT_EQ(action(row), QStringLiteral("3"));
        EXPECT_EQ(status(row), text(3122));
        for (const QString &path : c.existing) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("the user's file"));
        }
    }
}

// A job that put the recording in place but not its event file says both: the recording received
// (replacing the user's where there was one), the event file not, and the user's earlier one kept.
// A job whose recording did not arrive stays "Failed.".
TEST_F(DownloadQueueTest, ARowWhoseEventFileFailedSaysTheRecordingArrived)
{
    const QString reason = text(3114) + QStringLiteral("x.eit");
    struct Case
    {
        const char *name;
        bool hadFiles, recordingArrived;
        QString state;
    };
    const Case cases[] = {
        {"recording replaced, event file kept", true, true,
         text(3140) + QLatin1Char(' ') + reason + QLatin1Char(' ') + text(3142)},
        {"recording new, no event file before", false, true, text(3141) + QLatin1Char(' ') + reason},
        {"recording not received", true, false, text(469) + QLatin1Char(' ') + reason},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.Clear();
        scripted.clear();
        const QString destination = folder.filePath(QStringLiteral("Row.ts"));
        const QString eventFile = folder.filePath(QStringLiteral("Row.eit"));
        QFile::remove(destination);
        QFile::remove(eventFile);
        if (c.hadFiles) {
            writeSized(destination, 10);
            writeSized(eventFile, 10);
        }
        add(QStringLiteral("Row"), 20, 1, destination);
        queue->StartMovieDownload(1);
        ASSERT_EQ(scripted.size(), 1);
        if (c.recordingArrived) {
            // As the server puts it in place: a new file moved over the old one.
            writeSized(destination + QStringLiteral(".part"), 20);
            ASSERT_EQ(::rename(QFile::encodeName(destination + QStringLiteral(".part")).constData(),
                               QFile::encodeName(destination).constData()),
                      0);
        }
        server().fire(QStringLiteral("ErrorMessage"), {reason});
        finish(false, true);
        EXPECT_EQ(action(1), QStringLiteral("3"));
        EXPECT_EQ(status(1), c.state);
    }
}
