// The raw FTP engine's data connection: its port, a file's transfer with the job's progress, and
// the folder listing.
#include "transfer/engine/RawFtpEngine.h"

#include "core/helpers/ByteSizeText.h"
#include "transfer/engine/RawFtpEngineSupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>

#include <cmath>
#include <utility>
#include <vector>

namespace qhs::transfer {

using namespace ftpengine;

namespace {

// The longest folder listing that is read (a folder of thousands of recordings takes a few hundred KB).
constexpr qsizetype kMaxListing = 16 * 1024 * 1024;

} // namespace

bool RawFtpEngine::FtpListenAhead(const QStringList &before)
{
    m_portAhead = openDataPort(before);
    return m_portAhead;
}

bool RawFtpEngine::FtpListen()
{
    // A port opened ahead has its PORT and TYPE I on the way already: only their replies are read.
    if (!std::exchange(m_portAhead, false) && !openDataPort())
        return false;
    if (!EarlierRepliesHook()) {
        sockData.abort();
        return false;
    }
    QString reply;
    const qint16 port = FtpGetResultTo(ReplyTo::Port, reply);
    const qint16 type = port == 0 ? 0 : FtpGetResultTo(ReplyTo::Type, reply);
    if (port != 200 || type != 200) {
        sockData.abort();
        return false;
    }
    return true;
}

QStringList RawFtpEngine::FtpPortAhead()
{
    m_portAhead = listenForData();
    return m_portAhead ? portCommands() : QStringList();
}

bool RawFtpEngine::listenForData()
{
    // Listen only where the server reaches us, and take the data connection only from the
    // server itself: nobody else on the network can feed or read the transfer.
    sockData.setLocalAddress(sockCmd.localAddress());
    sockData.setAcceptOnlyFrom(sockCmd.peerAddress());
    sockData.setBufferSize(giBufferSize);
    sockData.setLocalPort(0);
    sockData.setTimeout(dataTimeoutMs);
    if (sockData.listen() == 0)
        return true;
    sockData.abort();
    return false;
}

QStringList RawFtpEngine::portCommands() const
{
    return {QStringLiteral("PORT ") + sockData.portCommandAddress(), QStringLiteral("TYPE I")};
}

bool RawFtpEngine::openDataPort(const QStringList &before)
{
    if (!listenForData())
        return false;
    // Both commands go out at once: a receiver a few milliseconds away answers them in one wait.
    if (!FtpSendCommands(before + portCommands())) {
        sockData.abort();
        return false;
    }
    return true;
}

bool RawFtpEngine::FTPGetFile(const QString &strLocalFile, const QString &strRemoteFile, QFile &fWriteHandle,
                              qint64 dblByteToDownload, int iCount, qint64 partSize)
{
    gboolFTPError = false;
    m_lastRetrCode = 0;
    m_partBytes = 0;
    m_partShort = false;
    m_dataTimedOut = false;
    if (strLocalFile.isEmpty() || strRemoteFile.isEmpty())
        return false;
    if (!FtpListen()) {
        // A server that turned the session away is busy; nothing is wrong with the data connection.
        emit ErrorMessage(text(m_turnedAway ? 4421 : 2301));
        gboolFTPError = true;
        return false;
    }
    QString started;
    m_lastRetrCode = FtpSendCommands({QStringLiteral("RETR ") + strRemoteFile})
                         ? FtpGetResultTo(ReplyTo::TransferStart, started)
                         : qint16(0);
    if (m_lastRetrCode != 150 && m_lastRetrCode != 125) {
        sockData.abort();
        return false;
    }
    if (!acceptDataConnection()) {
        sockData.abort();
        QString ignored;
        if (!gBoolFTPCancel)
            gboolFTPError = true;
        // A server that never connected within the data connection's time-out is not given the
        // control connection's as well: the session ends here.
        if (m_dataTimedOut) {
            sockCmd.abort();
            emit ErrorMessage(text(2301));
        } else {
            transferReply(ignored);
        }
        if (gBoolFTPCancel)
            emit Message(text(2304));
        return false;
    }

    // A local file that is not open yet is made now that its data starts.
    if (!fWriteHandle.isOpen() && !OpenLocalFileHook(fWriteHandle)) {
        sockData.abort();
        gboolFTPError = true;
        QString ignored;
        FtpGetResultTo(ReplyTo::TransferEnd, ignored);
        emit Message(text(2305));
        return false;
    }

    bool result = true;
    if (iCount == PartEventFile || iCount == PartMainFile) {
        fWriteHandle.resize(0);
        fWriteHandle.seek(0);
        m_startTick.start();
        sngRate = 0;
    } else {
        fWriteHandle.seek(fWriteHandle.size());
    }
    StatusTimerHook(true);

    m_ofText = text(472); // looked up once per part, not for every progress text
    // The file gets each piece as soon as it is read.
    const DataEnd end = readData([&](const char *data, int count) {
        if (fWriteHandle.write(data, count) != count)
            return false;
        gdblBytesDone += count;
        m_partBytes += count;
        if (dblByteToDownload != 0)
            updateProgress(dblByteToDownload);
        return true;
    });
    if (end == DataEnd::ReadFailed || end == DataEnd::NotTaken) {
        result = false;
        gboolFTPError = true;
        if (end == DataEnd::ReadFailed)
            emit ErrorMessage(text(2302));
    }
    formatProgress();

    StatusTimerHook(false);
    if (!fWriteHandle.flush()) {
        result = false;
        gboolFTPError = true;
    }

    sockData.abort();
    // What comes after this part goes out now, so that its replies come with this part's end.
    if (end == DataEnd::Closed && !gBoolFTPCancel && result)
        DataEndedHook();
    QString finalReply;
    qint16 finalCode = 0;
    if (m_dataTimedOut)
        sockCmd.abort(); // one time-out for the silent data connection, not another for its reply
    else
        finalCode = transferReply(finalReply);
    // A server that ends the data connection early says so here (or no longer answers at all):
    // the part is then incomplete, whatever the data connection showed.
    if (result && !gBoolFTPCancel && finalCode != 226 && finalCode != 250) {
        result = false;
        gboolFTPError = true;
        emit ErrorMessage(text(2302));
    }
    // A data connection that closed early is no whole part, even when the server confirms it. A
    // file still being written (a running recording) has grown since: all of it is taken.
    partSize = PartSizeHook(partSize);
    if (result && !gBoolFTPCancel && partSize >= 0 && m_partBytes < partSize) {
        result = false;
        gboolFTPError = true;
        m_partShort = true;
    }
    // Whether the file was received the owner says, once it is whole; a part only tells its end.
    if (gboolFTPError)
        emit Message(text(2305));
    else if (gBoolFTPCancel)
        emit Message(text(2304));
    return result;
}

RawFtpEngine::DataEnd RawFtpEngine::readData(const std::function<bool(const char *, int)> &take,
                                             const QDeadlineTimer &deadline)
{
    // One read takes up to eight buffers' worth: every system call is costly, and a read returns
    // only what has arrived anyway.
    const int blockSize = qBound(1, giBufferSize, 32767) * kBuffersPerRead;
    std::vector<char> block(static_cast<size_t>(blockSize));
    m_messageClock.invalidate();
    // The data socket is read in short slices, so a cancel is served within a fraction of a second
    // even while the server sends nothing; only dataTimeoutMs without any byte is a failure.
    sockData.setTimeout(kReadSliceMs);
    const auto restore = qScopeGuard([this] { sockData.setTimeout(dataTimeoutMs); });
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        processMessagesDuringTransfer(false);
        const int count = sockData.read(block.data(), blockSize);
        if (count == -1 && isTimeout(sockData)) {
            if (gBoolFTPCancel) {
                FtpCancel();
                return DataEnd::Cancelled;
            }
            if (quiet.elapsed() < dataTimeoutMs && !deadline.hasExpired()) {
                processMessagesDuringTransfer(true);
                continue;
            }
            m_dataTimedOut = quiet.elapsed() >= dataTimeoutMs;
        }
        quiet.restart();
        if (count == -1)
            return DataEnd::ReadFailed;
        if (count < 1)
            return DataEnd::Closed;
        if (!take(block.data(), count))
            return DataEnd::NotTaken;
        // Data that keeps coming past the deadline is no answer within it.
        if (deadline.hasExpired())
            return DataEnd::ReadFailed;
        if (gBoolFTPCancel) {
            FtpCancel();
            return DataEnd::Cancelled;
        }
        processMessagesDuringTransfer(false);
    }
}

