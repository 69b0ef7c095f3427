#include "transfer/tarnwell/PartFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::tarnwell {

namespace {

QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

QString PartFileName(const QString &target, int attempt)
{
    const QFileInfo info(target);
    const QString suffix = attempt == 0 ? QStringLiteral(".part") : QStringLiteral(".%1.part").arg(attempt);
    QString name = info.fileName();
    const qsizetype room = kNameMaxBytes - bytes(suffix).size();
    while (!name.isEmpty() && bytes(name).size() > room) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    const QString folder = target.left(target.size() - info.fileName().size());
    return folder + name + suffix;
}

QStringList PartFileNames(const QString &target)
{
    QStringList names;
    for (int attempt = 0; attempt < kPartNameAttempts; ++attempt)
        names.append(PartFileName(target, attempt));
    return names;
}

bool NameTooLong(const QString &path)
{
    return bytes(QFileInfo(path).fileName()).size() > kNameMaxBytes;
}

PartFile::PartFile(const QString &target) : m_target(target) {}

PartFile::~PartFile()
{
    close();
}

bool PartFile::create()
{
    createErrno = 0;
    // A copy of a file it will replace is never readable by more people than that file, not even
    // while it grows: it is made with that file's mode.
    struct stat old
    {
    };
    const bool replaces = ::lstat(bytes(m_target).constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < kPartNameAttempts; ++attempt) {
        const QString path = PartFileName(m_target, attempt);
        // A new file only: nothing that is there, and no link, is ever opened for writing. Its mode
        // is the user's (0666 less the umask), as any program's new file.
        const int fd = ::open(bytes(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              replaces ? old.st_mode & 0777 : 0666);
        if (fd < 0) {
            createErrno = errno;
            if (errno == EEXIST)
                continue;
            return false;
        }
        struct stat st
        {
        };
        ::fstat(fd, &st);
        // Exactly that mode, whatever the umask took from it (a file system without modes refuses).
        if (replaces)
            ::fchmod(fd, old.st_mode & 0777);
        m_path = path;
        if (!open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(bytes(path).constData());
            createErrno = EIO;
            return false;
        }
        m_created = true;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        createErrno = 0;
        return true;
    }
    return false;
}

bool PartFile::stillOurs() const
{
    struct stat st
    {
    };
    return m_created && ::lstat(bytes(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == m_device && st.st_ino == m_inode;
}

bool PartFile::discard()
{
    const bool hadData = isOpen() ? size() > 0 : QFileInfo(m_path).size() > 0;
    close();
    const bool removed = stillOurs() && ::unlink(bytes(m_path).constData()) == 0;
    m_created = false;
    return removed && hadData;
}

int PartFile::commit(bool replace)
{
    close();
    if (!stillOurs())
        return ENOENT;
    const QByteArray from = bytes(m_path);
    const QByteArray to = bytes(m_target);
    if (replace)
        keepModeOf(to);
    // rename(2) replaces the old file in one step: there is never a moment without a whole copy.
    int result = replace
                     ? std::rename(from.constData(), to.constData())
                     : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace move: look, then move.
        struct stat st
        {
        };
        if (::lstat(to.constData(), &st) == 0) {
            errno = EEXIST;
        } else {
            result = std::rename(from.constData(), to.constData());
        }
    }
    if (result != 0)
        return errno;
    m_created = false;
    return 0;
}

void PartFile::keepModeOf(const QByteArray &target) const
{
    struct stat old
    {
    };
    if (::lstat(target.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    // Set through a descriptor of the file made here, never through a name someone swapped.
    const int fd = ::open(bytes(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat own
    {
    };
    // A file system without modes of its own (vfat) refuses: its mount gives both files theirs.
    if (::fstat(fd, &own) == 0 && own.st_dev == m_device && own.st_ino == m_inode)
        ::fchmod(fd, old.st_mode & 0777);
    ::close(fd);
}

qint64 PartFile::writeData(const char *data, qint64 len)
{
    errno = 0;
    const qint64 written = QFile::writeData(data, len);
    if (written < len && writeErrno == 0)
        writeErrno = errno != 0 ? errno : EIO;
    return written;
}

} // namespace qhs::tarnwell
