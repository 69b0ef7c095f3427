#pragma once
// Local wall-clock times of many UTC moments in one zone. Each conversion through the zone costs a
// lookup of its rules (the system zone may read its file again); between two of the zone's
// transitions the offset is the same, so it is looked up once per such span.
#include <QDateTime>
#include <QTimeZone>

#include <vector>

namespace qhs {

class LocalClock
{
public:
    explicit LocalClock(const QTimeZone &zone);

    // The wall-clock date and time at `utcSeconds` after 1970-01-01 00:00 UTC, as mdUTC::UTCToLocal
    // gives them, held in a UTC value: a local-time value would ask the system's zone again.
    QDateTime At(qint64 utcSeconds);

private:
    struct Span
    {
        qint64 from; // first second of the span (UTC)
        qint64 to;   // first second after it
        int offset;  // seconds east of UTC
    };

    QTimeZone m_zone;
    std::vector<Span> m_spans;
};

} // namespace qhs