qint16 RawFtpEngine::transferReply(QString &reply)
{
    if (!gBoolFTPCancel)
        return FtpGetResultTo(ReplyTo::TransferEnd, reply);
    // After a cancel the server gets a moment to answer; one that stalls loses the connection.
    sockCmd.setTimeout(kCancelReplyMs);
    const qint16 code = FtpGetResultTo(ReplyTo::TransferEnd, reply);
    sockCmd.setTimeout(controlTimeoutMs);
    if (code == 0)
        sockCmd.abort();
    return code;
}

bool RawFtpEngine::FtpList(const QString &strFolder, QByteArray &listing, int waitMs)
{
    // A listing is an extra: a server that does not send it within waitMs is not waited for, and
    // the session goes on without it.
    listing.clear();
    m_listingTimedOut = false;
    const QDeadlineTimer deadline(waitMs);
    if (!FtpListen())
        return false;
    if (!FtpSendCommands(
            {strFolder.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + strFolder})) {
        sockData.abort();
        return false;
    }
    QString reply;
    const qint16 code = replyBefore(deadline, ReplyTo::TransferStart, reply);
    bool whole = false;
    if (code == 150 || code == 125) {
        whole = acceptDataConnection(deadline) && readData(
                                                      [&listing](const char *data, int count) {
                                                          if (listing.size() + count > kMaxListing)
                                                              return false;
                                                          listing.append(data, count);
                                                          return true;
                                                      },
                                                      deadline) == DataEnd::Closed;
    }
    sockData.abort();
    qint16 finalCode = code;
    if (code == 150 || code == 125) {
        // The final reply gets a moment even where the data came at the last moment.
        finalCode = replyBefore(deadline.hasExpired() ? QDeadlineTimer(kCancelReplyMs) : deadline,
                                ReplyTo::TransferEnd, reply);
    }
    if (finalCode == 0 && sockCmd.isConnected() && !m_stopWaits) {
        // The server is late with its answer: whatever it still says about the listing would be
        // read as another command's reply, so the session ends here.
        m_listingTimedOut = true;
        sockCmd.abort();
    }
    if (whole && (finalCode == 226 || finalCode == 250))
        return true;
    listing.clear();
    return false;
}

