#pragma once
// Every file the program stores is written through here: the bytes go whole to a new file beside
// the old one, are flushed to the disk, and only then is the new file renamed over the old. A full
// disk or any other failure keeps the old file as it was and raises an error naming the file.
#include <QByteArray>
#include <QString>

namespace qhs::StoredFile {

// Writes `bytes` as the file `path` (a symbolic link writes its target). The new file has the
// permissions of the file it replaces, or the user's default for a new one; `ownerOnly` makes it
// readable and writable by the owner only from its creation. Raises RunTimeError (ErrPathAccess)
// with the file and the system's reason; nothing is left behind then.
void Write(const QString &path, const QByteArray &bytes, bool ownerOnly = false);

} // namespace qhs::StoredFile
