#pragma once
// What the main window's unload saves: profiles.dat, the language choice and user.dat. Each file is
// written on its own, so one that can't be written costs no other, and all failures come to the
// user in one message that names each file.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QWidget;

namespace qhs::mdSettings {

// Writes the three files (windowState is stored in place of WindowState). When any could not be
// written, shows one warning owned by `owner` listing them and returns its lines, one per file;
// returns an empty list when everything was saved.
QStringList SaveOnUnload(const qint16 &windowState, QWidget *owner);

} // namespace qhs::mdSettings
