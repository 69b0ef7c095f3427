/*
 * Runs a dbus-daemon from a session config written into its own temporary folder, connects to it
 * under a name unique to this object, and on request launches qhs-portal-standin onto that bus.
 * Any failed step in the constructor leaves the connection unset, so isConnected() is the check
 * callers make before connection(). startPortal hands the program the daemon's address and
 * recordFile(). The destructor stops things in reverse order: the portal process, this side's
 * connection, then the daemon.
 */
#pragma once
// A private session bus for one test: its own dbus-daemon on a socket in a temporary folder, and
// optionally the stand-in desktop portal on it. Both are stopped when the object goes.
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace testsupport {

class PrivateBus
{
public:
    PrivateBus()
    {
        // If the temporary folder could not be made, this open fails and the bus stays
        // unconnected.
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // unix:dir lets the daemon pick its socket name inside the folder. The open policy lets
        // any client own any name, which the portal program needs for
        // org.freedesktop.portal.Desktop.
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        // --nofork keeps the daemon as this QProcess's own child so it can be stopped.
        // --print-address puts the bus address on stdout as its first line.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(testsupport::WaitMs) || !m_daemon.waitForReadyRead(testsupport::WaitMs))
            return;
        m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        // Named connections are shared across the whole process, so a fresh UUID keeps two
        // PrivateBus objects from sharing one.
        m_name = QStringLiteral("qhs-test-") + QUuid::createUuid().toString(QUuid::Id128);
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_name));
    }
    ~PrivateBus()
    {
        // The portal goes first, while the daemon it is connected to still runs.
        if (m_portal.state() != QProcess::NotRunning) {
            m_portal.kill();
            m_portal.waitForFinished(5000);
        }
        // The held copy is released before the named connection is disconnected.
        m_bus.reset();
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        // The daemon is asked to end first and killed only if it has not exited within 5 s.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
    }

    bool isConnected() const { return m_bus && m_bus->isConnected(); }
    // Dereferences m_bus, so it must only be called when isConnected() is true.
    QDBusConnection connection() const { return *m_bus; }
    // Where the stand-in portal records the calls it takes.
    QString recordFile() const { return m_dir.filePath(QStringLiteral("portal.txt")); }

    // Starts the stand-in portal (built beside the tests) answering with this response code.
    bool startPortal(uint response)
    {
        // Looked for in the folder of the running test binary.
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/qhs-portal-standin");
        // The arguments are in the order the portal's main reads them: address, record file,
        // response code.
        m_portal.start(program, {m_address, recordFile(), QString::number(response)});
        // True only after the program prints "ready", which it does after registering. A program
        // that exits first makes waitForReadyRead return false.
        return m_portal.waitForStarted(testsupport::WaitMs) &&
               m_portal.waitForReadyRead(testsupport::WaitMs) && m_portal.readLine().trimmed() == "ready";
    }

private:
    // Declared first, so the folder exists before the constructor body writes the config into it.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_portal;
    QString m_address;
    QString m_name;
    // Null until the constructor reaches the connect step, which is how isConnected() tells a
    // failed setup.
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace testsupport
