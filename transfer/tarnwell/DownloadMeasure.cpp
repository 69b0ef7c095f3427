#include "transfer/tarnwell/DownloadMeasure.h"

#include "platform/inet/FtpListing.h"

#include <QSet>

#include <algorithm>

namespace qhs::tarnwell {

namespace {

// A size measures only when it counts some bytes.
qint64 measuring(qint64 size)
{
    return size > 0 ? size : -1;
}

} // namespace

DecimalCount DownloadMeasure::SizeAnswer(QStringView text)
{
    return DecimalCount::Read(text, 0, kMostBytes);
}

QString DownloadMeasure::RowOutOfRange(qint64 rowBytes, const QList<qint64> &rowSlices, qint64 rowEvent)
{
    const auto outside = [](qint64 size, qint64 least) { return size < least || size > kMostBytes; };
    if (outside(rowBytes, 0))
        return QString::number(rowBytes);
    for (const qint64 size : rowSlices)
        if (outside(size, 0))
            return QString::number(size);
    if (rowEvent != kNotGiven && outside(rowEvent, -1))
        return QString::number(rowEvent);
    return {};
}

DownloadMeasure::DownloadMeasure(QList<QByteArray> names, qint64 rowBytes, QList<qint64> rowSlices,
                                 qint64 rowEvent)
    : m_names(std::move(names)), m_rowBytes(rowBytes), m_rowSlices(std::move(rowSlices)),
      m_rowEvent(rowEvent), m_rowLastSlice(int(m_names.size()) - 1)
{
}

bool DownloadMeasure::rowListed() const
{
    return m_rowEvent != kNotGiven && m_rowSlices.size() >= m_names.size() - 1;
}

QHash<QByteArray, qint64> DownloadMeasure::listedSizes(const QByteArray &listing)
{
    QHash<QByteArray, qint64> sizes;
    QSet<QByteArray> twice;
    for (const qhs::inet::FtpEntry &entry : qhs::inet::ParseFtpListing(listing)) {
        if (entry.isDirectory || entry.isLink)
            continue;
        // Read as a SIZE answer is: past the range, past 64 bits or not, refuses the job alike.
        const DecimalCount size = DecimalCount::Read(QByteArrayView(entry.sizeText), 0, kMostBytes);
        if (!size.taken()) {
            const qsizetype part = m_names.indexOf(entry.name);
            if (part >= 0 && m_outOfRangePart < 0) {
                m_outOfRangePart = int(part);
                m_outOfRangeNumber = QString::fromLatin1(entry.sizeText);
            }
            continue;
        }
        // Which of two sizes is the file's own nobody can tell: neither measures it.
        if (sizes.contains(entry.name) || twice.contains(entry.name)) {
            twice.insert(entry.name);
            sizes.remove(entry.name);
            continue;
        }
        sizes.insert(entry.name, size.value);
    }
    return sizes;
}

void DownloadMeasure::takeListing(const QByteArray &listing)
{
    m_listed = listedSizes(listing);
    m_hasListing = true;
}

void DownloadMeasure::takeEarlierListing(const QByteArray &listing)
{
    m_earlier = listedSizes(listing);
    m_hasEarlier = true;
}

qint64 DownloadMeasure::sizeAnswer(int part, const QString &answer)
{
    const DecimalCount size = SizeAnswer(answer);
    if (size.outOfRange() && m_outOfRangePart < 0) {
        m_outOfRangePart = part;
        m_outOfRangeNumber = answer;
    }
    return size.taken() ? size.value : -1;
}

void DownloadMeasure::takeSizeAnswers(const QStringList &answers)
{
    m_sizeAnswers.clear();
    for (const QString &answer : answers)
        m_sizeAnswers.append(sizeAnswer(int(m_sizeAnswers.size()), answer));
}

void DownloadMeasure::addSlice(const QByteArray &name, const QString &answer, bool answered)
{
    m_names.append(name);
    while (m_sizeAnswers.size() < m_names.size() - 1)
        m_sizeAnswers.append(-1);
    m_sizeAnswers.append(sizeAnswer(lastSlice(), answer));
    m_answeredPast = m_answeredPast || answered;
}

bool DownloadMeasure::outOfRange(int &part, QString &number) const
{
    if (m_outOfRangePart < 0)
        return false;
    part = m_outOfRangePart;
    number = m_outOfRangeNumber;
    return true;
}

void DownloadMeasure::received(int n, qint64 bytes)
{
    while (m_received.size() <= n)
        m_received.append(-1);
    m_received[n] = bytes;
}

bool DownloadMeasure::sizeAnswered() const
{
    // The slices of a recording, or the event file of a row of it alone.
    for (int n = lastSlice() >= 1 ? 1 : 0; n < m_sizeAnswers.size(); ++n)
        if (m_sizeAnswers.at(n) > 0)
            return true;
    return false;
}

bool DownloadMeasure::sizeMissing() const
{
    for (int n = 0; n < m_received.size(); ++n)
        if (m_received.at(n) > 0 && m_sizeAnswers.value(n, -1) <= 0)
            return true;
    return false;
}

void DownloadMeasure::takeSizesAfter(const QStringList &answers, const QList<int> &gone, NextAfter next)
{
    m_after.clear();
    for (const QString &answer : answers)
        m_after.append(answer.isEmpty() ? -1 : measuring(sizeAnswer(int(m_after.size()), answer)));
    m_goneAfter = gone;
    m_nextAfter = next;
}

void DownloadMeasure::takeListingAfter(const QByteArray &listing, const QByteArray &next)
{
    const QHash<QByteArray, qint64> sizes = listedSizes(listing);
    // Only what SIZE left open: a part whose SIZE said nothing, or all where none was asked.
    for (int n = 0; n <= lastSlice(); ++n) {
        while (m_after.size() <= n)
            m_after.append(-1);
        if (m_after.at(n) < 0 && !m_goneAfter.contains(n))
            m_after[n] = measuring(sizes.value(m_names.at(n), -1));
    }
    if (m_nextAfter == NextAfter::Unknown)
        m_nextAfter = sizes.value(next, 0) > 0 ? NextAfter::There : NextAfter::None;
}

qint64 DownloadMeasure::partMeasure(int n) const
{
    const qint64 row = n == 0 ? m_rowEvent : m_rowSlices.value(n - 1, -1);
    const QByteArray &name = m_names.value(n);
    // The row's own answers measure it; an earlier row's listing only where they say nothing.
    const qint64 own = std::max(measuring(m_listed.value(name, -1)), measuring(m_sizeAnswers.value(n, -1)));
    const qint64 earlier = own > 0 ? -1 : measuring(m_earlier.value(name, -1));
    return std::max({measuring(row), own, earlier});
}

bool DownloadMeasure::eventMeasured() const
{
    const QByteArray &name = m_names.value(0);
    return measuring(m_rowEvent) > 0 || measuring(m_listed.value(name, -1)) > 0 ||
           measuring(m_earlier.value(name, -1)) > 0;
}

bool DownloadMeasure::sliceMeasured(int n) const
{
    return after(n) >= 0 || partMeasure(n) > 0;
}

qint64 DownloadMeasure::shrunkTo(int n, qint64 got, qint64 measure) const
{
    // The data ended where the receiver's size after the transfers, or else SIZE before, says the file
    // ends now: the receiver sent all it has.
    const qint64 now = after(n) > 0 ? after(n) : measuring(m_sizeAnswers.value(n, -1));
    return now > 0 && now == got && now < measure ? now : -1;
}

DownloadMeasure::Short DownloadMeasure::partShort(int n) const
{
    const qint64 got = std::max<qint64>(m_received.value(n, -1), 0);
    const qint64 measure = partMeasure(n);
    const qint64 now = shrunkTo(n, got, measure);
    return {n, got, measure, now, now >= 0 ? Why::Shrank : Why::Cut};
}

bool DownloadMeasure::eventShort(Short &found) const
{
    const qint64 measure = partMeasure(0);
    const qint64 got = m_received.value(0, -1);
    if (got < 0)
        return false;
    // Its size after the transfers is its whole measure, as a slice's.
    if (const qint64 now = after(0); now >= 0) {
        if (got == now)
            return false;
        found = {0, got, now, -1, got < now ? Why::Later : Why::Smaller};
        return true;
    }
    if (m_goneAfter.contains(0)) {
        found = {0, got, 0, -1, Why::Gone};
        return true;
    }
    // As a slice's: a measure that less than arrived contradicts, and nothing after confirms it.
    if (measure > 0 && got > measure) {
        found = {0, got, measure, -1, Why::Unconfirmed};
        return true;
    }
    if (measure < 0 || got == measure)
        return false;
    found = partShort(0);
    return true;
}

bool DownloadMeasure::recordingShort(Short &found) const
{
    if (lastSlice() < 1)
        return false;
    if (m_stoppedAt >= 1) {
        found = partShort(m_stoppedAt);
        return true;
    }
    qint64 total = 0;
    qint64 longest = 0;
    QList<qint64> before; // what each slice before the last brought
    for (int n = 1; n <= lastSlice(); ++n) {
        const qint64 got = std::max<qint64>(m_received.value(n, -1), 0);
        total += got;
        longest = std::max(longest, got);
        if (n < lastSlice())
            before.append(got);
        // The receiver's size now is the slice's whole measure: more there is still being recorded,
        // less there is no size at all.
        if (const qint64 now = after(n); now >= 0) {
            if (got != now) {
                found = {n, got, now, -1, got < now ? Why::Later : Why::Smaller};
                return true;
            }
            continue;
        }
        // Without an answer after, a measure that less than arrived contradicts confirms nothing.
        const qint64 measure = partMeasure(n);
        if (measure > 0 && got > measure) {
            found = {n, got, measure, -1, Why::Unconfirmed};
            return true;
        }
        if (measure > 0 && got < measure) {
            found = partShort(n);
            return true;
        }
        // A slice that came is no longer there: the answers contradict what arrived.
        if (m_goneAfter.contains(n) && got > 0) {
            found = {n, got, 0, -1, Why::Gone};
            return true;
        }
    }
    if (m_nextAfter == NextAfter::There) {
        found = {lastSlice() + 1, total, 0, -1, Why::NextSlice};
        return true;
    }
    // The row's total is what the recording had when the row was made: one that grew meanwhile is
    // longer, never shorter.
    if (total < m_rowBytes) {
        found = {-1, total, m_rowBytes};
        return true;
    }
    // Every slice before the last has the split size: one cut short, even where a later slice makes
    // up for its bytes, is below the size most of them have, and it is the one named.
    std::sort(before.begin(), before.end());
    const qint64 most = before.isEmpty() ? 0 : before.at(before.size() / 2);
    // Where none is below that, the split size holds whole packets and is no shorter than any slice.
    const qint64 whole = (longest + kPacketBytes - 1) / kPacketBytes * kPacketBytes;
    for (const qint64 split : {most, whole}) {
        for (int n = 1; n < lastSlice(); ++n) {
            const qint64 got = std::max<qint64>(m_received.value(n, -1), 0);
            if (!sliceMeasured(n) && got < split) {
                found = {n, got, split};
                return true;
            }
        }
    }
    return false;
}

bool DownloadMeasure::grew() const
{
    // Only a recording the receiver's answers after the transfers confirm can be said to hold it all.
    if (lastSlice() < 1 || unchecked())
        return false;
    // The row was listed with fewer slices, or an earlier row's listing had fewer.
    if (m_answeredPast && (m_rowSlices.size() >= m_rowLastSlice || m_hasEarlier))
        return true;
    for (int n = 1; n <= lastSlice(); ++n) {
        // The smallest size read before the transfer: with the row, for an earlier row, by the row itself.
        qint64 earliest = -1;
        for (const qint64 size :
             {measuring(m_rowSlices.value(n - 1, -1)), measuring(m_earlier.value(m_names.value(n), -1)),
              measuring(m_listed.value(m_names.value(n), -1)), measuring(m_sizeAnswers.value(n, -1))})
            if (size > 0 && (earliest < 0 || size < earliest))
                earliest = size;
        if (earliest > 0 && after(n) > earliest)
            return true;
    }
    return false;
}

bool DownloadMeasure::unchecked() const
{
    if (m_nextAfter == NextAfter::Unknown)
        return true;
    for (int n = 1; n <= lastSlice(); ++n)
        if (after(n) < 0)
            return true;
    return false;
}

DownloadMeasure::Verdict DownloadMeasure::judge() const
{
    Verdict verdict;
    verdict.outOfRangePart = m_outOfRangePart;
    verdict.outOfRangeNumber = m_outOfRangeNumber;
    verdict.eventShort = eventShort(verdict.event);
    verdict.recordingShort = recordingShort(verdict.recording);
    verdict.grew = grew();
    verdict.unchecked = unchecked();
    return verdict;
}

} // namespace qhs::tarnwell
