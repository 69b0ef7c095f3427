#include "core/settings/StoredFileCopyRecord.h"

#include "core/settings/StoredFileCopy.h"
#include "core/settings/StoredFileSteps.h"
#include "core/settings/StoredFileTarget.h"
#include "core/settings/mdFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs {

namespace {

// Records are short: a folder's path, a copy's name and the folder's identity.
constexpr qsizetype kLongestRecord = 8192;
constexpr char kRecords[] = "copies";

// A record's name: up to 16 hexadecimal digits (earlier builds wrote fewer where the number was
// small).
bool isRecordName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 16)
        return false;
    for (const char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

QByteArray identityOf(const struct stat &st)
{
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino));
}

std::mutex tellerMutex;
std::function<void(const QString &records)> teller;

// Said once a run, on the application's thread: the records' folder is not the user's own, so no
// clean-up goes through it.
void sayNotOwn(const QString &records)
{
    static std::atomic<bool> said{false};
    std::function<void(const QString &)> tell;
    {
        const std::lock_guard<std::mutex> guard(tellerMutex);
        tell = teller;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!tell || !application || said.exchange(true))
        return;
    QMetaObject::invokeMethod(
        application, [tell, records] { tell(records); }, Qt::QueuedConnection);
}

// The records' folder, `copies` in the program's data folder: its descriptor, or -1 with `err` set.
// It is opened only where it is a folder of the user's itself; a link in its place is not followed.
// `make` makes it where it is missing.
int openRecords(bool make, int &err)
{
    const QString data = mdFolder::GetProgramDataFolder();
    if (make)
        QDir().mkpath(data);
    const StoredFileTarget place(data);
    if (place.error()) {
        err = place.error().err ? place.error().err : ENOTDIR;
        return -1;
    }
    const int dataFolder =
        ::openat(place.folder(), place.name().constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dataFolder < 0) {
        err = errno;
        return -1;
    }
    const auto notOwn = [&] {
        sayNotOwn(data + QLatin1Char('/') + QLatin1String(kRecords));
        err = EPERM;
        return -1;
    };
    int fd = -1;
    struct stat named
    {
    };
    struct stat opened
    {
    };
    if (make && ::mkdirat(dataFolder, kRecords, 0700) != 0 && errno != EEXIST)
        err = errno;
    else if (::fstatat(dataFolder, kRecords, &named, AT_SYMLINK_NOFOLLOW) != 0)
        err = errno;
    else if (!S_ISDIR(named.st_mode) || named.st_uid != ::geteuid())
        fd = notOwn();
    else if ((fd = ::openat(dataFolder, kRecords, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0)
        err = errno;
    // Something else may have been put in its place since the look.
    else if (::fstat(fd, &opened) != 0 || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
        ::close(fd);
        fd = notOwn();
    }
    ::close(dataFolder);
    return fd;
}

// A record is the folder's path, the copy's name and (from this build on) the folder's identity,
// each ended by a zero byte.
bool parse(const QByteArray &text, QByteArray &folder, QByteArray &copy, QByteArray &identity)
{
    const QList<QByteArray> parts = text.split('\0');
    if (parts.size() < 3 || parts.size() > 4 || !parts.last().isEmpty() || parts[0].isEmpty())
        return false;
    folder = parts[0];
    copy = parts[1];
    identity = parts.size() == 4 ? parts[2] : QByteArray();
    return StoredFileCopy::IsCopyName(copy);
}

// The recorded copy goes where it is still a regular file of the user's; a name that is a link or a
// folder now is not the copy.
void removeCopy(const StoredFileTarget &target, const QByteArray &copy)
{
    struct stat st
    {
    };
    if (::fstatat(target.folder(), copy.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
        ::unlinkat(target.folder(), copy.constData(), 0);
}

// Whether a record names the target's folder: by its path, and by its identity where the record
// holds it (a path may lead elsewhere since).
bool namesFolderOf(const StoredFileTarget &target, const QByteArray &folder, const QByteArray &identity)
{
    if (folder != target.folderPath())
        return false;
    if (identity.isEmpty())
        return true;
    struct stat st
    {
    };
    return ::fstat(target.folder(), &st) == 0 && identityOf(st) == identity;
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
        const QByteArray name =
            QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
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
    int err = m_fd < 0 ? open() : 0;
    struct stat folder
    {
    };
    if (!err && ::fstat(m_target.folder(), &folder) != 0)
        err = errno;
    if (!err && (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0))
        err = errno;
    if (!err)
        err = StoredFileSteps::WriteAll(m_fd, m_target.folderPath() + '\0' + copyName + '\0' +
                                                  identityOf(folder) + '\0');
    if (err)
        remove();
    return err;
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

void StoredFileCopyRecord::TellNotOwnWith(std::function<void(const QString &records)> tell)
{
    const std::lock_guard<std::mutex> guard(tellerMutex);
    teller = std::move(tell);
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
        // What is not named as a record is not one.
        if (!isRecordName(name))
            continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        // A record its save still holds is locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_size <= kLongestRecord && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            StoredFileSteps::StillNamed(folder, name, fd)) {
            QByteArray copyFolder;
            QByteArray copy;
            QByteArray identity;
            QByteArray text;
            StoredFileSteps::ReadUpTo(fd, kLongestRecord, text);
            // An empty one was cut short by a kill before it named a copy; one that reads as no
            // record is not ours to remove.
            if (text.isEmpty()) {
                ::unlinkat(folder, entry->d_name, 0);
            } else if (parse(text, copyFolder, copy, identity) &&
                       namesFolderOf(target, copyFolder, identity)) {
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
