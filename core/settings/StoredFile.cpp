#include "core/settings/StoredFile.h"

#include "core/errors/RunTimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The permissions the new file gets: those of the file it replaces, or the user's default.
mode_t modeFor(const QByteArray &target)
{
    struct stat old
    {
    };
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        return old.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Flushes the folder's entry for the renamed file. The file is in place already: a folder that
// can't be flushed (some file systems refuse it) fails nothing.
void flushFolder(const QByteArray &target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void Write(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    // A link stays a link: what it points to is replaced.
    const QFileInfo info(path);
    const QString final = info.isSymLink() ? info.symLinkTarget() : path;
    const QByteArray target = QFile::encodeName(final);
    const mode_t mode = ownerOnly ? mode_t(0600) : modeFor(target);
    QByteArray temp = target + ".new-XXXXXX";
    // mkstemp creates the file readable and writable by the owner only.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        ioError(QStringLiteral("Can't create a file beside"), path, errno);
    auto fail = [&](const QString &what) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        ioError(what, path, err);
    };
    if (mode != 0600 && fchmod(fd, mode) != 0)
        fail(QStringLiteral("Can't set the permissions of"));
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Can't write"));
        }
        written += n;
    }
    // A full disk may take every write and refuse only the flush: the file is whole on the disk
    // before it replaces anything.
    if (fsync(fd) != 0)
        fail(QStringLiteral("Can't write"));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        ioError(QStringLiteral("Can't write"), path, err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        ioError(QStringLiteral("Can't replace"), path, err);
    }
    flushFolder(target);
}

} // namespace qhs::StoredFile
