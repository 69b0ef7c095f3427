#pragma once
// Where the update check asks for new versions: a setting of the system, not of a user or profile.
//
// The value is the key "UpdateHost" of the suite's system settings file "system.ini" in the program
// data folder: a host name, optionally followed by ":" and a port (80 when none is given). Without
// the key the host is empty and nothing is asked.
#include <QString>

namespace qhs::fernlow {

struct UpdateServer
{
    QString host;
    qint16 port = 80;

    static UpdateServer fromSettings();
    // Reads "host" or "host:port"; a port that is no number from 1 to 32767 keeps 80.
    static UpdateServer parse(const QString &value);
};

} // namespace qhs::fernlow
