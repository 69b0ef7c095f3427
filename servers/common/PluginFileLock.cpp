#include "servers/common/PluginFileLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::servers {

namespace {

// A folder only this user can enter: a real folder (no link), owned by the user, mode 0700.
bool isPrivateFolder(const QString &folder)
{
    struct stat info
    {
    };
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// The runtime folder when it is private, else a private folder in the user's cache folder.
QString privateLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/QuillhavenSuite/locks");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

} // namespace

QString PluginFileLock::lockFilePath(const QString &host)
{
    const QString folder = privateLockFolder();
    if (folder.isEmpty())
        return {};
    // The address is hashed so no text of it can reach the file name.
    const QByteArray key =
        QCryptographicHash::hash(host.trimmed().toLower().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(folder).filePath(QStringLiteral("quillhaven-plugin-%1.lock").arg(QString::fromLatin1(key)));
}

PluginFileLock::PluginFileLock(const QString &host, int timeoutMs)
{
    const QString path = lockFilePath(host);
    if (path.isEmpty())
        return;
    // Never through a link, and only a regular file of this user.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (true) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return;
        }
        if (waited.elapsed() >= timeoutMs)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

PluginFileLock::~PluginFileLock()
{
    if (m_fd >= 0) {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

} // namespace qhs::servers
