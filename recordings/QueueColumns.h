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
constexpr int Count = 19;
} // namespace QueueColumn

// Row states in the Action cell.
namespace QueueAction {
constexpr int Queued = 0;
constexpr int Running = 1;
constexpr int Cancelled = 2;
constexpr int Failed = 3;
constexpr int Complete = 4;
} // namespace QueueAction

// Row indexes travel to the download server as 16-bit numbers.
constexpr int kMaxQueueRows = 32767;

// Adds the twelve shown columns in the order of their position settings, then the seven hidden.
void AddQueueColumns(ui::Grid &grid);

// A cell as a number: numbers as they are, texts in the user's locale, then in C; `ok` false for
// an empty cell or a text that is no number (the value is then 0).
double CellNumber(const QVariant &value, bool *ok = nullptr);
// A number as the queue writes it into a file: the user's decimal separator, no grouping.
QString NumberText(double value);

} // namespace qhs::recordings
