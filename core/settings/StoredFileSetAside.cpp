#include "core/settings/StoredFileSetAside.h"

#include "core/settings/StoredFileSteps.h"
#include "core/settings/StoredFileTarget.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::StoredFile {

namespace {

// Renames `name` to `aside` only where nothing is named `aside`: 0, EEXIST or the system's error.
int renameExclusively(int folder, const QByteArray &name, const QByteArray &aside)
{
    if (::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!StoredFileSteps::Unsupported(errno))
        return errno;
    // Without an exclusive rename: a second name, then the first one goes.
    const int held = ::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0)
        return errno;
    const int err = ::linkat(folder, name.constData(), folder, aside.constData(), 0) == 0 ? 0 : errno;
    const int removed = !err && StoredFileSteps::StillNamed(folder, name, held) &&
                                ::unlinkat(folder, name.constData(), 0) != 0
                            ? errno
                            : 0;
    ::close(held);
    if (!err)
        return removed;
    if (!StoredFileSteps::Unsupported(err))
        return err;
    // Neither: the name is looked at just before the rename.
    struct stat taken
    {
    };
    if (::fstatat(folder, aside.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, name.constData(), folder, aside.constData()) == 0 ? 0 : errno;
}

} // namespace

SetAsideResult SetAside(const QString &path)
{
    const StoredFileTarget target(path);
    if (target.error())
        return {QString(), target.error()};
    return SetAside(target, path);
}

SetAsideResult SetAside(const StoredFileTarget &target, const QString &path)
{
    // Named where it is now: a link to it has been followed.
    const QString where = QFile::decodeName(target.folderPath());
    const QString shown = (where.endsWith(QLatin1Char('/')) ? where : where + QLatin1Char('/')) +
                          QFile::decodeName(target.name());
    for (int n = 1; n < 100; ++n) {
        const QByteArray suffix = ".damaged" + (n == 1 ? QByteArray() : '.' + QByteArray::number(n));
        const int err = renameExclusively(target.folder(), target.name(), target.name() + suffix);
        if (!err)
            return {shown + QString::fromLatin1(suffix), {}};
        if (err != EEXIST)
            return {QString(), StoredFileError::notSetAside(StoredFileError::system(path, err),
                                                            path + QString::fromLatin1(suffix))};
    }
    // Every name is taken: the first one is named.
    return {QString(), StoredFileError::notSetAside(StoredFileError::system(path, EEXIST),
                                                    path + QStringLiteral(".damaged"))};
}

} // namespace qhs::StoredFile
