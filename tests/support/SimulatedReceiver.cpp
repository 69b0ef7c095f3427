/*
 * Runs the Python receiver script as a child process and reads back what it recorded. The
 * constructor builds the command line from Options, starts the interpreter and blocks until the
 * script prints a READY line whose JSON gives the ports it bound; stop() and the destructor end
 * it. Every query method parses the JSON-lines log file anew on each call, so it sees what the
 * receiver wrote up to then; clearRequests() empties that file, and setData() talks to the running
 * receiver over its own HTTP port.
 */
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>
#include <stdexcept>

namespace testsupport {

QString SimulatedReceiver::pythonPath()
{
    // Debian's interpreter: it has pyftpdlib, the one first on PATH may not.
    return QStringLiteral("/usr/bin/python3");
}

QString SimulatedReceiver::scriptPath()
{
    // An empty variable counts as unset; the fallback is fixed at compile time by __FILE__, so it
    // holds only while the source tree stays where it was built.
    const QString root = qEnvironmentVariable("QHS_SOURCE_DIR");
    if (!root.isEmpty()) {
        return root + QStringLiteral("/tests/receiver/receiver.py");
    }
    return QFileInfo(QStringLiteral(__FILE__))
        .absoluteDir()
        .absoluteFilePath(QStringLiteral("../receiver/receiver.py"));
}

SimulatedReceiver::SimulatedReceiver() : SimulatedReceiver(Options()) {}

SimulatedReceiver::SimulatedReceiver(const Options &options) : m_options(options)
{
    if (!m_dir.isValid()) {
        throw std::runtime_error("SimulatedReceiver: no temporary folder");
    }
    m_ftpRoot = m_dir.filePath(QStringLiteral("root"));
    m_logPath = m_dir.filePath(QStringLiteral("requests.jsonl"));
    QDir().mkpath(m_ftpRoot);

    // Port 0 leaves the choice of each port to the receiver, which reports the ports it got in its
    // READY line.
    QStringList args{scriptPath(),
                     QStringLiteral("--http-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--ftp-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--user"),
                     m_options.user,
                     QStringLiteral("--password"),
                     m_options.password,
                     QStringLiteral("--root"),
                     m_ftpRoot,
                     QStringLiteral("--log"),
                     m_logPath,
                     QStringLiteral("--lifetime"),
                     QString::number(m_options.lifetimeSeconds),
                     QStringLiteral("--watch-stdin")};
    if (m_options.telnet) {
        args << QStringLiteral("--telnet-port") << QStringLiteral("0");
    }
    if (!m_options.telnetMode.isEmpty()) {
        args << QStringLiteral("--telnet-mode") << m_options.telnetMode;
    }
    if (!m_options.dataFile.isEmpty()) {
        args << QStringLiteral("--data") << m_options.dataFile;
    }
    args << m_options.extraArguments;

    m_process.setProgram(pythonPath());
    m_process.setArguments(args);
    // The receiver's complaints go straight to the test's output (and never fill a pipe).
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(WaitMs)) {
        throw std::runtime_error("SimulatedReceiver: cannot start " + pythonPath().toStdString());
    }

    // One deadline covers the whole wait, so several short reads cannot stretch it beyond WaitMs.
    const QDeadlineTimer deadline(WaitMs);
    QByteArray line;
    while (!deadline.hasExpired()) {
        // A child that has ended will never print READY, so the loop stops early; one still
        // running only timed out this round and is waited on until the deadline.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            if (m_process.state() != QProcess::Running) {
                break;
            }
            continue;
        }
        while (m_process.canReadLine()) {
            const QByteArray l = m_process.readLine().trimmed();
            // For a line such as READY {"http_port": 23456}, mid(6) drops the six-character prefix
            // and keeps the JSON; other lines are skipped.
            if (l.startsWith("READY ")) {
                line = l.mid(6);
                break;
            }
        }
        if (!line.isEmpty()) {
            break;
        }
    }
    if (line.isEmpty()) {
        // The child is killed before throwing, since a constructor that throws does not run
        // ~SimulatedReceiver.
        m_process.kill();
        m_process.waitForFinished(3000);
        throw std::runtime_error("SimulatedReceiver did not get ready (its messages are above)");
    }
    m_ready = QJsonDocument::fromJson(line).object();
    // A key the receiver did not report reads as 0, which is how telnetPort() stays 0 when no
    // telnet service was started.
    m_httpPort = quint16(m_ready.value(QStringLiteral("http_port")).toInt());
    m_ftpPort = quint16(m_ready.value(QStringLiteral("ftp_port")).toInt());
    m_telnetPort = quint16(m_ready.value(QStringLiteral("telnet_port")).toInt());
}

