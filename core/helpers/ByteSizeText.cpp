#include "core/helpers/ByteSizeText.h"

namespace qhs {

QString ByteSizeText(double bytes, int decimals, const QLocale &locale)
{
    static const char *const units[] = {" Bytes", " KB", " MB", " GB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 3) {
        bytes /= 1024.0;
        ++unit;
    }
    return locale.toString(bytes, 'f', decimals) + QLatin1String(units[unit]);
}

} // namespace qhs
