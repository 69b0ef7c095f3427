#include "core/settings/UserKeyFile.h"

#include "core/errors/RunTimeError.h"
#include "core/settings/ClosingLock.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileCopyRecord.h"
#include "core/settings/StoredFileError.h"
#include "core/settings/StoredFileSetAside.h"
#include "core/settings/StoredFileSteps.h"
#include "core/settings/StoredFileTarget.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::UserKeyFile {

namespace {

enum class State { Read, Missing, Damaged };

struct Found
{
    State state = State::Missing;
    QByteArray key;
    bool empty = false; // damaged as an empty regular file
};

[[noreturn]] void fail(const QString &path, int err)
{
    throw StoredFileFailure(StoredFileError::system(path, err));
}

// Held by every copy of the program that judges a key damaged, sets it aside or writes it in place,
// so none sees another's key half written.
class FolderLock : public ClosingLock::Step
{
public:
    explicit FolderLock(const StoredFileTarget &target) : ClosingLock::Step(target.folder()) {}
};

Found read(const StoredFileTarget &target, const QString &path)
{
    Found found;
    struct stat st
    {
    };
    if (::fstatat(target.folder(), target.name().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            fail(path, errno);
        return found;
    }
    // Only a regular file is opened: a FIFO or a device in its place is never waited on.
    found.state = State::Damaged;
    if (!S_ISREG(st.st_mode))
        return found;
    const int fd =
        ::openat(target.folder(), target.name().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Found();
        fail(path, errno);
    }
    QByteArray key;
    qsizetype size = 0;
    int err = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Kept private even if its permissions were widened, through the open file.
        if (st.st_mode & 077)
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        err = StoredFileSteps::ReadUpTo(fd, crypto_secretbox_KEYBYTES + 1, key);
        size = key.size();
    } else {
        size = -1;
    }
    ::close(fd);
    if (err)
        fail(path, err);
    if (size == crypto_secretbox_KEYBYTES) {
        found.state = State::Read;
        found.key = key.left(size);
    }
    found.empty = size == 0;
    return found;
}

// Moves the damaged key aside in its folder. Callers hold the folder lock: where the file system has
// neither an exclusive rename nor hard links, no other copy of the program takes the name meanwhile.
QString setAside(const StoredFileTarget &target, const QString &path)
{
    const StoredFile::SetAsideResult aside = StoredFile::SetAside(target, path);
    if (aside.error)
        throw StoredFileFailure(StoredFileError::notSetAside(aside.error, path + QStringLiteral(".damaged")));
    return aside.path;
}

// Reads the key; a damaged one is judged again under the lock (another copy may be writing it) and
// then set aside, which leaves none.
Found readOrSetAside(const StoredFileTarget &target, const QString &path, Key &key)
{
    Found found = read(target, path);
    if (found.state != State::Damaged)
        return found;
    const FolderLock lock(target);
    found = read(target, path);
    if (found.state == State::Damaged) {
        key.setAside = setAside(target, path);
        key.setAsideEmpty = found.empty;
        found = Found();
    }
    return found;
}

// Creates the key under its own name, where neither a link nor a rename can put it there whole.
bool createInPlace(const StoredFileTarget &target, const QString &path, const QByteArray &key)
{
    const FolderLock lock(target);
    const int fd = ::openat(target.folder(), target.name().constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        fail(path, errno);
    }
    int err = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    if (!err)
        err = StoredFileSteps::WriteAll(fd, key);
    if (!err && ::fsync(fd) != 0)
        err = errno;
    // The check: the file under the key's name is still the one written here.
    const bool ours = StoredFileSteps::StillNamed(target.folder(), target.name(), fd);
    if (err && ours)
        ::unlinkat(target.folder(), target.name().constData(), 0);
    ::close(fd);
    if (err)
        fail(path, err);
    return ours;
}

// Writes `key` as the key file only where none is yet; false when another copy made one meanwhile.
bool create(const StoredFileTarget &target, const QString &path, const QByteArray &key)
{
    StoredFile::Options options;
    options.ownerOnly = true;
    // An unnamed copy can only be linked: a named one can be renamed where links are refused.
    for (const bool named : {false, true}) {
        options.namedCopy = named;
        try {
            return StoredFile::Create(path, key, options);
        } catch (const RunTimeError &e) {
            if (!StoredFileSteps::Unsupported(e.lastDllError()))
                throw;
        }
    }
    return createInPlace(target, path, key);
}

} // namespace

Key Get(const QString &path, const std::function<void()> &beforeCreate)
{
    Key key;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const StoredFileTarget target(path);
    if (target.error())
        throw StoredFileFailure(target.error());
    Found found = readOrSetAside(target, path, key);
    if (found.state == State::Missing) {
        if (beforeCreate)
            beforeCreate();
        QByteArray made(crypto_secretbox_KEYBYTES, '\0');
        randombytes_buf(made.data(), static_cast<size_t>(made.size()));
        if (create(target, path, made)) {
            found.key = made;
            key.made = true;
        } else {
            // Another copy of the program made it meanwhile: its key is the one.
            found = readOrSetAside(target, path, key);
            if (found.state != State::Read)
                fail(path, ENOENT);
        }
    }
    // A copy of the key that a killed creation left beside it is never needed again.
    StoredFileCopyRecord::RemoveLeftovers(target);
    key.bytes = found.key;
    return key;
}

StoredFileError WithKeyInPlace(const QString &path,
                               const std::function<StoredFileError(const QByteArray &key)> &use)
{
    try {
        // Another copy may set aside or remove the key between its making and the lock: a few rounds.
        for (int round = 0; round < 3; ++round) {
            Get(path);
            const StoredFileTarget target(path);
            if (target.error())
                return target.error();
            // Setting a key aside takes this lock; making one never replaces a key in place.
            const FolderLock lock(target);
            const Found found = read(target, path);
            if (found.state == State::Read)
                return use(found.key);
        }
        return StoredFileError::system(path, ENOENT);
    } catch (const StoredFileFailure &e) {
        return e.error();
    }
}

} // namespace qhs::UserKeyFile
