#pragma once
// Runs one libcurl easy handle on a multi handle and waits for it while the Qt event loop keeps
// running, so windows, timers and incoming calls are served during a blocking call. Also detects a
// stalled transfer: no byte moved for Timeouts::stallMs.
#include "platform/inet/InetTypes.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <functional>

typedef void CURL;
typedef void CURLM;

namespace qhs::inet {

class CurlTransfer
{
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    CURL *easy() const { return m_easy; }

    // Resets the easy handle's options (the connection cache of the multi handle is kept) and sets
    // the common ones: no signals, no proxy, the time-outs, and the header/activity callbacks.
    void reset(const Timeouts &timeouts);

    // Adds the handle and pumps until `until` returns true or the transfer ends.
    void start();
    void pumpUntil(const std::function<bool()> &until);
    // Pumps until the transfer ends, then removes the handle; returns the libcurl result.
    int finish();
    // Removes the handle at once, ending an unfinished transfer.
    void abort();

    bool running() const { return m_added && !m_done; }
    bool done() const { return m_done; }
    // The transfer was ended because the waiting thread's event loops were told to end (the program
    // closes): whatever the server does, nothing waits for it then.
    bool closing() const { return m_closing; }
    int result() const { return m_result; }
    bool stalled() const { return m_stalled; }

    // Called from the data callbacks: a byte moved.
    void touch() { m_lastActivity.restart(); }

    // Server reply lines seen since the last reset (FTP replies, HTTP header lines).
    const QList<QByteArray> &replies() const { return m_replies; }
    QByteArray lastReply() const { return m_replies.isEmpty() ? QByteArray() : m_replies.last(); }
    const char *errorBuffer() const { return m_errorBuffer; }

    // Closes every cached connection (FTP: logs out).
    void dropConnections();

    // Lets the event loop run once, if there is one. False when the calling thread's event loops were
    // told to end (the program closes): a new loop then returns at once without running.
    static bool yieldToEventLoop();

private:
    static size_t headerCallback(char *data, size_t size, size_t count, void *self);

    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    bool m_added = false;
    bool m_done = false;
    bool m_stalled = false;
    bool m_closing = false;
    int m_result = 0;
    int m_stallMs = 60000;
    QElapsedTimer m_lastActivity;
    QList<QByteArray> m_replies;
    char m_errorBuffer[256 + 1] = {};
};

// The error of a finished transfer: libcurl's code and text, with the server's last reply.
InetError makeError(const CurlTransfer &transfer, int code);

} // namespace qhs::inet
