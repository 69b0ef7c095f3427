// A tiny component server for the component layer's tests.
#include "platform/component/ServerHost.h"
#include "tests/platform/component/TestServerObject.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <unistd.h>

using namespace qhs::component;
using qhs::component::testserver::QhsTestServer;

namespace {

// Writes bytes that are no message on the channel and then stays alive.
[[noreturn]] void misbehave(const QByteArray &bytes)
{
    (void)!::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size()));
    QThread::sleep(20);
    std::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString classId = app.arguments().value(2);
    if (classId == "QhsTestGarbage")
        misbehave("Segmentation fault (core dumped)\n");
    if (classId == "QhsTestStall")
        misbehave(QByteArray("QHSC\0\0\0\x40partial", 15));
    return runComponentServer(app, {{"QhsTestServer", [] { return std::make_unique<QhsTestServer>(); }}});
}
