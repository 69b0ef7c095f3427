#pragma once
// The new copy of a stored file while it is written: made in the file's own folder under no name
// (where the file system can) or under a short one that depends only on a hash of the file's name,
// so any valid name can be saved. A named copy carries a mark of ours until it is put in place: a
// copy left by a killed save has name and mark and is removed by the next save of that file, while
// a file of that name without the mark is the user's and stays. The copy is locked while it lives,
// so no save removes another's copy.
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
    // Puts the copy in place only where no file is yet: 0, EEXIST or another error. A named copy is
    // renamed there where the file system has no hard links.
    int create();
    // Removes the copies earlier saves of the file left behind: ours by name and mark, nothing else.
    void removeLeftovers() const;
    static void removeLeftoversOf(const StoredFileTarget &target);

private:
    int linkUnnamed(const QByteArray &as) const;
    int name();
    int close();

    const StoredFileTarget &m_target;
    int m_fd = -1;
    int m_lock = -1; // holds the lock while the copy is closed before it is put in place
    int m_error = 0;
    bool m_unnamed = false;
    QByteArray m_temp; // the copy's name once it has one
};

} // namespace qhs
