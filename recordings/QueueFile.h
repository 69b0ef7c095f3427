#pragma once
// Queue files: the unfinished rows of the download queue, one line a row, the cells of columns 1 to
// 19 joined by three backslashes, each line ended by CR LF. The Password field is always written
// empty. The Source field holds the receiver path as the receiver's bytes (byte text); the grid
// shows it decoded and keeps the bytes in its SourcePath column. Files written now start with
// UTF-8's byte-order mark, and a backslash or control character inside a cell is written as "\xHH"
// (two hex digits), so every line reads back cell for cell. A file without the mark reads as it
// was written: no escapes, a line that is not UTF-8 read as Windows-1252.
#include <QString>
#include <QStringList>

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

// Writes every row whose Action is not 4; nothing (and no file) for an empty grid. A status text is
// cut to what a cell holds. The file is replaced only once it is complete. False with `error` set to the
// message for the user.
bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error);

// Appends the file's rows to the grid (the caller empties it first), each with the icon of its
// state and marked as read from a file. Stops at the queue's 32,767 rows. A row with a cell longer
// than any name or path (64 KB) is left out, unread, and so is one whose Bytes or Files count is
// filled with no whole number. False with `error` set to the message for the user when the file
// can't be read, holds too many rows or none (empty lines are no rows), or rows were left out; what
// was read stays in the grid. A row whose destination is not a plain file path is shown failed, with
// why. Deletes "queue.que" in the program folder either way.
bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error);

// An absolute path in its plain form that names no folder and holds no control character.
bool IsPlainFilePath(const QString &path);

} // namespace qhs::recordings
