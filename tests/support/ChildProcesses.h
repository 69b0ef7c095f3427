#pragma once
// The running children of a process, read from /proc, and a test of this program run as a child.
#include "platform/component/ServerProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace testsupport {

// The process ids of every child of `parent`, an ended one not yet reaped included.
inline QList<qint64> childProcessIds(qint64 parent)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() >= 2 && rest[1].toLongLong() == parent)
            found.append(entry.toLongLong());
    }
    return found;
}

// The arguments of each running child of `parent` whose program is `program`, by process id (an
// ended child, not yet reaped, has none and is left out).
inline QMap<qint64, QStringList> childCommandLines(qint64 parent, const QString &program)
{
    QMap<qint64, QStringList> found;
    for (const qint64 child : childProcessIds(parent)) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (!command.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments;
        for (const QByteArray &argument : command.readAll().split('\0'))
            arguments << QString::fromUtf8(argument);
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        if (!arguments.isEmpty() && arguments.first().endsWith(QLatin1Char('/') + program))
            found.insert(child, arguments.mid(1));
    }
    return found;
}

// One test of this test program run in a child process with `variable` set, which makes it the
// client another test watches: whether it ended within a minute and the time a server of its may
// take to end (the sanitizer build waits long for a stopped one), its exit code and all it printed.
// What `more` holds is set for it as well.
struct OwnTestRun
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

inline OwnTestRun runOwnTest(const char *variable, const QString &test,
                             const QProcessEnvironment &more = QProcessEnvironment())
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    environment.insert(more);
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    OwnTestRun run;
    run.finished = program.waitForFinished(60000 + qhs::component::ServerEndGraceMs);
    run.exitCode = program.exitCode();
    run.output = QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError());
    return run;
}

} // namespace testsupport
