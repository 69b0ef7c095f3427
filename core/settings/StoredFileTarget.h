#pragma once
// Where a stored file goes: its folder, held open, and its name in it. The path's links are followed
// as the kernel follows them where it protects links, whether or not that protection is switched on:
// never a link of another user that lies in a sticky folder everyone may write to, unless that
// folder's owner made it. Such a link is refused by name before anything is written.
#include <QByteArray>
#include <QString>

namespace qhs {

class StoredFileTarget
{
public:
    // Raises RunTimeError (ErrPathAccess) naming the refused link or the part that can't be reached.
    explicit StoredFileTarget(const QString &path);
    ~StoredFileTarget();
    StoredFileTarget(const StoredFileTarget &) = delete;
    StoredFileTarget &operator=(const StoredFileTarget &) = delete;

    int folder() const { return m_folder; }
    const QByteArray &name() const { return m_name; }

private:
    int m_folder = -1;
    QByteArray m_name;
};

} // namespace qhs
