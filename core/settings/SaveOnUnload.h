#pragma once
// What the main window's unload saves: what this run changed in profiles.dat, the language choice
// and user.dat, each written onto the file as it is on the disk then; a file this run did not change
// is not written. Each file is written on its own, so one that can't be written costs no other, and
// all failures come to the user in one message that names each file.
#include "core/settings/StoredFileWorker.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

class QWidget;

namespace qhs::mdSettings {

// The three files' changes, taken on the calling thread when it is built (windowState is stored in
// place of WindowState); a file whose changes can't be taken has failed already.
class UnloadFiles
{
public:
    explicit UnloadFiles(const qint16 &windowState);
    // The files to write: those this run changed, whose changes were taken.
    std::vector<StoredFileWorker::File> files() const;
    // Given the failures of files() as written: what was written counts as this run's stored
    // values from then on. When any file could not be saved, shows one warning owned by `owner`
    // listing them and returns its lines, one per file; returns an empty list when everything was
    // saved.
    QStringList report(const std::vector<StoredFileError> &failures, QWidget *owner) const;

private:
    struct Entry
    {
        StoredFileWorker::File file;
        QString failure;              // why the changes could not be taken
        std::function<void()> stored; // once written
    };
    std::vector<Entry> m_entries;
};

// The one warning for files that could not be saved, a line each (StoredFileMessage), owned by
// `owner`: after the close, and after a save the write queue could not write.
void ShowNotSaved(const QStringList &lines, QWidget *owner);

// What the saves have to tell beyond failures, in one message owned by `owner` where there is any:
// files they found damaged and set aside, and that copies can't keep each other out of the data
// folder (said once). On the window's thread.
void ShowNotices(QWidget *owner);

} // namespace qhs::mdSettings
