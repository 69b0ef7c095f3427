/*
 * Runs the server end of the component channel. runComponentServer checks the "--component"
 * arguments, moves the channel off standard output onto a close-on-exec descriptor, makes standard
 * input non-blocking and hands both to a ServerChannel driven by the Qt event loop. The channel's
 * notifier feeds bytes into a FrameReader, and pump runs the messages in order: Create builds the
 * single object, Call goes to it, and Release ends the process. The object's events and call
 * errors are written back as frames. A RemoteAutomation argument calls back over the same channel
 * and blocks in callback until its reply arrives.
 */
#include "platform/component/ServerHost.h"

#include "platform/component/Sanitizer.h"
#include "platform/component/Wire.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#ifdef QHS_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace qhs::component {

namespace {

// A server ends through _exit, which skips the leak check the sanitizer build runs at a normal
// exit: it runs here instead, and a leak ends the process with the sanitizer's exit code.
void checkLeaksBeforeExit()
{
#ifdef QHS_ADDRESS_SANITIZER
    __lsan_do_leak_check();
#endif
}

// A call argument that is a map holding only this key stands for a client automation object, and
// its value is the target id.
const QString AutomationKey = QStringLiteral("qhs.automation");

class ServerChannel;

// A client object seen from the server: every member call travels back and waits for the reply.
class RemoteAutomation : public AutomationObject
{
public:
    RemoteAutomation(ServerChannel *channel, quint32 target) : m_channel(channel), m_target(target) {}
    QVariant invoke(const QString &member, const QVariantList &args) override;

private:
    // Not owned. The channel outlives it, since the process ends inside endProcess.
    ServerChannel *m_channel;
    quint32 m_target;
};

class ServerChannel : public QObject
{
public:
    ServerChannel(const QHash<QString, ServerFactory> &classes, int in, int out)
        : m_classes(classes), m_in(in), m_out(out), m_notifier(in, QSocketNotifier::Read)
    {
        // Each readiness drains every available byte first, then runs the complete messages.
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            readAvailable();
            pump();
        });
    }

    // Blocks the event loop. It writes a Callback frame with a fresh id, then polls standard input
    // itself until the Reply with that id arrives, leaving other messages queued. An error reply,
    // or CallbackTimeoutMs without an answer, throws ComponentError to the object.
    QVariant callback(quint32 target, const QString &member, const QVariantList &args)
    {
        Message message;
        message.kind = MessageKind::Callback;
        message.id = m_nextCallId++;
        message.target = target;
        message.name = member;
        message.args = args;
        write(message);

        QElapsedTimer waited;
        waited.start();
        while (true) {
            auto &queue = m_reader.queue();
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                // A Release seen while waiting ends the process even in the middle of the object's
                // call. clientGone still runs first.
                if (it->kind == MessageKind::Release)
                    endProcess();
                if (it->kind == MessageKind::Reply && it->id == message.id) {
                    const Message reply = std::move(*it);
                    queue.erase(it);
                    // Messages read during the wait bypassed the notifier and would otherwise sit
                    // until more bytes arrive, so a zero timer runs them from the loop.
                    schedulePump();
                    if (!reply.error.isEmpty())
                        throw ComponentError(reply.error);
                    return reply.args.value(0);
                }
            }
            // For example, after 12000 ms have passed, poll waits at most 18000 ms. An interrupted
            // or expired poll just rechecks the queue and the remaining time.
            const qint64 left = CallbackTimeoutMs - waited.elapsed();
            if (left <= 0) {
                schedulePump();
                throw ComponentError(QStringLiteral("The client did not answer the call of %1").arg(member));
            }
            pollfd fd{m_in, POLLIN, 0};
            if (::poll(&fd, 1, int(left)) > 0)
                readAvailable();
        }
    }

