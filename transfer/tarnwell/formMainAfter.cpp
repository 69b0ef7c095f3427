// The row's batch after its transfers and its judgement.
#include "transfer/tarnwell/formMain.h"

namespace qhs::tarnwell {

bool formMain::askAfter()
{
    const int last = aCount >= PartMainFile ? m_measure->slices() : PartEventFile;
    const bool nextAsked = aCount >= PartMainFile && last + 1 <= kLastPart;
    const QByteArray nextName = nextAsked ? remoteName(remotePart(aSourceFileName, last + 1)) : QByteArray();
    // A slice that came short keeps its own reason where nothing after tells more.
    const auto lost = [this] {
        if (m_reason.isEmpty())
            m_reason = text(answeredOutOfStep() ? 4400 : 4700);
        return false;
    };
    // Without SIZE answers the listing measures what came, whatever the row's kind; where a part that
    // came has none, it measures that part beside the SIZE answers. One not answered in time is given
    // up as the listing before the transfers is, and its session with it: the row is judged without it.
    QByteArray listing;
    bool listed = false;
    if (m_measure->sizeMissing()) {
        listed = FtpList(remoteFolder(aSourceFileName), listing, kListingWaitMs);
        if (ListingTimedOut()) {
            emit Message(text(4288));
            return true;
        }
    }
    if (!m_measure->sizeAnswered()) {
        if (listed)
            m_measure->takeListingAfter(listing, nextName);
        return (keepSession ? FtpKeep() : FtpQuit()) || lost();
    }
    QStringList commands;
    for (int n = PartEventFile; n <= last + (nextAsked ? 1 : 0); ++n)
        commands.append(QStringLiteral("SIZE ") + remotePart(aSourceFileName, n));
    // QUIT's reply, or NOOP's where the session serves the next row, confirms the pairing.
    commands.append(keepSession ? QStringLiteral("NOOP") : QStringLiteral("QUIT"));
    if (!FtpSendCommands(commands))
        return lost();
    QStringList answers;
    QList<int> gone;
    using NextAfter = DownloadMeasure::NextAfter;
    NextAfter next = NextAfter::None;
    QString reply;
    for (int n = PartEventFile; n <= last + (nextAsked ? 1 : 0); ++n) {
        const qint16 code = FtpGetResultTo(ReplyTo::Size, reply);
        if (code == 0)
            return lost();
        const QString answer = code == 213 ? reply.trimmed() : QString();
        if (n <= last) {
            answers.append(answer);
            if (code == 550)
                gone.append(n);
            continue;
        }
        const DecimalCount size = DownloadMeasure::SizeAnswer(answer);
        next = size.taken()  ? (size.value > 0 ? NextAfter::There : NextAfter::None)
               : code == 550 ? NextAfter::None
                             : NextAfter::Unknown;
    }
    if (!(keepSession ? FtpKeep(true) : FtpQuit(true)))
        return lost();
    m_measure->takeSizesAfter(answers, gone, next);
    if (listed)
        m_measure->takeListingAfter(listing, nextName);
    return true;
}

bool formMain::judgeRow(bool &eventReceived, bool &eventBroken, QStringList &notes)
{
    const DownloadMeasure::Verdict verdict = m_measure->judge();
    if (verdict.outOfRangePart >= 0) {
        m_reason = text(4282).arg(shownName(remotePart(aSourceFileName, verdict.outOfRangePart)),
                                  verdict.outOfRangeNumber);
        return true;
    }
    if (eventReceived && verdict.eventShort) {
        eventReceived = false;
        eventBroken = true;
        emit ErrorMessage(text(3114) + shortReason(verdict.event));
    }
    if (aCount >= PartMainFile && verdict.recordingShort) {
        m_reason = shortReason(verdict.recording);
        return true;
    }
    if (aCount >= PartMainFile && verdict.grew)
        notes.append(text(3130));
    if (aCount >= PartMainFile && verdict.unchecked)
        notes.append(text(4284));
    return false;
}

QString formMain::shortReason(const QString &name, qint64 received, qint64 expected) const
{
    const QString numbers = FormatByteSize(received) + text(472) + FormatByteSize(expected);
    // The whole recording short of the row's total names no part: none of them may be short.
    if (name.isEmpty())
        return text(4070).arg(numbers);
    return text(3113) + name + QStringLiteral(" (") + numbers + QLatin1Char(')');
}

QString formMain::shortReason(const DownloadMeasure::Short &found) const
{
    using Why = DownloadMeasure::Why;
    const QString name =
        found.part < PartEventFile ? QString() : shownName(remotePart(aSourceFileName, found.part));
    switch (found.why) {
    case Why::Later: // the receiver has more of it now than came: a recording still being recorded
        return text(4401).arg(name, FormatByteSize(found.received), FormatByteSize(found.expected));
    case Why::NextSlice:
        return text(4701).arg(name);
    case Why::Smaller:
        return text(4702).arg(name, FormatByteSize(found.expected), FormatByteSize(found.received));
    case Why::Unconfirmed:
        return text(4706).arg(name, FormatByteSize(found.received), FormatByteSize(found.expected));
    case Why::Shrank: // all the receiver has came: the file is smaller there now, nothing was cut off
        return text(4281).arg(name, FormatByteSize(found.now), FormatByteSize(found.expected));
    case Why::Gone:
        return text(4709).arg(name);
    case Why::Cut:
        break;
    }
    return shortReason(name, found.received, found.expected);
}

bool formMain::outOfRange()
{
    int part = 0;
    QString number;
    if (!m_measure->outOfRange(part, number))
        return false;
    m_reason = text(4282).arg(shownName(remotePart(aSourceFileName, part)), number);
    return true;
}

} // namespace qhs::tarnwell
