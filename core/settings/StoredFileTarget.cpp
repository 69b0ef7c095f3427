/*
 * Resolves a path part by part from the root, holding each folder as an O_PATH descriptor and
 * following symbolic links by hand, so the file's folder ends up held open with its last name
 * known. A queue holds the parts still to visit: a link's target is put at its front, and an
 * absolute target starts again from the root. m_where keeps the folder reached as text for
 * messages. On any failure the constructor closes the held folder, so folder() is -1 whenever
 * error() is set.
 */
#include "core/settings/StoredFileTarget.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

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
    // A folder counts as protected only when it is both sticky and writable by everyone; in any
    // other folder every link is followed.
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
    walk(path);
    if (m_error && m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

void StoredFileTarget::walk(const QString &path)
{
    // What can't be reached is named by the path asked for; a refused link by its own.
    const auto system = [&](int err) { m_error = StoredFileError::system(path, err); };
    const auto folderInPlace = [&] { m_error = StoredFileError::notAFile(path); };
    QByteArray whole = QFile::encodeName(path);
    // A relative path is joined to the current folder once, here, and walked from the root like
    // any other.
    if (!whole.startsWith('/')) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return system(errno);
        whole = joined(cwd, whole);
    }
    std::deque<QByteArray> parts;
    for (const QByteArray &part : whole.split('/'))
        if (!part.isEmpty())
            parts.push_back(part);
    // A path of slashes only, such as "/", leaves no part to name a file.
    if (parts.empty())
        return folderInPlace();

    // `where` is the folder reached so far, as text for naming a link.
    QByteArray &where = m_where;
    where = "/";
    m_folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return system(errno);
    int links = 0;
    // A folder of the path that failed is named beside the file: the failure is its, not the file's.
    const auto inFolder = [&](const QByteArray &name, int err) {
        system(err);
        // For "..", the failure is the folder already reached, so that folder is named rather than
        // a text ending in "..".
        m_error.place = QFile::decodeName(name == ".." ? where : joined(where, name));
    };
    const auto enter = [&](const QByteArray &name) {
        // O_NOFOLLOW keeps the kernel from following a link by itself; links are followed only by
        // the loop below, under mayFollow.
        const int next = ::openat(m_folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            inFolder(name, errno);
            return false;
        }
        ::close(m_folder);
        m_folder = next;
        return true;
    };
    while (!parts.empty()) {
        const QByteArray part = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (part == ".")
            continue;
        if (part == "..") {
            if (last)
                return folderInPlace();
            if (!enter(part))
                return;
            where = where.left(std::max<qsizetype>(1, where.lastIndexOf('/')));
            continue;
        }
        struct stat st
        {
        };
        if (::fstatat(m_folder, part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A missing last part is no error: its name is kept so a writer can create it.
            if (errno == ENOENT && last) {
                m_name = part;
                return;
            }
            if (last)
                return system(errno);
            return inFolder(part, errno);
        }
        if (S_ISLNK(st.st_mode)) {
            const QString link = QFile::decodeName(joined(where, part));
            if (!mayFollow(m_folder, st)) {
                m_error = StoredFileError::refusedLink(link);
                return;
            }
            // Counts the links followed over the whole walk, so links that lead back to each other
            // end in ELOOP after 40.
            if (++links > kMaxLinks)
                return system(ELOOP);
            char target[PATH_MAX];
            const ssize_t size = ::readlinkat(m_folder, part.constData(), target, sizeof target);
            // A target that fills the whole buffer may have been cut short, so it is refused as
            // too long; an empty one (size 0) gets ENAMETOOLONG as well.
            if (size <= 0 || size == ssize_t(sizeof target)) {
                m_error = StoredFileError::system(link, size < 0 ? errno : ENAMETOOLONG);
                return;
            }
            const QByteArray text(target, size);
            const QList<QByteArray> into = text.split('/');
            // Pushed back to front so the target's parts come first in their own order: target
            // "x/y" before a remaining "z" leaves x, y, z.
            for (auto it = into.crbegin(); it != into.crend(); ++it)
                if (!it->isEmpty())
                    parts.push_front(*it);
            // A relative target goes on from the link's own folder, which m_folder still holds.
            if (text.startsWith('/')) {
                const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (root < 0)
                    return system(errno);
                ::close(m_folder);
                m_folder = root;
                where = "/";
            }
            // A last part that is a link to "/" leaves no name, so the path names a folder.
            if (parts.empty())
                return folderInPlace();
            continue;
        }
        // The last part, anything but a link, is named without being opened or checked for its
        // kind.
        if (last) {
            m_name = part;
            return;
        }
        if (!enter(part))
            return;
        where = joined(where, part);
    }
    // Reached only when the last part was ".", as in "/a/.", which names a folder.
    folderInPlace();
}

StoredFileTarget::~StoredFileTarget()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

} // namespace qhs
