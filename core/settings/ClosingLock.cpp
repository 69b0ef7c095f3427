#include "core/settings/ClosingLock.h"

#include "core/settings/StoredFileTarget.h"
#include "core/settings/mdFolder.h"

#include <QElapsedTimer>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qhs {

namespace {

std::atomic<int> heldHere{0};
// Held while this process's close takes or gives up the folder's lock, and by KeepOut.
std::mutex hereMutex;
// The steps this thread stands in: only the outermost one locks.
thread_local int stepsHere = 0;

// The data folder as the stored files are reached, held open; -1 where it can't be.
int openFolder()
{
    const StoredFileTarget target(mdFolder::GetProgramDataFolder() + QStringLiteral("/user.dat"));
    // Opened for reading: the walk holds it only as a place, which can't be locked.
    return target.error() ? -1 : ::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

ClosingLock::ClosingLock() : m_fd(openFolder())
{
    // Not waited for: a key file step of this process holding the folder now makes take() wait.
    const std::unique_lock<std::mutex> guard(hereMutex, std::try_to_lock);
    m_held = guard.owns_lock() && m_fd >= 0 && lock(m_fd, LOCK_EX | LOCK_NB) == 0;
    if (m_held)
        ++heldHere;
}

ClosingLock::~ClosingLock()
{
    release();
    if (m_fd >= 0)
        ::close(m_fd);
}

void ClosingLock::take()
{
    const std::lock_guard<std::mutex> guard(hereMutex);
    if (!m_held && m_fd >= 0) {
        m_held = lock(m_fd, LOCK_EX) == 0;
        if (m_held)
            ++heldHere;
    }
}

void ClosingLock::release()
{
    const std::lock_guard<std::mutex> guard(hereMutex);
    if (m_held) {
        lock(m_fd, LOCK_UN);
        --heldHere;
    }
    m_held = false;
}

bool ClosingLock::Held()
{
    const int fd = openFolder();
    if (fd < 0)
        return false;
    // A shared lock is refused only while a close holds the exclusive one.
    const bool held = lock(fd, LOCK_SH | LOCK_NB) == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool ClosingLock::HeldHere()
{
    return heldHere.load() > 0;
}

std::unique_lock<std::mutex> ClosingLock::KeepOut()
{
    return std::unique_lock<std::mutex>(hereMutex);
}

ClosingLock::Step::Step(int folder) : m_outer(stepsHere++ == 0)
{
    if (!m_outer)
        return;
    m_here = KeepOut();
    if (HeldHere())
        return;
    m_fd = folder >= 0 ? ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : openFolder();
    if (m_fd >= 0)
        lock(m_fd, LOCK_EX);
}

ClosingLock::Step::~Step()
{
    --stepsHere;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ClosingLock::WaitUntilFree(int boundMs, const std::function<void()> &tick)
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
