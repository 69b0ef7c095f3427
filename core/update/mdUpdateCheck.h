#pragma once
// The main window's handling of the update server's answer, and the list of declined packets
// (updateQHS.dat in the program data folder: one GUID per line, each ended by CR LF, only ever
// appended to).
#include "core/settings/StoredFileError.h"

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
// Appends the GUID as a new last line of the list at `path`; the list is written whole beside the
// old one, so a full disk keeps the GUIDs declined before. Touches no language text: the write
// queue's thread calls it.
StoredFileError AppendDeclinedUpdate(const QString &path, const QString &guid);
// The same for updateQHS.dat, a failure raised as StoredFileFailure.
void RememberDeclinedUpdate(const QString &guid);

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
