#include "platform/component/ServerProcesses.h"

#include "platform/component/ApplicationChild.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/InheritedDescriptors.h"
#include "platform/component/SpareProcesses.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <algorithm>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qhs::component {

namespace {

// At most this much of a released server's grace is waited for when the program quits meanwhile.
constexpr int ExitGraceMs = 500;

const char InputClosedKey[] = "qhs.component.inputClosed";

// The program ends the server: its end is no news, whatever it had answered.
void closeInput(QProcess &process)
{
    process.setProperty(InputClosedKey, true);
    process.closeWriteChannel();
}

// The application's server processes and whether the program is ending; the application's child.
class ServerProcessSet : public QObject
{
public:
    // The set of the running application, on its thread only; null otherwise, and once the
    // application began to go.
    static ServerProcessSet *get()
    {
        return applicationChild<ServerProcessSet>(
            QStringLiteral("qhs.component.processes"),
            [](QCoreApplication *app) { return new ServerProcessSet(app); });
    }

    bool ending() const { return m_ending || m_allEnded; }

    void started(QProcess *process, const QString &classId)
    {
        m_started.erase(std::remove_if(m_started.begin(), m_started.end(),
                                       [](const Started &entry) { return entry.process.isNull(); }),
                        m_started.end());
        m_started.append({process, outlivesRelease(classId)});
    }

    // Owns a process that ends: the application waits for it when it quits or goes.
    void adopt(QProcess *process, ProcessEnd how)
    {
        process->setParent(this);
        const QDeadlineTimer grace(ServerEndGraceMs);
        // The frames still buffered (the release, a cancel before it) are written by the event
        // loop; when the program ends first, they are written before it ends, and the server has
        // the rest of its grace to end by itself (cleaning up) before it is killed.
        if (how == ProcessEnd::Release) {
            connect(qApp, &QCoreApplication::aboutToQuit, process, [process, grace] {
                const QDeadlineTimer wait = std::min(grace, QDeadlineTimer(ExitGraceMs));
                if (process->bytesToWrite() > 0)
                    process->waitForBytesWritten(int(wait.remainingTime()));
                process->waitForFinished(int(wait.remainingTime()));
            });
        }
        // The process objects go with this set's children: each server ends first.
        connect(this, &QObject::destroyed, process,
                [process, grace] { awaitServerEnd(*process, int(grace.remainingTime())); });
    }

    void endAll()
    {
        // For good: the program files are being replaced.
        m_allEnded = true;
        keepSpareProcesses(false);
        QList<QPointer<QProcess>> ending;
        for (const Started &entry : std::as_const(m_started)) {
            if (!entry.process || entry.process->state() == QProcess::NotRunning)
                continue;
            // A server that lives on its own is the user's window and goes on; its idle spare,
            // ended above, is this set's now and is waited for.
            if (!entry.ownLifetime || entry.process->parent() == this) {
                // All are told first, so they end side by side.
                closeInput(*entry.process);
                ending.append(entry.process);
            }
        }
        const QDeadlineTimer grace(ServerEndGraceMs);
        // Each wait reports that process's end to its owner at once, which may let it go (later).
        for (const QPointer<QProcess> &process : std::as_const(ending))
            if (process)
                awaitServerEnd(*process, int(grace.remainingTime()));
    }

private:
    explicit ServerProcessSet(QCoreApplication *app) : QObject(app)
    {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_ending = false; });
    }

    // The program quits with QCoreApplication::quit, which sends the application a Quit event.
    // From then no loop of this thread runs until the application's loop has returned (Qt then
    // says aboutToQuit); once a loop runs again, the program goes on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !m_ending) {
            m_ending = true;
            QMetaObject::invokeMethod(
                this, [this] { m_ending = false; }, Qt::QueuedConnection);
        }
        return false;
    }

    struct Started
    {
        QPointer<QProcess> process;
        bool ownLifetime;
    };
    QList<Started> m_started;
    bool m_ending = false;
    bool m_allEnded = false; // endServerProcesses: the installer waits or runs
};

// Set up with the application, so that it sees a quit before any server was asked for.
void setUpServerProcessSet()
{
    ServerProcessSet::get();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(setUpServerProcessSet)

bool startServerProgram(QProcess &process, const QString &classId, const QString &programPath)
{
    if (programEnding())
        return false;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setReadChannel(QProcess::StandardOutput);
    process.setChildProcessModifier(closeOnExecAllButStandard());
    if (ServerProcessSet *set = ServerProcessSet::get())
        set->started(&process, classId);
    process.start(programPath, {QStringLiteral("--component"), classId}, QIODevice::ReadWrite);
    // The child has run it; what it holds is not kept for the process's life.
    process.setChildProcessModifier({});
    return true;
}

void endServerProcess(QProcess *process, ProcessEnd how)
{
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->closeWriteChannel();
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (how == ProcessEnd::LiveOn) {
        // No parent and no kill timer: the handle is only dropped when the server ends while this
        // program still runs; if this program ends first, the server goes on by itself.
        process->setParent(nullptr);
        return;
    }
    if (how == ProcessEnd::Kill)
        process->kill();
    if (ServerProcessSet *set = ServerProcessSet::get())
        set->adopt(process, how);
    QTimer::singleShot(ServerEndGraceMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void awaitServerEnd(QProcess &process, int graceMs)
{
    closeInput(process);
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished();
    }
}

bool inputClosedByProgram(const QProcess &process)
{
    return process.property(InputClosedKey).toBool();
}

bool programEnding()
{
    if (QCoreApplication::closingDown())
        return true;
    const ServerProcessSet *set = ServerProcessSet::get();
    return set && set->ending();
}

void endServerProcesses()
{
    if (ServerProcessSet *set = ServerProcessSet::get())
        set->endAll();
}

} // namespace qhs::component

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QHS_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QHS_THREAD_SANITIZER 1
#endif

#ifdef QHS_THREAD_SANITIZER
// Only in a build with ThreadSanitizer. Qt starts a child with clone(CLONE_VM | CLONE_VFORK), which
// the sanitizer's clone handles like a fork: its child-side step then runs in this program's memory
// and takes the parent thread's state away (clang's run-time library stops on its own check at the
// first server start). Such a clone becomes a fork here, which the sanitizer follows; Qt's child
// step writes to its pipe, not to this memory, so it works the same in a copy.
extern "C" int clone(int (*run)(void *), void *stack, int flags, void *argument, ...) noexcept
{
    va_list more;
    va_start(more, argument);
    pid_t *parentTid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    pid_t *childTid = va_arg(more, pid_t *);
    va_end(more);
    constexpr int VforkLike = CLONE_VM | CLONE_VFORK;
    if ((flags & VforkLike) == VforkLike && (flags & ~(VforkLike | CLONE_PIDFD | CSIGNAL)) == 0 &&
        (flags & CSIGNAL) == SIGCHLD) {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(run(argument));
        if (pid > 0 && (flags & CLONE_PIDFD)) {
            const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
            if (pidfd < 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                return -1;
            }
            *reinterpret_cast<int *>(parentTid) = pidfd;
        }
        return pid;
    }
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto real = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    return real(run, stack, flags, argument, parentTid, tls, childTid);
}
#endif
