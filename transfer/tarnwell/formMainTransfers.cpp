// The row's transfers: each part in turn, the next data connection's PORT going out as a part's data
// ends, and the search for the slices past the row's count.
#include "transfer/tarnwell/formMain.h"

#include <cerrno>

namespace qhs::tarnwell {

void formMain::judgeFirstNext()
{
    if (m_nextCode < 0)
        return;
    // judgeNext sets m_nextAnswer itself: the answer goes in as a copy.
    const QString answer = m_nextAnswer;
    judgeNext(aCount + 1, std::exchange(m_nextCode, -1), answer, m_nextLine);
}

qint64 formMain::PartSizeHook(qint64)
{
    return m_partSize;
}

void formMain::judgeNext(int n, qint16 code, const QString &reply, const QString &line)
{
    m_nextPart = n;
    m_nextAnswer.clear();
    m_nextBySize = false;
    if (n > kLastPart) {
        m_next = Next::None;
        return;
    }
    const QString name = shownName(remotePart(aSourceFileName, n));
    if (code == 0) {
        m_next = Next::Failed;
        m_nextReason =
            answeredOutOfStep() ? text(4400) : text(4704).arg(shownName(remotePart(aSourceFileName, n - 1)));
        return;
    }
    const DecimalCount size = DownloadMeasure::SizeAnswer(reply.trimmed());
    if (code == 213 && (size.taken() || size.outOfRange())) {
        // An empty name is where a recording's slices end; a size out of range refuses the row.
        m_nextBySize = true;
        m_next = size.taken() && size.value == 0 ? Next::None : Next::Found;
        m_nextAnswer = reply.trimmed();
        return;
    }
    if (code == 550) {
        m_nextBySize = true;
        m_next = Next::None;
        return;
    }
    // Busy or a local error: nobody can tell whether it is there.
    if (code >= 400 && code <= 499) {
        m_next = Next::Failed;
        m_nextReason = text(4703).arg(QStringLiteral("SIZE ") + name, line);
        return;
    }
    nextWithoutSize(n);
}

void formMain::nextWithoutSize(int n)
{
    // A receiver without SIZE: the row's own listing tells, else a RETR on the chance.
    m_nextPart = n;
    m_nextAnswer.clear();
    m_nextBySize = false;
    if (n > kLastPart)
        m_next = Next::None;
    else if (!m_measure->hasListing())
        m_next = Next::OnChance;
    else
        m_next = m_measure->listed(remoteName(remotePart(aSourceFileName, n))) ? Next::Found : Next::None;
}

void formMain::DataEndedHook()
{
    const int n = m_partInHand;
    bool another = n < aCount;
    QStringList ahead;
    if (n >= aCount && m_nextPart == n + 1) {
        another = m_next == Next::Found || m_next == Next::OnChance;
        // The question for the slice after it goes with the PORT: its answer comes in this wait.
        if (m_next == Next::Found && m_nextBySize && n + 2 <= kLastPart) {
            ahead.append(QStringLiteral("SIZE ") + remotePart(aSourceFileName, n + 2));
            m_nextAsked = true;
        }
    }
    m_portSent = another && FtpListenAhead(ahead);
    if (another && !m_portSent)
        m_nextAsked = false;
}

bool formMain::receivePart(PartFile &part, const QString &remote, int n)
{
    m_partInHand = n;
    m_partSize = m_measure->partMeasure(n);
    m_portSent = false;
    m_opening = &part;
    const bool received = FTPGetFile(part.target(), remote, part, aBytes, n, m_partSize);
    m_opening = nullptr;
    m_measure->received(n, lastPartBytes());
    return received;
}

QString formMain::partFailure(const PartFile &part, const QString &remote) const
{
    if (part.createErrno != 0)
        return fileFailure(part.createErrno, part.target());
    if (part.writeErrno != 0)
        return fileFailure(part.writeErrno, part.target());
    // Every reply after it would have been read as another command's.
    if (answeredOutOfStep())
        return text(4400);
    // The receiver serves the session no further: it is busy, whatever became of the part.
    if (turnedAway())
        return text(4421);
    const QString name = shownName(remote);
    if (lastPartShort())
        return shortReason(m_measure->partShort(m_partInHand));
    // Busy or a local error: the part may well be there.
    if (lastRetrCode() >= 400 && lastRetrCode() <= 499)
        return text(4703).arg(name, lastReplyLine());
    // The receiver kept the data connection silent for its whole time-out.
    if (dataTimedOut())
        return m_lastError + QLatin1Char(' ') + name;
    // No answer to RETR at all: the session is gone, the part may well be there.
    if (lastRetrCode() == 0 && !gboolFTPError)
        return text(3112) + name;
    if (!gboolFTPError) // the receiver does not have this part
        return text(3102) + name;
    if (!sockCmd.isConnected())
        return text(3112) + name;
    return (m_lastError.isEmpty() ? text(2305) : m_lastError) + QLatin1Char(' ') + name;
}

bool formMain::transferParts(PartFile &eventPart, PartFile &recording, bool &eventReceived, bool &eventBroken)
{
    if (!m_sizesRead && !m_sizesAsked)
        askSizes();
    // The row's count is where the slices begin: past it the receiver is asked for each next one.
    judgeFirstNext();
    for (int n = 0; n <= aCount || aCount >= PartMainFile; ++n) {
        if (gBoolFTPCancel)
            return true;
        if (outOfRange())
            return false;
        Next next = Next::Found;
        if (n > aCount) {
            judgeFirstNext();
            if (m_nextPart != n)
                nextWithoutSize(n);
            next = m_next;
            if (next == Next::None)
                return true;
            if (next == Next::Failed) {
                m_reason = m_nextReason;
                return false;
            }
            if (next == Next::Found)
                m_measure->addSlice(remoteName(remotePart(aSourceFileName, n)), m_nextAnswer, true);
            // The question for the slice after it came back with the last transfer's end.
            if (std::exchange(m_nextAsked, false)) {
                QString reply;
                const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
                judgeNext(n + 1, code, reply, lastReplyLine());
                if (code == 0) { // the session is gone with the question
                    m_reason = m_nextReason;
                    return false;
                }
            }
            if (outOfRange())
                return false;
        }
        const QString remote = remotePart(aSourceFileName, n);
        PartFile &part = n == PartEventFile ? eventPart : recording;
        // A recording's name of 254 or 255 bytes leaves no room for its event file's name.
        if (n == PartEventFile && NameTooLong(eventPart.target())) {
            emit ErrorMessage(text(3114) + fileFailure(ENAMETOOLONG, eventPart.target()));
            continue;
        }
        if (receivePart(part, remote, n)) {
            eventReceived = eventReceived || n == PartEventFile;
            if (next == Next::OnChance) {
                // An empty transfer of a name on the chance is where the slices end.
                if (lastPartBytes() == 0)
                    return true;
                m_measure->addSlice(remoteName(remote), QString(), false);
                nextWithoutSize(n + 1);
            }
            continue;
        }
        if (gBoolFTPCancel)
            return true;
        // Refused as missing: the receiver has no such slice.
        if (next == Next::OnChance && !gboolFTPError && lastRetrCode() == 550 && !answeredOutOfStep())
            return true;
        const bool transient = lastRetrCode() >= 400 && lastRetrCode() <= 499;
        if (n == PartEventFile && !answeredOutOfStep()) {
            // A recording without an event file is normal; a broken or refused one is told, the
            // recording goes on, and the job does not count as done.
            if (gboolFTPError || transient || part.createErrno != 0 || part.writeErrno != 0) {
                eventBroken = true;
                emit ErrorMessage(text(3114) + partFailure(part, remote));
            }
            eventPart.discard();
            continue;
        }
        // Any part missing or broken ends the job: a recording with a hole is no recording.
        m_reason = partFailure(part, remote);
        // A slice that came short on a session still in step: the answers after the transfers tell
        // whether the receiver cut it or holds no more of it now.
        if (lastPartShort() && part.createErrno == 0 && part.writeErrno == 0 && sockCmd.isConnected() &&
            settleAhead()) {
            m_measure->stoppedShort(n);
            return true;
        }
        return false;
    }
    return true;
}

bool formMain::settleAhead()
{
    // What went out with the short part's end for the next transfer is answered before anything else.
    QString reply;
    if (std::exchange(m_nextAsked, false) && FtpGetResultTo(ReplyTo::Size, reply) == 0)
        return false;
    if (!std::exchange(m_portSent, false))
        return true;
    const bool listened = FtpListen();
    sockData.abort();
    return listened;
}

} // namespace qhs::tarnwell
