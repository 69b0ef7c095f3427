/*
 * Turns cell values into values that can be compared under a column's sort type. gridNumber and
 * gridDate reduce a QVariant to a double or to nothing. GridSortValue::make picks a number, a date
 * number, the icon index or a collator sort key, and compare orders the results with empty values
 * first. Dates become one ordering number built from their calendar fields. A hand parser reads
 * the common text forms before Qt's ISO and locale parsers are tried. Sort keys only compare
 * meaningfully when they come from the same collator, so every value in one sort must be made with
 * one collator.
 */
#include "platform/ui/GridSortKeys.h"
#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace qhs::ui {

std::optional<double> gridNumber(const QVariant &value)
{
    // Invalid and null values give no number, so they sort as empty.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString:
        // Strings skip QVariant's own conversion and go to the trimmed-text path below, which
        // tries the C locale first and then the user's locale.
        break;
    case QMetaType::Bool:
        // True becomes -1 and false 0, so an ascending sort puts true before false.
        return value.toBool() ? -1.0 : 0.0;
    default: {
        // Non-string types that convert, such as ints and doubles, are taken as they are. Types
        // that don't convert fall through and are read from their text.
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    double d = QLocale::c().toDouble(text, &ok);
    if (ok)
        return d;
    d = QLocale().toDouble(text, &ok);
    if (ok)
        return d;
    return std::nullopt;
}

namespace {

// Dates are ordered by their calendar reading (year, month, day, time of day) as one number;
// that needs no time-zone lookup per value, which keeps sorting long lists fast.
double calendarNumber(const QDate &date, const QTime &time)
{
    // Month is at most 12 (below 13) and day at most 31 (below 32), so the packed number rises
    // with the calendar. For example, 31 Dec 2026 gives (2026*13+12)*32+31 = 843231. Multiplying
    // by the milliseconds in a day leaves room for the time of day.
    const double day = (double(date.year()) * 13 + date.month()) * 32 + date.day();
    return day * 86400000.0 + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

double calendarNumber(const QDateTime &dt)
{
    return calendarNumber(dt.date(), dt.time());
}

// The usual forms, read without Qt's general date parser: "31.12.2026 20:15[:00]",
// "2026-12-31[ T]20:15[:00]", "12/31/2026 20:15", "20:15[:00]" and the dates alone.
std::optional<double> quickDate(const QString &text)
{
    // Splits the text into at most six digit runs of up to five digits each, remembering the
    // character after each run as its separator. For example, "31.12.2026 20:15" gives
    // 31,12,2026,20,15 with '.', '.', ' ', ':'.
    int numbers[6] = {};
    QChar separators[6];
    int count = 0;
    int i = 0;
    const int n = int(text.size());
    while (i < n && count < 6) {
        // Every part must begin with a digit, so text such as month names fails here and is left
        // to Qt's parsers.
        if (!text[i].isDigit())
            return std::nullopt;
        int value = 0;
        int digits = 0;
        while (i < n && text[i].isDigit() && digits < 5) {
            value = value * 10 + text[i].digitValue();
            ++i;
            ++digits;
        }
        numbers[count] = value;
        separators[count] = i < n ? text[i] : QChar();
        ++count;
        if (i < n)
            ++i;
    }
    // Text left over after six numbers means the form is not one of the quick ones.
    if (i < n)
        return std::nullopt;

    // Reads a time from numbers[first] onward: nothing gives midnight, otherwise hours and minutes
    // joined by ':', with optional seconds. An out-of-range time such as 25:00 gives nothing.
    auto timeFrom = [&](int first) -> std::optional<QTime> {
        if (count == first)
            return QTime(0, 0);
        if (count - first < 2 || separators[first] != u':')
            return std::nullopt;
        const QTime t(numbers[first], numbers[first + 1], count - first > 2 ? numbers[first + 2] : 0);
        return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
    };
    // A time alone gives milliseconds since midnight, e.g. "20:15" gives 72900000. It is not
    // placed on the calendar scale.
    if (count <= 3 && separators[0] == u':') {
        const std::optional<QTime> t = timeFrom(0);
        return t ? std::optional<double>(t->msecsSinceStartOfDay()) : std::nullopt;
    }
    if (count < 3)
        return std::nullopt;
    QDate date;
    // The separator pair picks the field order: dots mean day.month.year, dashes mean
    // year-month-day, slashes mean month/day/year. Any other pair leaves the date invalid.
    if (separators[0] == u'.' && separators[1] == u'.')
        date = QDate(numbers[2], numbers[1], numbers[0]);
    else if (separators[0] == u'-' && separators[1] == u'-')
        date = QDate(numbers[0], numbers[1], numbers[2]);
    else if (separators[0] == u'/' && separators[1] == u'/')
        date = QDate(numbers[2], numbers[0], numbers[1]);
    // Years below 100 are refused in the dotted and slashed forms, so "31.12.26" goes on to the
    // locale parsers. The dashed form is exempt because its third number is the day.
    if (!date.isValid() || (numbers[2] < 100 && separators[0] != u'-'))
        return std::nullopt;
    // The character between the date and the time is not checked, so both "2026-12-31 20:15" and
    // "2026-12-31T20:15" are read.
    const std::optional<QTime> t = timeFrom(3);
    return t ? std::optional<double>(calendarNumber(date, *t)) : std::nullopt;
}

std::optional<double> dateFromText(const QString &text)
{
    if (const std::optional<double> quick = quickDate(text))
        return quick;
    // Tries ISO first, then the locale's short and long date-time forms, and last a short date
    // with no time.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        dt = QLocale().toDateTime(text, QLocale::ShortFormat);
    if (!dt.isValid())
        dt = QLocale().toDateTime(text, QLocale::LongFormat);
    if (dt.isValid())
        return calendarNumber(dt);
    const QDate date = QLocale().toDate(text, QLocale::ShortFormat);
    if (date.isValid())
        return calendarNumber(date, QTime());
    return std::nullopt;
}

} // namespace

std::optional<double> gridDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return calendarNumber(value.toDateTime());
    case QMetaType::QDate:
        return calendarNumber(value.toDate(), QTime());
    case QMetaType::QTime:
        return double(value.toTime().msecsSinceStartOfDay());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return dateFromText(text);
    }
    default: {
        // An OLE date: days since 30 Dec 1899, the time of day as the fraction.
        bool ok = false;
        const double oleDate = value.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // Floor keeps the fraction in [0,1) for negative values too. For example, 2.5 gives 1 Jan
        // 1900 12:00, and -0.25 gives 29 Dec 1899 18:00.
        const double days = std::floor(oleDate);
        const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
        return calendarNumber(date, QTime(0, 0).addMSecs(int(std::lround((oleDate - days) * 86400000.0))));
    }
    }
}

