// profiles.key: made once on every file system, set aside when damaged, reached only through the
// links the writer follows; and profiles.dat keeps every sealed password its key can't open.
#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/BagFile.h"
#include "core/settings/ClosingLock.h"
#include "core/settings/DataFolderLock.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/SaveOnUnload.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "tests/core/CoreFixture.h"
#include "tests/core/FileSystemShim.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LanguageReads.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WithoutPermissionOverride.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qhs;
using coretest::CoreTest;
using coretest::ModalAnswerer;
using testsupport::kOtherUser;
using testsupport::native;
using testsupport::readAll;
using testsupport::WithoutPermissionOverride;
using testsupport::writeRaw;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(native(path).constData(), &st);
    return st.st_mode & 0777;
}

// Keeps the text of every message box and presses its OK.
void takeMessages(ModalAnswerer &answerer, QStringList &messages, int count)
{
    for (int i = 0; i < count; ++i)
        answerer.then([&messages](QWidget *dialog) {
            messages << qobject_cast<QMessageBox *>(dialog)->text();
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
        });
}

QString storedPassword(int profile)
{
    PropertyBag bag;
    bag.setContents(BagFile::Read(cProfileSettings::FilePath()));
    return PropertyBag::toText(bag.ReadProperty(QStringLiteral("Passwort%1").arg(profile), QString()));
}

QStringList copiesOfTheKey(const QString &folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral(".qhs-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

class ProfilesKeyTest : public CoreTest
{
protected:
    // Two profiles with passwords, saved: their stored (sealed) passwords.
    QStringList saveTwoProfiles()
    {
        makeDataFolder();
        ProfileList->Add(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("root"),
                         QStringLiteral("pw-a"), QStringLiteral("23"), QStringLiteral("80"));
        ProfileList->Add(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("root"),
                         QStringLiteral("pw-b"), QStringLiteral("23"), QStringLiteral("80"));
        testsupport::storeProfiles();
        return {storedPassword(1), storedPassword(2)};
    }
    void load()
    {
        ProfileList = std::make_shared<cProfileSettings>();
        ProfileList->LoadProfiles();
    }
    // Copies of this test program running the key's child half at once, with `more` set for them;
    // each ends with the key it got.
    void runCopies(int count, const QProcessEnvironment &more)
    {
        QStringList copies;
        for (int i = 0; i < count; ++i)
            copies << home() + QStringLiteral("/copy-%1").arg(i);
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < count; ++i) {
            QFile::remove(copies[i]);
            QFile::remove(copies[i] + QStringLiteral(".ready"));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QHS_KEY_COPY"), copies[i]);
            environment.insert(QStringLiteral("QHS_KEY_OTHER"), copies[(i + 1) % count]);
            environment.insert(more);
            auto &program = *programs.emplace_back(std::make_unique<QProcess>());
            program.setProcessEnvironment(environment);
            program.setProcessChannelMode(QProcess::MergedChannels);
            program.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=ProfilesKey.OneOfTwoCopies")});
        }
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(programs[i]->waitForFinished(60000));
            const QByteArray output = programs[i]->readAll();
            EXPECT_EQ(programs[i]->exitCode(), 0) << output.toStdString();
            EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
            // The key each sealed its passwords with is the one on the disk.
            EXPECT_EQ(readAll(copies[i]).toHex(), readAll(ProtectedData::KeyFilePath()).toHex());
        }
    }
};

} // namespace

