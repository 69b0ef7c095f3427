#pragma once
// The hidden worker of a query server (the "frmMain" of each server): it holds the job fields of
// its subclass and the timer TimerAction that only the start methods enable.
//
// A start method of the server stores its arguments in the worker's fields and calls
// startAction(n): the timer runs job n on its next tick. There is one pending job; a start before
// the tick replaces it. The tick disables the timer and runs the job, which raises Message events
// and a final event through raise(), in order. Jobs never overlap: a job that waits yields to the
// event loop (so client calls are served), and a start that arrives meanwhile runs on a tick
// after the running job has returned.
#include <QObject>
#include <QTimer>
#include <QVariantList>

namespace qhs::servers {

class QueryWorker : public QObject
{
    Q_OBJECT
public:
    explicit QueryWorker(int intervalMs, QObject *parent = nullptr);
    ~QueryWorker() override;

    // Makes `action` the pending job and enables the timer.
    void startAction(qint16 action);
    // The job of the last start; it stays after the job has run.
    qint16 iAction() const { return m_action; }
    QTimer &TimerAction() { return m_timer; }
    bool isRunningJob() const { return m_running; }

    // Serves pending events and client calls while a job waits.
    static void yield();

signals:
    // Every event of the worker; the server class passes it on to the client.
    void raised(const QString &event, const QVariantList &args);

protected:
    // Runs one job. An exception ends the job (not the process) and goes to jobFailed.
    virtual void runAction(qint16 action) = 0;
    // Reports a job that ended by an exception; the default raises Message with FailedJobText.
    virtual void jobFailed(qint16 action, const QString &error);
    // What the user reads about a job that ended by an exception: the language file's text, then
    // the exception's own.
    static QString FailedJobText(const QString &error);
    // Reports a pending job that a start of another job replaced before it ran: it never runs. The
    // job fields still hold its arguments. The default does nothing.
    virtual void jobReplaced(qint16 action);
    void raise(const QString &event, const QVariantList &args = {}) { emit raised(event, args); }

private:
    void TimerAction_Timer();

    QTimer m_timer;
    qint16 m_action = 0;
    bool m_running = false;
    bool m_tickDeferred = false;
};

} // namespace qhs::servers
