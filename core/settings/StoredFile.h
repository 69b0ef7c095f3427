#pragma once
// Every file the program stores is written through here: the bytes go whole to a new file beside
// the old one, are flushed to the disk, and only then is the new file renamed over the old. A full
// disk or any other failure keeps the old file as it was and is reported naming the file.
// Stored files are read through here too: links are followed under the writer's rule, and a FIFO
// or a device in their place is reported instead of waited on.
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace qhs::StoredFile {

struct Options
{
    // Readable and writable by the owner only, from the new file's creation.
    bool ownerOnly = false;
    // A file that no one may write (the user took every write permission away) stays as it is:
    // the save is refused (EACCES) rather than put in its place.
    bool keepReadOnly = false;
    // For tests: a named new copy where the file system offers an unnamed one, and a look at the
    // new copy as soon as it exists.
    bool namedCopy = false;
    std::function<void(int fd)> created;
};

// Writes `bytes` as the file `path`. A link writes its final target, unless it is another user's
// link in a sticky shared folder: that is refused, naming the link. The new file never has wider
// permissions than the file it replaces (or the user's default for a new one; owner-only ones are
// 0600). Nothing is left behind on failure; copies that earlier saves of the file left are removed.
// TryWrite gives the failure as a value and touches no language text (any thread may call it);
// Write raises it as a StoredFileFailure.
StoredFileError TryWrite(const QString &path, const QByteArray &bytes, const Options &options);
void Write(const QString &path, const QByteArray &bytes, bool ownerOnly = false);
void Write(const QString &path, const QByteArray &bytes, const Options &options);
// Writes `bytes` as `path` only where no file of that name is yet; false when there is one (another
// copy of the program may have made it meanwhile).
bool Create(const QString &path, const QByteArray &bytes, const Options &options);

// A stored file as a write-back read it: held open, so that no other file takes its place unseen,
// with the bytes read; `fd` is -1 where there was no file.
struct ReadState
{
    int fd = -1;
    QByteArray bytes;
};
// Writes `bytes` as `path` only while the file in place is still the one `read` holds, unchanged
// (where none was read, only while still none is there); where another copy replaced or changed it
// since, nothing is written and `replaced` is set. Touches no language text (any thread may call it).
StoredFileError TryWriteOnto(const QString &path, const QByteArray &bytes, const Options &options,
                             const ReadState &read, bool &replaced);
// Create's failure as a value, touching no language text (any thread may call it); a file found in
// place is no failure, and sets `taken` where given.
StoredFileError TryCreate(const QString &path, const QByteArray &bytes, const Options &options,
                          bool *taken = nullptr);

// A stored file opened for reading: its descriptor (the caller closes it), or why it can't be.
struct Opened
{
    int fd = -1;
    StoredFileError error;
};
// Opens `path` for reading (blocking reads, close-on-exec), reaching it as the writer does;
// anything but a regular file is refused. Any thread may call it.
Opened OpenDescriptor(const QString &path);
// The same into `file`; the Try forms give the failure as a value and touch no language text (any
// thread may call them), the others raise it as a StoredFileFailure.
StoredFileError TryOpenForReading(QFile &file, const QString &path);
void OpenForReading(QFile &file, const QString &path);
StoredFileError TryRead(const QString &path, QByteArray &bytes);
QByteArray Read(const QString &path);

} // namespace qhs::StoredFile