bool RawFtpEngine::acceptDataConnection(const QDeadlineTimer &deadline)
{
    // The server's data connection is awaited in short slices like the data reads: a cancel is
    // served while a firewall keeps the server from reaching us.
    sockData.setTimeout(kReadSliceMs);
    const auto restore = qScopeGuard([this] { sockData.setTimeout(dataTimeoutMs); });
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (sockData.accept())
            return true;
        if (gBoolFTPCancel || !sockData.isListening() || deadline.hasExpired())
            return false;
        if (waited.elapsed() >= dataTimeoutMs) {
            m_dataTimedOut = true;
            return false;
        }
        processMessagesDuringTransfer(true);
    }
}

void RawFtpEngine::updateProgress(qint64 dblByteToDownload)
{
    m_progressTotal = dblByteToDownload;
    m_elapsedMs = m_startTick.isValid() ? m_startTick.elapsed() : 0;
    if (m_elapsedMs != 0) {
        sngRate = (sngRate + (double(gdblBytesDone) / 1024.0) / (double(m_elapsedMs) / 1000.0)) / 2.0;
        if (sngRate > 0) {
            // More bytes than announced (the event file counts too) leave nothing to wait for.
            m_remainSeconds =
                qMax(0.0, (double(dblByteToDownload) / 1024.0 - double(gdblBytesDone) / 1024.0) / sngRate);
            m_remainKnown = true;
        }
    }
    m_progressDirty = true;
}

void RawFtpEngine::formatProgress()
{
    // The texts are made from the latest figures only when someone can see them: before messages
    // are processed and when the part ends.
    if (!m_progressDirty)
        return;
    m_progressDirty = false;
    strTimeElapsed = FormatSeconds(qint64(std::rint(double(m_elapsedMs) / 1000.0)));
    if (m_remainKnown)
        strTimeRemain = FormatSeconds(qint64(std::rint(m_remainSeconds)));
    gstrPercent =
        QString::number(qint64(std::llround(double(gdblBytesDone) / double(m_progressTotal) * 100.0)));
    gstrBytes = FormatByteSize(gdblBytesDone) + m_ofText + FormatByteSize(m_progressTotal);
}

void RawFtpEngine::processMessagesDuringTransfer(bool now)
{
    // Messages are served every few milliseconds rather than after every block: often enough
    // for the status timer and a cancel, without costing the transfer its speed.
    if (!now && m_messageClock.isValid() && m_messageClock.elapsed() < 5)
        return;
    formatProgress();
    processMessages();
    m_messageClock.start();
}

void RawFtpEngine::FtpCancel()
{
    if (sockData.isBusy())
        sockData.setAction(qhs::socket::BlockingSocket::ActionAbort);
}

QString RawFtpEngine::FormatByteSize(const QString &text)
{
    if (text.isEmpty())
        return {};
    return ByteSizeText(QLocale::c().toDouble(text.trimmed()), 2);
}

QString RawFtpEngine::FormatByteSize(qint64 bytes)
{
    return FormatByteSize(QString::number(bytes));
}

QString RawFtpEngine::FormatSeconds(qint64 s)
{
    const qint64 hours = s / 3600;
    const qint64 minutes = (s % 3600) / 60;
    const qint64 seconds = (s % 3600) % 60;
    const auto two = [](qint64 v) {
        return v < 0 ? QString::number(v) : QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

} // namespace qhs::transfer