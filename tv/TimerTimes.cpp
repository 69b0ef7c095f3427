/*
 * Converts between the receiver's seconds since the epoch and local dates and times in a given
 * zone. Seconds are read leniently and bounded by MaxSeconds, and StopSeconds guards start plus
 * duration against overflow. SecondsFromLocal resolves repeated and skipped local hours. TimerSpan
 * uses it to turn picker times into a start and a duration, moving a recurring timer's stop to a
 * later day when it falls before the start.
 */
#include "tv/TimerTimes.h"

#include "core/helpers/mdUTC.h"

namespace qhs::tv::TimerTimes {

namespace {

bool inRange(qint64 seconds)
{
    return seconds >= -MaxSeconds && seconds <= MaxSeconds;
}

} // namespace

std::optional<qint64> ParseSeconds(const QString &text)
{
    bool ok = false;
    // Integer text is tried first; if that fails, decimal text such as "1700000000.7" is truncated
    // toward zero to 1700000000.
    qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        // The receiver writes whole seconds; a fraction is cut to the second.
        const double real = text.trimmed().toDouble(&ok);
        // The range test runs on the double before the cast, so no out-of-range value is converted
        // to qint64. A NaN fails the comparison.
        if (!ok || !(real >= double(-MaxSeconds) && real <= double(MaxSeconds)))
            return std::nullopt;
        value = qint64(real);
    }
    if (!inRange(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> StopSeconds(qint64 startSeconds, qint64 durationSeconds)
{
    // Both parts may come unchecked from a caller: an overflowing sum is as unreadable as a big one.
    qint64 stop = 0;
    // The compiler builtin reports an overflowing sum instead of letting it wrap.
    if (__builtin_add_overflow(startSeconds, durationSeconds, &stop) || !inRange(stop))
        return std::nullopt;
    return stop;
}

QDateTime LocalFromSeconds(qint64 seconds, const QTimeZone &zone)
{
    return mdUTC::UTCToLocal(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), zone);
}

QDateTime LocalStop(qint64 startSeconds, qint64 durationSeconds, const QTimeZone &zone)
{
    const std::optional<qint64> stop = StopSeconds(startSeconds, durationSeconds);
    return stop ? LocalFromSeconds(*stop, zone) : QDateTime();
}

qint64 SecondsFromLocal(const QDateTime &local, const QTimeZone &zone, Repeated repeated)
{
    const QList<QDateTime> candidates = mdUTC::LocalToUTC(local, zone);
    // A repeated hour gives more than one candidate: Later takes the last one, and any other
    // choice takes the first.
    if (!candidates.isEmpty())
        return (repeated == Repeated::Later ? candidates.last() : candidates.first()).toSecsSinceEpoch();
    // Skipped hour: read the wall-clock time with the offset in force a day earlier, before the change.
    const qint64 wall = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
    const int offsetBefore = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(wall - 86400, Qt::UTC));
    return wall - offsetBefore;
}

QDateTime PickerDateTime(const QDate &date, const QTime &time)
{
    // Seconds and milliseconds from the time picker are dropped.
    return QDateTime(date, QTime(time.hour(), time.minute(), 0));
}

StartAndDuration TimerSpan(const QDateTime &localStart, const QDateTime &localStop, bool recurring,
                           const QTimeZone &zone)
{
    StartAndDuration span;
    span.start = SecondsFromLocal(localStart, zone);
    qint64 stop = SecondsFromLocal(localStop, zone, Repeated::Later);
    // With start 22:00 and stop 01:00 on the same day, the stop moves one day ahead, giving a
    // duration of 10800 seconds. A one-time timer keeps its stop unchanged.
    if (recurring && stop < span.start) {
        // The weekday timer's stop time lies on the next day.
        QDateTime nextDay = localStop;
        while (stop < span.start) {
            nextDay = nextDay.addDays(1);
            stop = SecondsFromLocal(nextDay, zone, Repeated::Later);
        }
    }
    span.duration = stop - span.start;
    return span;
}

QString ListTimeText(const QString &secondsText, const QString &addSecondsText, bool single,
                     const QTimeZone &zone)
{
    const std::optional<qint64> start = ParseSeconds(secondsText);
    if (!start)
        return {};
    std::optional<qint64> seconds = start;
    // Only a null text skips the addition. An empty but non-null text fails ParseSeconds and gives
    // an empty cell.
    if (!addSecondsText.isNull()) {
        const std::optional<qint64> add = ParseSeconds(addSecondsText);
        if (!add)
            return {};
        seconds = StopSeconds(*start, *add);
        if (!seconds)
            return {};
    }
    const QDateTime local = LocalFromSeconds(*seconds, zone);
    // Single timers show date and time, and others show only the time of day.
    return local.toString(single ? QStringLiteral("dd.MM.yyyy - HH:mm") : QStringLiteral("HH:mm"));
}

} // namespace qhs::tv::TimerTimes
