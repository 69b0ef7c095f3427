#pragma once
// The bytes of the program's settings files as their writers write them, made without writing:
// for a save whose flushes a worker does.
#include <QByteArray>
#include <QtGlobal>

namespace qhs {

class cProfileSettings;

// profiles.dat (passwords sealed; the file is owner-only).
QByteArray ProfilesFileBytes(const cProfileSettings &profiles);

namespace mdLanguage {
// language.dat with LanguageId.
QByteArray FileBytes();
} // namespace mdLanguage

namespace mdSettings {
// user.dat; windowState is stored in place of WindowState.
QByteArray SettingsFileBytes(const qint16 &windowState);
} // namespace mdSettings

} // namespace qhs
