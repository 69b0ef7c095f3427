// The writer and the readers of stored files: which links they follow, any valid name, leftovers of
// killed saves beside the user's own files, files that are not regular files, and what the user is
// told when a file can't be read or written.
#include "core/errors/RunTimeError.h"
#include "core/settings/LanguageId.h"
#include "core/settings/RecordsFolderNotice.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileSetAside.h"
#include "core/settings/mdFolder.h"
#include "tests/core/DialogScript.h"
#include "tests/core/FileSystemShim.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WaitingFifo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qhs;
using testsupport::kOtherUser;
using testsupport::native;
using testsupport::readAll;
using testsupport::writeRaw;

namespace {

// Every entry below `root`, links as links.
QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    return entries;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A link at `link` to `target`, made by `owner`.
void makeLink(const QString &target, const QString &link, uid_t owner)
{
    ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0) << qPrintable(link);
    ASSERT_EQ(::lchown(native(link).constData(), owner, gid_t(-1)), 0);
}

void makeFolder(const QString &path, mode_t mode, uid_t owner)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chown(native(path).constData(), owner, gid_t(-1)), 0);
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
}

// A copy's name as a save gives it: ".qhs-", 12 hex digits of the file name's hash, "-", 8 random ones.
QString copyName(const char *file, const char *random)
{
    return QStringLiteral(".qhs-") +
           QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().left(12)) +
           QLatin1Char('-') + QLatin1String(random);
}

// A folder's identity as a record holds it: its device and inode.
QByteArray identityOf(const QString &folder)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(native(folder).constData(), &st), 0);
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino));
}

// A record as a save writes it: the copy's folder, its name and (from this build on) the folder's
// identity, each ended by a zero byte.
QByteArray recordOf(const QString &folder, const QString &copy, const QByteArray &identity)
{
    QByteArray record = native(folder) + '\0' + native(copy) + '\0';
    return identity.isEmpty() ? record : record + identity + '\0';
}

QString recordsFolder()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/copies");
}

// Every file below `root` with its bytes, links as their targets' names, a line each.
std::string treeWithBytes(const QString &root)
{
    QStringList entries;
    for (const QString &entry : tree(root)) {
        const QFileInfo info(entry);
        entries << entry + QLatin1Char('=') +
                       (info.isSymLink() ? info.symLinkTarget() : QString::fromUtf8(readAll(entry)));
    }
    return entries.join(QLatin1Char('\n')).toStdString();
}

// The program's own folder in a temporary one, for these tests and the child programs they start
// (which keep their parent's).
class DataHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("QHS_KILLED_SAVE") || qEnvironmentVariableIsSet("QHS_SET_ASIDE"))
            return;
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    }

private:
    QTemporaryDir m_home;
};

[[maybe_unused]] const auto *const kDataHome = ::testing::AddGlobalTestEnvironment(new DataHome);

} // namespace

