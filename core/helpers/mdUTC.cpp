#include "core/helpers/mdUTC.h"

namespace qhs::mdUTC {

namespace {

// The date's fields to the second, as a zone-less value to compare wall-clock times with.
QDateTime wallClock(const QDateTime &dt)
{
    const QTime t = dt.time();
    return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

struct ZoneRule
{
    qint64 biasSecs = 0;         // UTC = local + bias
    qint64 daylightBiasSecs = 0; // the extra bias during daylight-saving time (negative east of UTC)
    bool hasDaylight = false;
};

// The zone's rule for the year around `near`, as the platform's time-zone information gives it.
ZoneRule ruleFor(const QTimeZone &zone, const QDateTime &near)
{
    ZoneRule rule;
    rule.biasSecs = -zone.standardTimeOffset(near);
    const QDateTime from = near.addDays(-366);
    const QDateTime to = near.addDays(366);
    for (const QTimeZone::OffsetData &t : zone.transitions(from, to)) {
        if (t.daylightTimeOffset != 0) {
            rule.hasDaylight = true;
            rule.daylightBiasSecs = -t.daylightTimeOffset;
            break;
        }
    }
    return rule;
}

} // namespace

QDateTime UTCToLocal(const QDateTime &utc, const QTimeZone &zone)
{
    const QDateTime converted = wallClock(utc).toTimeZone(zone);
    return QDateTime(converted.date(), converted.time());
}

QDateTime UTCToLocal(const QDateTime &utc)
{
    return UTCToLocal(utc, QTimeZone::systemTimeZone());
}

QList<QDateTime> LocalToUTC(const QDateTime &local, const QTimeZone &zone)
{
    QList<QDateTime> candidates;
    const QDateTime wanted = wallClock(local);
    const ZoneRule rule = ruleFor(zone, wanted);
    const QDateTime t0 = wanted.addSecs(rule.biasSecs);
    if (!rule.hasDaylight) {
        candidates.append(t0);
        return candidates;
    }
    for (const QDateTime &candidate :
         {t0.addSecs(rule.daylightBiasSecs), t0, t0.addSecs(-rule.daylightBiasSecs)}) {
        if (wallClock(UTCToLocal(candidate, zone)) == wanted) {
            candidates.append(candidate);
        }
    }
    return candidates;
}

QList<QDateTime> LocalToUTC(const QDateTime &local)
{
    return LocalToUTC(local, QTimeZone::systemTimeZone());
}

} // namespace qhs::mdUTC
