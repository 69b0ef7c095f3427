/*
 * Builds the path-and-query strings for adding, changing and deleting timers on the receiver.
 * Every text value goes through Value, and descriptions also go through DescriptionValue, which
 * encodes Value's result once more. Numbers are written directly. ChangeTimerEvent pads its day
 * and month to two digits. Recurring timers append the DayTags of their checked days in
 * Monday-to-Sunday order.
 */
#include "tv/TimerRequests.h"

#include "core/helpers/mdUTF8.h"
#include "servers/common/QueryValue.h"

namespace qhs::tv::TimerRequests {

namespace {

// The zero padding sets a minimum width and never cuts: 5 gives "05", 12 gives "12", and 123 stays
// "123".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Concatenates the tags of the checked days in index order. Monday and Friday give "&mo=on&fr=on",
// and no checked day gives an empty string.
QString checkedDays(const std::array<bool, 7> &days)
{
    QString tags;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i])
            tags += DayTags()[i];
    }
    return tags;
}

// Lower-cases before encoding, so "DVR" goes out as "dvr".
QString lowerAction(const QString &action)
{
    return Value(action.toLower());
}

} // namespace

const std::array<QString, 7> &DayTags()
{
    static const std::array<QString, 7> tags{QStringLiteral("&mo=on"), QStringLiteral("&tu=on"),
                                             QStringLiteral("&we=on"), QStringLiteral("&th=on"),
                                             QStringLiteral("&fr=on"), QStringLiteral("&sa=on"),
                                             QStringLiteral("&su=on")};
    return tags;
}

// Index 0, and any index other than 1 or 2, gives an empty value, so the query then ends its
// after_event parameter with nothing after the "=".
QString AfterEventValue(int index)
{
    if (index == 1)
        return QStringLiteral("134217728");
    if (index == 2)
        return QStringLiteral("67108864");
    return {};
}

QString Value(const QString &text)
{
    // NUL characters are removed both before and after the UTF-8 conversion; the result is then
    // percent-encoded by QueryValue.
    QString bytes = mdUTF8::EncodeUTF8(QString(text).remove(QChar(0)));
    bytes.remove(QChar(0));
    return servers::QueryValue(bytes);
}

QString DescriptionValue(const QString &text)
{
    // Each percent sign that the first encoding produced is encoded again by the outer QueryValue.
    return servers::QueryValue(Value(text));
}

QString AddTimerEvent(const AddTimer &timer)
{
    // Start and duration go out as plain decimal seconds. The type parameter is always regular
    // here; recurrence is signalled by the trailing "&timer=repeating".
    QString query = QStringLiteral("?type=regular&ref=") + Value(timer.channelRef) +
                    QStringLiteral("&channel=") + Value(timer.channelName) + QStringLiteral("&start=") +
                    QString::number(timer.start) + QStringLiteral("&duration=") +
                    QString::number(timer.duration) + QStringLiteral("&descr=");
    // NULs are removed before the empty check, so a description made only of NUL characters also
    // gets the default text.
    const QString description = QString(timer.description).remove(QChar(0));
    query +=
        DescriptionValue(description.isEmpty() ? QStringLiteral("No description available") : description);
    query += QStringLiteral("&action=") + lowerAction(timer.action) + QStringLiteral("&after_event=") +
             AfterEventValue(timer.afterEventIndex);
    // A recurring timer with no checked day sends "&timer=repeating" with no day tags.
    if (timer.recurring)
        query += QStringLiteral("&timer=repeating") + checkedDays(timer.days);
    return QStringLiteral("/addTimerEvent") + query;
}

QString ChangeTimerEvent(const ChangeTimer &timer)
{
    // Unlike AddTimerEvent, the type parameter itself carries "repeating", and the day tags follow
    // it directly, ahead of ref.
    QString query = timer.recurring ? QStringLiteral("?type=repeating") + checkedDays(timer.days)
                                    : QStringLiteral("?type=regular");
    query += QStringLiteral("&ref=") + Value(timer.channelRef);
    // Year, hour and minute are unpadded: day 3, month 2, hour 9 and minute 5 give
    // "sday=03&smonth=02&...&shour=9&smin=5".
    query += QStringLiteral("&sday=") + twoDigits(timer.sday) + QStringLiteral("&smonth=") +
             twoDigits(timer.smonth) + QStringLiteral("&syear=") + QString::number(timer.syear) +
             QStringLiteral("&shour=") + QString::number(timer.shour) + QStringLiteral("&smin=") +
             QString::number(timer.smin);
    query += QStringLiteral("&eday=") + twoDigits(timer.eday) + QStringLiteral("&emonth=") +
             twoDigits(timer.emonth) + QStringLiteral("&eyear=") + QString::number(timer.eyear) +
             QStringLiteral("&ehour=") + QString::number(timer.ehour) + QStringLiteral("&emin=") +
             QString::number(timer.emin);
    // The description is sent as given, with no default text for an empty one.
    query += QStringLiteral("&descr=") + DescriptionValue(timer.description);
    query += QStringLiteral("&after_event=") + AfterEventValue(timer.afterEventIndex);
    query += QStringLiteral("&action=") + lowerAction(timer.action);
    // The old type and old start are encoded once, as ordinary values.
    query += QStringLiteral("&old_type=") + Value(timer.oldType) + QStringLiteral("&old_stime=") +
             Value(timer.oldStart);
    return QStringLiteral("/changeTimerEvent") + query;
}

QString DeleteTimerEvent(const QString &reference, const QString &start, const QString &typedata, bool force)
{
    // The force flag goes out as the literal word yes or no.
    return QStringLiteral("/deleteTimerEvent?ref=") + Value(reference) + QStringLiteral("&start=") +
           Value(start) + QStringLiteral("&type=") + Value(typedata) + QStringLiteral("&force=") +
           (force ? QStringLiteral("yes") : QStringLiteral("no"));
}

} // namespace qhs::tv::TimerRequests
