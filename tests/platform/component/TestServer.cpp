// A tiny component server for the component layer's tests.
#include "platform/component/ServerHost.h"
#include "platform/component/Wire.h"
#include "tests/platform/component/TestServerObject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

void writeAll(const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            std::exit(1);
        done += n;
    }
}

QByteArray eventFrame(const QString &name, const QVariantList &args)
{
    Message event;
    event.kind = MessageKind::Event;
    event.name = name;
    event.args = args;
    return encodeFrame(event);
}

// A server the machine keeps busy: it sends an event and half of a large one, works for a few
// seconds without sending anything, sends the rest and one more event, and crashes.
[[noreturn]] void sendSlowly()
{
    const QByteArray large = eventFrame("Large", {QString(1 << 20, QChar('x'))});
    writeAll(eventFrame("Echoed", {"before"}) + large.left(large.size() / 2));
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 2500) {
    }
    writeAll(large.mid(large.size() / 2) + eventFrame("Echoed", {"after"}));
    std::abort();
}

// A server caught in a loop of its own: once asked anything, it sends its first events and half of
// a large one, and works on without end. The events are "Echoed" from the component test, or the
// messages of QHS_TESTSERVER_MESSAGES (one a line) for a class the test maps to this program.
[[noreturn]] void hangMidMessage(const QString &classId)
{
    char byte = 0;
    if (::read(STDIN_FILENO, &byte, 1) != 1)
        std::exit(0);
    QByteArray first;
    if (classId == "QhsTestBusyForever") {
        first = eventFrame("Echoed", {"before"});
    } else {
        const QStringList messages = qEnvironmentVariable("QHS_TESTSERVER_MESSAGES").split('\n');
        for (const QString &message : messages)
            first += eventFrame("Message", {message});
    }
    const QByteArray large = eventFrame("Large", {QString(1 << 16, QChar('x'))});
    writeAll(first + large.left(large.size() / 2));
    volatile unsigned spin = 0;
    for (;;)
        spin = spin + 1;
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
    if (classId == "QhsTestSlowSender")
        sendSlowly();
    if (classId == "QhsTestBusyForever" || qEnvironmentVariableIsSet("QHS_TESTSERVER_MESSAGES"))
        hangMidMessage(classId);
    return runComponentServer(app, {{"QhsTestServer", [] { return std::make_unique<QhsTestServer>(); }}});
}
