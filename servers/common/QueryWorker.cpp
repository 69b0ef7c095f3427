/*
 * Runs one job at a time from a repeating timer that each tick stops again. A start only stores
 * the action and enables the timer; the tick runs runAction, catching std::exception into
 * jobFailed. A start during a running job sets m_tickDeferred, and the timer is restarted once
 * that job returns.
 */
#include "servers/common/QueryWorker.h"

#include "core/helpers/mdLanguage.h"

#include <QCoreApplication>
#include <QPointer>

namespace qhs::servers {

QueryWorker::QueryWorker(int intervalMs, QObject *parent) : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &QueryWorker::TimerAction_Timer);
}

QueryWorker::~QueryWorker() = default;

void QueryWorker::startAction(qint16 action)
{
    // A job counts as pending when the timer waits or a tick was deferred; starting the same
    // action twice runs it once and reports no replacement.
    const bool pending = m_timer.isActive() || m_tickDeferred;
    const qint16 replaced = m_action;
    m_action = action;
    m_timer.start();
    if (pending && replaced != action)
        jobReplaced(replaced);
}

void QueryWorker::jobReplaced(qint16) {}

void QueryWorker::yield()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QueryWorker::jobFailed(qint16, const QString &error)
{
    raise(QStringLiteral("Message"), {FailedJobText(error)});
}

QString QueryWorker::FailedJobText(const QString &error)
{
    return mdLanguage::LoadLanguageString(3862) + error;
}

void QueryWorker::TimerAction_Timer()
{
    // Stopping first turns the repeating timer into one run per start.
    m_timer.stop();
    if (m_running) {
        // A start arrived while a job waits: run it once the running one has returned.
        m_tickDeferred = true;
        return;
    }
    // The job may yield and the worker be deleted meanwhile, for example by a deferred deletion
    // from dropWorker, so `this` is checked afterwards.
    QPointer<QueryWorker> self(this);
    m_running = true;
    const qint16 action = m_action;
    try {
        runAction(action);
    } catch (const std::exception &error) {
        if (self)
            jobFailed(action, QString::fromStdString(error.what()));
    }
    if (!self)
        return;
    m_running = false;
    if (m_tickDeferred) {
        m_tickDeferred = false;
        // The restarted tick runs m_action as it stands then, i.e. the latest start.
        m_timer.start();
    }
}

} // namespace qhs::servers
