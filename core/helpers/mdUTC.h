#pragma once
// Conversion of a date and time between UTC and the PC's local time, with the zone's daylight-saving
// rules; the receiver's EPG and timers work in UTC. Dates are to the second; the milliseconds of an
// argument are ignored. The overloads taking a QTimeZone exist so tests can pin the zone.
#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace qhs::mdUTC {

// The moment `utc` (its date and time read as UTC, whatever its time spec) in local time.
QDateTime UTCToLocal(const QDateTime &utc);
QDateTime UTCToLocal(const QDateTime &utc, const QTimeZone &zone);

// Every UTC moment that shows as the local time `local` (date and time read as wall-clock time):
// none in the hour skipped when clocks go forward, two in the hour repeated when they go back (the
// daylight-saving one first), otherwise one. Callers take the first item.
QList<QDateTime> LocalToUTC(const QDateTime &local);
QList<QDateTime> LocalToUTC(const QDateTime &local, const QTimeZone &zone);

} // namespace qhs::mdUTC
