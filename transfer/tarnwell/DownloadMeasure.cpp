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

DownloadMeasure::DownloadMeasure(QList<QByteArray> names, qint64 rowBytes, QList<qint64> rowSlices,
                                 qint64 rowEvent)
    : m_names(std::move(names)), m_rowBytes(rowBytes), m_rowSlices(std::move(rowSlices)), m_rowEvent(rowEvent)
{
}

bool DownloadMeasure::rowListed() const
{
    return m_rowEvent != kNotGiven && m_rowSlices.size() >= m_names.size() - 1;
}

void DownloadMeasure::takeListing(const QByteArray &listing)
{
    m_listed.clear();
    QSet<QByteArray> twice;
    for (const qhs::inet::FtpEntry &entry : qhs::inet::ParseFtpListing(listing)) {
        if (entry.isDirectory || entry.isLink || entry.size < 0)
            continue;
        // Which of two sizes is the file's own nobody can tell: neither measures it.
        if (m_listed.contains(entry.name) || twice.contains(entry.name)) {
            twice.insert(entry.name);
            m_listed.remove(entry.name);
            continue;
        }
        m_listed.insert(entry.name, entry.size);
    }
}

void DownloadMeasure::takeSizeAnswers(const QList<qint64> &answers)
{
    m_sizeAnswers = answers;
}

void DownloadMeasure::received(int n, qint64 bytes)
{
    while (m_received.size() <= n)
        m_received.append(-1);
    m_received[n] = bytes;
}

qint64 DownloadMeasure::partMeasure(int n) const
{
    const qint64 row = n == 0 ? m_rowEvent : m_rowSlices.value(n - 1, -1);
    const qint64 listed = m_listed.value(m_names.value(n), -1);
    return std::max({measuring(row), measuring(listed), measuring(m_sizeAnswers.value(n, -1))});
}

bool DownloadMeasure::eventMeasured() const
{
    return measuring(m_rowEvent) > 0 || measuring(m_listed.value(m_names.value(0), -1)) > 0;
}

bool DownloadMeasure::sliceMeasured(int n) const
{
    const qint64 measure = partMeasure(n);
    return measure > 0 && (n == lastSlice() || m_received.value(n, -1) <= measure);
}

bool DownloadMeasure::eventShort(Short &found) const
{
    const qint64 measure = partMeasure(0);
    const qint64 got = m_received.value(0, -1);
    if (got < 0 || measure < 0 || got >= measure)
        return false;
    found = {0, got, measure};
    return true;
}

bool DownloadMeasure::recordingShort(Short &found) const
{
    if (lastSlice() < 1)
        return false;
    qint64 total = 0;
    qint64 longest = 0;
    for (int n = 1; n <= lastSlice(); ++n) {
        const qint64 got = std::max<qint64>(m_received.value(n, -1), 0);
        total += got;
        longest = std::max(longest, got);
        if (sliceMeasured(n) && got < partMeasure(n)) {
            found = {n, got, partMeasure(n)};
            return true;
        }
    }
    // The row's total is what the recording had when the row was made: one that grew meanwhile is
    // longer, never shorter.
    if (total < m_rowBytes) {
        found = {-1, total, m_rowBytes};
        return true;
    }
    // The split size holds whole packets and is no shorter than any slice.
    const qint64 split = (longest + kPacketBytes - 1) / kPacketBytes * kPacketBytes;
    for (int n = 1; n < lastSlice(); ++n) {
        const qint64 got = std::max<qint64>(m_received.value(n, -1), 0);
        if (!sliceMeasured(n) && got < split) {
            found = {n, got, split};
            return true;
        }
    }
    return false;
}

} // namespace qhs::tarnwell
