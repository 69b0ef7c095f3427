#pragma once
// The record of a named copy of a stored file, kept in the program's own folder for as long as the
// copy may bear its name. It is what tells a copy left by a killed save from a file of the user's:
// a copy's name can be given to any file, and its times and attributes are lost on some file
// systems, but the record is written by the program alone, before the name exists, and is locked
// while its save runs. A later save in the same folder removes the copies whose records no running
// save holds, and those records. The records' folder is used only where it is the user's own folder
// itself (a link there is never followed), and a record that can't be made refuses no save: that
// save's copy is then unrecorded, and only a kill during that save can leave it.
#include <QByteArray>
#include <QString>

#include <functional>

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
    // system's error. Where it fails, no record is left: one naming an earlier name would name a
    // file that is not the copy.
    int record(const QByteArray &copyName);

    // Removes what killed saves in the target's folder left: copies by their records, never a file
    // without one, nor one a running save holds.
    static void RemoveLeftovers(const StoredFileTarget &target);
    // How the user is told, once a run and on the application's thread, that the records' folder
    // (given) is not the user's own folder, so that nothing is recorded or removed through it.
    // Programs that tell no one set nothing.
    static void TellNotOwnWith(std::function<void(const QString &records)> tell);

private:
    int open();
    void remove();

    const StoredFileTarget &m_target;
    int m_folder = -1; // the records' folder
    int m_fd = -1;     // the record, locked
    QByteArray m_name;
};

} // namespace qhs