// The kernel's rule for protected links, applied by the writer and the reader whether the kernel's own
// is on or off: another user's link in a sticky world-writable folder is followed only when it is the
// folder owner's; at every level of a chain and for the folders of the path too.
TEST(StoredFileWriter, FollowsALinkOnlyWhereTheKernelWould)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's link needs root";
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString home = root + QStringLiteral("/home");
    const QString target = home + QStringLiteral("/target.que");
    makeFolder(home, 0700, 0);
    makeFolder(root + QStringLiteral("/shared"), 01777, 0);
    makeFolder(root + QStringLiteral("/others"), 01777, kOtherUser);
    makeFolder(root + QStringLiteral("/sticky"), 01755, 0);
    makeFolder(root + QStringLiteral("/plain"), 0777, 0);
    makeLink(target, root + QStringLiteral("/shared/planted"), kOtherUser);
    makeLink(target, root + QStringLiteral("/shared/own"), 0);
    makeLink(root + QStringLiteral("/shared/own"), root + QStringLiteral("/shared/own-to-own"), 0);
    makeLink(root + QStringLiteral("/shared/planted"), root + QStringLiteral("/shared/own-to-planted"), 0);
    makeLink(home, root + QStringLiteral("/shared/planted-folder"), kOtherUser);
    makeLink(target, root + QStringLiteral("/others/owners"), kOtherUser);
    makeLink(target, root + QStringLiteral("/sticky/other"), kOtherUser);
    makeLink(target, root + QStringLiteral("/plain/other"), kOtherUser);

    const struct
    {
        const char *path;
        const char *refused; // the link named in the refusal, none: the target is written
    } cases[] = {
        {"/shared/planted", "/shared/planted"},
        {"/shared/own-to-planted", "/shared/planted"},
        {"/shared/planted-folder/target.que", "/shared/planted-folder"},
        {"/shared/own", nullptr},
        {"/shared/own-to-own", nullptr},
        {"/others/owners", nullptr},
        {"/sticky/other", nullptr},
        {"/plain/other", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        writeRaw(target, "old");
        const QStringList before = tree(root);
        const QString path = root + QLatin1String(c.path);
        if (c.refused) {
            for (const bool writing : {false, true}) {
                try {
                    if (writing)
                        StoredFile::Write(path, "new");
                    else
                        ADD_FAILURE() << "read through the link: " << StoredFile::Read(path).toStdString();
                    ADD_FAILURE() << "the link was followed";
                } catch (const RunTimeError &e) {
                    EXPECT_TRUE(e.description().contains(root + QLatin1String(c.refused)))
                        << qPrintable(e.description());
                }
            }
            EXPECT_EQ(readAll(target), QByteArray("old"));
        } else {
            EXPECT_EQ(StoredFile::Read(path), QByteArray("old"));
            StoredFile::Write(path, "new");
            EXPECT_EQ(readAll(target), QByteArray("new"));
        }
        // Links stay links and nothing else appears.
        EXPECT_EQ(tree(root), before);
    }
}

// The new copy's name does not grow with the file's: the longest valid name saves, with and without
// unnamed copies.
TEST(StoredFileWriter, TheLongestValidNameSaves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(245, QLatin1Char('q')) + QStringLiteral(".que"));
    ASSERT_EQ(native(QFileInfo(path).fileName()).size(), 249);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named copy" : "unnamed copy");
        StoredFile::Options options;
        options.namedCopy = named;
        StoredFile::Write(path, named ? "named" : "unnamed", options);
        EXPECT_EQ(readAll(path), named ? QByteArray("named") : QByteArray("unnamed"));
        EXPECT_EQ(entriesOf(dir.path()).size(), 1)
            << qPrintable(entriesOf(dir.path()).join(QLatin1Char(',')));
    }
}

// The child half of the next test: a save killed while its copy is being written.
TEST(StoredFileWriter, KilledSave)
{
    const QString path = qEnvironmentVariable("QHS_KILLED_SAVE");
    if (path.isEmpty())
        GTEST_SKIP() << "the child half of ALaterSaveRemovesWhatAKilledOneLeft";
    StoredFile::Options options;
    options.namedCopy = true;
    // Under the preload that kills at the rename, the save goes as far as that.
    if (qEnvironmentVariable("QHS_FS_SHIM").isEmpty())
        options.created = [](int) { ::raise(SIGKILL); };
    StoredFile::Write(path, "killed", options);
}

// A save killed midway leaves its copy; the next save of that file removes it, but nothing of other
// files and no copy a running save still writes.
TEST(StoredFileWriter, ALaterSaveRemovesWhatAKilledOneLeft)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.que"));
    writeRaw(path, "old");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QHS_KILLED_SAVE"), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoredFileWriter.KilledSave")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    ASSERT_EQ(entriesOf(dir.path()).size(), 2) << "the killed save left no copy";

    StoredFile::Options options;
    options.namedCopy = true;
    options.created = [&](int) {
        // Another save of the same file runs while this one's copy exists.
        StoredFile::Write(path, "meanwhile");
        EXPECT_EQ(readAll(path), QByteArray("meanwhile"));
    };
    StoredFile::Write(path, "new", options);
    EXPECT_EQ(readAll(path), QByteArray("new"));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("q.que")});
}