// With no key yet, a second copy of the program that makes its key while the first one makes its
// own leaves one key, which both use.
TEST_F(ProfilesKeyTest, AKeyMadeMeanwhileByAnotherCopyIsUsed)
{
    makeDataFolder();
    QByteArray second;
    const QByteArray first = ProtectedData::UserKey([&] { second = ProtectedData::UserKey(); });
    EXPECT_EQ(first.size(), 32);
    EXPECT_EQ(first, second);
    EXPECT_EQ(readAll(ProtectedData::KeyFilePath()), first);
    EXPECT_EQ(modeOf(ProtectedData::KeyFilePath()), 0600u);
    // Widened by hand, it is narrowed again when it is read.
    ASSERT_EQ(::chmod(QFile::encodeName(ProtectedData::KeyFilePath()).constData(), 0644), 0);
    EXPECT_EQ(ProtectedData::UserKey(), first);
    EXPECT_EQ(modeOf(ProtectedData::KeyFilePath()), 0600u);
}

// The child half of the tests below: one copy of the program making the key, meeting the other copy
// after both found none, and keeping the key it got.
TEST(ProfilesKey, OneOfTwoCopies)
{
    const QString me = qEnvironmentVariable("QHS_KEY_COPY");
    if (me.isEmpty())
        GTEST_SKIP() << "the child half of ProfilesKeyTest.TwoCopiesSavingAtOnceKeepThePassword";
    if (qEnvironmentVariable("QHS_FS_SHIM").startsWith(QLatin1String("no-links"))) {
        // The preload is in force.
        writeRaw(me + QStringLiteral(".probe"), "");
        errno = 0;
        EXPECT_NE(::linkat(AT_FDCWD, native(me + QStringLiteral(".probe")).constData(), AT_FDCWD,
                           native(me + ".linked").constData(), 0),
                  0);
        EXPECT_EQ(errno, EPERM);
    }
    const QString other = qEnvironmentVariable("QHS_KEY_OTHER");
    const QByteArray key = ProtectedData::UserKey([&] {
        writeRaw(me + QStringLiteral(".ready"), "");
        ASSERT_TRUE(
            testsupport::waitFor([&] { return QFileInfo::exists(other + QStringLiteral(".ready")); }, 30000));
    });
    writeRaw(me, key);
}

TEST_F(ProfilesKeyTest, TwoCopiesSavingAtOnceKeepThePassword)
{
    makeDataFolder();
    runCopies(2, {});
}

// Where the file system has no hard links, the key is put in place by an exclusive rename, and
// without that by an exclusive creation of its own name: once, whole, owner-only, nothing beside it.
TEST_F(ProfilesKeyTest, IsMadeOnceWhereTheFileSystemHasNoHardLinks)
{
    makeDataFolder();
    for (const char *mode : {"no-links", "no-links-no-rename"}) {
        SCOPED_TRACE(mode);
        QFile::remove(ProtectedData::KeyFilePath());
        runCopies(2, coretest::fileSystemShim(mode));
        EXPECT_EQ(readAll(ProtectedData::KeyFilePath()).size(), 32);
        EXPECT_EQ(modeOf(ProtectedData::KeyFilePath()), 0600u);
        EXPECT_EQ(copiesOfTheKey(dataFolder()), QStringList());
    }
}

// A copy of the program killed after putting the key in place and before removing the named copy it
// was made from leaves that copy; the next use of the key removes it.
TEST_F(ProfilesKeyTest, ACopyOfTheKeyLeftByAKilledCreationGoesWithTheNextUse)
{
    makeDataFolder();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QHS_KEY_COPY"), home() + QStringLiteral("/killed"));
    environment.insert(QStringLiteral("QHS_KEY_OTHER"), home() + QStringLiteral("/killed"));
    environment.insert(coretest::fileSystemShim("kill-at-copy-removal"));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ProfilesKey.OneOfTwoCopies")});
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitStatus(), QProcess::CrashExit);
    const QByteArray key = readAll(ProtectedData::KeyFilePath());
    const QStringList left = copiesOfTheKey(dataFolder());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(readAll(dataFolder() + QLatin1Char('/') + left.first()), key);

    EXPECT_EQ(ProtectedData::UserKey(), key);
    EXPECT_EQ(copiesOfTheKey(dataFolder()), QStringList());
}

