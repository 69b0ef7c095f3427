// Saves made while the window runs (a profile from the profile dialogs, the language chooser's
// choice, a queue file): their flushes run behind the window, never on its thread; they are written
// in the order made and the close's files after them; a failure is said once written and never
// as saved; and a file the start could neither read nor set aside stays as it is.
#include "core/dialogs/frmLanguages.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/cProfileSettings.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/profiles/frmProfiles.h"
#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/update/frmUpdateMain.h"
#include "core/update/mdUpdateCheck.h"
#include "mainwindow/ClosingSaves.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadQueue.h"
#include "recordings/QueueColumns.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

using namespace qhs;

namespace {

const std::thread::id windowThread = std::this_thread::get_id();
// The files flushed on the window's thread: the test's data and queue files, and any other (the
// toolkit's file dialog would write its own settings file as it goes).
QStringList windowFlushes;

QString pathOf(int fd)
{
    char target[4096];
    const ssize_t size =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
    return size > 0 ? QFile::decodeName(QByteArray(target, size)) : QStringLiteral("fd %1").arg(fd);
}

// While closed, a flush off the window's thread waits here (at most a minute) like a stalled disk.
std::mutex gateMutex;
std::condition_variable gateChanged;
bool gateClosed = false;
int heldAtGate = 0;

void flushing(int fd)
{
    if (std::this_thread::get_id() == windowThread) {
        windowFlushes << pathOf(fd);
        return;
    }
    std::unique_lock<std::mutex> lock(gateMutex);
    if (!gateClosed)
        return;
    ++heldAtGate;
    gateChanged.notify_all();
    gateChanged.wait_for(lock, std::chrono::minutes(1), [] { return !gateClosed; });
    --heldAtGate;
}

void setGate(bool closed)
{
    const std::lock_guard<std::mutex> lock(gateMutex);
    gateClosed = closed;
    gateChanged.notify_all();
}

// Waits until `count` flushes are held at the gate.
bool heldFlushes(int count)
{
    std::unique_lock<std::mutex> lock(gateMutex);
    return gateChanged.wait_for(lock, std::chrono::seconds(30), [count] { return heldAtGate == count; });
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    flushing(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    flushing(fd);
    return real(fd);
}

namespace {

using coretest::ModalAnswerer;

class WindowSavesTest : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        qputenv("QHS_LANGUAGES_DIR", (testsupport::sourceDir() + QStringLiteral("/languages")).toLocal8Bit());
        LanguageId = QStringLiteral("Resource.English");
        makeDataFolder();
        recordings::AddQueueColumns(grid);
        windowFlushes.clear();
    }
    void TearDown() override
    {
        setGate(false);
        StoredFileWriteQueue::WaitUntilWritten();
        QCoreApplication::processEvents();
    }

    // Every save handed over is written, and what it had to say has been said.
    static void written()
    {
        StoredFileWriteQueue::WaitUntilWritten();
        QCoreApplication::processEvents();
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString storedLanguage()
    {
        PropertyBag bag;
        bag.setContents(BagFile::Read(mdLanguage::FilePath()));
        return PropertyBag::toText(bag.ReadProperty(QStringLiteral("Sprache"), QString()));
    }
    static void chooseLanguage(ModalAnswerer &answerer, const QString &language)
    {
        answerer.then([language](QWidget *dialog) {
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
            list->setCurrentItem(list->findItems(language, Qt::MatchExactly).first());
            ModalAnswerer::click(dialog, QStringLiteral("Command1"));
        });
    }
    static void newProfile(ModalAnswerer &answerer, const QString &name)
    {
        answerer.then([name](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(name);
            dialog->findChild<QLineEdit *>(QStringLiteral("txtPasswort"))->setText(QStringLiteral("geheim"));
            ModalAnswerer::click(dialog, QStringLiteral("cmdSave"));
        });
    }
    // The queue file save with `name` typed in the file dialog of the folder `folder`.
    void saveQueueFile(ModalAnswerer &answerer, const QString &folder, const QString &name)
    {
        answerer.then([folder, name](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            files->setDirectory(folder);
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(files, "accept");
        });
        queue.SaveQueueFile();
    }
    // The update offer of packet `guid`, answered as the answerer's next action says.
    static void showUpdateOffer(const QString &guid)
    {
        frmUpdateMain offer;
        offer.Initialisieren(QStringLiteral("d"), QStringLiteral("http://h/x"), guid);
        offer.exec();
    }
    void addQueueRow(const QString &action)
    {
        const int row = grid.AddRow();
        grid.SetCellValue(row, recordings::QueueColumn::Action, action);
        grid.SetCellValue(row, recordings::QueueColumn::Name(), QStringLiteral("Film.ts"));
    }
    // A message box's text as it is answered with OK; another dialog is closed, its name kept.
    static ModalAnswerer::Action readMessage(QString &text)
    {
        return [&text](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            text = box ? box->text() : dialog->objectName();
            if (box)
                box->button(QMessageBox::Ok)->click();
            else
                dialog->close();
        };
    }

    ui::Grid grid;
    QWidget window;
    recordings::DownloadQueue queue{grid, &window};
};

// A profile saved or deleted in the profile dialogs, a language chosen, a queue file saved and the
// update offer's files: the file is written, and none of it is flushed on the window's thread (also
// not the key file made for the first password).
TEST_F(WindowSavesTest, NoSaveOfTheRunningWindowFlushesOnItsThread)
{
    const QString queueFolder = home();
    const struct
    {
        const char *name;
        std::function<void(ModalAnswerer &)> save;
        QString file;
    } cases[] = {
        {"new profile",
         [](ModalAnswerer &answerer) {
             newProfile(answerer, QStringLiteral("Wohnzimmer"));
             frmNewProfiles().exec();
         },
         cProfileSettings::FilePath()},
        {"profile deleted",
         [](ModalAnswerer &answerer) {
             // Saved first: a profile this run never stored leaves nothing to save when deleted.
             ProfileList->Add(QStringLiteral("Küche"), QString(), QString(), QString(), QString(), QString());
             ProfileList->QueueSaveProfiles();
             frmProfiles manager;
             answerer.then([](QWidget *dialog) {
                 qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Yes)->click();
             });
             ModalAnswerer::click(&manager, QStringLiteral("Command3"));
         },
         cProfileSettings::FilePath()},
        {"language chosen",
         [](ModalAnswerer &answerer) {
             chooseLanguage(answerer, QStringLiteral("German"));
             frmLanguages().runModal();
         },
         mdLanguage::FilePath()},
        {"queue file",
         [&](ModalAnswerer &answerer) {
             addQueueRow(QStringLiteral("0"));
             saveQueueFile(answerer, queueFolder, QStringLiteral("saved.que"));
         },
         queueFolder + QStringLiteral("/saved.que")},
        {"update list made as it is read",
         [](ModalAnswerer &) { EXPECT_TRUE(mdUpdateCheck::IsNewUpdate(QStringLiteral("G-1"))); },
         mdUpdateCheck::FilePath()},
        {"update declined",
         [](ModalAnswerer &answerer) {
             answerer.then([](QWidget *offer) {
                 offer->findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
                 ModalAnswerer::click(offer, QStringLiteral("Command2"));
             });
             showUpdateOffer(QStringLiteral("G-2"));
         },
         mdUpdateCheck::FilePath()},
        {"update description saved",
         [&](ModalAnswerer &answerer) {
             // The offer's Save brings the file dialog up; the offer closes once it is answered.
             answerer.then([](QWidget *offer) {
                 ModalAnswerer::click(offer, QStringLiteral("Command3"));
                 offer->close();
             });
             answerer.then([&](QWidget *dialog) {
                 auto *files = qobject_cast<QFileDialog *>(dialog);
                 files->setDirectory(queueFolder);
                 files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                     ->setText(QStringLiteral("notes.rtf"));
                 QMetaObject::invokeMethod(files, "accept");
             });
             showUpdateOffer(QStringLiteral("G-3"));
         },
         queueFolder + QStringLiteral("/notes.rtf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(c.file);
        ModalAnswerer answerer;
        windowFlushes.clear();
        c.save(answerer);
        written();
        EXPECT_TRUE(windowFlushes.isEmpty()) << qPrintable(windowFlushes.join(QLatin1Char(',')));
        EXPECT_TRUE(QFileInfo::exists(c.file));
        EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
    }
}

// Saves are written in the order they were made, however long one takes, and the close's files
// after every save made before the close: the last word is the one on the disk.
TEST_F(WindowSavesTest, SavesAreWrittenInOrderAndTheCloseWritesLast)
{
    setGate(true);
    for (const char *language : {"Resource.First", "Resource.Second"}) {
        LanguageId = QString::fromLatin1(language);
        mdLanguage::QueueSaveLanguage();
    }
    ASSERT_TRUE(heldFlushes(1));
    setGate(false);
    written();
    EXPECT_EQ(storedLanguage(), QStringLiteral("Resource.Second"));

    setGate(true);
    LanguageId = QStringLiteral("Resource.Saved");
    mdLanguage::QueueSaveLanguage();
    ASSERT_TRUE(heldFlushes(1));
    LanguageId = QStringLiteral("Resource.Closed");
    ClosingSaves::Start({}, 0, nullptr);
    // The close's worker is under way meanwhile; none of its flushes comes before the save's.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(heldFlushes(1));
    setGate(false);
    ModalAnswerer answerer;
    ClosingSaves::Finish(nullptr);
    written();
    EXPECT_EQ(storedLanguage(), QStringLiteral("Resource.Closed"));
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
}

// A queue file that can't be written is said as such once the write failed, and the status bar
// never calls it saved; the status of a queue of completed rows comes only after the write.
TEST_F(WindowSavesTest, AQueueFileSaveSpeaksOnlyOnceWritten)
{
    QStringList statusTexts;
    QObject::connect(&queue, &recordings::DownloadQueue::StatusText,
                     [&](const QString &text) { statusTexts << text; });
    const QString folder = home() + QStringLiteral("/queues");
    QDir().mkpath(folder);
    addQueueRow(QStringLiteral("4"));
    ModalAnswerer answerer;

    // Held on the disk: nothing is said yet.
    setGate(true);
    saveQueueFile(answerer, folder, QStringLiteral("done.que"));
    ASSERT_TRUE(heldFlushes(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(statusTexts.isEmpty());
    setGate(false);
    written();
    ASSERT_EQ(statusTexts.size(), 1);
    EXPECT_TRUE(statusTexts.first().contains(folder + QStringLiteral("/done.que")));

    // The folder is gone by the time the file is written (a file in its place): the message names
    // the file and says that it was not written, and no status text follows.
    statusTexts.clear();
    setGate(true);
    LanguageId = QStringLiteral("Resource.English");
    mdLanguage::QueueSaveLanguage();
    ASSERT_TRUE(heldFlushes(1));
    saveQueueFile(answerer, folder, QStringLiteral("lost.que"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QString message;
    answerer.then(readMessage(message));
    setGate(false);
    written();
    EXPECT_TRUE(message.startsWith(mdLanguage::LoadLanguageString(1772))) << qPrintable(message);
    EXPECT_TRUE(message.contains(folder + QStringLiteral("/lost.que"))) << qPrintable(message);
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
}

// A queue file opened while its save still waits for the disk is read as that save wrote it, not as
// the file was before.
TEST_F(WindowSavesTest, AQueueFileOpenedWhileItsSaveIsHeldReadsWhatWasSaved)
{
    const QString folder = home() + QStringLiteral("/queues");
    QDir().mkpath(folder);
    // A row the file takes: it has its counts.
    const auto addWaitingRow = [this] {
        addQueueRow(QStringLiteral("0"));
        grid.SetCellValue(grid.Rows(), recordings::QueueColumn::Bytes, QStringLiteral("1000"));
        grid.SetCellValue(grid.Rows(), recordings::QueueColumn::FilesCount(), QStringLiteral("1"));
    };
    addWaitingRow();
    ModalAnswerer answerer;
    saveQueueFile(answerer, folder, QStringLiteral("q.que"));
    written();

    addWaitingRow();
    setGate(true);
    const auto choose = [folder](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        files->setDirectory(folder);
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("q.que"));
        QMetaObject::invokeMethod(files, "accept");
    };
    // Saved over the first, as the dialog's question allows.
    answerer.then(choose);
    answerer.then(
        [](QWidget *dialog) { qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Yes)->click(); });
    queue.SaveQueueFile();
    ASSERT_TRUE(heldFlushes(1));
    answerer.then([choose](QWidget *dialog) {
        choose(dialog);
        // The disk goes on once the read has begun.
        QTimer::singleShot(300, [] { setGate(false); });
    });
    queue.OpenQueueFile();
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
}

// A queue file holds the queue as it was at its Save, also when the write waits behind another and
// the rows are written, removed and added meanwhile.
TEST_F(WindowSavesTest, AQueueFileHoldsTheQueueAsItWasAtItsSave)
{
    const QString folder = home() + QStringLiteral("/queues");
    QDir().mkpath(folder);
    for (const QString &name : {QStringLiteral("Tatort.ts"), QStringLiteral("Polizeiruf.ts")}) {
        addQueueRow(QStringLiteral("0"));
        grid.SetCellValue(grid.Rows(), recordings::QueueColumn::Name(), name);
    }
    ModalAnswerer answerer;
    setGate(true);
    saveQueueFile(answerer, folder, QStringLiteral("first.que"));
    ASSERT_TRUE(heldFlushes(1));
    saveQueueFile(answerer, folder, QStringLiteral("second.que"));
    grid.SetCellValue(1, recordings::QueueColumn::Name(), QStringLiteral("Renamed.ts"));
    grid.RemoveRow(2);
    addQueueRow(QStringLiteral("0"));
    setGate(false);
    written();
    const QByteArray first = bytesOf(folder + QStringLiteral("/first.que"));
    EXPECT_TRUE(first.contains("Tatort.ts") && first.contains("Polizeiruf.ts")) << first.constData();
    EXPECT_EQ(bytesOf(folder + QStringLiteral("/second.que")), first);
    saveQueueFile(answerer, folder, QStringLiteral("third.que"));
    written();
    EXPECT_TRUE(bytesOf(folder + QStringLiteral("/third.que")).contains("Renamed.ts"));
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
}

// A profile save that can't be written is said afterwards, naming the file.
TEST_F(WindowSavesTest, AFailedProfileSaveIsSaidNamingTheFile)
{
    ASSERT_TRUE(QDir().mkpath(cProfileSettings::FilePath()));
    ModalAnswerer answerer;
    newProfile(answerer, QStringLiteral("Box"));
    QString message;
    answerer.then(readMessage(message));
    frmNewProfiles().exec();
    written();
    ASSERT_TRUE(testsupport::waitFor([&] { return !message.isEmpty(); }, 30000));
    EXPECT_TRUE(message.contains(cProfileSettings::FilePath())) << qPrintable(message);
    EXPECT_TRUE(message.contains(mdLanguage::LoadLanguageString(4202))) << qPrintable(message);
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
}

// A failed write is said over the window that is active then; that window may end while the
// message is up (closed from a timer, deleted as it closes): the message goes with it, nothing else.
TEST_F(WindowSavesTest, AFailureSaidOverAWindowThatEndsMeanwhileGoesWithIt)
{
    const QString notes = home() + QStringLiteral("/notes.rtf");
    const struct
    {
        const char *name;
        QString blocked; // a folder in the file's place
        std::function<void()> save;
    } cases[] = {
        {"language", mdLanguage::FilePath(), [] { mdLanguage::QueueSaveLanguage(); }},
        {"profiles", cProfileSettings::FilePath(), [] { ProfileList->QueueSaveProfiles(); }},
        {"declined update", mdUpdateCheck::FilePath(),
         [] {
             frmUpdateMain offer;
             offer.Initialisieren(QStringLiteral("d"), QStringLiteral("http://h/x"), QStringLiteral("G-4"));
             offer.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
             QTimer::singleShot(0, &offer,
                                [&offer] { ModalAnswerer::click(&offer, QStringLiteral("Command2")); });
             offer.exec();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(c.blocked));
        auto *other = new QDialog;
        other->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QDialog> gone(other);
        other->show();
        other->activateWindow();
        ASSERT_TRUE(testsupport::waitFor([other] { return QApplication::activeWindow() == other; }, 10000));
        ModalAnswerer answerer;
        bool shown = false;
        answerer.then([&shown, other](QWidget *box) {
            shown = true;
            EXPECT_EQ(box->parentWidget(), other);
            QTimer::singleShot(0, other, &QWidget::close);
            // A box its owner did not take along is closed all the same.
            QTimer::singleShot(1000, box, &QWidget::close);
        });
        // The write waits behind one held on the disk until `other` is the active window again (the
        // offer took that from it).
        setGate(true);
        StoredFileWriteQueue::Add(qApp, [path = home() + QStringLiteral("/held")] {
            StoredFile::TryWrite(path, "held", {});
            return StoredFileWriteQueue::Report();
        });
        ASSERT_TRUE(heldFlushes(1));
        c.save();
        other->activateWindow();
        ASSERT_TRUE(testsupport::waitFor([other] { return QApplication::activeWindow() == other; }, 10000));
        setGate(false);
        written();
        EXPECT_TRUE(testsupport::waitFor([&] { return shown && !gone; }, 30000));
        EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
        ASSERT_TRUE(QDir(c.blocked).removeRecursively());
    }
}

// profiles.dat and language.dat that the start could neither read nor set aside (every ".damaged"
// name taken) stay as they are when a profile is saved or a language chosen: the user is told that
// nothing was saved over the file, naming it.
TEST_F(WindowSavesTest, AFileLeftInPlaceAtTheStartIsNotSavedOver)
{
    const QByteArray damaged("neither a stored file nor set aside");
    const struct
    {
        const char *name;
        QString path;
        std::function<void(ModalAnswerer &, QString &)> loadAndSave;
    } cases[] = {
        {"profiles.dat", cProfileSettings::FilePath(),
         [](ModalAnswerer &answerer, QString &refusal) {
             answerer.then([](QWidget *dialog) {
                 qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
             });
             ProfileList->LoadProfiles();
             newProfile(answerer, QStringLiteral("Box"));
             answerer.then(readMessage(refusal));
             frmNewProfiles().exec();
         }},
        {"language.dat", mdLanguage::FilePath(),
         [](ModalAnswerer &answerer, QString &refusal) {
             answerer.then([](QWidget *dialog) {
                 qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
             });
             chooseLanguage(answerer, QStringLiteral("English"));
             answerer.then(readMessage(refusal));
             mdLanguage::LoadLanguage();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damaged);
        }
        for (int n = 1; n < 100; ++n) {
            QFile taken(c.path + QStringLiteral(".damaged") +
                        (n == 1 ? QString() : QStringLiteral(".%1").arg(n)));
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        }
        ModalAnswerer answerer;
        QString refusal;
        c.loadAndSave(answerer, refusal);
        written();
        EXPECT_EQ(bytesOf(c.path), damaged);
        EXPECT_TRUE(refusal.contains(c.path)) << qPrintable(refusal);
        EXPECT_TRUE(refusal.contains(mdLanguage::LoadLanguageString(4600))) << qPrintable(refusal);
        EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
    }
}

} // namespace
