#pragma once
// Reads the version a program or shared library of the suite carries: the ELF note "QHS" (type 1:
// major, minor, revision) that the build puts into each of them.
#include <QString>
#include <optional>

namespace qhs::mdFileVersion {

// "major.minor.0.revision"; an empty text when the file is an ELF file without the note; nothing
// when the file is missing, can't be read or is no ELF file.
std::optional<QString> ReadFileVersion(const QString &path);

} // namespace qhs::mdFileVersion
