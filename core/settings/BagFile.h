#pragma once
// The property-bag file: a 12-byte typed-array header (tag 0x2011, 1 dimension, byte count,
// lower bound 0) followed by the bag's contents. Files are replaced as every stored file is
// (StoredFile): a failed write keeps the previous file.
#include <QByteArray>
#include <QString>

namespace qhs::BagFile {

// True when the path names something that is not a folder (and not hidden).
bool Exists(const QString &path);
// The contents of a property-bag file; a damaged header raises an error naming the file.
QByteArray Read(const QString &path);
void Write(const QString &path, const QByteArray &contents, bool ownerOnly);
// Header plus contents, as written.
QByteArray Frame(const QByteArray &contents);

} // namespace qhs::BagFile
