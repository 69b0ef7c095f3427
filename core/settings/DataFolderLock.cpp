#include "core/settings/DataFolderLock.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFileTarget.h"
#include "core/settings/mdFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs {

namespace {

constexpr char kLockFile[] = "folder.lock";
constexpr int kPollMs = 20;

// This process's hold on the lock, shared by its holders.
std::mutex hereMutex;
int holders = 0;
int heldFd = -1;
// When this process last gave up waiting for another copy: the steps that follow within the bound
// (the close's files, the key) don't each wait for the same hung copy again.
QElapsedTimer sinceGaveUp;

// Set once the copies were found unable to keep each other out; told once.
std::atomic<bool> unusable{false};
std::atomic<bool> told{false};

// The lock file, opened (and made where missing) for writing: -1 where it can't be, then nothing is
// locked. Reached as the stored files are, never through a link in its own place, and only where it
// is a regular file of the user's own: another user's file (in a folder others may write) could be
// locked by anyone, and a FIFO there is never waited on. Where there is none, nothing is wrong yet.
int openLockFile(int flags)
{
    const StoredFileTarget data(mdFolder::GetProgramDataFolder());
    if (data.error())
        return -1;
    const int folder =
        ::openat(data.folder(), data.name().constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return -1;
    int fd = ::openat(folder, kLockFile, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // A read-only folder: a lock on a file opened for reading still holds on a local disk.
    if (fd < 0 && (flags & O_CREAT) && (errno == EROFS || errno == EACCES))
        fd = ::openat(folder, kLockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int err = errno;
    ::close(folder);
    struct stat st
    {
    };
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
        unusable = true;
    } else if (fd < 0 && ((flags & O_CREAT) || err != ENOENT)) {
        unusable = true;
    }
    return fd;
}

int lock(int fd, int operation)
{
    int result = 0;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

DataFolderLock::~DataFolderLock()
{
    release();
}

bool DataFolderLock::take(int boundMs)
{
    return takeWith(boundMs, true);
}

bool DataFolderLock::tryTake()
{
    return takeWith(0, false);
}

bool DataFolderLock::takeWith(int boundMs, bool wait)
{
    if (m_held)
        return true;
    std::unique_lock<std::mutex> guard(hereMutex, std::defer_lock);
    if (wait)
        guard.lock();
    else if (!guard.try_lock())
        return false;
    if (holders > 0) {
        ++holders;
        m_held = true;
        return true;
    }
    const int fd = openLockFile(O_RDWR | O_CREAT);
    if (fd < 0)
        return false;
    if (wait && sinceGaveUp.isValid() && sinceGaveUp.elapsed() < boundMs)
        wait = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int err = lock(fd, LOCK_EX | LOCK_NB);
        if (err == 0)
            break;
        // Another error: the file system locks nothing, and nothing is waited for.
        if (err != EWOULDBLOCK)
            unusable = true;
        if (err != EWOULDBLOCK || !wait || clock.elapsed() >= boundMs) {
            if (err == EWOULDBLOCK && wait)
                sinceGaveUp.start();
            ::close(fd);
            return false;
        }
        QThread::msleep(kPollMs);
    }
    heldFd = fd;
    holders = 1;
    m_held = true;
    return true;
}

void DataFolderLock::release()
{
    if (!m_held)
        return;
    const std::lock_guard<std::mutex> guard(hereMutex);
    m_held = false;
    if (--holders == 0) {
        ::close(heldFd);
        heldFd = -1;
    }
}

bool DataFolderLock::Held()
{
    const int fd = openLockFile(O_RDONLY);
    if (fd < 0)
        return false;
    // A shared lock is refused only while a copy holds the exclusive one.
    const bool held = lock(fd, LOCK_SH | LOCK_NB) == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool DataFolderLock::Usable()
{
    const int fd = openLockFile(O_RDWR | O_CREAT);
    if (fd < 0)
        return false;
    // A shared lock is refused only while a copy holds the exclusive one.
    const int err = lock(fd, LOCK_SH | LOCK_NB);
    ::close(fd);
    if (err != 0 && err != EWOULDBLOCK)
        unusable = true;
    return !unusable;
}

QString DataFolderLock::Notice()
{
    if (!unusable || told.exchange(true))
        return {};
    const QString path = mdFolder::GetProgramDataFolder() + QLatin1Char('/') + QLatin1String(kLockFile);
    return mdLanguage::LoadLanguageString(4891).arg(QDir::toNativeSeparators(path));
}

bool DataFolderLock::WaitUntilFree(int boundMs, const std::function<void()> &tick)
{
    QElapsedTimer clock;
    clock.start();
    while (Held()) {
        if (clock.elapsed() >= boundMs)
            return false;
        tick();
    }
    return true;
}

} // namespace qhs
