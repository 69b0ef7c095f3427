/*
 * Streams one remote file in blocks over the session's CurlTransfer. open() installs libcurl's
 * read or write callback and pumps only until the server accepts the transfer; after that, each
 * read() or write() pumps until its block has moved. m_buffer is shared between the caller and the
 * callbacks: downloads fill it and pause libcurl when it holds enough, while uploads drain it and
 * pause when it is empty. resume() unpauses the transfer before each pump. Failures are stored
 * both here and in the session's m_error, and the destructor aborts an unclosed transfer and then
 * calls m_session.end().
 */
#include "platform/inet/FtpFile.h"

#include "platform/inet/CurlTransfer.h"

#include <QElapsedTimer>
#include <curl/curl.h>

namespace qhs::inet {

namespace {

// A reader keeps at most this much ahead of its caller before the transfer waits.
constexpr qsizetype kReadAhead = 1 << 20;
// How long a reader that closes at the end it expected waits for the transfer to end.
constexpr qint64 kEndWaitMs = 1000;

// 150 and 125 are FTP's replies for a data connection being opened or already open. Either one
// means the server took the transfer, even if no byte moves (an empty file).
bool transferBegun(const CurlTransfer &transfer)
{
    for (const QByteArray &reply : transfer.replies()) {
        if (reply.startsWith("150") || reply.startsWith("125")) {
            return true;
        }
    }
    return false;
}

} // namespace

FtpFile::FtpFile(FtpSession &session, FtpSession::OpenMode mode) : m_session(session), m_mode(mode) {}

FtpFile::~FtpFile()
{
    if (!m_closed) {
        m_session.m_transfer->abort();
        m_closed = true;
    }
    m_session.end();
}

size_t FtpFile::readCallback(char *data, size_t size, size_t count, void *self)
{
    auto *file = static_cast<FtpFile *>(self);
    file->m_started = true;
    file->m_session.m_transfer->touch();
    // Returning 0 tells libcurl the upload is complete, so that happens only after close() sets
    // m_eof. Until then, pausing keeps the transfer open until write() supplies more data.
    if (file->m_buffer.isEmpty()) {
        if (file->m_eof) {
            return 0;
        }
        file->m_paused = true;
        return CURL_READFUNC_PAUSE;
    }
    const qsizetype n = qMin(file->m_buffer.size(), qsizetype(size * count));
    memcpy(data, file->m_buffer.constData(), size_t(n));
    file->m_buffer.remove(0, n);
    return size_t(n);
}

size_t FtpFile::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *file = static_cast<FtpFile *>(self);
    file->m_started = true;
    file->m_session.m_transfer->touch();
    // The limit is the larger of the caller's request and kReadAhead. For example, a 4 MiB read
    // lets the buffer reach 4 MiB, while a 64 KiB read allows 1 MiB. A paused chunk is not
    // appended here; libcurl delivers it again after the transfer is unpaused.
    if (file->m_buffer.size() >= qMax(kReadAhead, file->m_wanted)) {
        file->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    file->m_buffer.append(data, qsizetype(size * count));
    return size * count;
}

void FtpFile::resume()
{
    // curl_easy_pause is called only after a callback has paused the transfer, so a running
    // transfer is left alone.
    if (m_paused) {
        m_paused = false;
        curl_easy_pause(m_session.m_transfer->easy(), CURLPAUSE_CONT);
    }
}

bool FtpFile::failed(const QString &what)
{
    CurlTransfer &transfer = *m_session.m_transfer;
    // A transfer that has not ended with an error, such as a write whose data could not all be
    // handed over, is reported with CURLE_SEND_ERROR.
    const int code = transfer.done() && transfer.result() != CURLE_OK ? transfer.result() : CURLE_SEND_ERROR;
    m_error = makeError(transfer, code);
    if (m_error.message.isEmpty()) {
        m_error.message = what;
    }
    m_session.m_error = m_error;
    return false;
}

bool FtpFile::open()
{
    CurlTransfer &transfer = *m_session.m_transfer;
    CURL *easy = transfer.easy();
    if (m_mode == FtpSession::OpenMode::Write) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &FtpFile::readCallback);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
    } else {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpFile::writeCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    }
    transfer.start();
    // Pumps only until the server has accepted the transfer, either through a first callback or a
    // 125/150 reply. A refusal ends the transfer with an error, which is caught below.
    transfer.pumpUntil([&] { return m_started || transferBegun(transfer); });
    if (transfer.done() && transfer.result() != CURLE_OK) {
        return failed(QStringLiteral("Cannot open the remote file"));
    }
    return true;
}