// A damaged key is set aside beside it and a new one made, with one message that the saved passwords
// must be entered again; the sealed passwords stay in profiles.dat until new ones are set.
TEST_F(ProfilesKeyTest, ADamagedKeyIsSetAsideAndReplacedWithOneMessage)
{
    const QString key = ProtectedData::KeyFilePath();
    const QString aside = key + QStringLiteral(".damaged");
    const struct
    {
        const char *name;
        std::function<void()> damage;
        bool atSave; // found when a new password is sealed, not when the profiles are read
    } cases[] = {
        {"empty", [&] { writeRaw(key, ""); }, false},
        {"5 bytes", [&] { writeRaw(key, "12345"); }, false},
        {"33 bytes", [&] { writeRaw(key, QByteArray(33, 'k')); }, true},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(key)); }, false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(native(key).constData(), 0600), 0); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder()).removeRecursively();
        ProfileList = std::make_shared<cProfileSettings>();
        const QStringList sealed = saveTwoProfiles();
        ASSERT_TRUE(QFile::remove(key));
        c.damage();
        struct stat damaged
        {
        };
        ASSERT_EQ(::lstat(native(key).constData(), &damaged), 0);

        ModalAnswerer answerer;
        answerer.continueErrors();
        QStringList messages;
        takeMessages(answerer, messages, 1);
        if (c.atSave) {
            // No stored password was read since the start: sealing a new one finds the key damaged.
            ProfileList = std::make_shared<cProfileSettings>();
            ProfileList->Add(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("root"),
                             QStringLiteral("neu"), QStringLiteral("23"), QStringLiteral("80"));
            testsupport::storeProfiles();
            load();
            EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("neu"));
        } else {
            load();
            EXPECT_EQ(ProfileList->Item(1)->Passwort, QString());
            testsupport::storeProfiles();
            EXPECT_EQ(storedPassword(1), sealed[0]);
            EXPECT_EQ(storedPassword(2), sealed[1]);
            // A password set anew is sealed with the new key; the other stays as it was, also on
            // the next start, which says nothing more.
            ProfileList->Item(1)->Passwort = QStringLiteral("neu");
            testsupport::storeProfiles();
            load();
            EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("neu"));
            EXPECT_EQ(ProfileList->Item(2)->Passwort, QString());
            testsupport::storeProfiles();
            EXPECT_EQ(storedPassword(2), sealed[1]);
        }
        EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
        EXPECT_EQ(answerer.unexpected, 0);
        // A key first found damaged by a save is replaced on the save's thread, telling no one there.
        ASSERT_EQ(messages.size(), c.atSave ? 0 : 1);
        if (!c.atSave) {
            EXPECT_TRUE(messages.first().contains(aside)) << qPrintable(messages.first());
            EXPECT_TRUE(messages.first().contains(QStringLiteral("neu eingegeben")))
                << qPrintable(messages.first());
        }
        struct stat kept
        {
        };
        ASSERT_EQ(::lstat(native(aside).constData(), &kept), 0);
        EXPECT_EQ(kept.st_ino, damaged.st_ino);
        EXPECT_EQ(readAll(key).size(), 32);
        EXPECT_EQ(modeOf(key), 0600u);
    }
}

