#pragma once
// The main window's handling of the update server's answer, and the list of declined packets
// (updateQHS.dat in the program data folder: one GUID per line, each ended by CR LF, only ever
// appended to).
#include "core/settings/StoredFile.h"

#include <QString>
#include <functional>

class QWidget;

namespace qhs {

struct cUpdateOffer;

namespace mdUpdateCheck {

QString FilePath();
// True when the GUID is no whole line of updateQHS.dat. A missing file is made empty behind the
// window (StoredFileWriteQueue); a failure to make it is said afterwards.
bool IsNewUpdate(const QString &guid);
// Appends the GUID as a new last line of the list at `path` as it is on the disk then, under the data
// folder's lock, so that what another copy declined meanwhile stays; a GUID listed there already
// leaves the file as it is. The list is written whole beside the old one, so a full disk keeps the
// GUIDs declined before. Touches no language text: the write queue's thread calls it. `options` are
// the writer's (tests look at the new copy through them).
StoredFileError AppendDeclinedUpdate(const QString &path, const QString &guid,
                                     const StoredFile::Options &options = {});

// True when system.ini names an update host (key UpdateHost).
bool UpdateHostConfigured();

// lcGetTVList_VersionInfoResult: clears InstallUpdateOnExit, reads the answer, shows the status
// text through setStatus and, for a new packet, the offer window owned by `owner` (only when the
// publisher key can check the installer; else the status says why nothing is offered). `holder` is the
// main window's hidden rich-text holder. Afterwards InstallUpdateOnExit tells whether the installer
// has been downloaded, and the caller closes the program for the update.
void VersionInfoResult(const QString &sText, cUpdateOffer &holder, QWidget *owner,
                       const std::function<void(const QString &)> &setStatus);

} // namespace mdUpdateCheck
} // namespace qhs
