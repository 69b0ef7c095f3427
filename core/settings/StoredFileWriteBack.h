#pragma once
// A save that writes this run's changes onto a stored file as it is on the disk then (user.dat,
// profiles.dat, the declined updates): read, merged and written under the data folder's lock, and
// put in place only while the file is still the one merged. Where another copy replaced it meanwhile
// (one that went on past the lock's bound, or where nothing locks), it is read and merged again.
#include "core/settings/StoredFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qhs::StoredFile {

// Makes the bytes to write from the file as it is now (`now` is null where there is none): sets
// `bytes`, or leaves them empty where there is nothing to write. `whole` asks for all of this run's
// values, on no file. Gives Kind::Damaged where `now` is no file of this program.
using Merge =
    std::function<StoredFileError(const QByteArray *now, bool whole, std::optional<QByteArray> &bytes)>;

// A file found damaged is set aside as the start does, and this run's whole values are written in
// its place; that is told (WriteBackNotices) rather than failed. Any thread may call it.
StoredFileError WriteBack(const QString &path, const Options &options, const Merge &merge);

// The user's texts for the files write-backs set aside since the last call, one each; taken on the
// window's thread.
QStringList WriteBackNotices();

} // namespace qhs::StoredFile
