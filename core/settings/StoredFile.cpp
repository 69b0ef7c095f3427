#include "core/settings/StoredFile.h"

#include "core/errors/RunTimeError.h"
#include "core/settings/StoredFileCopy.h"
#include "core/settings/StoredFileTarget.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::StoredFile {

namespace {

[[noreturn]] void ioError(const QString &what, const QString &path, int err)
{
    throw RunTimeError(
        ErrPathAccess,
        QStringLiteral("%1 %2: %3")
            .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(err))),
        QStringLiteral("StoredFile"), err);
}

[[noreturn]] void notAFile(const QString &path)
{
    throw RunTimeError(ErrPathAccess,
                       QStringLiteral("%1 is not a regular file.").arg(QDir::toNativeSeparators(path)),
                       QStringLiteral("StoredFile"));
}

// Flushes the folder's entry for the new file. The file is in place already: a folder that can't be
// flushed (some file systems refuse it) fails nothing.
void flushFolder(const StoredFileTarget &target)
{
    const int fd = ::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the new copy and puts it in place: over the old file, or only where none is (`exclusive`).
bool put(const QString &path, const QByteArray &bytes, const Options &options, bool exclusive)
{
    const StoredFileTarget target(path);
    // The new copy is made with the final permissions; the umask may narrow them, never widen.
    mode_t mode = options.ownerOnly ? 0600 : 0666;
    bool exact = options.ownerOnly;
    struct stat old
    {
    };
    if (::fstatat(target.folder(), target.name().constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (exclusive)
            return false;
        if (!S_ISREG(old.st_mode))
            notAFile(path);
        if (!options.ownerOnly) {
            mode = old.st_mode & 07777;
            exact = true;
        }
    } else if (errno != ENOENT) {
        ioError(QStringLiteral("Can't read"), path, errno);
    }
    StoredFileCopy copy(target, mode, exact, options.namedCopy);
    if (copy.fd() < 0)
        ioError(QStringLiteral("Can't create a file beside"), path, copy.error());
    if (options.created)
        options.created(copy.fd());
    if (const int err = copy.write(bytes))
        ioError(QStringLiteral("Can't write"), path, err);
    if (exclusive) {
        const int err = copy.create();
        if (err == EEXIST)
            return false;
        if (err)
            ioError(QStringLiteral("Can't create"), path, err);
    } else if (const int err = copy.replace()) {
        ioError(QStringLiteral("Can't replace"), path, err);
    }
    flushFolder(target);
    copy.removeLeftovers();
    return true;
}

} // namespace

void Write(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    Options options;
    options.ownerOnly = ownerOnly;
    Write(path, bytes, options);
}

void Write(const QString &path, const QByteArray &bytes, const Options &options)
{
    put(path, bytes, options, false);
}

bool Create(const QString &path, const QByteArray &bytes, const Options &options)
{
    return put(path, bytes, options, true);
}

void OpenForReading(QFile &file, const QString &path)
{
    // Not blocking: a FIFO without a writer would hold the open until one comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ioError(QStringLiteral("Can't open"), path, errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notAFile(path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ioError(QStringLiteral("Can't open"), path, EIO);
    }
}

QByteArray Read(const QString &path)
{
    QFile file;
    OpenForReading(file, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        ioError(QStringLiteral("Can't read"), path, EIO);
    return bytes;
}

} // namespace qhs::StoredFile
