#include "servers/common/PluginFileLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qhs::servers {

QString PluginFileLock::lockFilePath(const QString &host)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The address is hashed so no text of it can reach the file name.
    const QByteArray key =
        QCryptographicHash::hash(host.trimmed().toLower().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(folder).filePath(QStringLiteral("quillhaven-plugin-%1.lock").arg(QString::fromLatin1(key)));
}

PluginFileLock::PluginFileLock(const QString &host, int timeoutMs)
{
    m_fd = ::open(QFile::encodeName(lockFilePath(host)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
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
