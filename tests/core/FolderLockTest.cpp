// The data folder's lock is taken only on a regular file of the user's own: on anything else in its
// place (another user's file that anyone may lock, a FIFO, a folder, a link), and where the file
// system locks nothing, no copy waits and the user is told once that the copies can't keep each other
// out.
#include "core/settings/ClosingLock.h"
#include "core/settings/DataFolderLock.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qhs;
using coretest::CoreTest;
using testsupport::native;

namespace {

class FolderLockTest : public CoreTest
{
protected:
    QString lockPath() const { return dataFolder() + QStringLiteral("/folder.lock"); }

    // Neither a start nor a save waits, and nothing is locked.
    void expectNoWait(const char *what)
    {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ClosingLock::Held()) << what;
        DataFolderLock lock;
        EXPECT_FALSE(lock.take()) << what;
        EXPECT_LT(clock.elapsed(), 2000) << what;
    }
};

} // namespace

TEST_F(FolderLockTest, ALockFileNotTheUsersOwnKeepsNoCopyWaitingAndIsToldOnce)
{
    if (qgetenv("QHS_FS_SHIM") == "no-locks")
        GTEST_SKIP() << "the file system's locks are taken away here";
    makeDataFolder();
    const QByteArray path = native(lockPath());
    int held = -1;
    struct Row
    {
        const char *what;
        std::function<bool()> make;
    };
    const Row rows[] = {
        {"another user's file, locked by another",
         [&] {
             held = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
             // Only where this test may give a file away (it runs as root in CI).
             return held >= 0 && ::fchown(held, 65534, 65534) == 0 && ::flock(held, LOCK_EX) == 0;
         }},
        {"a FIFO", [&] { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"a folder", [&] { return ::mkdir(path.constData(), 0700) == 0; }},
        {"a link to the user's own file",
         [&] {
             testsupport::writeRaw(dataFolder() + QStringLiteral("/own"), QByteArray());
             return ::symlink("own", path.constData()) == 0;
         }},
    };
    bool told = false;
    for (const Row &row : rows) {
        if (!row.make()) {
            ADD_FAILURE() << "could not make " << row.what;
            continue;
        }
        expectNoWait(row.what);
        const QString notice = DataFolderLock::Notice();
        EXPECT_EQ(notice.isEmpty(), told) << row.what;
        if (!told) {
            EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(lockPath()))) << qPrintable(notice);
        }
        told = true;
        if (held >= 0)
            ::close(held);
        held = -1;
        ::unlink(path.constData());
        ::rmdir(path.constData());
    }
}

// Run with the file system's locks taken away (a second CTest entry).
TEST_F(FolderLockTest, AFileSystemThatLocksNothingKeepsNoCopyWaitingAndIsTold)
{
    if (qgetenv("QHS_FS_SHIM") != "no-locks")
        GTEST_SKIP() << "runs with the file system's locks taken away";
    makeDataFolder();
    EXPECT_FALSE(DataFolderLock::Usable());
    expectNoWait("no locks");
    EXPECT_FALSE(DataFolderLock::Notice().isEmpty());
    EXPECT_TRUE(DataFolderLock::Notice().isEmpty());
}
