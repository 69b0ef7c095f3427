#pragma once
// The download queue's hidden columns (after the twelve visible ones) and how its cells read as
// numbers. Cells hold numbers while the program fills them and texts when a queue file filled
// them, written with the user's decimal separator.
#include <QVariant>

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

// The shown columns sit at the indexes of their position settings (read at start-up).
namespace QueueColumn {
int IconStatus();
int Name();
int Size();
int FilesCount();
int IP();
int Source();
int Destination();
int Status();
int Progress();
int Elapsed();
int Left();
int Speed();
constexpr int Bytes = 13;
constexpr int User = 14;
constexpr int Password = 15;
constexpr int Port = 16;
constexpr int FTPBUFFERZIFE = 17;
constexpr int Ref = 18;
constexpr int Action = 19;
// The cells a queue file holds per row: columns 1 to 19.
constexpr int Count = 19;
// The receiver path as byte text, what the download asks for; the Source cell shows it decoded.
// Kept in the grid only: a queue file holds the byte path in its Source cell.
constexpr int SourcePath = 20;
// "1" for a row read from a queue file until the user has agreed that it replaces its destination.
// Kept in the grid only.
constexpr int FromFile = 21;
// The listed size of each file of the recording (numbers joined by blanks) and "e" with its event
// file's (ListedSizes), for the download to measure each file by. Kept in the grid only.
constexpr int PartSizes = 22;
} // namespace QueueColumn

// Row states in the Action cell.
namespace QueueAction {
constexpr int Queued = 0;
constexpr int Running = 1;
constexpr int Cancelled = 2;
constexpr int Failed = 3;
constexpr int Complete = 4;
} // namespace QueueAction

// The status icons of the main window's image list.
namespace QueueIcon {
constexpr int Complete = 0;
constexpr int Failed = 1;
constexpr int Waiting = 2;
constexpr int Running = 4;
} // namespace QueueIcon

// The icon of a row in the state of its Action cell when no download runs for it.
int StatusIcon(const QVariant &action);

// Row indexes travel to the download server as 16-bit numbers.
constexpr int kMaxQueueRows = 32767;

// Adds the twelve shown columns in the order of their position settings, then the ten hidden.
void AddQueueColumns(ui::Grid &grid);
// Adds the ten hidden columns (Bytes to PartSizes), after the shown ones.
void AddHiddenQueueColumns(ui::Grid &grid);

// A row whose Source cell holds the receiver path (byte text): the bytes go into SourcePath and the
// Source cell shows the text they encode, its look kept.
void SetSourcePath(ui::Grid &grid, int row);
// The receiver path of a row as byte text.
QString SourcePath(const ui::Grid &grid, int row);
// The listing's sizes a row carries (its PartSizes cell): each part's into `partBytes`, and the
// event file's into `eventBytes` where the cell has it (-1: listed without a size).
void ListedPartSizes(const ui::Grid &grid, int row, QList<qint64> &partBytes, qint64 &eventBytes);

// A cell as a number: numbers as they are, texts in the user's locale, then in C; `ok` false for
// an empty cell or a text that is no number (the value is then 0).
double CellNumber(const QVariant &value, bool *ok = nullptr);
// A number as the queue writes it into a file: the user's decimal separator, no grouping.
QString NumberText(double value);

} // namespace qhs::recordings
