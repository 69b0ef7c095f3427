#pragma once
// The one reader of a number that enters from outside: the receiver's SIZE answers and listings, a
// call's arguments, a queue file's cells. A count is decimal digits and nothing else (no sign, blank,
// point or exponent), read as an integer within the range its reader gives, never through a double;
// one past that range is refused as such, told apart from a text that is no number. A double is
// taken only where it holds a whole number exactly. Header only: the download server, the window
// and the FTP listing's parse below them all read with it.
#include <QByteArrayView>
#include <QStringView>
#include <QVariant>

#include <cmath>
#include <limits>

namespace qhs {

class DecimalCount
{
public:
    enum class Verdict {
        Taken,
        NoNumber,   // a text that is not decimal digits alone, or a value of no number's type
        Below,      // below the reader's least
        Above,      // past the reader's most
        Fraction,   // a double with a fraction
        NotANumber, // a double that is NaN
        Infinite,   // a double that is infinite
        Inexact,    // a double past 2^53, where it no longer holds every whole number
    };
    // Up to here a double holds every whole number.
    static constexpr qint64 kMostExactDouble = qint64(1) << 53;

    Verdict verdict = Verdict::NoNumber;
    // The number, where it was taken.
    qint64 value = 0;

    bool taken() const { return verdict == Verdict::Taken; }
    // Whole, but outside the reader's range.
    bool outOfRange() const { return verdict == Verdict::Below || verdict == Verdict::Above; }

    // Decimal digits from `least` to `most` (0 <= least <= most).
    static DecimalCount Read(QStringView text, qint64 least, qint64 most)
    {
        return readDigits(text.utf16(), text.size(), least, most);
    }
    static DecimalCount Read(QByteArrayView text, qint64 least, qint64 most)
    {
        return readDigits(text.data(), text.size(), least, most);
    }

    // A double that holds a whole number from `least` to `most`, and no more than 2^53.
    static DecimalCount ReadDouble(double number, qint64 least, qint64 most)
    {
        if (std::isnan(number))
            return refused(Verdict::NotANumber);
        if (std::isinf(number))
            return refused(Verdict::Infinite);
        if (number != std::trunc(number))
            return refused(Verdict::Fraction);
        if (number < double(least))
            return refused(Verdict::Below);
        if (number > double(kMostExactDouble))
            return refused(Verdict::Inexact);
        return inRange(qint64(number), least, most);
    }

    // A value as a call or a grid cell holds it: an integer as it is, a text by Read, a double by
    // ReadDouble where `doubles`, else no number.
    static DecimalCount ReadValue(const QVariant &value, qint64 least, qint64 most, bool doubles)
    {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return inRange(value.toLongLong(), least, most);
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                return refused(Verdict::Above);
            return inRange(qint64(value.toULongLong()), least, most);
        case QMetaType::QString:
            return Read(QStringView(value.toString()), std::max<qint64>(least, 0), most);
        case QMetaType::QByteArray:
            return Read(QByteArrayView(value.toByteArray()), std::max<qint64>(least, 0), most);
        case QMetaType::Double:
        case QMetaType::Float:
            if (doubles)
                return ReadDouble(value.toDouble(), least, most);
            break;
        default:
            break;
        }
        return refused(Verdict::NoNumber);
    }

private:
    static DecimalCount refused(Verdict verdict) { return {verdict, 0}; }

    static DecimalCount inRange(qint64 number, qint64 least, qint64 most)
    {
        if (number < least)
            return refused(Verdict::Below);
        if (number > most)
            return refused(Verdict::Above);
        return {Verdict::Taken, number};
    }

    template <typename Char>
    static DecimalCount readDigits(const Char *text, qsizetype size, qint64 least, qint64 most)
    {
        if (size == 0)
            return refused(Verdict::NoNumber);
        qint64 number = 0;
        bool beyond = false;
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = text[i];
            if (c < Char('0') || c > Char('9'))
                return refused(Verdict::NoNumber);
            const int digit = int(c - Char('0'));
            // Checked before each step: the count never overflows, however many digits come.
            if (beyond || number > (most - digit) / 10 || number * 10 + digit > most)
                beyond = true;
            else
                number = number * 10 + digit;
        }
        return beyond ? refused(Verdict::Above) : inRange(number, least, most);
    }
};

} // namespace qhs
