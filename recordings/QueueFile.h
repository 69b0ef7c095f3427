#pragma once
// Queue files: the unfinished rows of the download queue, one line a row, the cells of columns 1 to
// 19 joined by three backslashes, each line ended by CR LF. The Password field is always written
// empty. The Source field holds the receiver path as the receiver's bytes (byte text); the grid
// shows it decoded and keeps the bytes in its SourcePath column. Files written now start with
// UTF-8's byte-order mark, and a backslash or control character inside a cell is written as "\xHH"
// (two hex digits), so every line reads back cell for cell. A file without the mark reads as it
// was written: no escapes, a line that is not UTF-8 read as Windows-1252. Bytes and Files count
// are plain ASCII digits in every locale.
#include "core/settings/StoredFileError.h"
#include "platform/ui/GridTypes.h"
#include "recordings/QueueColumns.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

// The longest cell a queue file holds: sixteen times the longest path (4,096 bytes). A cell holds a
// name, a path or a status text naming a few paths; the writer cuts a status text to it and writes
// no row with a longer cell, and the reader leaves out a row with one.
constexpr qint64 kMaxQueueCellBytes = 64 * 1024;
// The largest queue file a user's queue gives in practice, with room to spare: the byte-order mark
// and the queue's most rows at 16 KiB each (about 537 MB). A row holds three paths (source,
// destination, reference), a file name and a status naming a path or two; with paths of 2 KiB,
// far longer than users' paths, it takes about 11 KiB. A larger file is no user's queue and is
// refused before anything of it is read: reading it would take seconds and memory for nothing.
constexpr qint64 kMaxQueueFileBytes = 3 + qint64(kMaxQueueRows) * 16 * 1024;

// What the grid's rows are made of besides the file: the grid's columns, where a row's Files count,
// source and destination are, the look of the status icon's cell and the status of a row that may
// not write. Read on the window's thread where it is made, so that a worker may make the rows.
struct QueueRowForm
{
    explicit QueueRowForm(ui::Grid &grid);
    int columns = 0;
    int files = 0, source = 0, destination = 0;
    int status = 0, icon = 0;
    int iconLook = 0;
    QString notPlain;
};

// What a queue file holds, read and judged without the queue's grid: a worker may read it.
struct QueueFileRows
{
    // Why nothing of the file is taken.
    enum class Refusal { None, Unreadable, TooLarge, NoRow };
    Refusal refusal = Refusal::None;
    // Why the file could not be opened, where that is known.
    StoredFileError failure;
    // The grid's rows of the rows taken, each with the icon of its state and marked as read from a
    // file; a row whose destination is not a plain file path is shown failed, with why.
    ui::GridRows rows;
    // The line of each of those rows.
    std::vector<int> lines;
    // Rows past the most the queue takes, counted but not read, and the line of the first.
    int overRows = 0, firstOverLine = 0;
    // Rows left out for a cell longer than any (kMaxQueueCellBytes), for a Bytes or Files count
    // that is no whole number, and for one that is whole but out of its range; the line of the
    // first of each.
    int longRows = 0, firstLongLine = 0;
    int unreadRows = 0, firstUnreadLine = 0;
    int outOfRangeRows = 0, firstOutOfRangeLine = 0;
};

// Writes every row whose Action is not 4; nothing (and no file) for an empty grid. A status text is
// cut to what a cell holds; a row with another cell longer than that is not written. The file is
// replaced only once it is complete. False with `error` set to the message for the user when the
// file could not be written or rows were not written.
bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error);

// WriteQueueFile in its steps, for a write off the window's thread: the grid's cells are copied as
// they are, a worker makes and writes the file from the copy, and the window's thread makes the
// message of what it did.
struct QueueFileCells
{
    // Every row as it was, shared with the grid until the grid writes a cell of it: the copy is
    // cheap on the window's thread and stays as it was while the grid goes on.
    ui::GridRows rows;
    // Where the Files count, Source and Status are: the column positions, read where it is made.
    int files = 0, source = 0, status = 0;
};
QueueFileCells QueueFileCellsOf(const ui::Grid &grid);
struct QueueFileWritten
{
    StoredFileError error;
    int tooLong = 0, firstTooLong = 0; // rows not written for a cell longer than any, the first one's row
};
// Touches no widget and no language text: any thread may call it.
QueueFileWritten WriteQueueFileCells(const QueueFileCells &cells, const QString &path);
// The message for the user; empty when every row was written.
QString QueueFileWriteMessage(const QueueFileWritten &written, const QString &path);
// The text `heading` (the file could not be written or read) with the file and why, the file named
// once.
QString QueueFileFailureMessage(qint16 heading, const QString &path, const StoredFileError &failure);

// Reads and judges the queue file at `path` and makes the grid's rows of those taken. Touches no
// widget and no language text, so it may run on a worker. A file larger than kMaxQueueFileBytes is
// refused unread. Stops at the queue's 32,767 rows. A row with a cell longer than
// kMaxQueueCellBytes is left out, unread, and so is one whose Bytes is not 0 to 2^53 or whose Files
// count is not 1 to 32,767, each in ASCII digits. A file with no row taken (empty lines are no rows)
// is refused, and so is one that could not be read to its end. `stop`, once set, ends the read as
// unreadable.
QueueFileRows ReadQueueFile(const QString &path, const QueueRowForm &form,
                            const std::atomic<bool> *stop = nullptr);

// Replaces the grid's waiting rows by those of a file that was not refused, in one step: the rows
// that ran (any Action but queued) stay above the file's, which take the room left in the queue.
// The rows replaced are freed on a worker. A refused file leaves the grid as it was. False with `error` set
// to the message for the user when the file was refused, held too many rows or rows were left out: for a
// file taken it names the file, the rows taken and those left out, why and from which line. Deletes
// "queue.que" in the program folder either way.
bool TakeQueueFile(ui::Grid &grid, QueueFileRows read, const QString &path, QString &error);

// ReadQueueFile and TakeQueueFile in one call, on the calling thread.
bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error);

// An absolute path in its plain form that names no folder and holds no control character.
bool IsPlainFilePath(const QString &path);

} // namespace qhs::recordings