// A key that can't be read (its permissions, or another user's link in a shared folder that the
// writer would not follow) is named with the reason and nothing on the disk changes: the sealed
// passwords stay and open again once the key can be read.
TEST_F(ProfilesKeyTest, AKeyThatCantBeReadChangesNothing)
{
    const QString key = ProtectedData::KeyFilePath();
    const QString own = home() + QStringLiteral("/own.key");
    const struct
    {
        const char *name;
        std::function<void()> hide;
        std::function<void()> show;
        QString reason;
        bool needsRoot;
        QString ownWords; // the reason in the user's language
    } cases[] = {
        {"mode 000", [&] { ::chmod(native(key).constData(), 0); },
         [&] { ::chmod(native(key).constData(), 0600); }, QStringLiteral("Permission denied"), false,
         mdLanguage::LoadLanguageString(4203)},
        {"another user's link",
         [&] {
             ASSERT_TRUE(QFile::rename(key, own));
             ASSERT_EQ(::chmod(native(own).constData(), 0644), 0);
             ASSERT_EQ(::chmod(native(dataFolder()).constData(), 01777), 0);
             ASSERT_EQ(::symlink(native(own).constData(), native(key).constData()), 0);
             ASSERT_EQ(::lchown(native(key).constData(), kOtherUser, gid_t(-1)), 0);
         },
         [&] {
             ASSERT_TRUE(QFile::remove(key));
             ASSERT_TRUE(QFile::rename(own, key));
         },
         mdLanguage::LoadLanguageString(4201), true, mdLanguage::LoadLanguageString(4201)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue;
        QDir(dataFolder()).removeRecursively();
        ProfileList = std::make_shared<cProfileSettings>();
        saveTwoProfiles();
        // The other files as the close leaves them: the failing close below writes none of them.
        testsupport::storeAsTheClose();
        const QByteArray keyBytes = readAll(key);
        const QByteArray profiles = readAll(cProfileSettings::FilePath());
        c.hide();
        const QStringList before =
            QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        {
            const WithoutPermissionOverride unprivileged;
            ModalAnswerer answerer;
            answerer.continueErrors();
            QStringList messages;
            takeMessages(answerer, messages, 2);
            load();
            ASSERT_EQ(ProfileList->Count(), 2);
            EXPECT_EQ(ProfileList->Item(2)->Passwort, QString());
            testsupport::storeProfiles();
            // A new password can't be sealed: the close fails with the reason and writes nothing.
            ProfileList->Item(1)->Passwort = QStringLiteral("neu");
            const QStringList failures = testsupport::storeAsTheClose();
            ASSERT_EQ(failures.size(), 1);
            EXPECT_EQ(messages.size(), 2) << qPrintable(messages.join(QLatin1Char('\n')));
            EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
            EXPECT_EQ(answerer.unexpected, 0);
            for (const QString &message : messages) {
                EXPECT_TRUE(message.contains(c.reason)) << qPrintable(message);
                // The key is named, as the file that failed or as the place where profiles.dat's save failed.
                EXPECT_TRUE(message.contains(key + QStringLiteral(": ") + c.ownWords) ||
                            (message.contains(c.ownWords) && message.contains(QStringLiteral("(") + key)) ||
                            message.contains(key + QStringLiteral(").")))
                    << qPrintable(message);
            }
        }
        EXPECT_EQ(readAll(cProfileSettings::FilePath()), profiles);
        EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
        if (c.needsRoot) {
            EXPECT_EQ(modeOf(own), 0644u);
        }
        c.show();
        EXPECT_EQ(readAll(key), keyBytes);
        load();
        EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw-a"));
        EXPECT_EQ(ProfileList->Item(2)->Passwort, QStringLiteral("pw-b"));
    }
}

// The key lost, the key another account's profiles.dat was sealed with, and an empty key left by a
// killed first creation: each says what it means once, in the user's language, never in the error
// report; the sealed passwords stay and open again once their key is back in place.
TEST_F(ProfilesKeyTest, AKeyThatCantOpenThePasswordsIsSaidOnceInTheUsersLanguage)
{
    const QString key = ProtectedData::KeyFilePath();
    const struct
    {
        const char *name;
        std::function<void()> lose;
        QString said;
    } cases[] = {
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(key)); }, mdLanguage::LoadLanguageString(4480).arg(key)},
        {"another account's", [&] { writeRaw(key, QByteArray(32, 'o')); },
         mdLanguage::LoadLanguageString(4481).arg(QStringLiteral("A, B"), key)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder()).removeRecursively();
        ProfileList = std::make_shared<cProfileSettings>();
        const QStringList sealed = saveTwoProfiles();
        const QByteArray keyBytes = readAll(key);
        c.lose();
        ModalAnswerer answerer;
        answerer.continueErrors();
        QStringList messages;
        takeMessages(answerer, messages, 1);
        load();
        ASSERT_EQ(ProfileList->Count(), 2);
        EXPECT_EQ(ProfileList->Item(1)->Passwort, QString());
        testsupport::storeProfiles();
        EXPECT_EQ(storedPassword(1), sealed[0]);
        EXPECT_EQ(storedPassword(2), sealed[1]);
        // Said once: the next start says nothing more.
        load();
        testsupport::storeProfiles();
        EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
        EXPECT_EQ(answerer.unexpected, 0);
        EXPECT_EQ(messages, QStringList{c.said});
        // The key back in place opens them.
        writeRaw(key, keyBytes);
        load();
        EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw-a"));
        EXPECT_EQ(ProfileList->Item(2)->Passwort, QStringLiteral("pw-b"));
    }
}

