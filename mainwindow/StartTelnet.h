#pragma once
// Starting an outside telnet client for the active profile: the program and its argument list
// by the telnet choice, started detached with no shell in between. The login is the user's:
// the password never goes to an outside client.
#include "core/profiles/cProfiles.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace qhs::mainwindow {

struct TelnetClientCommand
{
    QString program;
    QStringList arguments;
};

// The client of ExternalTelnet 0 (the system's telnet in the desktop's terminal), 1 (puttytel
// from the program folder, else from PATH, else putty from PATH) or 3 (TelnetExternalPath, split like a
// command line); none for 2 and any other value. The profile's telnet port goes along, 23 when it is empty.
// Raises a run-time error when choice 3 names no program.
std::optional<TelnetClientCommand> TelnetClientFor(qint32 externalTelnet, const cProfiles &profile,
                                                   const QString &programFolder,
                                                   const QString &telnetExternalPath);

// The first program of the command that is not installed (the client, or the program a terminal
// is to run with "-e"), or "" when all are there.
QString MissingTelnetProgram(const TelnetClientCommand &command);

// The profile's telnet port: 23 when it is empty. A text that is no port raises a run-time error.
quint16 TelnetPortOf(const cProfiles &profile);

// Starts the client of the choice, detached; returns the process id, 0 when the choice starts
// nothing. A program that cannot start raises a run-time error naming it.
qint64 StartTelnetClient(qint32 externalTelnet, const cProfiles &profile, const QString &programFolder,
                         const QString &telnetExternalPath);

} // namespace qhs::mainwindow
