#pragma once
// Starts the simulated receiver (tests/receiver/receiver.py) as a child process on free loopback
// ports (20000..32767, so they fit 16-bit port fields), waits until it listens, and stops it again in
// the destructor:
//
//     testsupport::SimulatedReceiver receiver;              // throws std::runtime_error if it can't start
//     client.setIP(receiver.host());  client.setPort(receiver.httpPort());
//     client.setUsername(receiver.user());  client.setPassword(receiver.password());
//     ...
//     EXPECT_TRUE(receiver.httpPaths().contains("/xml/boxinfo"));
//     EXPECT_EQ(readFile(receiver.localPath("/tmp/quillhavenConfig")), "...");
//
// Every HTTP request and FTP command is recorded; requests() returns the record as JSON objects
// (HTTP: proto "http", method, path, query, target, user, login_ok, status, headers;
//  FTP: proto "ftp", cmd, arg, user -- the password of PASS is never recorded).
// It answers like a real receiver (tests/receiver/README.md): unknown pages and the optional pages
// (/getEPGSearch, /getVideoInfo, /getImageInfo) answer 404 unless setData switches them on.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class SimulatedReceiver
{
public:
    struct Options
    {
        QString user = QStringLiteral("root");
        QString password = QStringLiteral("dreambox");
        bool telnet = false;        // also start the telnet service (when a page module provides it)
        QString telnetMode;         // "refusing": a telnet peer that refuses every option but TTYPE/NAWS
        QString dataFile;           // JSON file merged over the receiver's data set
        QStringList extraArguments; // further command-line options of receiver.py
        int lifetimeSeconds = 300;  // the receiver ends by itself after this time
    };

    SimulatedReceiver();
    explicit SimulatedReceiver(const Options &options);
    ~SimulatedReceiver();
    SimulatedReceiver(const SimulatedReceiver &) = delete;
    SimulatedReceiver &operator=(const SimulatedReceiver &) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 httpPort() const { return m_httpPort; }
    quint16 ftpPort() const { return m_ftpPort; }
    quint16 telnetPort() const { return m_telnetPort; } // 0 unless the telnet service runs
    QString user() const { return m_options.user; }
    QString password() const { return m_options.password; }
    // The local folder that the FTP server serves as "/" (holds hdd/movie, tmp, ...).
    QString ftpRoot() const { return m_ftpRoot; }
    // The local path of a remote FTP path, e.g. localPath("/tmp/quillhaven").
    QString localPath(const QString &remotePath) const;
    // Everything the receiver reported when it got ready (ports, root, extras of later services).
    const QJsonObject &readyInfo() const { return m_ready; }

    QList<QJsonObject> requests() const;
    QList<QJsonObject> httpRequests() const;
    QStringList httpPaths() const;   // path of each HTTP request, in order
    QStringList httpTargets() const; // path and query exactly as sent, in order
    QStringList ftpCommands() const; // "CMD arg" of each FTP command, in order
    // The telnet record as "cmd arg" lines, in order; the password line only says whether it was
    // right ("password ok", "password wrong").
    QStringList telnetLog() const;
    void clearRequests();
    // Merges top-level keys into the receiver's data set while it runs (e.g. {"pages_on":
    // ["/getEPGSearch"]}, {"ftp": {"stall_after": 65536}}); see tests/receiver/README.md.
    void setData(const QJsonObject &values) const;

    bool isRunning() const;
    // Stops the receiver now (a test of a receiver that is switched off); the ports stay known.
    void stop();

    // The interpreter and the script, for tests that start it themselves.
    static QString pythonPath();
    static QString scriptPath();

private:
    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    QJsonObject m_ready;
    QString m_ftpRoot;
    QString m_logPath;
    quint16 m_httpPort = 0;
    quint16 m_ftpPort = 0;
    quint16 m_telnetPort = 0;
};

} // namespace testsupport