SimulatedReceiver::~SimulatedReceiver()
{
    stop();
}

void SimulatedReceiver::stop()
{
    // Returning early lets the destructor follow an explicit stop() without waiting again.
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // A polite end is tried first and given 3 s; kill follows only when the process has not
    // finished by then.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SimulatedReceiver::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString SimulatedReceiver::localPath(const QString &remotePath) const
{
    QString relative = remotePath;
    // Every leading slash is removed because QDir::filePath returns an absolute name unchanged;
    // "//tmp/x" becomes "tmp/x" and then the root's tmp/x.
    while (relative.startsWith(u'/')) {
        relative.remove(0, 1);
    }
    return QDir(m_ftpRoot).filePath(relative);
}

QList<QJsonObject> SimulatedReceiver::requests() const
{
    QList<QJsonObject> result;
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        return result;
    }
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (!line.isEmpty()) {
            // A line that is not valid JSON becomes an empty object instead of stopping the read.
            result.append(QJsonDocument::fromJson(line).object());
        }
    }
    return result;
}

QList<QJsonObject> SimulatedReceiver::httpRequests() const
{
    QList<QJsonObject> result;
    for (const QJsonObject &r : requests()) {
        if (r.value(QStringLiteral("proto")).toString() == QStringLiteral("http")) {
            result.append(r);
        }
    }
    return result;
}

QStringList SimulatedReceiver::httpPaths() const
{
    QStringList result;
    for (const QJsonObject &r : httpRequests()) {
        result.append(r.value(QStringLiteral("path")).toString());
    }
    return result;
}

QStringList SimulatedReceiver::httpTargets() const
{
    QStringList result;
    for (const QJsonObject &r : httpRequests()) {
        result.append(r.value(QStringLiteral("target")).toString());
    }
    return result;
}

QStringList SimulatedReceiver::ftpCommands() const
{
    QStringList result;
    for (const QJsonObject &r : requests()) {
        if (r.value(QStringLiteral("proto")).toString() == QStringLiteral("ftp")) {
            const QString arg = r.value(QStringLiteral("arg")).toString();
            const QString cmd = r.value(QStringLiteral("cmd")).toString();
            // A command without argument stays bare (PWD, not "PWD "); with one it reads like STOR
            // /tmp/x.
            result.append(arg.isEmpty() ? cmd : cmd + u' ' + arg);
        }
    }
    return result;
}

QStringList SimulatedReceiver::telnetLog() const
{
    QStringList lines;
    for (const QJsonObject &entry : requests()) {
        if (entry.value(QStringLiteral("proto")).toString() != QLatin1String("telnet"))
            continue;
        const QString cmd = entry.value(QStringLiteral("cmd")).toString();
        if (cmd == QLatin1String("password"))
            lines << (entry.value(QStringLiteral("ok")).toBool() ? QStringLiteral("password ok")
                                                                 : QStringLiteral("password wrong"));
        else
            lines << (cmd + QLatin1Char(' ') + entry.value(QStringLiteral("arg")).toString()).trimmed();
    }
    return lines;
}

void SimulatedReceiver::setData(const QJsonObject &values) const
{
    QTcpSocket socket;
    socket.connectToHost(host(), m_httpPort);
    if (!socket.waitForConnected(WaitMs)) {
        throw std::runtime_error("SimulatedReceiver::setData: no connection");
    }
    // The values travel as compact JSON, percent-encoded into the query: {"a":1} is sent as
    // set=%7B%22a%22%3A1%7D.
    socket.write(
        "GET /__data?set=" +
        QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact))) +
        " HTTP/1.0\r\n\r\n");
    QByteArray answer;
    // Reading goes on until the HTTP/1.0 peer closes the connection or stays silent for WaitMs;
    // the readAll after the loop picks up bytes that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(WaitMs)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    // Anything not ending in OK, an empty answer included, throws with the whole answer in its
    // message.
    if (!answer.endsWith("OK")) {
        throw std::runtime_error("SimulatedReceiver::setData: " + answer.toStdString());
    }
}

void SimulatedReceiver::clearRequests()
{
    QFile log(m_logPath);
    // Truncating to zero length is enough; if the file cannot be opened, the old record stays and
    // no error is raised.
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        log.close();
    }
}

} // namespace testsupport
