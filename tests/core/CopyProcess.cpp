/*
 * Drives one copy of the store driver as a child process. The constructor starts it with its data
 * and cache folders under the given home. Each command goes out as one line, and readUntil reads
 * answer lines until the awaited word, sorting message, layout and failed lines into the public
 * members on the way. runUntilStopped waits for "replacing" and then for the process to show as
 * stopped in /proc, and resume sends SIGCONT and reads the command's "ok". The destructor
 * continues a process that still runs before it kills it.
 */
#include "tests/core/CopyProcess.h"

#include "tests/core/FileSystemShim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>

namespace storetest {

CopyProcess::CopyProcess(const QString &home, const QString &name) : m_name(name)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both XDG folders go under home, so every copy started with the same home shares one data
    // folder; offscreen lets the driver run without a display.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The copies may run on a file system that offers neither hard links nor exchanges.
    const QByteArray shim = qgetenv("QHS_STORE_SHIM");
    if (!shim.isEmpty()) {
        environment.insert(coretest::fileSystemShim(shim.constData()));
        environment.insert(QStringLiteral("QHS_STOP_AT_COPY"), QStringLiteral("1"));
    }
    m_process.setProcessEnvironment(environment);
    // With the error channel forwarded, the copy's stderr reaches the test's own output and only
    // its stdout is read as answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qhs-store-copy"), {});
    // The start's result is not checked; a copy that never started shows later as a failed send or
    // as readUntil returning false on NotRunning.
    m_process.waitForStarted(20000);
}

CopyProcess::~CopyProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGCONT);
    m_process.kill();
    m_process.waitForFinished(20000);
}

bool CopyProcess::send(const QString &command)
{
    // True only if some bytes were queued and the write finished within 20 s.
    return m_process.write((command + QLatin1Char('\n')).toUtf8()) > 0 &&
           m_process.waitForBytesWritten(20000);
}

bool CopyProcess::readUntil(const QByteArray &until, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // canReadLine holds back a line whose newline has not come yet, so a half-written answer
        // waits for the next round.
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            // The awaited word ends the read; lines after it stay buffered for the next call.
            if (line == until)
                return true;
            // Each prefix is cut by its length: "message " is 8 bytes, "layout " and "failed " 7.
            // Any other line, such as an "ok" nobody waits for, is dropped.
            if (line.startsWith("message "))
                messages << QString::fromUtf8(line.mid(8));
            else if (line.startsWith("layout "))
                layout = QString::fromUtf8(line.mid(7));
            else if (line.startsWith("failed "))
                failures << m_name + QStringLiteral(": ") + QString::fromUtf8(line.mid(7));
        }
        // The bound is checked only after the buffered lines are used, so an answer already read
        // counts even past it. Waits come in slices of at most 200 ms; a 20000 ms bound allows
        // about 100 of them.
        const qint64 left = boundMs - clock.elapsed();
        if (left <= 0 || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(int(std::min<qint64>(left, 200)));
    }
}

bool CopyProcess::run(const QString &command, int boundMs)
{
    return send(command) && readUntil("ok", boundMs);
}

bool CopyProcess::stopped() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The stat line reads "pid (comm) state …"; the state letter is two bytes past the last ')',
    // which still works when the name holds ')' or blanks. "T" means stopped. A file that cannot
    // be opened counts as not stopped.
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "T";
}

bool CopyProcess::runUntilStopped(const QString &command, int boundMs)
{
    if (!send(command) || !readUntil("replacing", boundMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Polls every 5 ms, against a bound of its own that starts after "replacing".
    while (!stopped()) {
        if (clock.elapsed() > boundMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool CopyProcess::resume(int boundMs)
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
    return readUntil("ok", boundMs);
}

bool CopyProcess::runUntilKilled(const QString &command, int boundMs)
{
    // The send's result is ignored: only a crash exit within the bound makes this true.
    send(command);
    return ended(boundMs) && m_process.exitStatus() == QProcess::CrashExit;
}

bool CopyProcess::ended(int boundMs)
{
    // "(end)" is read to collect the last messages and failures; its absence does not fail the
    // wait. Because readUntil and waitForFinished each take the full bound, the wait can last up
    // to twice boundMs.
    readUntil("(end)", boundMs);
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(boundMs);
}

bool CopyProcess::endedCleanly(int boundMs)
{
    return ended(boundMs) && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

} // namespace storetest