bool FtpFile::read(QByteArray &block, qint64 maxBytes)
{
    CurlTransfer &transfer = *m_session.m_transfer;
    if (m_closed || m_mode != FtpSession::OpenMode::Read) {
        return false;
    }
    m_wanted = qsizetype(maxBytes);
    // Each round unpauses and pumps until enough bytes are buffered or the callback pauses again.
    // The loop ends once maxBytes are held or the transfer has ended.
    while (m_buffer.size() < maxBytes && !transfer.done()) {
        resume();
        transfer.pumpUntil([&] { return m_buffer.size() >= maxBytes || m_paused; });
    }
    // A transfer that failed after enough bytes were buffered still hands over this block; the
    // failure is reported by a later read that comes up short.
    if (transfer.done() && transfer.result() != CURLE_OK && m_buffer.size() < maxBytes) {
        return failed(QStringLiteral("Reading the remote file failed"));
    }
    const qsizetype n = qsizetype(qMin<qint64>(maxBytes, m_buffer.size()));
    block.append(m_buffer.constData(), n);
    m_buffer.remove(0, n);
    m_moved += n;
    return true;
}

bool FtpFile::atEnd() const
{
    const CurlTransfer &transfer = *m_session.m_transfer;
    // This is false after an error, so a loop on !atEnd() has to stop on read() returning false.
    return m_buffer.isEmpty() && transfer.done() && transfer.result() == CURLE_OK;
}

bool FtpFile::write(const QByteArray &block)
{
    CurlTransfer &transfer = *m_session.m_transfer;
    if (m_closed || m_mode != FtpSession::OpenMode::Write) {
        return false;
    }
    // Once the transfer has ended, for example because the server closed it or it stalled, nothing
    // more can be sent.
    if (transfer.done()) {
        return failed(QStringLiteral("Writing the remote file failed"));
    }
    m_buffer.append(block);
    resume();
    // An empty buffer means readCallback has passed every byte to libcurl. If the pump stops first
    // (stall, closing or end), the rest is dropped and the write fails.
    transfer.pumpUntil([&] { return m_buffer.isEmpty(); });
    if (!m_buffer.isEmpty()) {
        m_buffer.clear();
        return failed(QStringLiteral("Writing the remote file failed"));
    }
    m_moved += block.size();
    return true;
}

bool FtpFile::close()
{
    if (m_closed) {
        return !m_error.isError();
    }
    CurlTransfer &transfer = *m_session.m_transfer;
    m_closed = true;
    if (m_mode == FtpSession::OpenMode::Write) {
        // With m_eof set and the transfer unpaused, readCallback returns 0 and the upload ends.
        // finish() then waits for the final reply, so its result says whether the server took the
        // whole file.
        m_eof = true;
        resume();
        if (transfer.finish() != CURLE_OK) {
            return failed(QStringLiteral("Writing the remote file failed"));
        }
        return true;
    }
    if (!transfer.done() && m_buffer.isEmpty()) {
        // The caller read what it wanted. A file that ends there ends its transfer moments later
        // (the server's closing reply), and the session keeps its connection for the next command
        // instead of logging in again; a longer file, or a server that holds the transfer open, is
        // cut off.
        m_wanted = 0;
        resume();
        QElapsedTimer waited;
        waited.start();
        // Waits until one more byte arrives, which means the file is longer than what was read, or
        // until kEndWaitMs has passed. The transfer ending also stops the pump.
        transfer.pumpUntil([&] { return !m_buffer.isEmpty() || waited.elapsed() > kEndWaitMs; });
    }
    // Only a transfer that ended cleanly is finished, which keeps the connection. Data left over,
    // a stall or an error leads to abort(), yet a reader's close() still returns true.
    if (transfer.done() && transfer.result() == CURLE_OK) {
        transfer.finish();
    } else {
        transfer.abort();
    }
    return true;
}

} // namespace qhs::inet
