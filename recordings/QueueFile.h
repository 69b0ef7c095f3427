#pragma once
// Queue files: the unfinished rows of the download queue, one line a row, the cells of columns 1 to
// 19 joined by three backslashes, each line ended by CR LF. The Password field is always written
// empty. The Source field holds the receiver path as the receiver's bytes (byte text); the grid
// shows it decoded and keeps the bytes in its SourcePath column. A backslash or control character
// inside a cell is written as "\xHH" (two hex digits), so every line reads back cell for cell. Text
// is UTF-8; a line that is not UTF-8 (a file of the old ANSI form) reads as Windows-1252.
#include <QString>
#include <QStringList>

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

// Writes every row whose Action is not 4; nothing (and no file) for an empty grid. The file is
// replaced only once it is complete. False with `error` set on failure.
bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error);

// Appends the file's rows to the grid (the caller empties it first). Stops at the queue's 32,767
// rows. False with `error` set when the file can't be read or holds too many rows; what was read
// stays in the grid. A line whose destination is not a plain file path is left out and its line
// number added to `refused`. Deletes "queue.que" in the program folder either way.
bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error, QStringList *refused = nullptr);

// An absolute path in its plain form that names no folder and holds no control character.
bool IsPlainFilePath(const QString &path);

} // namespace qhs::recordings
