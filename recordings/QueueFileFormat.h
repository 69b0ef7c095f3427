#pragma once
// What a queue file's lines are made of, for its writer and its reader (QueueFile.h tells the format).
#include "recordings/QueueFile.h"

#include <QByteArray>
#include <QLatin1StringView>

namespace qhs::recordings::QueueFileFormat {

// Between a row's cells.
inline const QLatin1StringView kSeparator("\\\\\\");
// Starts a file whose cells are escaped (UTF-8's byte-order mark): a file without it was written
// before cells were escaped and reads as it was written.
inline const QByteArray kEscapedMark("\xEF\xBB\xBF");
constexpr qsizetype kMaxCellBytes = kMaxQueueCellBytes;

} // namespace qhs::recordings::QueueFileFormat
