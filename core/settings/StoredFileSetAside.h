#pragma once
// A stored file (or the key) that can't be used is moved out of the way, never lost: renamed to
// "<name>.damaged" (".damaged.2", ... when that is taken) in the very folder that holds it. The
// rename never replaces a file or a link of that name and never copies; the file is reached only
// through the links the writer follows. Where the file system offers neither an exclusive rename nor
// hard links, the name is looked at just before a plain rename.
#include "core/settings/StoredFileError.h"

#include <QString>

namespace qhs {

class StoredFileTarget;

namespace StoredFile {

struct SetAsideResult
{
    QString path; // where the file is kept now, when it was set aside
    StoredFileError error;
};

// `path` names the file in messages when `target` (reached from it) can't be.
SetAsideResult SetAside(const QString &path);
SetAsideResult SetAside(const StoredFileTarget &target, const QString &path);

} // namespace StoredFile
} // namespace qhs
