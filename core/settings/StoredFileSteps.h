#pragma once
// The steps on a file that the stored-file writer, the key and the records of copies take alike.
#include <QByteArray>

namespace qhs::StoredFileSteps {

// Whether `name` in `folder` is still the file open as `fd`: not renamed, removed or replaced since
// (a link in its place is not the file).
bool StillNamed(int folder, const QByteArray &name, int fd);

// Writes `bytes` whole, again after an interrupted call: 0 or the system's error.
int WriteAll(int fd, const QByteArray &bytes);

// Reads into `bytes` until the end or `limit` bytes, again after an interrupted call: 0 or the
// system's error.
int ReadUpTo(int fd, qsizetype limit, QByteArray &bytes);

// Whether `err` says that the file system does not offer a step (a hard link, an unnamed file, an
// exclusive rename), rather than that the step failed.
bool Unsupported(int err);

} // namespace qhs::StoredFileSteps
