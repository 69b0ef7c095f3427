/*
 * Drives one libcurl easy handle through a private multi handle. reset() clears the per-request
 * state and sets the common options, and start() attaches the handle. pumpUntil() then alternates
 * event-loop turns, curl_multi_perform and short polls until the transfer ends, a predicate holds,
 * the program closes or the stall limit passes. finish() or abort() detaches the handle. The flags
 * m_done, m_stalled and m_closing, together with m_result, are what makeError reads to choose its
 * message, and the header callback keeps every nonblank reply line so the server's last reply can
 * be quoted.
 */
#include "platform/inet/CurlTransfer.h"

#include "platform/ui/DoEvents.h"

#include <curl/curl.h>
#include <mutex>

namespace qhs::inet {

namespace {

// Upper bound on each curl_multi_poll wait, so the event loop gets a turn at least this often even
// when no socket is ready.
constexpr int kPollMs = 10;

// curl_global_init runs once per process, before the first handle is made, even when transfers are
// built on several threads.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlTransfer::CurlTransfer()
{
    globalInit();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
}

CurlTransfer::~CurlTransfer()
{
    abort();
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
}

void CurlTransfer::reset(const Timeouts &timeouts)
{
    // Detaches any running transfer first, so the handle is out of the multi handle before its
    // options are cleared and no earlier result survives into the next request.
    abort();
    curl_easy_reset(m_easy);
    m_done = false;
    m_stalled = false;
    m_closing = false;
    m_result = CURLE_OK;
    m_stallMs = timeouts.stallMs;
    m_replies.clear();
    // makeError adds the buffer's text only when it is nonempty, so a stale message from the
    // previous request must not remain.
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::headerCallback);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
}

size_t CurlTransfer::headerCallback(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    transfer->touch();
    // Header lines arrive with their CR LF. Trimming them and dropping blank ones keeps the empty
    // end-of-headers line out of m_replies, so lastReply() is a real reply. Returning the full
    // size tells libcurl every byte was taken.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (!line.isEmpty()) {
        transfer->m_replies.append(line);
    }
    return size * count;
}

void CurlTransfer::start()
{
    // A second start() while the handle is attached changes nothing.
    if (m_added) {
        return;
    }
    m_done = false;
    m_stalled = false;
    m_closing = false;
    m_result = CURLE_OK;
    curl_multi_add_handle(m_multi, m_easy);
    m_added = true;
}

void CurlTransfer::pumpUntil(const std::function<bool()> &until)
{
    // Time the caller spent between calls is not a stall.
    m_lastActivity.restart();
    while (m_added && !m_done) {
        // Asked first, so that a request made while the program closes sends nothing.
        if (!yieldToEventLoop()) {
            abort();
            m_closing = true;
            return;
        }
        int stillRunning = 0;
        curl_multi_perform(m_multi, &stillRunning);
        int queued = 0;
        // Every queued message is drained, but only a DONE for this easy handle ends the pump and
        // supplies the result.
        while (CURLMsg *msg = curl_multi_info_read(m_multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy) {
                m_done = true;
                m_result = msg->data.result;
            }
        }
        // The predicate is checked right after perform, so state changed by a callback in this
        // round is seen before the thread waits again.
        if (m_done || (until && until())) {
            return;
        }
        // Example: with stallMs 60000, a transfer whose callbacks last called touch() 60001 ms ago
        // ends as CURLE_OPERATION_TIMEDOUT. The handle stays attached until finish() or abort()
        // removes it.
        if (m_lastActivity.elapsed() > m_stallMs) {
            m_stalled = true;
            m_done = true;
            m_result = CURLE_OPERATION_TIMEDOUT;
            return;
        }
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
}

int CurlTransfer::finish()
{
    // With an empty predicate, the pump stops only on the transfer's end, a stall or the program
    // closing. In the closing case abort() has already cleared m_added.
    pumpUntil({});
    if (m_added) {
        curl_multi_remove_handle(m_multi, m_easy);
        m_added = false;
    }
    return m_result;
}

void CurlTransfer::abort()
{
    if (m_added) {
        curl_multi_remove_handle(m_multi, m_easy);
        m_added = false;
        // Only an unfinished transfer is marked as aborted. A finished one, including one ended by
        // a stall, keeps its own result.
        if (!m_done) {
            m_done = true;
            m_result = CURLE_ABORTED_BY_CALLBACK;
        }
    }
}

void CurlTransfer::dropConnections()
{
    abort();
    // Cleaning up the multi handle closes its cached connections; the new multi handle starts with
    // none.
    curl_multi_cleanup(m_multi);
    m_multi = curl_multi_init();
}

bool CurlTransfer::yieldToEventLoop()
{
    return ui::DoEvents();
}

InetError makeError(const CurlTransfer &transfer, int code)
{
    InetError error;
    error.code = code;
    if (code == CURLE_OK) {
        return error;
    }
    // Closing is checked before stalled, and both take the place of libcurl's own text because
    // that text would only describe the abort or the time-out code.
    if (transfer.closing()) {
        error.message = QStringLiteral("The operation was stopped: the program is ending");
    } else if (transfer.stalled()) {
        error.message = QStringLiteral("The operation timed out: no data for too long");
    } else {
        error.message = QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
        const QString detail = QString::fromUtf8(transfer.errorBuffer()).trimmed();
        if (!detail.isEmpty() && detail != error.message) {
            error.message += QStringLiteral(" (") + detail + u')';
        }
    }
    const QByteArray last = transfer.lastReply();
    // Only a reply of at least three characters starting with 4 or 5 is attached. For example,
    // "550 No such file" is kept, but "226 Transfer complete" is not.
    if (last.size() >= 3 && (last[0] == '4' || last[0] == '5')) {
        error.serverResponse = QString::fromLatin1(last);
    }
    return error;
}

} // namespace qhs::inet