TEST_F(ProfilesKeyTest, AnEmptyKeyThatSealedNothingIsReplacedWithoutAMessage)
{
    makeDataFolder();
    writeRaw(ProtectedData::KeyFilePath(), "");
    ModalAnswerer answerer;
    answerer.continueErrors();
    ProfileList->Add(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("root"), QStringLiteral("pw-a"),
                     QStringLiteral("23"), QStringLiteral("80"));
    testsupport::storeProfiles();
    load();
    EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw-a"));
    EXPECT_EQ(readAll(ProtectedData::KeyFilePath()).size(), 32);
    EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
    EXPECT_EQ(answerer.seen, QStringList());
}

// Another copy of the program sets a damaged key aside and makes a new one after the close made
// profiles.dat and before it is written: the passwords go to the disk sealed with the key in place.
TEST_F(ProfilesKeyTest, PasswordsAreWrittenSealedWithTheKeyInPlace)
{
    saveTwoProfiles();
    load();
    const mdSettings::UnloadFiles closing(0);
    writeRaw(ProtectedData::KeyFilePath(), "damaged");
    ModalAnswerer answerer;
    QStringList messages;
    takeMessages(answerer, messages, 1);
    ProtectedData::UserKey();
    StoredFileWorker worker(closing.files());
    for (const StoredFileError &failure : worker.wait())
        EXPECT_FALSE(failure) << qPrintable(StoredFileMessage(failure));
    load();
    EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw-a"));
    EXPECT_EQ(ProfileList->Item(2)->Passwort, QStringLiteral("pw-b"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(answerer.unexpected, 0);
}

// The close writes the profiles while it holds the data folder's own lock; the key's lock, taken
// to check the key in place, must not wait for it.
TEST_F(ProfilesKeyTest, TheClosesProfilesAreWrittenWhileItHoldsTheFoldersLock)
{
    saveTwoProfiles();
    load();
    const mdSettings::UnloadFiles closing(0);
    auto lock = std::make_shared<ClosingLock>();
    std::atomic<bool> written{false};
    StoredFileWorker worker(
        closing.files(), [lock] { lock->take(); },
        [lock, &written] {
            written = true;
            lock->release();
        });
    const bool done = testsupport::waitFor([&] { return written.load(); });
    // A write that waits for the lock is let go, so the worker can end.
    if (!done)
        lock->release();
    for (const StoredFileError &failure : worker.wait())
        EXPECT_FALSE(failure) << qPrintable(StoredFileMessage(failure));
    EXPECT_TRUE(done);
    load();
    EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw-a"));
}

// The close makes the bytes of its files on the window's thread; a key that a password in clear
// needs is made by the close's worker, since making it flushes the disk.
TEST_F(ProfilesKeyTest, TheCloseMakesTheKeyOnItsWorker)
{
    makeDataFolder();
    ProfileList->Add(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("root"), QStringLiteral("pw-a"),
                     QStringLiteral("23"), QStringLiteral("80"));
    const mdSettings::UnloadFiles closing(0);
    EXPECT_FALSE(QFileInfo::exists(ProtectedData::KeyFilePath())) << "made on the window's thread";
    StoredFileWorker worker(closing.files());
    for (const StoredFileError &failure : worker.wait())
        EXPECT_FALSE(failure) << qPrintable(StoredFileMessage(failure));
    EXPECT_EQ(readAll(ProtectedData::KeyFilePath()).size(), 32);
    EXPECT_TRUE(ProtectedData::IsProtected(storedPassword(1)));
    load();
    EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw-a"));
}

// Another copy of the program stopped or hung while it holds the data folder's lock (here a lock on
// its file taken apart from this copy's own, as another process's is) keeps this copy's close from
// its files only for the lock's bound: the close's lock and the key's step each wait that long at
// most, and the files are written then.
TEST_F(ProfilesKeyTest, ACopyHungWithTheFoldersLockHoldsTheCloseOnlyForTheBound)
{
    saveTwoProfiles();
    load();
    // A change of this run, which the close has to write.
    ProfileList->Item(1)->HTTPPort = QStringLiteral("8081");
    const mdSettings::UnloadFiles closing(0);
    const int other = ::open(native(dataFolder() + QStringLiteral("/folder.lock")).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_TRUE(ClosingLock::Held());
    auto lock = std::make_shared<ClosingLock>();
    std::atomic<bool> written{false};
    QElapsedTimer clock;
    clock.start();
    StoredFileWorker worker(
        closing.files(), [lock] { lock->take(); },
        [lock, &written] {
            written = true;
            lock->release();
        });
    const bool done = testsupport::waitFor([&] { return written.load(); },
                                           2 * DataFolderLock::kBoundMs + testsupport::WaitMs);
    const qint64 waited = clock.elapsed();
    // A close that waits without a bound is let go, so the worker can end.
    ::close(other);
    for (const StoredFileError &failure : worker.wait())
        EXPECT_FALSE(failure) << qPrintable(StoredFileMessage(failure));
    EXPECT_TRUE(done) << "the close waited past its bound";
    EXPECT_GE(waited, DataFolderLock::kBoundMs) << "the close did not wait for the other copy's lock";
    load();
    EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw-a"));
    EXPECT_EQ(ProfileList->Item(1)->HTTPPort, QStringLiteral("8081"));
}

// A profile save that the write queue could not write is told in the user's language as it is when
// the message comes: the text is made on the window's thread from the failure, not on the queue's,
// where looking the language up would race a change of it.
TEST_F(ProfilesKeyTest, AQueuedSavesFailureIsPutIntoWordsOnTheWindowsThread)
{
    makeDataFolder();
    // The key's name leads nowhere: a link to itself.
    ASSERT_EQ(::symlink("profiles.key", native(ProtectedData::KeyFilePath()).constData()), 0);
    ProfileList->Add(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("root"), QStringLiteral("pw-a"),
                     QStringLiteral("23"), QStringLiteral("80"));
    testsupport::LanguageReads reads;
    LanguageId = QStringLiteral("Resource.English");
    mdLanguage::LoadLanguageString(4207);
    reads.opened();
    // Changed as a language choice does it, without a look-up.
    LanguageId = QStringLiteral("Resource.German");
    ModalAnswerer answerer;
    QStringList messages;
    takeMessages(answerer, messages, 1);
    ProfileList->QueueSaveProfiles();
    StoredFileWriteQueue::WaitUntilWritten();
    EXPECT_EQ(reads.opened().join(QLatin1Char(' ')).toStdString(), "")
        << "a text was looked up on the queue's thread";
    ASSERT_TRUE(testsupport::waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages[0].contains(mdLanguage::LoadLanguageString(4207))) << qPrintable(messages[0]);
    EXPECT_EQ(answerer.unexpected, 0);
}