private:
    void readAvailable()
    {
        // Reads until the non-blocking descriptor reports EAGAIN. A bad frame ends the process
        // with code 3, and end of input or any other read error ends it with code 0.
        char buffer[65536];
        while (true) {
            const ssize_t n = ::read(m_in, buffer, sizeof buffer);
            if (n > 0) {
                if (!m_reader.append(QByteArray(buffer, n))) {
                    std::fprintf(stderr, "component server: %s\n", qPrintable(m_reader.error()));
                    endProcess(3);
                }
                continue;
            }
            if (n == 0)
                endProcess(); // the client is gone
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            endProcess();
        }
    }

    void schedulePump()
    {
        if (m_reader.hasMessage())
            QTimer::singleShot(0, this, [this] { pump(); });
    }

    // Runs the queued messages in arrival order; a call that yields to the event loop may run the
    // following ones from a nested pump, which takes them from the same queue.
    void pump()
    {
        while (m_reader.hasMessage()) {
            const Message message = m_reader.take();
            switch (message.kind) {
            case MessageKind::Create:
                create(message.name, message.args);
                break;
            case MessageKind::Call:
                dispatchCall(message);
                break;
            case MessageKind::Release:
                endProcess();
                break;
            default:
                break; // a late reply of a call that timed out
            }
        }
    }

    void create(const QString &classId, const QVariantList &settings)
    {
        const auto factory = m_classes.constFind(classId);
        // Only one object exists per process. A second Create or an unknown class writes a
        // CallError named Create and exits with code 1 without calling clientGone.
        if (m_object || factory == m_classes.constEnd()) {
            Message error;
            error.kind = MessageKind::CallError;
            error.name = QStringLiteral("Create");
            error.error = QStringLiteral("This program serves no class %1").arg(classId);
            write(error);
            checkLeaksBeforeExit();
            ::_exit(1);
        }
        m_object = (*factory)();
        // Events raised inside callerSettings are not forwarded, because the raised connection is
        // made afterwards.
        m_object->callerSettings(settings);
        connect(m_object.get(), &ServerObject::raised, this,
                [this](const QString &name, const QVariantList &args) {
                    Message event;
                    event.kind = MessageKind::Event;
                    event.name = name;
                    event.args = args;
                    write(event);
                });
        Message created;
        created.kind = MessageKind::Created;
        created.name = classId;
        write(created);
    }

    void dispatchCall(const Message &message)
    {
        try {
            if (!m_object)
                throw ComponentError(QStringLiteral("No object has been created"));
            QVariantList args;
            args.reserve(message.args.size());
            // Only a map whose single key is AutomationKey becomes a RemoteAutomation. Every other
            // argument passes unchanged, including maps with more keys.
            for (const QVariant &arg : message.args) {
                const QVariantMap map = arg.toMap();
                if (arg.metaType() == QMetaType::fromType<QVariantMap>() && map.size() == 1 &&
                    map.contains(AutomationKey))
                    args.append(toVariant(
                        std::make_shared<RemoteAutomation>(this, map.value(AutomationKey).toUInt())));
                else
                    args.append(arg);
            }
            // The result is dropped. The client hears of a call only through the events it raises
            // or, for any std::exception, a CallError with its text.
            m_object->call(message.name, args);
        } catch (const std::exception &error) {
            Message failure;
            failure.kind = MessageKind::CallError;
            failure.name = message.name;
            failure.error = QString::fromLocal8Bit(error.what());
            write(failure);
        }
    }

    void write(const Message &message)
    {
        QByteArray frame;
        // A message that cannot be encoded is replaced by a CallError under the same name, so the
        // client still learns of it.
        try {
            frame = encodeFrame(message);
        } catch (const ComponentError &error) {
            Message failure;
            failure.kind = MessageKind::CallError;
            failure.name = message.name;
            failure.error = error.message();
            frame = encodeFrame(failure);
        }
        const char *data = frame.constData();
        qsizetype left = frame.size();
        // The frame may go out in pieces. A full pipe gets up to a second per poll for room, and a
        // closed or failing pipe ends the process.
        while (left > 0) {
            const ssize_t n = ::write(m_out, data, size_t(left));
            if (n > 0) {
                data += n;
                left -= n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd fd{m_out, POLLOUT, 0};
                ::poll(&fd, 1, 1000);
            } else {
                endProcess(); // the client is gone
            }
        }
    }

public:
    // Ends the process once the object has cleaned up after itself.
    [[noreturn]] void endProcess(int code = 0)
    {
        // m_ending keeps clientGone from running twice when its own cleanup reaches endProcess
        // again, for example through a failed write.
        if (m_object && !m_ending) {
            m_ending = true;
            m_object->clientGone();
        }
        std::fflush(stderr);
        checkLeaksBeforeExit();
        ::_exit(code);
    }

private:
    QHash<QString, ServerFactory> m_classes;
    int m_in;
    int m_out;
    QSocketNotifier m_notifier;
    FrameReader m_reader;
    std::unique_ptr<ServerObject> m_object;
    quint32 m_nextCallId = 1;
    bool m_ending = false;
};

QVariant RemoteAutomation::invoke(const QString &member, const QVariantList &args)
{
    return m_channel->callback(m_target, member, args);
}

// Started by hand, a server would wait for a client that never comes: say who starts it.
int refuseStartByHand(const QStringList &arguments)
{
    // Accepts "--component" as the first argument when a non-empty class id follows. Further
    // arguments are allowed.
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--component") &&
        !arguments.at(2).isEmpty())
        return 0;
    std::fprintf(
        stderr,
        "%s: this server is started by QuillhavenSuite when it needs it; it does not run on its own.\n",
        qPrintable(QFileInfo(arguments.value(0)).fileName()));
    return 2;
}

} // namespace

int refuseStartByHand(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return refuseStartByHand(arguments);
}

int runComponentServer(QCoreApplication &app, const QHash<QString, ServerFactory> &classes)
{
    if (const int refused = refuseStartByHand(app.arguments()))
        return refused;
    // With SIGPIPE ignored, a write to a departed client fails with an error that write turns into
    // endProcess instead of a signal death.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard output is the channel; anything else printed goes to standard error.
    // Not inherited: a program the server starts (a message box) must not hold the channel open.
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "component server: cannot set up the channel\n");
        return 2;
    }
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // readAvailable depends on the O_NONBLOCK set just above to stop at EAGAIN rather than block
    // the loop.
    ServerChannel channel(classes, STDIN_FILENO, out);
    app.exec();
    // If the loop returns, the process still ends through endProcess, so this function never
    // returns here.
    channel.endProcess();
}

} // namespace qhs::component