// A save killed at any step leaves no copy for good: the next save in the folder removes it, also
// where the copy's access time was not kept to the nanosecond (a backup read it, or the file system
// keeps whole seconds, as vfat and exFAT do) and where the kill came as the copy was renamed into
// the file's place.
TEST(StoredFileWriter, NoKilledSaveLeavesItsCopyForGood)
{
    const auto setAccessTime = [](const QString &copy, bool wholeSeconds) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(native(copy).constData(), &st), 0);
        struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
        if (wholeSeconds)
            times[0] = {st.st_atim.tv_sec, 0};
        ASSERT_EQ(::utimensat(AT_FDCWD, native(copy).constData(), times, 0), 0);
    };
    const struct
    {
        const char *name;
        const char *shim;
        std::function<void(const QString &copy)> after;
    } cases[] = {
        {"killed with its copy just made", nullptr, {}},
        {"the copy read by a backup since", nullptr,
         [&](const QString &copy) {
             readAll(copy);
             setAccessTime(copy, false);
         }},
        {"access times in whole seconds", nullptr, [&](const QString &copy) { setAccessTime(copy, true); }},
        {"killed at the rename", "kill-at-rename", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.que"));
        writeRaw(path, "old");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QHS_KILLED_SAVE"), path);
        if (c.shim)
            environment.insert(coretest::fileSystemShim(c.shim));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StoredFileWriter.KilledSave")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(readAll(path), QByteArray("old"));
        const QStringList left = entriesOf(dir.path()).filter(QStringLiteral(".qhs-"));
        ASSERT_EQ(left.size(), 1) << "the killed save left no copy";
        if (c.after)
            c.after(dir.filePath(left.first()));

        StoredFile::Write(path, "new");
        EXPECT_EQ(readAll(path), QByteArray("new"));
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("q.que")});
    }
}

// The child half of the next test: a set-aside on a file system that lacks a step.
TEST(StoredFileWriter, SetAsideChild)
{
    const QString path = qEnvironmentVariable("QHS_SET_ASIDE");
    if (path.isEmpty())
        GTEST_SKIP() << "the child half of ASetAsideNeverReplacesWhereTheFileSystemLacksAStep";
    const StoredFile::SetAsideResult aside = StoredFile::SetAside(path);
    EXPECT_FALSE(aside.error) << qPrintable(StoredFileMessage(aside.error));
    EXPECT_EQ(aside.path, path + QStringLiteral(".damaged.2"));
}

// Without an exclusive rename a file is set aside by a second name (hard link) and without links by
// a rename after a look at the name: either way the taken name keeps what it held.
TEST(StoredFileWriter, ASetAsideNeverReplacesWhereTheFileSystemLacksAStep)
{
    for (const char *mode : {"no-exclusive-rename", "no-links-no-rename"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("user.dat"));
        writeRaw(path, "damaged");
        writeRaw(path + QStringLiteral(".damaged"), "set aside before");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QHS_SET_ASIDE"), path);
        environment.insert(coretest::fileSystemShim(mode));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StoredFileWriter.SetAsideChild")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), QByteArray("set aside before"));
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged.2")), QByteArray("damaged"));
    }
}

