/*
 * Copies the job's login data into an engine of its own, caps its timeouts by the deadline and
 * runs connect and LIST on a separate thread. run publishes its outcome under the mutex and wakes
 * waitFor. The accessors read that outcome under the same mutex, and the destructor interrupts the
 * waits and joins the thread.
 */
#include "transfer/tarnwell/ListingSession.h"

#include <chrono>

namespace qhs::tarnwell {

ListingSession::ListingSession(const qhs::transfer::RawFtpEngine &job, const QString &folder,
                               const QDeadlineTimer &deadline)
    : m_engine(nullptr)
{
    // The engine is used by the session's thread alone; this side only ends its waits.
    m_engine.aIP = job.aIP;
    m_engine.aLogin = job.aLogin;
    m_engine.aPassword = job.aPassword;
    m_engine.aPort = job.aPort;
    m_engine.giBufferSize = job.giBufferSize;
    // At least 1 ms, so an already expired deadline still gives the engine a positive timeout.
    const int remaining = int(qMax<qint64>(1, deadline.remainingTime()));
    m_engine.controlTimeoutMs = remaining;
    m_engine.dataTimeoutMs = remaining;
    m_thread = std::thread([this, folder, deadline] { run(folder, deadline); });
}

ListingSession::~ListingSession()
{
    // Breaks any blocking wait in run before join, so destruction never waits out a full timeout.
    m_engine.StopWaits();
    m_engine.sockData.interrupt();
    m_thread.join();
}

void ListingSession::run(QString folder, QDeadlineTimer deadline)
{
    QByteArray listing;
    bool whole = false;
    if (m_engine.SockConnect() && !deadline.hasExpired())
        whole = m_engine.FtpList(folder, listing, int(qMax<qint64>(1, deadline.remainingTime())));
    // A refused or failed listing is not late; only a missed deadline or the engine's listing
    // timeout is.
    const bool late = !whole && (deadline.hasExpired() || m_engine.ListingTimedOut());
    m_engine.SockDisconnect();
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_timedOut = late;
    m_whole = whole;
    // A partial listing is never kept.
    m_listing = whole ? listing : QByteArray();
    m_ended.notify_all();
}

bool ListingSession::waitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
}

bool ListingSession::timedOut() const
{
    std::lock_guard lock(m_mutex);
    // A session still running counts as timed out.
    return !m_done || m_timedOut;
}

bool ListingSession::listing(QByteArray &out) const
{
    std::lock_guard lock(m_mutex);
    if (!m_done || !m_whole)
        return false;
    out = m_listing;
    return true;
}

} // namespace qhs::tarnwell
