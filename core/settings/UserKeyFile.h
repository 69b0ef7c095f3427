#pragma once
// The file of the user's key for the stored passwords. It is reached only through the links the
// stored-file writer follows, made once on every file system (by a hard link, an exclusive rename
// or an exclusive creation, whichever the file system offers) and set aside when it is damaged.
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qhs::UserKeyFile {

struct Key
{
    QByteArray bytes;
    bool made = false; // here and now: there was none, or a damaged one
    QString setAside;  // where a damaged key file was put, when it was
    // The key set aside was empty: a creation killed before it wrote, which sealed nothing.
    bool setAsideEmpty = false;
};

// The key at `path`, made where there is none. A damaged one (wrong size, not a regular file) is set
// aside beside it and a new one made. `beforeCreate` runs between finding no key and making one
// (tests put another copy's key step there). A key file that can't be read or set aside raises
// RunTimeError (ErrPathAccess) with the reason; nothing on the disk is changed then.
Key Get(const QString &path, const std::function<void()> &beforeCreate = {});

// Runs `use` with the key at `path` (made or set aside first as Get does, telling no one) while no
// copy of the program can set it aside or replace it, and gives back what `use` gives; a key file
// that can't be read gives its failure instead.
StoredFileError WithKeyInPlace(const QString &path,
                               const std::function<StoredFileError(const QByteArray &key)> &use);

} // namespace qhs::UserKeyFile
