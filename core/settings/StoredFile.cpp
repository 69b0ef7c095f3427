#include "core/settings/StoredFile.h"

#include "core/errors/RunTimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// No file to replace: the new one gets the user's default permissions.
constexpr mode_t kNewFile = mode_t(-1);

// The permissions of the file that `target` replaces, kNewFile when there is none.
mode_t oldMode(const QByteArray &target)
{
    struct stat old
    {
    };
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        return old.st_mode & 07777;
    return kNewFile;
}

// Creates a new file of an unused name beside `target`, writable by the owner only or with the user's
// default permissions (the kernel applies the umask: reading it would change it for every thread).
int createBeside(const QByteArray &target, bool ownerOnly, QByteArray &temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + ".new-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd =
            ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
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
    const mode_t mode = ownerOnly ? mode_t(0600) : oldMode(target);
    QByteArray temp;
    const int fd = createBeside(target, ownerOnly, temp);
    if (fd < 0)
        ioError(QStringLiteral("Can't create a file beside"), path, errno);
    auto fail = [&](const QString &what) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        ioError(what, path, err);
    };
    if (!ownerOnly && mode != kNewFile && fchmod(fd, mode) != 0)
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
