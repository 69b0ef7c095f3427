/*
 * Reads the test locations from environment variables that ctest sets, throwing when one is
 * missing or empty, and finds a free loopback port.
 */
#include "tests/support/TestPaths.h"

#include <QTcpServer>
#include <QtGlobal>
#include <stdexcept>

namespace testsupport {

static QString fromEnv(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set; run the tests through ctest");
    return value;
}

QString binDir() { return fromEnv("QHS_BIN_DIR"); }
QString libDir() { return fromEnv("QHS_LIB_DIR"); }
QString sourceDir() { return fromEnv("QHS_SOURCE_DIR"); }

quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port");
    // The server closes on return, so the port is free again, but another process may take it
    // before the test uses it.
    return server.serverPort();
}

} // namespace testsupport
