#include "core/settings/StoredFileCopy.h"

#include "core/settings/StoredFileSteps.h"
#include "core/settings/StoredFileTarget.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs {

namespace {

constexpr qsizetype kHashDigits = 12;
constexpr qsizetype kRandomDigits = 8;

// ".qhs-" and 12 hex digits of the file name's hash: the same for every save of one file.
QByteArray prefixOf(const QByteArray &name)
{
    return ".qhs-" + QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(kHashDigits) +
           '-';
}

QByteArray randomName(const QByteArray &name)
{
    return prefixOf(name) +
           QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(kRandomDigits, '0');
}

bool isHex(const QByteArray &digits)
{
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

StoredFileCopy::StoredFileCopy(const StoredFileTarget &target, mode_t mode, bool exact, bool named)
    : m_target(target), m_record(target)
{
    // An unnamed copy is put in place through /proc: without it (not mounted) the copy is named.
    if (!named && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::openat(target.folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        m_unnamed = m_fd >= 0;
    }
    // A named copy is recorded before its name exists.
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_temp = randomName(target.name());
        if (recordName() == EEXIST)
            continue;
        m_fd = ::openat(target.folder(), m_temp.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_error = errno;
        m_temp.clear();
        return;
    }
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0 || (exact && (st.st_mode & 07777) != mode && ::fchmod(m_fd, mode) != 0)) {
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
    // The copy's name goes before its record.
    if (!m_temp.isEmpty())
        ::unlinkat(m_target.folder(), m_temp.constData(), 0);
}

// Records m_temp as the copy's name where no file has it yet: 0 or EEXIST. A record that can't be
// made (its folder full, read-only or not the user's own) leaves the copy unrecorded: the save goes
// on, and only a kill during it can leave the copy.
int StoredFileCopy::recordName()
{
    struct stat st
    {
    };
    if (::fstatat(m_target.folder(), m_temp.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (!m_unrecorded && m_record.record(m_temp) != 0)
        m_unrecorded = true;
    return 0;
}

int StoredFileCopy::write(const QByteArray &bytes)
{
    if (const int err = StoredFileSteps::WriteAll(m_fd, bytes))
        return err;
    // A full disk may take every write and refuse only the flush.
    return ::fsync(m_fd) == 0 ? 0 : errno;
}

int StoredFileCopy::close()
{
    if (m_fd < 0)
        return 0;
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
int StoredFileCopy::giveName()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = randomName(m_target.name());
        int err = recordName();
        if (!err)
            err = linkUnnamed(m_temp);
        if (err == 0)
            return 0;
        m_temp.clear();
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

// Names an unnamed copy and closes it, ready to be renamed: 0 or the system's error.
int StoredFileCopy::named()
{
    if (m_unnamed) {
        if (const int err = giveName())
            return err;
        m_unnamed = false;
    }
    return close();
}

int StoredFileCopy::exchange()
{
    if (const int err = named())
        return err;
    return ::renameat2(m_target.folder(), m_temp.constData(), m_target.folder(), m_target.name().constData(),
                       RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

int StoredFileCopy::replace()
{
    if (const int err = named())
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
    StoredFileCopyRecord::RemoveLeftovers(m_target);
}

bool StoredFileCopy::IsCopyName(const QByteArray &name)
{
    const qsizetype size = 5 + kHashDigits + 1 + kRandomDigits;
    return name.size() == size && name.startsWith(".qhs-") && name[5 + kHashDigits] == '-' &&
           isHex(name.mid(5, kHashDigits)) && isHex(name.right(kRandomDigits));
}

} // namespace qhs
