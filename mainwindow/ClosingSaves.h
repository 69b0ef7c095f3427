#pragma once
// What the main window's close saves: the two bar layouts and the settings files. Their bytes are
// made on the window's thread while the close runs; a worker writes and flushes them, so a slow
// disk holds no window, and what could not be saved is reported once the window is gone.
#include "core/settings/StoredFileWorker.h"

#include <QString>
#include <vector>

class QWidget;

namespace qhs::ClosingSaves {

// A bar layout text as the file of the program data folder it is saved in. A file the user made
// read-only is kept as it is.
StoredFileWorker::File LayoutFile(const QString &layoutText, const QString &fileName);
// The message for a layout that could not be saved, owned by `owner`.
void ShowLayoutError(QWidget *owner, const StoredFileError &error);

// Hands the layouts and the settings files (made now; windowState is stored in place of
// WindowState) to a worker. An earlier close's files are finished first, and the saves handed to
// the write queue before are written before these. Until the files are written, a start of another
// copy waits for them, and so does a signal that ends the program (SIGTERM, SIGHUP, SIGINT, SIGQUIT).
void Start(std::vector<StoredFileWorker::File> layouts, qint16 windowState, QWidget *owner);
// Waits until the files are written; what failed is still reported by Finish.
void Wait();
// Waits until the files are written and shows what could not be saved, owned by `owner`.
void Finish(QWidget *owner);

} // namespace qhs::ClosingSaves