// A save removes only copies it can tell it made, never a file of the user's beside it: not one
// named like the copies of earlier builds, not one named like ours without our mark.
TEST(StoredFileWriter, ASaveLeavesTheUsersFilesBesideIt)
{
    QTemporaryDir dir;
    const auto ourForm = [](const char *name) {
        return QStringLiteral(".qhs-") +
               QString::fromLatin1(
                   QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(12)) +
               QStringLiteral("-0123abcd");
    };
    const struct
    {
        const char *saved;
        QStringList users;
    } cases[] = {
        {"q.que",
         {QStringLiteral("q.que.new-backup"), QStringLiteral("q.que.new-2"),
          QStringLiteral("q.que.new-0123456789abc"), QStringLiteral("q.que.new-3k9x0a"), ourForm("q.que")}},
        {"bild.jpg", {QStringLiteral("bild.jpg.new-2"), ourForm("bild.jpg")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        for (const QString &user : c.users)
            writeRaw(dir.filePath(user), "the user's own");
        for (const bool named : {false, true}) {
            StoredFile::Options options;
            options.namedCopy = named;
            StoredFile::Write(dir.filePath(QLatin1String(c.saved)), "saved", options);
        }
        for (const QString &user : c.users)
            EXPECT_EQ(readAll(dir.filePath(user)), QByteArray("the user's own")) << qPrintable(user);
    }
    EXPECT_EQ(entriesOf(dir.path()).size(), 9) << qPrintable(entriesOf(dir.path()).join(QLatin1Char(',')));
}

// A FIFO, a device or a folder in a stored file's place is reported, never waited on or replaced.
TEST(StoredFileWriter, WhatIsNotARegularFileIsReported)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    testsupport::WaitingFifo waiting(fifo);
    ASSERT_TRUE(waiting.made());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    for (const QString &path : {fifo, folder, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(qPrintable(path));
        // A device is only read: replacing one is never tried.
        for (const bool writing : {false, path != QLatin1String("/dev/null")}) {
            try {
                if (writing)
                    StoredFile::Write(path, "new");
                else
                    StoredFile::Read(path);
                ADD_FAILURE() << (writing ? "written" : "read");
            } catch (const RunTimeError &e) {
                EXPECT_TRUE(e.description().contains(path)) << qPrintable(e.description());
            }
        }
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(entriesOf(dir.path()).size(), 2);
}

// Every failure names the file (the link, where a link was refused) and the reason, in the user's
// language.
TEST(StoredFileWriter, AFailureNamesTheFileAndTheReasonInTheUsersLanguage)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    testsupport::WaitingFifo waiting(fifo);
    ASSERT_TRUE(waiting.made());
    const QString plain = dir.filePath(QStringLiteral("plain"));
    writeRaw(plain, "a file");
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString planted = shared + QStringLiteral("/planted");
    if (geteuid() == 0) {
        makeFolder(shared, 01777, 0);
        makeLink(plain, planted, kOtherUser);
    }
    const struct
    {
        const char *name;
        std::function<void()> fail;
        QString named;
        const char *english;
        const char *german;
    } cases[] = {
        {"a refused link", [&] { StoredFile::Write(planted, "new"); }, planted, "another user's link",
         "Verknüpfung eines anderen Benutzers"},
        {"a refused link, read", [&] { StoredFile::Read(planted); }, planted, "another user's link",
         "Verknüpfung eines anderen Benutzers"},
        {"a FIFO", [&] { StoredFile::Write(fifo, "new"); }, fifo, "not a regular file",
         "keine gewöhnliche Datei"},
        {"a FIFO, read", [&] { StoredFile::Read(fifo); }, fifo, "not a regular file",
         "keine gewöhnliche Datei"},
        {"a file as folder", [&] { StoredFile::Write(plain + QStringLiteral("/x"), "new"); },
         plain + QStringLiteral("/x"), "is not a folder", "kein Ordner"},
    };
    qputenv("QHS_LANGUAGES_DIR", (testsupport::sourceDir() + QStringLiteral("/languages")).toLocal8Bit());
    const QString language = LanguageId;
    for (const auto &c : cases) {
        if (geteuid() != 0 && c.named == planted)
            continue; // making another user's link needs root
        for (const bool german : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (german ? ", German" : ", English"));
            LanguageId = german ? QStringLiteral("Resource.German") : QStringLiteral("Resource.English");
            try {
                c.fail();
                ADD_FAILURE() << "no failure";
            } catch (const RunTimeError &e) {
                EXPECT_EQ(e.number(), ErrPathAccess);
                EXPECT_TRUE(e.description().startsWith(c.named + QStringLiteral(": ")))
                    << qPrintable(e.description());
                EXPECT_TRUE(e.description().contains(QString::fromUtf8(german ? c.german : c.english)))
                    << qPrintable(e.description());
            }
        }
    }
    LanguageId = language;
}

// A save removes a copy only where a record in the user's own records' folder names it: a regular
// file of the user's, of a copy's name form, in the folder the record was made for. A file in the
// records' folder that is not a record stays too; a record cut short by a kill goes.
TEST(StoredFileWriter, ARecordRemovesOnlyTheCopyItNames)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString records = recordsFolder();
    ASSERT_TRUE(QDir().mkpath(records));
    const QByteArray here = identityOf(dir.path());
    writeRaw(dir.filePath(QStringLiteral("users.txt")), "the user's own");
    const struct
    {
        const char *name;
        QString copy;      // the file the record names, made as the user's own file
        QByteArray record; // written into the records' folder; none: not recorded
        bool removed;
        std::function<void(const QString &copy)> make;
    } cases[] = {
        {"a killed save's copy",
         dir.filePath(copyName("q.que", "0000000a")),
         recordOf(dir.path(), copyName("q.que", "0000000a"), here),
         true,
         {}},
        {"an earlier build's record",
         dir.filePath(copyName("x.dat", "0000000b")),
         recordOf(dir.path(), copyName("x.dat", "0000000b"), {}),
         true,
         {}},
        {"made for another folder at that path",
         dir.filePath(copyName("q.que", "0000000c")),
         recordOf(dir.path(), copyName("q.que", "0000000c"), identityOf(elsewhere.path())),
         false,
         {}},
        {"not a copy's name",
         dir.filePath(QStringLiteral(".qhs-notes")),
         recordOf(dir.path(), QStringLiteral(".qhs-notes"), here),
         false,
         {}},
        {"a link to the user's file", dir.filePath(copyName("q.que", "0000000d")),
         recordOf(dir.path(), copyName("q.que", "0000000d"), here), false,
         [&](const QString &copy) {
             QFile::remove(copy);
             ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("users.txt")), copy));
         }},
        {"another folder's copy",
         elsewhere.filePath(copyName("q.que", "0000000e")),
         recordOf(elsewhere.path(), copyName("q.que", "0000000e"), identityOf(elsewhere.path())),
         false,
         {}},
        {"another user's file", dir.filePath(copyName("q.que", "0000000f")),
         recordOf(dir.path(), copyName("q.que", "0000000f"), here), geteuid() != 0,
         [](const QString &copy) {
             if (geteuid() == 0) {
                 ASSERT_EQ(::chown(native(copy).constData(), kOtherUser, gid_t(-1)), 0);
             }
         }},
    };
    int number = 0;
    for (const auto &c : cases) {
        writeRaw(c.copy, "the user's own");
        if (c.make)
            c.make(c.copy);
        writeRaw(records + QStringLiteral("/00000000000000%1").arg(++number, 2, 16, QLatin1Char('0')),
                 c.record);
    }
    // Not records: another name, and a record's name over what no save writes.
    writeRaw(records + QStringLiteral("/notes.txt"), "the user's own");
    writeRaw(records + QStringLiteral("/00000000000000ff"), "the user's own");
    // Cut short by a kill before it named a copy.
    writeRaw(records + QStringLiteral("/00000000000000fe"), "");

    StoredFile::Write(dir.filePath(QStringLiteral("q.que")), "saved");

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo(c.copy).exists() || QFileInfo(c.copy).isSymLink(), !c.removed);
    }
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("users.txt"))), QByteArray("the user's own"));
    EXPECT_EQ(readAll(records + QStringLiteral("/notes.txt")), QByteArray("the user's own"));
    EXPECT_EQ(readAll(records + QStringLiteral("/00000000000000ff")), QByteArray("the user's own"));
    EXPECT_FALSE(QFileInfo::exists(records + QStringLiteral("/00000000000000fe")));
    QDir(records).removeRecursively();
}