GridSortValue GridSortValue::make(const GridCellData &cell, int sortType, const QCollator &collator)
{
    GridSortValue v;
    std::optional<double> number;
    // Any sort type other than number, date or icon sorts as text.
    switch (sortType) {
    case SortNumber:
        number = gridNumber(cell.value);
        break;
    case SortDate:
        number = gridDate(cell.value);
        break;
    case SortIcon:
        // A cell without an icon has icon -1 and is not empty, so it sorts before icon 0.
        number = double(cell.icon);
        break;
    default: {
        const QString text = cell.value.toString();
        // Empty text stays empty and so sorts before every other value.
        if (!text.isEmpty()) {
            v.m_text = collator.sortKey(text);
            v.m_empty = false;
        }
        return v;
    }
    }
    if (number) {
        v.m_number = *number;
        v.m_empty = false;
    }
    return v;
}

int GridSortValue::compare(const GridSortValue &other) const
{
    // Both empty gives 0. Only this one empty gives -1, and only the other empty gives 1.
    if (m_empty || other.m_empty)
        return int(other.m_empty) - int(m_empty);
    if (m_text && other.m_text)
        return m_text->compare(*other.m_text);
    // Numbers, dates and icons compare as doubles; equal values give 0.
    if (m_number < other.m_number)
        return -1;
    return m_number > other.m_number ? 1 : 0;
}

} // namespace qhs::ui
