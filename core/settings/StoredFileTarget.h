#pragma once
// Where a stored file is: its folder, held open, and its name in it. The path's links are followed
// as the kernel follows them where it protects links, whether or not that protection is switched on:
// never a link of another user that lies in a sticky folder everyone may write to, unless that
// folder's owner made it. Writers and readers both reach their file through here.
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QString>

namespace qhs {

class StoredFileTarget
{
public:
    // On failure error() names the refused link, or the path with the part that can't be reached.
    explicit StoredFileTarget(const QString &path);
    ~StoredFileTarget();
    StoredFileTarget(const StoredFileTarget &) = delete;
    StoredFileTarget &operator=(const StoredFileTarget &) = delete;

    const StoredFileError &error() const { return m_error; }
    int folder() const { return m_folder; }
    // The last part, no link (a link there has been followed); it may not exist yet.
    const QByteArray &name() const { return m_name; }
    // The folder's path as reached, links followed: where the file is, for the user's messages.
    const QByteArray &folderPath() const { return m_where; }

private:
    void walk(const QString &path);

    int m_folder = -1;
    QByteArray m_name;
    QByteArray m_where;
    StoredFileError m_error;
};

} // namespace qhs