// Where `copies` in the data folder is a link (here to a folder of the user's documents) or another
// user's folder, a save reaches nothing through it: every file there stays, also one named and
// written like a record. The save goes on, and the user hears it once in a run.
TEST(StoredFileWriter, ASaveReachesNothingThroughARecordsFolderNotTheUsersOwn)
{
    QTemporaryDir dir;
    QTemporaryDir documents;
    const QString records = recordsFolder();
    const QString saved = dir.filePath(QStringLiteral("q.que"));
    const QString copy = dir.filePath(copyName("q.que", "0000000a"));
    const auto fill = [&](const QString &folder) {
        for (const char *name : {"thesis.odt", "photo.jpg", "notes.txt"})
            writeRaw(folder + QLatin1Char('/') + QLatin1String(name), QByteArray("the user's ") + name);
        writeRaw(folder + QStringLiteral("/00000000000000aa"), "");
        writeRaw(folder + QStringLiteral("/00000000000000ab"),
                 recordOf(dir.path(), copyName("q.que", "0000000a"), identityOf(dir.path())));
    };
    const struct
    {
        const char *name;
        std::function<QString()> make; // the folder behind `copies`
    } cases[] = {
        {"a link to the user's documents",
         [&] {
             fill(documents.path());
             EXPECT_TRUE(QFile::link(documents.path(), records));
             return documents.path();
         }},
        {"another user's folder",
         [&] {
             EXPECT_TRUE(QDir().mkpath(records));
             fill(records);
             EXPECT_EQ(::chown(native(records).constData(), kOtherUser, gid_t(-1)), 0);
             return records;
         }},
    };
    RecordsFolderNotice::Install();
    dialogtest::DialogScript script;
    QStringList said;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (geteuid() != 0 && QLatin1String(c.name) == QLatin1String("another user's folder"))
            continue; // giving a folder to another user needs root
        QDir(records).removeRecursively();
        QFile::remove(records);
        ASSERT_TRUE(QDir().mkpath(mdFolder::GetProgramDataFolder()));
        const QString behind = c.make();
        writeRaw(copy, "the user's own");
        const std::string before = treeWithBytes(behind);
        script.then([&](QWidget *box) {
            said << qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        });
        for (const bool named : {false, true}) {
            StoredFile::Options options;
            options.namedCopy = named;
            StoredFile::Write(saved, named ? "named" : "unnamed", options);
            EXPECT_EQ(readAll(saved), named ? QByteArray("named") : QByteArray("unnamed"));
        }
        EXPECT_EQ(treeWithBytes(behind), before);
        EXPECT_EQ(readAll(copy), QByteArray("the user's own"));
        testsupport::waitFor([&] { return !said.isEmpty(); }, 2000);
        QFile::remove(records);
        QDir(records).removeRecursively();
    }
    EXPECT_EQ(said.size(), 1) << qPrintable(said.join(QLatin1Char('\n')));
    if (!said.isEmpty()) {
        EXPECT_TRUE(said.first().contains(QDir::toNativeSeparators(records))) << qPrintable(said.first());
    }
    EXPECT_EQ(script.unexpected, 0);
}

