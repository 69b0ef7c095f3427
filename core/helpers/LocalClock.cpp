#include "core/helpers/LocalClock.h"

#include "core/helpers/mdUTC.h"

#include <limits>

namespace qhs {

LocalClock::LocalClock(const QTimeZone &zone) : m_zone(zone) {}

QDateTime LocalClock::At(qint64 utcSeconds)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC);
    for (const Span &span : m_spans) {
        if (utcSeconds >= span.from && utcSeconds < span.to)
            return utc.addSecs(span.offset);
    }
    const auto convertedAlone = [&] {
        const QDateTime local = mdUTC::UTCToLocal(utc, m_zone);
        return QDateTime(local.date(), local.time(), Qt::UTC);
    };
    // A zone without transition data can't bound a span: each moment is converted on its own.
    if (!m_zone.hasTransitions())
        return convertedAlone();
    // The transitions around the moment: previous is strictly before its argument, next strictly after.
    const QTimeZone::OffsetData previous = m_zone.previousTransition(utc.addSecs(1));
    const QTimeZone::OffsetData next = m_zone.nextTransition(utc);
    Span span{previous.atUtc.isValid() ? previous.atUtc.toSecsSinceEpoch()
                                       : std::numeric_limits<qint64>::min(),
              next.atUtc.isValid() ? next.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
              m_zone.offsetFromUtc(utc)};
    if (utcSeconds < span.from || utcSeconds >= span.to) // transition data that does not bracket it
        return convertedAlone();
    m_spans.push_back(span);
    return utc.addSecs(span.offset);
}

} // namespace qhs
