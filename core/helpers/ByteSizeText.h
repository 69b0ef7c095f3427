#pragma once
// A byte count as the windows show it: in Bytes, KB, MB or GB (steps of 1024, GB the largest unit)
// with a fixed number of decimals in the locale's own separators; a whole count's decimals are cut,
// never rounded up past what it is. The download server, the recordings
// list and the transfer window all show sizes this way.
#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace qhs {

// The most bytes a recording can have: no disk a receiver takes holds a file of 16 TiB. A size past
// it (listed, answered, in a queue file or a call) is no recording's and is refused as out of range.
inline constexpr qint64 kMostRecordingBytes = (qint64(1) << 44) - 1;

QString ByteSizeText(double bytes, int decimals, const QLocale &locale = QLocale());

} // namespace qhs
