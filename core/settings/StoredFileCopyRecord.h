#pragma once
// The record of a named copy of a stored file, kept in the program's own folder for as long as the
// copy may bear its name. It is what tells a copy left by a killed save from a file of the user's:
// a copy's name can be given to any file, and its times and attributes are lost on some file
// systems, but the record is written by the program alone, before the name exists, and is locked
// while its save runs. A later save in the same folder removes the copies whose records no running
// save holds, and those records.
#include <QByteArray>

namespace qhs {

class StoredFileTarget;

class StoredFileCopyRecord
{
public:
    explicit StoredFileCopyRecord(const StoredFileTarget &target);
    // Removes the record: its copy is in place or gone.
    ~StoredFileCopyRecord();
    StoredFileCopyRecord(const StoredFileCopyRecord &) = delete;
    StoredFileCopyRecord &operator=(const StoredFileCopyRecord &) = delete;

    // Records that a copy is to be named `copyName` beside the file (again for a new name); 0 or the
    // system's error. The name is taken only once this succeeded.
    int record(const QByteArray &copyName);

    // Removes what killed saves in the target's folder left: copies by their records, never a file
    // without one, nor one a running save holds.
    static void RemoveLeftovers(const StoredFileTarget &target);

private:
    int open();
    void remove();

    const StoredFileTarget &m_target;
    int m_folder = -1; // the records' folder
    int m_fd = -1;     // the record, locked
    QByteArray m_name;
};

} // namespace qhs
