#include "core/helpers/ByteSizeText.h"

#include <cmath>

namespace qhs {

namespace {

const char *const kUnits[] = {" Bytes", " KB", " MB", " GB"};

// A whole byte count in integers, its decimals cut rather than rounded: a size is never shown as
// more than it is (16 TiB less a byte is no "16,384.00 GB", a part a byte short no "1.00 MB").
QString wholeCountText(qint64 count, int decimals, const QLocale &locale)
{
    int unit = 0;
    qint64 step = 1;
    while (count / step >= 1024 && unit < 3) {
        step *= 1024;
        ++unit;
    }
    QString text = locale.toString(count / step);
    if (decimals > 0) {
        qint64 scale = 1;
        for (int d = 0; d < decimals; ++d)
            scale *= 10;
        QString fraction = locale.toString((count % step) * scale / step);
        while (fraction.size() < decimals)
            fraction.prepend(locale.zeroDigit());
        text += locale.decimalPoint() + fraction;
    }
    return text + QLatin1String(kUnits[unit]);
}

} // namespace

QString ByteSizeText(double bytes, int decimals, const QLocale &locale)
{
    // Counts up to 2^53 are exact in a double; their texts are made from the integer.
    if (bytes >= 0 && bytes < 9007199254740992.0 && bytes == std::floor(bytes) && decimals >= 0 &&
        decimals <= 6)
        return wholeCountText(qint64(bytes), decimals, locale);
    int unit = 0;
    while (bytes >= 1024.0 && unit < 3) {
        bytes /= 1024.0;
        ++unit;
    }
    return locale.toString(bytes, 'f', decimals) + QLatin1String(kUnits[unit]);
}

} // namespace qhs
