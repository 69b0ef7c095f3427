#include "platform/component/SpareProcesses.h"

#include "platform/component/ApplicationChild.h"
#include "platform/component/ServerProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTimer>

#include <sys/wait.h>

namespace qhs::component {

namespace {

// How long after a spare was taken (or ended) a new one starts.
constexpr int SpareDelayMs = 1000;

// Whether the child has not ended: asked of the system, since Qt learns of a child's end only on a
// later turn of the event loop. Leaves the child to Qt to reap.
bool stillRunning(const QProcess &process)
{
    const qint64 pid = process.processId();
    if (process.state() == QProcess::NotRunning || pid <= 0)
        return false;
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0)
        return false;
    return info.si_pid == 0;
}

// The spares of one application object, one per program, its child.
class SparePool : public QObject
{
public:
    // The pool of the running application, on its thread only; null otherwise, and after the
    // application began to go.
    static SparePool *get()
    {
        return applicationChild<SparePool>(QStringLiteral("qhs.component.spares"),
                                           [](QCoreApplication *app) { return new SparePool(app); });
    }

    ~SparePool() override
    {
        // Each spare ends at the end of its input; its process object goes only once it has.
        for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
            process->disconnect(this);
            if (process->state() != QProcess::NotRunning)
                awaitServerEnd(*process, ServerEndGraceMs);
        }
    }

    QProcess *take(const QString &classId, const QString &programPath)
    {
        QProcess *taken = nullptr;
        const auto found = m_spares.constFind(programPath);
        if (found != m_spares.constEnd()) {
            const Spare spare = *found;
            m_spares.erase(found);
            spare.process->disconnect(this);
            if (spare.classId == classId && spare.environment == QProcessEnvironment::systemEnvironment() &&
                spare.folder == QDir::currentPath() && stillRunning(*spare.process)) {
                taken = spare.process;
                taken->setParent(nullptr);
            } else {
                end(spare.process);
            }
        }
        want(classId, programPath, false);
        return taken;
    }

    void readyNow(const QString &classId, const QString &programPath)
    {
        // A replacement that was waiting stays one: a program that cannot start is tried once more.
        const bool replacement = m_wanted.take(programPath).replacement;
        start(classId, programPath, replacement);
    }

    void setKeep(bool keep)
    {
        m_keep = keep;
        if (!keep)
            endAll();
    }

private:
    explicit SparePool(QCoreApplication *app) : QObject(app)
    {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_quitting = true;
            endAll();
        });
        m_startTimer.setSingleShot(true);
        m_startTimer.setInterval(SpareDelayMs);
        connect(&m_startTimer, &QTimer::timeout, this, &SparePool::startWanted);
    }

    struct Spare
    {
        QProcess *process;
        QString classId;
        QProcessEnvironment environment;
        QString folder;
        bool replacement; // started for a spare that ended
    };
    struct Wanted
    {
        QString classId;
        bool replacement;
    };

    // A new spare starts a while after it is wanted: started at once, its loading ran beside the
    // start of the work that took the last one (the TV-list server's beside the window's build) and
    // slowed it.
    void want(const QString &classId, const QString &programPath, bool replacement)
    {
        m_wanted.insert(programPath, {classId, replacement});
        if (!m_startTimer.isActive())
            m_startTimer.start();
    }

    void startWanted()
    {
        const QHash<QString, Wanted> wanted = std::exchange(m_wanted, {});
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            start(it->classId, it.key(), it->replacement);
    }

    void start(const QString &classId, const QString &programPath, bool replacement)
    {
        if (!m_keep || m_quitting || programEnding() || m_spares.contains(programPath))
            return;
        auto *process = new QProcess(this);
        connect(process, &QProcess::finished, this, [this, process] { ended(process); });
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended(process);
        });
        // Listed before it starts: a start that fails at once is reported inside.
        m_spares.insert(programPath, {process, classId, QProcessEnvironment::systemEnvironment(),
                                      QDir::currentPath(), replacement});
        if (!startServerProgram(*process, classId, programPath)) {
            m_spares.remove(programPath);
            delete process;
        }
    }

    // A spare ended (killed, crashed, or its program could not start): it is replaced once, so that
    // a program that cannot start is not started again and again.
    void ended(QProcess *process)
    {
        process->disconnect(this);
        process->deleteLater();
        for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
            if (it->process != process)
                continue;
            if (!it->replacement)
                want(it->classId, it.key(), true);
            m_spares.erase(it);
            return;
        }
    }

    // Ends a spare that is not handed out: without input it ends at once.
    static void end(QProcess *process) { endServerProcess(process, ProcessEnd::Release); }

    void endAll()
    {
        m_wanted.clear();
        const QHash<QString, Spare> spares = std::exchange(m_spares, {});
        for (const Spare &spare : spares)
            end(spare.process);
    }

    QHash<QString, Spare> m_spares;  // by program path
    QHash<QString, Wanted> m_wanted; // by program path
    QTimer m_startTimer;
    bool m_keep = true;
    bool m_quitting = false;
};

} // namespace

QProcess *takeSpareProcess(const QString &classId, const QString &programPath)
{
    SparePool *pool = SparePool::get();
    return pool ? pool->take(classId, programPath) : nullptr;
}

void readySpareProcess(const QString &classId, const QString &programPath)
{
    if (SparePool *pool = SparePool::get())
        pool->readyNow(classId, programPath);
}

void keepSpareProcesses(bool keep)
{
    if (SparePool *pool = SparePool::get())
        pool->setKeep(keep);
}

} // namespace qhs::component
