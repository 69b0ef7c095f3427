#pragma once
// The running children of a process, read from /proc.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

namespace testsupport {

// The arguments of each running child of `parent` whose program is `program`, by process id (an
// ended child, not yet reaped, has none and is left out).
inline QMap<qint64, QStringList> childCommandLines(qint64 parent, const QString &program)
{
    QMap<qint64, QStringList> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest[1].toLongLong() != parent)
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!command.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments;
        for (const QByteArray &argument : command.readAll().split('\0'))
            arguments << QString::fromUtf8(argument);
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        if (!arguments.isEmpty() && arguments.first().endsWith(QLatin1Char('/') + program))
            found.insert(entry.toLongLong(), arguments.mid(1));
    }
    return found;
}

} // namespace testsupport