// A record that can't be made (the data folder unusable: here a file stands in its place) refuses
// no save: a file elsewhere is saved and leaves nothing beside it. A failure in a folder of the
// file's path names the file and that folder.
TEST(StoredFileWriter, ASaveNeedsNoRoomInTheDataFolder)
{
    QTemporaryDir dir;
    QTemporaryDir home;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    writeRaw(home.filePath(QStringLiteral("data")), "a file where the data folder's parent should be");
    qputenv("XDG_DATA_HOME", native(home.filePath(QStringLiteral("data"))));
    const QString saved = dir.filePath(QStringLiteral("shot.jpg"));
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named copy" : "unnamed copy");
        StoredFile::Options options;
        options.namedCopy = named;
        const StoredFileError error = StoredFile::TryWrite(saved, named ? "named" : "unnamed", options);
        EXPECT_FALSE(error) << qPrintable(StoredFileMessage(error));
        EXPECT_EQ(readAll(saved), named ? QByteArray("named") : QByteArray("unnamed"));
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("shot.jpg")});
    }
    qputenv("XDG_DATA_HOME", dataHome);

    const QString missing = dir.filePath(QStringLiteral("Pictures/shot.jpg"));
    const StoredFileError error = StoredFile::TryWrite(missing, "new", {});
    EXPECT_EQ(error.err, ENOENT);
    const QString message = StoredFileMessage(error);
    EXPECT_TRUE(message.startsWith(missing + QStringLiteral(": "))) << qPrintable(message);
    EXPECT_TRUE(message.contains(dir.filePath(QStringLiteral("Pictures")) + QLatin1Char(')')))
        << qPrintable(message);
}
