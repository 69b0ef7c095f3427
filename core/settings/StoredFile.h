#pragma once
// Every file the program stores is written through here: the bytes go whole to a new file beside
// the old one, are flushed to the disk, and only then is the new file renamed over the old. A full
// disk or any other failure keeps the old file as it was and raises an error naming the file.
// Stored files are read through here too, so that a FIFO or a device in their place is reported
// instead of waited on.
#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace qhs::StoredFile {

struct Options
{
    // Readable and writable by the owner only, from the new file's creation.
    bool ownerOnly = false;
    // For tests: a named new copy where the file system offers an unnamed one, and a look at the
    // new copy as soon as it exists.
    bool namedCopy = false;
    std::function<void(int fd)> created;
};

// Writes `bytes` as the file `path`. A link writes its final target, unless it is another user's
// link in a sticky shared folder: that is refused by name. The new file never has wider permissions
// than the file it replaces (or the user's default for a new one; owner-only ones are 0600).
// Raises RunTimeError (ErrPathAccess) with the file and the system's reason; nothing is left
// behind then. Copies that earlier saves of the file left behind are removed.
void Write(const QString &path, const QByteArray &bytes, bool ownerOnly = false);
void Write(const QString &path, const QByteArray &bytes, const Options &options);
// Writes `bytes` as `path` only where no file of that name is yet; false when there is one (another
// copy of the program may have made it meanwhile).
bool Create(const QString &path, const QByteArray &bytes, const Options &options);

// Opens a stored file for reading; anything but a regular file raises RunTimeError naming it.
void OpenForReading(QFile &file, const QString &path);
QByteArray Read(const QString &path);

} // namespace qhs::StoredFile
