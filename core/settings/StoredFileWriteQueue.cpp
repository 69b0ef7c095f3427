/*
 * A single thread, started by the first job and owned by a function-local static Writer, drains a
 * queue of write jobs in order. add and run share the queue, the count of jobs not yet written and
 * the ending flag under one mutex. The count going from 0 to 1 begins a TerminationHold; its
 * return to 0 ends it and wakes those waiting. Each job's report is posted to the application's
 * thread, where the owner's QPointer is checked.
 */
#include "core/settings/StoredFileWriteQueue.h"

#include "core/settings/SaveOnUnload.h"
#include "core/settings/TerminationHold.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace qhs::StoredFileWriteQueue {

namespace {

struct Job
{
    QPointer<QObject> owner;
    std::function<Report()> write;
};

class Writer
{
public:
    ~Writer()
    {
        // The program ends: what was handed over is still written.
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(Job job)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        // One hold spans any run of jobs, however many queue up behind each other.
        if (m_unwritten++ == 0)
            TerminationHold::Begin();
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

    void waitUntilWritten()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_written.wait(guard, [this] { return m_unwritten == 0; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        for (;;) {
            // With ending set, the loop still writes every queued job and returns only once the
            // queue is empty.
            m_wake.wait(guard, [this] { return m_ending || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // The write runs without the lock, so add can queue more jobs meanwhile.
            guard.unlock();
            deliver(std::move(job.owner), job.write());
            guard.lock();
            if (--m_unwritten == 0) {
                TerminationHold::End();
                m_written.notify_all();
            }
        }
    }

    // The report runs on the window's thread; whether its owner still stands is asked there. What
    // the saves have to tell beyond it (a file set aside) is told after it.
    static void deliver(QPointer<QObject> owner, Report report)
    {
        QCoreApplication *application = QCoreApplication::instance();
        // With no application object there is no thread to run the report on, and it is dropped.
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [owner = std::move(owner), report = std::move(report)] {
                // The QPointer turns null once the owner is destroyed, so a closed window's report
                // is skipped; the notices are shown either way.
                if (owner && report)
                    report();
                mdSettings::ShowNotices(QApplication::activeWindow());
            },
            Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<Job> m_jobs;
    int m_unwritten = 0; // handed over and not yet written
    bool m_ending = false;
    std::thread m_thread;
};

Writer &writer()
{
    static Writer instance;
    return instance;
}

} // namespace

void Add(QObject *owner, std::function<Report()> write)
{
    writer().add({QPointer<QObject>(owner), std::move(write)});
}

void WaitUntilWritten()
{
    writer().waitUntilWritten();
}

} // namespace qhs::StoredFileWriteQueue
