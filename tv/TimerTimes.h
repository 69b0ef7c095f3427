#pragma once
// Time arithmetic of the timer list and the timer dialogs. The receiver keeps timers as UTC seconds
// since 1970 and a duration; the dialogs show local wall-clock times. Every function takes the zone
// so tests can pin it; the dialogs pass the system zone.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>
#include <optional>

namespace qhs::tv::TimerTimes {

// The largest number of seconds a timer time or length may have: the instant it gives stays within
// the years the dialogs and the list can show (up to 9999). Larger values are unreadable.
inline constexpr qint64 MaxSeconds = 253402300799;

// A decimal seconds text of the receiver ("1200000000", " 900 "); nothing for any other text and
// for a value beyond +-MaxSeconds.
std::optional<qint64> ParseSeconds(const QString &text);

// start + duration, or nothing when the sum lies beyond +-MaxSeconds.
std::optional<qint64> StopSeconds(qint64 startSeconds, qint64 durationSeconds);

// The local wall-clock time of the instant `seconds` after 1 January 1970 00:00 UTC.
QDateTime LocalFromSeconds(qint64 seconds, const QTimeZone &zone);

// The local stop of a programme: the instant start + duration shown on the local clock, so a
// programme across a clock change keeps its real length. Invalid when the sum is out of range.
QDateTime LocalStop(qint64 startSeconds, qint64 durationSeconds, const QTimeZone &zone);

// Which instant a wall-clock time in the hour repeated in autumn stands for.
enum class Repeated { Earlier, Later };

// Seconds since 1970 (UTC) of a local wall-clock time, to the minute's second given. A time in
// the hour skipped when clocks go forward is read with the offset before the change; in the hour
// repeated in autumn `repeated` picks the daylight-saving (earlier) or the standard (later) instant.
qint64 SecondsFromLocal(const QDateTime &local, const QTimeZone &zone, Repeated repeated = Repeated::Earlier);

// The date of `date` at the hour and minute of `time`, seconds 0: what the picker pairs hold.
QDateTime PickerDateTime(const QDate &date, const QTime &time);

// Start and duration of a timer from its local start and stop. A recurring timer whose stop lies
// before its start ends the next day; a one-time timer's duration is the plain difference. A time
// in the repeated autumn hour is read so the recording covers both readings: the start as the
// earlier instant, the stop as the later one (a stop shown after the clocks went back is not cut
// an hour short).
struct StartAndDuration
{
    qint64 start = 0;
    qint64 duration = 0;
};
StartAndDuration TimerSpan(const QDateTime &localStart, const QDateTime &localStop, bool recurring,
                           const QTimeZone &zone);

// A time cell of the timer list: "dd.MM.yyyy - hh:mm" for single timers, "hh:mm" for repeating
// ones; empty for a seconds text that is no number or out of range.
QString ListTimeText(const QString &secondsText, const QString &addSecondsText, bool single,
                     const QTimeZone &zone);

} // namespace qhs::tv::TimerTimes
