#include "core/settings/StoredFileTarget.h"

#include "core/errors/RunTimeError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

[[noreturn]] void refuse(const QString &what, const QByteArray &where, int err)
{
    throw RunTimeError(ErrPathAccess,
                       QStringLiteral("%1 %2: %3")
                           .arg(what, QDir::toNativeSeparators(QFile::decodeName(where)),
                                QString::fromLocal8Bit(std::strerror(err))),
                       QStringLiteral("StoredFile"), err);
}

// The kernel's rule for protected links.
bool mayFollow(int folder, const struct stat &link)
{
    if (link.st_uid == geteuid())
        return true;
    struct stat owner
    {
    };
    if (::fstat(folder, &owner) != 0)
        return false;
    if ((owner.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == owner.st_uid;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

StoredFileTarget::StoredFileTarget(const QString &path)
{
    // What can't be reached is named by the path asked for; a refused link by its own.
    const QByteArray asked = QFile::encodeName(path);
    QByteArray whole = asked;
    if (!whole.startsWith('/')) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            refuse(QStringLiteral("Can't find the folder of"), whole, errno);
        whole = joined(cwd, whole);
    }
    std::deque<QByteArray> parts;
    for (const QByteArray &part : whole.split('/'))
        if (!part.isEmpty())
            parts.push_back(part);
    if (parts.empty())
        refuse(QStringLiteral("Can't write"), whole, EISDIR);

    // `where` is the folder reached so far, as text for messages.
    QByteArray where = "/";
    m_folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    int links = 0;
    auto enter = [&](const QByteArray &name) {
        const int next = ::openat(m_folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            ::close(m_folder);
            m_folder = -1;
            refuse(QStringLiteral("Can't reach the folder of"), asked, err);
        }
        ::close(m_folder);
        m_folder = next;
    };
    auto fail = [&](const QString &what, const QByteArray &name, int err) {
        ::close(m_folder);
        m_folder = -1;
        refuse(what, name, err);
    };
    while (!parts.empty()) {
        const QByteArray part = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (part == ".")
            continue;
        if (part == "..") {
            if (last)
                fail(QStringLiteral("Can't write"), asked, EISDIR);
            enter(part);
            where = where.left(std::max<qsizetype>(1, where.lastIndexOf('/')));
            continue;
        }
        struct stat st
        {
        };
        if (::fstatat(m_folder, part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last) {
                m_name = part;
                return;
            }
            fail(QStringLiteral("Can't reach the folder of"), asked, errno);
        }
        if (S_ISLNK(st.st_mode)) {
            const QByteArray link = joined(where, part);
            if (!mayFollow(m_folder, st))
                fail(QStringLiteral("Won't follow the link of another user in a shared folder"), link, EPERM);
            if (++links > kMaxLinks)
                fail(QStringLiteral("Can't follow"), link, ELOOP);
            char target[PATH_MAX];
            const ssize_t size = ::readlinkat(m_folder, part.constData(), target, sizeof target);
            if (size <= 0 || size == ssize_t(sizeof target))
                fail(QStringLiteral("Can't read the link"), link, size < 0 ? errno : ENAMETOOLONG);
            const QByteArray text(target, size);
            const QList<QByteArray> into = text.split('/');
            for (auto it = into.crbegin(); it != into.crend(); ++it)
                if (!it->isEmpty())
                    parts.push_front(*it);
            if (text.startsWith('/')) {
                ::close(m_folder);
                m_folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                where = "/";
            }
            if (parts.empty())
                fail(QStringLiteral("Can't write"), link, EISDIR);
            continue;
        }
        if (last) {
            m_name = part;
            return;
        }
        enter(part);
        where = joined(where, part);
    }
    fail(QStringLiteral("Can't write"), whole, EISDIR);
}

StoredFileTarget::~StoredFileTarget()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

} // namespace qhs
