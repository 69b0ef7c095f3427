// Time arithmetic of the timer list and dialogs, in a pinned zone with daylight saving.
#include "tv/TimerTimes.h"

#include <gtest/gtest.h>
#include <limits>

using namespace qhs::tv::TimerTimes;

namespace {

// Every zone-dependent case uses this zone (UTC+1 in winter, UTC+2 in summer), so the results do
// not depend on the machine's zone.
const QTimeZone Berlin("Europe/Berlin");

// A wall-clock reading built without a zone argument and with seconds at zero, the form in which
// the functions take and return local times.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// The same reading taken as UTC and turned into epoch seconds: the instant an expected value must
// equal.
qint64 utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

TEST(TimerTimesTest, EventTakeOverInWinterTime)
{
    // 1200000000 is 21:20 UTC; the winter offset of +1 shows it as 22:20, and adding 3600 seconds
    // gives a stop of 23:20.
    const QDateTime start = LocalFromSeconds(1200000000, Berlin);
    EXPECT_EQ(start, local(2008, 1, 10, 22, 20));
    EXPECT_EQ(LocalStop(1200000000, 3600, Berlin), local(2008, 1, 10, 23, 20));
}

TEST(TimerTimesTest, StopIsTheInstantAcrossClockChanges)
{
    // 01:30 summer time + 2 h of real time: the clocks went back at 03:00, so it ends at 02:30.
    const qint64 start = utc(2026, 10, 24, 23, 30);
    EXPECT_EQ(LocalFromSeconds(start, Berlin), local(2026, 10, 25, 1, 30));
    EXPECT_EQ(LocalStop(start, 7200, Berlin), local(2026, 10, 25, 2, 30));
    // 01:30 winter time + 2 h: clocks go forward at 02:00, so it ends at 04:30.
    const qint64 spring = utc(2026, 3, 29, 0, 30);
    EXPECT_EQ(LocalStop(spring, 7200, Berlin), local(2026, 3, 29, 4, 30));
    // Saving the shown times gives the real length back.
    const StartAndDuration span =
        TimerSpan(local(2026, 3, 29, 1, 30), local(2026, 3, 29, 4, 30), false, Berlin);
    // Back from the shown times: 01:30 winter is 00:30 UTC and 04:30 summer is 02:30 UTC, so the
    // duration is 7200 even though the clock readings are three hours apart.
    EXPECT_EQ(span.start, spring);
    EXPECT_EQ(span.duration, 7200);
}

TEST(TimerTimesTest, LocalTimesToSeconds)
{
    struct Case
    {
        const char *what;
        QDateTime local;
        qint64 expected;
        Repeated repeated = Repeated::Earlier;
    } cases[] = {
        {"winter", local(2008, 1, 10, 22, 20), 1200000000},
        {"summer", local(2026, 7, 1, 20, 15), utc(2026, 7, 1, 18, 15)},
        {"skipped spring hour takes the offset before the change", local(2026, 3, 29, 2, 30),
         utc(2026, 3, 29, 1, 30)},
        {"repeated autumn hour takes the summer-time reading", local(2026, 10, 25, 2, 30),
         utc(2026, 10, 25, 0, 30)},
        {"repeated autumn hour read late takes the winter-time reading", local(2026, 10, 25, 2, 30),
         utc(2026, 10, 25, 1, 30), Repeated::Later},
        {"read late outside the repeated hour", local(2026, 10, 25, 3, 30), utc(2026, 10, 25, 2, 30),
         Repeated::Later},
        {"1970", local(1970, 1, 1, 1, 0), 0},
    };
    // Numbers traced: the skipped 02:30 with the +1 offset from before the change is 01:30 UTC;
    // the repeated 02:30 is 00:30 UTC at +2 (Earlier, the Case default) or 01:30 UTC at +1
    // (Later); 01:00 on 1.1.1970 is epoch 0.
    for (const Case &c : cases)
        EXPECT_EQ(SecondsFromLocal(c.local, Berlin, c.repeated), c.expected) << c.what;
}

TEST(TimerTimesTest, TimerSpans)
{
    struct Case
    {
        const char *what;
        QDateTime start, stop;
        bool recurring;
        qint64 duration;
    } cases[] = {
        {"one-time", local(2026, 12, 14, 20, 15), local(2026, 12, 14, 21, 45), false, 5400},
        {"one-time crossing midnight", local(2026, 12, 14, 23, 30), local(2026, 12, 15, 0, 30), false, 3600},
        {"one-time stop before start stays negative for the caller to refuse", local(2026, 12, 14, 23, 0),
         local(2026, 12, 14, 1, 0), false, -22 * 3600},
        {"recurring stop before start ends the next day", local(2026, 12, 14, 23, 0),
         local(2026, 12, 14, 1, 0), true, 2 * 3600},
        {"recurring equal times", local(2026, 12, 14, 20, 0), local(2026, 12, 14, 20, 0), true, 0},
        {"recurring on 1970 dates", local(1970, 1, 1, 22, 0), local(1970, 1, 1, 0, 15), true, 2 * 3600 + 900},
        // The night the clocks go back: a stop in the repeated hour is its later reading.
        {"stop in the repeated hour", local(2026, 10, 25, 1, 30), local(2026, 10, 25, 2, 30), false,
         2 * 3600},
        {"start and stop in the repeated hour cover both readings", local(2026, 10, 25, 2, 10),
         local(2026, 10, 25, 2, 50), false, 3600 + 40 * 60},
        {"stop after the repeated hour", local(2026, 10, 25, 1, 0), local(2026, 10, 25, 4, 0), false,
         4 * 3600},
        {"recurring stop in the repeated hour on the next day", local(2026, 10, 24, 23, 0),
         local(2026, 10, 24, 2, 30), true, 4 * 3600 + 1800},
        {"stop in the skipped spring hour", local(2026, 3, 29, 1, 0), local(2026, 3, 29, 2, 30), false, 5400},
    };
    // In the clock-change cases the stop takes the later reading: 02:10 to 02:50 runs from 00:10
    // to 01:50 UTC, 100 minutes; 23:00 on the 24th to 02:30 the next day runs from 21:00 to 01:30
    // UTC, 4.5 hours.
    for (const Case &c : cases) {
        const StartAndDuration span = TimerSpan(c.start, c.stop, c.recurring, Berlin);
        EXPECT_EQ(span.duration, c.duration) << c.what;
        // The start is always its earlier reading, whatever the stop or the recurring flag.
        EXPECT_EQ(span.start, SecondsFromLocal(c.start, Berlin)) << c.what;
    }
}

TEST(TimerTimesTest, PickersDropSeconds)
{
    // The seconds of the picked time are zeroed: 07:05:42 becomes 07:05.
    EXPECT_EQ(PickerDateTime(QDate(2026, 3, 5), QTime(7, 5, 42)), local(2026, 3, 5, 7, 5));
}

TEST(TimerTimesTest, ListTimeCells)
{
    // Epoch 0 is 01:00 in the winter zone; with a duration the cell shows the stop, so "3600"
    // gives 02:00.
    EXPECT_EQ(ListTimeText("0", QString(), true, Berlin), "01.01.1970 - 01:00");
    EXPECT_EQ(ListTimeText("0", "3600", true, Berlin), "01.01.1970 - 02:00");
    // With the date flag false only the time is shown: 68400 + 5400 = 73800 seconds, 20:30 UTC,
    // shown as 21:30 in winter.
    EXPECT_EQ(ListTimeText("68400", "5400", false, Berlin), "21:30");
    EXPECT_EQ(ListTimeText("1200000000", QString(), true, Berlin), "10.01.2008 - 22:20");
    // A missing or broken value shows nothing instead of a 1970 time.
    EXPECT_EQ(ListTimeText("", QString(), true, Berlin), "");
    EXPECT_EQ(ListTimeText("12a", QString(), true, Berlin), "");
    // A null duration means no duration and shows the start, but an empty string is an unreadable
    // duration and empties the cell.
    EXPECT_EQ(ListTimeText("0", "", true, Berlin), "");
    // ParseSeconds trims blanks around a number; a string of blanks only has no value.
    EXPECT_FALSE(ParseSeconds(" ").has_value());
    EXPECT_EQ(ParseSeconds(" 900 "), 900);
}

TEST(TimerTimesTest, OutOfRangeSecondsAreUnreadable)
{
    // MaxSeconds is the last second shown here as 31.12.9999 - 23:59 in UTC; one more is already
    // unreadable.
    const QString max = QString::number(MaxSeconds);
    const QString past = QString::number(MaxSeconds + 1);
    const QString int64Max = "9223372036854775807";
    const QString int64Min = "-9223372036854775808";
    // {start, duration (null: none), the cell}
    const struct
    {
        QString start, duration, shown;
    } cases[] = {
        {int64Max, "1", ""},                    // the sum overflowed before
        {int64Min, "-1", ""},                   // likewise below
        {"1", int64Max, ""},                    //
        {int64Max, QString(), ""},              // a start no date can show
        {"9.2e18", QString(), ""},              // as a fraction
        {past, QString(), ""},                  //
        {max, "1", ""},                         // the stop beyond the last second
        {max, QString(), "31.12.9999 - 23:59"}, // the last readable second (UTC zone)
        {"0", max, "31.12.9999 - 23:59"},
    };
    // With the UTC zone the last second shows unshifted, and any start, duration or stop beyond
    // MaxSeconds, or a sum that would overflow qint64, yields an empty cell.
    for (const auto &c : cases)
        EXPECT_EQ(ListTimeText(c.start, c.duration, true, QTimeZone::utc()), c.shown)
            << c.start.toStdString() << " + " << c.duration.toStdString();
    EXPECT_FALSE(ParseSeconds(past).has_value());
    EXPECT_FALSE(ParseSeconds(int64Min).has_value());
    // The range is symmetric: minus MaxSeconds still parses, while the qint64 minimum lies below
    // it and does not.
    EXPECT_EQ(ParseSeconds("-" + max), -MaxSeconds);
    EXPECT_FALSE(StopSeconds(std::numeric_limits<qint64>::max(), 1).has_value());
    EXPECT_FALSE(StopSeconds(MaxSeconds, 1).has_value());
    // StopSeconds refuses a sum past MaxSeconds but accepts a negative duration that brings the
    // stop back inside.
    EXPECT_EQ(StopSeconds(MaxSeconds, -1), MaxSeconds - 1);
    // When the stop is out of range, LocalStop returns an invalid date-time instead of a wrapped
    // value.
    EXPECT_FALSE(LocalStop(MaxSeconds, MaxSeconds, Berlin).isValid());
}
