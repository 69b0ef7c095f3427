/*
 * Maps a telnet toolbar button's key to the shell line it types, from a fixed table built once on
 * the first call.
 */
#include "mainwindow/TelnetToolbarCommands.h"

#include <QHash>

namespace qhs::mainwindow {

QString TelnetToolbarCommand(const QString &key)
{
    static const QHash<QString, QString> commands{
        {QStringLiteral("Clear"), QStringLiteral("clear")}, {QStringLiteral("ls"), QStringLiteral("ls -al")},
        {QStringLiteral("Mem"), QStringLiteral("free")},    {QStringLiteral("df"), QStringLiteral("df -k")},
        {QStringLiteral("Top"), QStringLiteral("top")},     {QStringLiteral("ps"), QStringLiteral("ps")},
    };
    // Keys must match exactly, case included; an unknown key gives an empty string.
    return commands.value(key);
}

} // namespace qhs::mainwindow
