#pragma once
// The main window's handling of the update server's answer, and the list of declined packets
// (updateQHS.dat in the program data folder: one GUID per line, each ended by CR LF, only ever
// appended to).
#include <QString>
#include <functional>

class QWidget;

namespace qhs {

struct cUpdateOffer;

namespace mdUpdateCheck {

QString FilePath();
// True when the GUID is no whole line of updateQHS.dat. Creates the file empty when it is missing.
bool IsNewUpdate(const QString &guid);
// Appends the GUID as a new last line.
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
