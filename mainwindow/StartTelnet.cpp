/*
 * Builds the program and arguments of an outside telnet client from the telnet choice and the
 * profile, checks that its programs can be found, and starts it detached. TelnetClientFor does the
 * mapping, and StartTelnetClient calls it to get the command it starts. Failures leave as
 * RunTimeError, with a message that names the program or the port.
 */
#include "mainwindow/StartTelnet.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/PortNumber.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace qhs::mainwindow {

namespace {

// This can throw through TelnetPortOf, so building a command for a profile with a bad port fails
// before anything starts.
QString telnetPort(const cProfiles &profile)
{
    return QString::number(TelnetPortOf(profile));
}

} // namespace

QString MissingTelnetProgram(const TelnetClientCommand &command)
{
    // The client is checked first, then the program a terminal runs with -e, so when both are
    // missing the terminal is the one named.
    QStringList programs{command.program};
    if (command.arguments.size() > 1 && command.arguments.first() == QLatin1String("-e"))
        programs << command.arguments.at(1);
    for (const QString &program : programs) {
        const QFileInfo file(program);
        // A name with a slash is a path and must be an executable file there; a bare name is
        // looked up on PATH.
        const bool installed = program.contains(u'/') ? file.isFile() && file.isExecutable()
                                                      : !QStandardPaths::findExecutable(program).isEmpty();
        if (!installed)
            return program;
    }
    return {};
}

quint16 TelnetPortOf(const cProfiles &profile)
{
    // Text that is only spaces counts as empty and also gives 23.
    if (profile.TelnetPort.trimmed().isEmpty())
        return 23;
    const std::optional<quint16> port = PortNumber(profile.TelnetPort);
    if (!port)
        throw RunTimeError(
            ErrOverflow,
            QStringLiteral("The telnet port %1 is no port number.").arg(profile.TelnetPort.trimmed()));
    return *port;
}

std::optional<TelnetClientCommand> TelnetClientFor(qint32 externalTelnet, const cProfiles &profile,
                                                   const QString &programFolder,
                                                   const QString &telnetExternalPath)
{
    switch (externalTelnet) {
    case 0:
        return TelnetClientCommand{
            QStringLiteral("x-terminal-emulator"),
            {QStringLiteral("-e"), QStringLiteral("telnet"), profile.IP, telnetPort(profile)}};
    case 1: {
        // PuTTY's telnet program beside the suite or installed; else PuTTY itself, which takes the same
        // arguments and is what Debian installs.
        const QFileInfo beside(programFolder + QStringLiteral("/puttytel"));
        QString program =
            beside.isFile() && beside.isExecutable() ? beside.absoluteFilePath() : QStringLiteral("puttytel");
        // The switch to putty happens only when no puttytel was found beside the suite or on PATH
        // and putty is on PATH; when neither is found, puttytel stays and MissingTelnetProgram
        // reports it.
        if (program == QLatin1String("puttytel") && QStandardPaths::findExecutable(program).isEmpty() &&
            !QStandardPaths::findExecutable(QStringLiteral("putty")).isEmpty())
            program = QStringLiteral("putty");
        return TelnetClientCommand{
            program, {QStringLiteral("-telnet"), profile.IP, QStringLiteral("-P"), telnetPort(profile)}};
    }
    case 3: {
        // splitCommand keeps a quoted part as one piece, so a quoted program path with spaces
        // stays a single program; an empty or blank setting gives no parts.
        QStringList parts = QProcess::splitCommand(telnetExternalPath);
        if (parts.isEmpty())
            throw RunTimeError(ErrFileNotFound, QStringLiteral("No telnet program is chosen in the options"));
        const QString program = parts.takeFirst();
        return TelnetClientCommand{program, parts};
    }
    default:
        return std::nullopt;
    }
}

qint64 StartTelnetClient(qint32 externalTelnet, const cProfiles &profile, const QString &programFolder,
                         const QString &telnetExternalPath)
{
    const auto command = TelnetClientFor(externalTelnet, profile, programFolder, telnetExternalPath);
    if (!command)
        return 0;
    qint64 pid = 0;
    // An empty working directory means the child starts in this process's current directory; pid
    // is set only when the start succeeds.
    if (!QProcess::startDetached(command->program, command->arguments, QString(), &pid))
        throw RunTimeError(ErrFileNotFound,
                           QStringLiteral("Cannot start the telnet program %1").arg(command->program));
    return pid;
}

} // namespace qhs::mainwindow
