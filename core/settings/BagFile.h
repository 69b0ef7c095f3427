#pragma once
// The property-bag file: a 12-byte typed-array header (tag 0x2011, 1 dimension, byte count,
// lower bound 0) followed by the bag's contents. Files are replaced as every stored file is
// (StoredFile): a failed write keeps the previous file.
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QString>

namespace qhs {
class PropertyBag;
}

namespace qhs::BagFile {

// True when the path names something that is not a folder (and not hidden).
bool Exists(const QString &path);
// The contents of a property-bag file; a damaged header raises an error naming the file.
QByteArray Read(const QString &path);
// The bag stored at `path` as it is now, for a save that writes onto it: empty where there is no
// file. One that can't be read, or is damaged, gives its failure. Touches no language text (any
// thread may call it).
StoredFileError ReadNow(const QString &path, PropertyBag &bag);
// The bag that `bytes`, read from `path`, hold: a damaged file gives its failure. Touches no
// language text (any thread may call it).
StoredFileError Parse(const QString &path, const QByteArray &bytes, PropertyBag &bag);
// Header plus contents, as written.
QByteArray Frame(const QByteArray &contents);

} // namespace qhs::BagFile
