/*
 * Reads single values from the installation's INI file in the program data folder. It opens the
 * file anew on each call, so changes made by hand count from the next read.
 */
#include "core/update/SystemSettings.h"

#include "core/settings/mdFolder.h"

#include <QSettings>

namespace qhs::SystemSettings {

QString FilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/system.ini");
}

QString Value(const QString &key)
{
    const QSettings settings(FilePath(), QSettings::IniFormat);
    return settings.value(key, QString()).toString();
}

} // namespace qhs::SystemSettings
