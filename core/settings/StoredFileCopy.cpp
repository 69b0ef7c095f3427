#include "core/settings/StoredFileCopy.h"

#include "core/settings/StoredFileTarget.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs {

namespace {

// ".qhs-" and 12 hex digits of the file name's hash: the same for every save of one file.
QByteArray prefixOf(const QByteArray &name)
{
    return ".qhs-" + QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(12) + '-';
}

QByteArray randomName(const QByteArray &name)
{
    return prefixOf(name) +
           QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
}

bool isHex(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A name a copy of `name` could have. The name alone tells nothing: a user may give any file it.
bool hasCopyName(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray prefix = prefixOf(name);
    return entry.startsWith(prefix) && entry.size() == prefix.size() + 8 && isHex(entry.mid(prefix.size()));
}

// The mark a copy carries from its creation until it is put in place: an access time that follows
// from its name to the nanosecond, which no file gets by chance. Writing and flushing keep it; a
// file system too coarse for it loses it, and the copy is then never taken for one of ours.
struct timespec markOf(const QByteArray &copyName)
{
    const QByteArray hash =
        QCryptographicHash::hash("copy of a stored file " + copyName, QCryptographicHash::Sha256);
    const auto number = [&](int at) { return qFromBigEndian<quint32>(hash.constData() + at); };
    // Some time in the ten years from 2000 on.
    struct timespec mark
    {
    };
    mark.tv_sec = 946684800 + number(0) % 315360000;
    mark.tv_nsec = number(4) % 1000000000;
    return mark;
}

bool mark(int fd, const QByteArray &copyName)
{
    const struct timespec times[2] = {markOf(copyName), {0, UTIME_OMIT}};
    return ::futimens(fd, times) == 0;
}

// A copy put in place carries a plain access time.
void unmark(int fd)
{
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::futimens(fd, times);
}

bool isMarked(const struct stat &st, const QByteArray &copyName)
{
    const struct timespec expected = markOf(copyName);
    return st.st_uid == ::geteuid() && st.st_atim.tv_sec == expected.tv_sec &&
           st.st_atim.tv_nsec == expected.tv_nsec;
}

// A copy linked into place by a save killed before it removed the copy's own name is the very file
// put in place under a second name: that name goes without losing anything.
bool isSecondNameOf(int folder, const QByteArray &target, const struct stat &held)
{
    struct stat named
    {
    };
    return ::fstatat(folder, target.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_ino == held.st_ino && named.st_dev == held.st_dev;
}

// Whether `name` in `folder` is still the file open as `fd`.
bool stillNamed(int folder, const QByteArray &name, int fd)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_ino == held.st_ino && named.st_dev == held.st_dev;
}

} // namespace

StoredFileCopy::StoredFileCopy(const StoredFileTarget &target, mode_t mode, bool exact, bool named)
    : m_target(target)
{
    // An unnamed copy is put in place through /proc: without it (not mounted) the copy is named.
    if (!named && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::openat(target.folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        m_unnamed = m_fd >= 0;
    }
    // A named copy is locked at once and is still the one of its name once locked: a save that
    // removes leftovers takes only unlocked ones.
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_temp = randomName(target.name());
        m_fd = ::openat(target.folder(), m_temp.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd < 0) {
            if (errno != EEXIST)
                break;
            continue;
        }
        mark(m_fd, m_temp);
        if (::flock(m_fd, LOCK_EX) == 0 && !stillNamed(target.folder(), m_temp, m_fd)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0) {
        m_error = errno;
        m_temp.clear();
        return;
    }
    struct stat st
    {
    };
    if ((m_unnamed && ::flock(m_fd, LOCK_EX) != 0) || ::fstat(m_fd, &st) != 0 ||
        (exact && (st.st_mode & 07777) != mode && ::fchmod(m_fd, mode) != 0)) {
        m_error = errno;
        close();
        if (!m_temp.isEmpty())
            ::unlinkat(target.folder(), m_temp.constData(), 0);
        m_temp.clear();
    }
}

StoredFileCopy::~StoredFileCopy()
{
    close();
    if (!m_temp.isEmpty())
        ::unlinkat(m_target.folder(), m_temp.constData(), 0);
    if (m_lock >= 0)
        ::close(m_lock);
}

int StoredFileCopy::write(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(m_fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += n;
    }
    // A full disk may take every write and refuse only the flush.
    return ::fsync(m_fd) == 0 ? 0 : errno;
}

int StoredFileCopy::close()
{
    if (m_fd < 0)
        return 0;
    // The lock stays with a second descriptor until the copy is in place.
    if (m_lock < 0)
        m_lock = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    const int result = ::close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;
    return result;
}

// Links the unnamed copy into the file's folder as `as`.
int StoredFileCopy::linkUnnamed(const QByteArray &as) const
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    return ::linkat(AT_FDCWD, self.constData(), m_target.folder(), as.constData(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

// Gives an unnamed copy a name beside the file.
int StoredFileCopy::name()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp = randomName(m_target.name());
        mark(m_fd, temp);
        const int err = linkUnnamed(temp);
        if (err == 0) {
            m_temp = temp;
            return 0;
        }
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

int StoredFileCopy::replace()
{
    if (m_unnamed) {
        if (const int err = name())
            return err;
    }
    unmark(m_fd);
    if (const int err = close())
        return err;
    if (::renameat(m_target.folder(), m_temp.constData(), m_target.folder(), m_target.name().constData()) !=
        0)
        return errno;
    m_temp.clear();
    return 0;
}

int StoredFileCopy::create()
{
    int err = 0;
    unmark(m_fd);
    if (m_unnamed)
        err = linkUnnamed(m_target.name());
    else if (::linkat(m_target.folder(), m_temp.constData(), m_target.folder(), m_target.name().constData(),
                      0) != 0)
        err = errno;
    if (err && err != EEXIST && !m_unnamed) {
        err = ::renameat2(m_target.folder(), m_temp.constData(), m_target.folder(),
                          m_target.name().constData(), RENAME_NOREPLACE) == 0
                  ? 0
                  : errno;
        if (!err)
            m_temp.clear();
    }
    const int closed = close();
    return err ? err : closed;
}

void StoredFileCopy::removeLeftovers() const
{
    removeLeftoversOf(m_target);
}

void StoredFileCopy::removeLeftoversOf(const StoredFileTarget &target)
{
    const int listing = ::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *folder = ::fdopendir(listing);
    if (!folder) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!hasCopyName(name, target.name()))
            continue;
        const int fd =
            ::openat(target.folder(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held
        {
        };
        // Only a copy that carries our mark, or is a second name of the file itself, goes; one a running save
        // holds is locked and stays.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            (isMarked(held, name) || isSecondNameOf(target.folder(), target.name(), held)) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(target.folder(), name, fd))
            ::unlinkat(target.folder(), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

} // namespace qhs
