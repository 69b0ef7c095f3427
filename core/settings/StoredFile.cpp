#include "core/settings/StoredFile.h"

#include "core/settings/StoredFileCopy.h"
#include "core/settings/StoredFileSteps.h"
#include "core/settings/StoredFileTarget.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::StoredFile {

namespace {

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

// Whether `name` is still the file `read` holds, with the bytes read.
bool stillAsRead(int folder, const QByteArray &name, const ReadState &read)
{
    if (!StoredFileSteps::StillNamed(folder, name, read.fd))
        return false;
    QByteArray now;
    return ::lseek(read.fd, 0, SEEK_SET) == 0 &&
           StoredFileSteps::ReadUpTo(read.fd, read.bytes.size() + 1, now) == 0 && now == read.bytes;
}

// Puts the copy over the file only while that is still the one read: exchanged with it, then the
// file taken out is looked at, and put back where it was another one. Without an exchange the file
// is looked at just before the rename.
int replaceIfAsRead(StoredFileCopy &copy, const StoredFileTarget &target, const ReadState &read,
                    bool &replaced)
{
    if (!stillAsRead(target.folder(), target.name(), read)) {
        replaced = true;
        return 0;
    }
    const int err = copy.exchange();
    if (StoredFileSteps::Unsupported(err))
        return copy.replace();
    if (err)
        return err;
    if (!stillAsRead(target.folder(), copy.name(), read)) {
        replaced = true;
        return copy.exchange();
    }
    return 0;
}

// Writes the new copy and puts it in place: over the old file, or only where none is (`exclusive`,
// then `taken` tells that a file was there), or only over the file `read` holds (then `replaced`
// tells that another one is there).
StoredFileError put(const QString &path, const QByteArray &bytes, const Options &options, bool exclusive,
                    bool *taken = nullptr, const ReadState *read = nullptr, bool *replaced = nullptr)
{
    if (read && read->fd < 0) {
        const StoredFileError error = put(path, bytes, options, true, replaced);
        if (error.kind != StoredFileError::Kind::System || !StoredFileSteps::Unsupported(error.err))
            return error;
        // Neither hard links nor an exclusive rename: the name is looked at just before a plain one.
        struct stat taken
        {
        };
        *replaced = ::stat(QFile::encodeName(path).constData(), &taken) == 0;
        return *replaced ? StoredFileError() : put(path, bytes, options, false);
    }
    const StoredFileTarget target(path);
    if (target.error())
        return target.error();
    const auto system = [&](int err) { return StoredFileError::system(path, err); };
    // The new copy is made with the final permissions; the umask may narrow them, never widen.
    mode_t mode = options.ownerOnly ? 0600 : 0666;
    bool exact = options.ownerOnly;
    struct stat old
    {
    };
    if (::fstatat(target.folder(), target.name().constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (exclusive) {
            *taken = true;
            return {};
        }
        if (!S_ISREG(old.st_mode))
            return StoredFileError::notAFile(path);
        if (options.keepReadOnly && (old.st_mode & 0222) == 0)
            return system(EACCES);
        if (!options.ownerOnly) {
            mode = old.st_mode & 07777;
            exact = true;
        }
    } else if (errno != ENOENT) {
        return system(errno);
    }
    StoredFileCopy copy(target, mode, exact, options.namedCopy);
    if (copy.fd() < 0)
        return system(copy.error());
    if (options.created)
        options.created(copy.fd());
    if (const int err = copy.write(bytes))
        return system(err);
    if (exclusive) {
        const int err = copy.create();
        if (err == EEXIST) {
            *taken = true;
            return {};
        }
        if (err)
            return system(err);
    } else if (read) {
        if (const int err = replaceIfAsRead(copy, target, *read, *replaced))
            return system(err);
        if (*replaced)
            return {};
    } else if (const int err = copy.replace()) {
        return system(err);
    }
    flushFolder(target);
    copy.removeLeftovers();
    return {};
}

} // namespace

StoredFileError TryWrite(const QString &path, const QByteArray &bytes, const Options &options)
{
    return put(path, bytes, options, false);
}

void Write(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    Options options;
    options.ownerOnly = ownerOnly;
    Write(path, bytes, options);
}

void Write(const QString &path, const QByteArray &bytes, const Options &options)
{
    if (const StoredFileError error = TryWrite(path, bytes, options))
        throw StoredFileFailure(error);
}

bool Create(const QString &path, const QByteArray &bytes, const Options &options)
{
    bool taken = false;
    if (const StoredFileError error = TryCreate(path, bytes, options, &taken))
        throw StoredFileFailure(error);
    return !taken;
}

StoredFileError TryCreate(const QString &path, const QByteArray &bytes, const Options &options, bool *taken)
{
    bool found = false;
    const StoredFileError error = put(path, bytes, options, true, &found);
    if (taken)
        *taken = found;
    return error;
}

StoredFileError TryWriteOnto(const QString &path, const QByteArray &bytes, const Options &options,
                             const ReadState &read, bool &replaced)
{
    replaced = false;
    return put(path, bytes, options, false, nullptr, &read, &replaced);
}

Opened OpenDescriptor(const QString &path)
{
    Opened opened;
    const StoredFileTarget target(path);
    if (target.error()) {
        opened.error = target.error();
        return opened;
    }
    // Not blocking: a FIFO without a writer would hold the open until one comes. A link put in the
    // name's place since the walk is not followed.
    const int fd =
        ::openat(target.folder(), target.name().constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        opened.error = StoredFileError::system(path, errno);
        return opened;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        opened.error = StoredFileError::notAFile(path);
        return opened;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.fd = fd;
    return opened;
}

StoredFileError TryOpenForReading(QFile &file, const QString &path)
{
    const Opened opened = OpenDescriptor(path);
    if (opened.error)
        return opened.error;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return StoredFileError::system(path, EIO);
    }
    return {};
}

void OpenForReading(QFile &file, const QString &path)
{
    if (const StoredFileError error = TryOpenForReading(file, path))
        throw StoredFileFailure(error);
}

StoredFileError TryRead(const QString &path, QByteArray &bytes)
{
    QFile file;
    if (const StoredFileError error = TryOpenForReading(file, path))
        return error;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? StoredFileError() : StoredFileError::system(path, EIO);
}

QByteArray Read(const QString &path)
{
    QByteArray bytes;
    if (const StoredFileError error = TryRead(path, bytes))
        throw StoredFileFailure(error);
    return bytes;
}

} // namespace qhs::StoredFile
