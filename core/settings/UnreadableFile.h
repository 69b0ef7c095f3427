#pragma once
// A stored file (language choice, settings, profiles) that can't be read must not stop the start,
// nor be lost when the program later writes its defaults over it.
#include <QString>
#include <functional>

namespace qhs::UnreadableFile {

// Runs `read`, which reads the file at `path` and raises a RunTimeError when it can't. Then the
// file is set aside as "<name>.damaged" (or "<name>.damaged.2", ... when that is taken) before
// anything can be written over it, the user is told in plain words which file it was and where it
// is kept, and false is returned: the caller goes on with its defaults. Where it can't be set aside
// it stays where it is, the message says so, and `leftInPlace` (when given) is set.
bool ReadOrSetAside(const QString &path, const std::function<void()> &read, bool *leftInPlace = nullptr);

// True for a file this run could not read nor set aside: the close writes nothing over it.
bool LeftInPlace(const QString &path);

} // namespace qhs::UnreadableFile
