#include "core/settings/StoredFileCopyRecord.h"

#include "core/settings/StoredFileSteps.h"
#include "core/settings/StoredFileTarget.h"
#include "core/settings/mdFolder.h"

#include <QDir>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs {

namespace {

// Records are short: a folder's path and a copy's name.
constexpr qsizetype kLongestRecord = 8192;

// The records' folder, "copies" in the program's data folder and the user's own: its descriptor, or
// -1 with `err` set. `make` makes it where it is missing.
int openRecords(bool make, int &err)
{
    const QString data = mdFolder::GetProgramDataFolder();
    if (make)
        QDir().mkpath(data);
    const StoredFileTarget place(data + QStringLiteral("/copies"));
    if (place.error()) {
        err = place.error().err ? place.error().err : ENOTDIR;
        return -1;
    }
    if (make && ::mkdirat(place.folder(), place.name().constData(), 0700) != 0 && errno != EEXIST) {
        err = errno;
        return -1;
    }
    const int fd =
        ::openat(place.folder(), place.name().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        err = EPERM;
        ::close(fd);
        return -1;
    }
    return fd;
}

// A record is the folder's path and the copy's name, each ended by a zero byte; a record cut short
// by a kill while it was written has no copy.
bool parse(const QByteArray &text, QByteArray &folder, QByteArray &copy)
{
    const QList<QByteArray> parts = text.split('\0');
    if (parts.size() != 3 || !parts[2].isEmpty() || parts[0].isEmpty())
        return false;
    folder = parts[0];
    copy = parts[1];
    return copy.startsWith(".qhs-") && !copy.contains('/');
}

// The recorded copy goes where it is still a file of ours; a name that is a link or a folder now is
// not the copy.
void removeCopy(const StoredFileTarget &target, const QByteArray &copy)
{
    struct stat st
    {
    };
    if (::fstatat(target.folder(), copy.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
        ::unlinkat(target.folder(), copy.constData(), 0);
}

} // namespace

StoredFileCopyRecord::StoredFileCopyRecord(const StoredFileTarget &target) : m_target(target) {}

StoredFileCopyRecord::~StoredFileCopyRecord()
{
    remove();
}

int StoredFileCopyRecord::open()
{
    int err = 0;
    m_folder = openRecords(true, err);
    if (m_folder < 0)
        return err;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const int fd =
            ::openat(m_folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        // A clean-up may take the new, still empty record for one cut short before it is locked.
        if (::flock(fd, LOCK_EX) != 0) {
            err = errno;
            ::unlinkat(m_folder, name.constData(), 0);
            ::close(fd);
            return err;
        }
        if (StoredFileSteps::StillNamed(m_folder, name, fd)) {
            m_fd = fd;
            m_name = name;
            return 0;
        }
        ::close(fd);
    }
    return EEXIST;
}

int StoredFileCopyRecord::record(const QByteArray &copyName)
{
    if (m_fd < 0) {
        if (const int err = open())
            return err;
    }
    const QByteArray text = m_target.folderPath() + '\0' + copyName + '\0';
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return errno;
    return StoredFileSteps::WriteAll(m_fd, text);
}

void StoredFileCopyRecord::remove()
{
    if (m_fd >= 0) {
        ::unlinkat(m_folder, m_name.constData(), 0);
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

void StoredFileCopyRecord::RemoveLeftovers(const StoredFileTarget &target)
{
    int err = 0;
    const int folder = openRecords(false, err);
    if (folder < 0)
        return;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *records = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!records) {
        if (listing >= 0)
            ::close(listing);
        ::close(folder);
        return;
    }
    while (const dirent *entry = ::readdir(records)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        // A record its save still holds is locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            StoredFileSteps::StillNamed(folder, name, fd)) {
            QByteArray copyFolder;
            QByteArray copy;
            QByteArray text;
            StoredFileSteps::ReadUpTo(fd, kLongestRecord, text);
            if (!parse(text, copyFolder, copy)) {
                ::unlinkat(folder, entry->d_name, 0);
            } else if (copyFolder == target.folderPath()) {
                removeCopy(target, copy);
                ::unlinkat(folder, entry->d_name, 0);
            }
        }
        ::close(fd);
    }
    ::closedir(records);
    ::close(folder);
}

} // namespace qhs
