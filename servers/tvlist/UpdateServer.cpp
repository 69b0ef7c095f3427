/*
 * Reads the update host from the system settings file and splits an optional port off it.
 */
#include "servers/tvlist/UpdateServer.h"

#include "core/settings/mdFolder.h"

#include <QSettings>

namespace qhs::fernlow {

UpdateServer UpdateServer::fromSettings()
{
    const QSettings settings(mdFolder::GetProgramDataFolder() + QStringLiteral("/system.ini"),
                             QSettings::IniFormat);
    return parse(settings.value(QStringLiteral("UpdateHost")).toString());
}

UpdateServer UpdateServer::parse(const QString &value)
{
    UpdateServer server;
    server.host = value.trimmed();
    // Splits at the last colon: "box:8080" gives host "box" and port 8080. "box:99999" drops the
    // suffix and keeps port 80. A colon at position 0 leaves the text whole.
    const qsizetype colon = server.host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int port = server.host.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port <= 32767)
            server.port = qint16(port);
        server.host.truncate(colon);
    }
    return server;
}

} // namespace qhs::fernlow
