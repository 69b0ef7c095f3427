/*
 * Small system-call steps shared by the stored-file code: checking that an open file is still the
 * one a name leads to, writing or reading a buffer whole across interrupted calls, and telling a
 * step the file system does not offer from one that failed. Each works on descriptors the caller
 * owns and opens or closes none.
 */
#include "core/settings/StoredFileSteps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::StoredFileSteps {

bool StillNamed(int folder, const QByteArray &name, int fd)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    // Inode and device together identify the file; with AT_SYMLINK_NOFOLLOW a link now standing at
    // the name is compared as itself, so it never matches.
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_ino == held.st_ino && named.st_dev == held.st_dev;
}

int WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        written += n;
    }
    return 0;
}

int ReadUpTo(int fd, qsizetype limit, QByteArray &bytes)
{
    // The buffer is sized to the limit first and cut back to what was read, also on an error,
    // where the bytes read so far stay.
    bytes.resize(limit);
    qsizetype size = 0;
    while (size < limit) {
        const ssize_t n = ::read(fd, bytes.data() + size, static_cast<size_t>(limit - size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytes.truncate(size);
            return errno;
        }
        if (n == 0)
            break;
        size += n;
    }
    bytes.truncate(size);
    return 0;
}

bool Unsupported(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

} // namespace qhs::StoredFileSteps
