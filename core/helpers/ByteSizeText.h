#pragma once
// A byte count as the windows show it: in Bytes, KB, MB or GB (steps of 1024, GB the largest unit)
// with a fixed number of decimals in the locale's own separators. The download server, the recordings
// list and the transfer window all show sizes this way.
#include <QLocale>
#include <QString>

namespace qhs {

QString ByteSizeText(double bytes, int decimals, const QLocale &locale = QLocale());

} // namespace qhs
