#pragma once
// The new copy of a stored file while it is written: made in the file's own folder under no name
// (where the file system can) or under a short one that depends only on a hash of the file's name,
// so any valid name can be saved. A name is given only once it is recorded (StoredFileCopyRecord):
// a copy left by a killed save is removed by a later save in its folder, while a file of that name
// without a record is the user's and stays. A record that can't be made refuses no save.
#include "core/settings/StoredFileCopyRecord.h"

#include <QByteArray>
#include <sys/types.h>

namespace qhs {

class StoredFileTarget;

class StoredFileCopy
{
public:
    // Creates the copy with `mode` (the umask may narrow it, never widen it) and then gives it
    // `mode` exactly when `exact` is set. `named` makes a named copy where an unnamed one would do.
    // On failure fd() is negative and error() holds the reason.
    StoredFileCopy(const StoredFileTarget &target, mode_t mode, bool exact, bool named);
    ~StoredFileCopy();
    StoredFileCopy(const StoredFileCopy &) = delete;
    StoredFileCopy &operator=(const StoredFileCopy &) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_error; }
    // Writes the bytes whole and flushes them to the disk; 0 or the system's error.
    int write(const QByteArray &bytes);
    // Puts the copy in the place of the file; 0 or the system's error.
    int replace();
    // Exchanges the copy with the file in place: the file then has the copy's name (name()), where
    // the destructor removes it; calling it again puts the file back. 0 or the system's error.
    int exchange();
    const QByteArray &name() const { return m_temp; }
    // Puts the copy in place only where no file is yet: 0, EEXIST or another error. A named copy is
    // renamed there where the file system has no hard links.
    int create();
    // Removes the copies killed saves left in the file's folder: ours by their records, nothing else.
    void removeLeftovers() const;
    // Whether `name` has the form of a copy's name (of any file).
    static bool IsCopyName(const QByteArray &name);

private:
    int linkUnnamed(const QByteArray &as) const;
    int recordName();
    int giveName();
    int named();
    int close();

    const StoredFileTarget &m_target;
    StoredFileCopyRecord m_record; // outlives the copy's name
    int m_fd = -1;
    int m_error = 0;
    bool m_unnamed = false;
    bool m_unrecorded = false; // its record could not be made: no other is tried
    QByteArray m_temp;         // the copy's name once it has one
};

} // namespace qhs
