#pragma once
// The receiver's folder listing, read on an FTP session of its own beside the job's transfers: a
// listing that comes late never shares a session with a transfer, so none of its bytes lands in a
// file and none of its replies is read as another command's, and it costs the transfers no round
// trip. Everything of it ends by its deadline; the session is closed, never brought back in step.
#include "transfer/engine/RawFtpEngine.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qhs::tarnwell {

class ListingSession
{
public:
    // Logs in with the job's session data and asks LIST for `folder`, on a thread of its own.
    ListingSession(const qhs::transfer::RawFtpEngine &job, const QString &folder,
                   const QDeadlineTimer &deadline);
    // Ends the session's waits and joins its thread.
    ~ListingSession();
    ListingSession(const ListingSession &) = delete;
    ListingSession &operator=(const ListingSession &) = delete;

    // Waits up to `ms` for the session to end; true once it has.
    bool waitFor(int ms);
    // The listing, when it came whole; false when it was refused, failed or not there by the deadline.
    bool listing(QByteArray &out) const;
    // The session ended without the listing because its deadline came.
    bool timedOut() const;

private:
    void run(QString folder, QDeadlineTimer deadline);

    qhs::transfer::RawFtpEngine m_engine;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_whole = false;
    bool m_timedOut = false;
    QByteArray m_listing;
    std::thread m_thread;
};

} // namespace qhs::tarnwell
