/*
 * Maps the download queue's twelve shown columns to grid indexes taken from the user's position
 * settings, builds the grid's columns in that order followed by ten hidden ones, and reads and
 * writes the queue's cells. Each QueueColumn accessor rebuilds the position list from settings on
 * every call rather than caching it. The row helpers address cells through those accessors and
 * through the fixed hidden indexes, so they assume AddQueueColumns has laid the grid out.
 * CellNumber and NumberText form a pair: a number written with the user's decimal separator reads
 * back through the locale first, and through C only if that fails.
 */
#include "recordings/QueueColumns.h"

#include "core/helpers/mdLanguage.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/ColumnPositions.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/Grid.h"

#include <QLocale>

namespace qhs::recordings {

namespace {

// The twelve shown columns' positions in table order, by the grid's one rule.
std::vector<int> ShownPositions()
{
    const cUserSettings &s = UserSettings;
    return ColumnPositions::Effective(
        {s.grdDownloadQueue_IconStatus_Position, s.grdDownloadQueue_Name_Position,
         s.grdDownloadQueue_Size_Position, s.grdDownloadQueue_FilesCount_Position,
         s.grdDownloadQueue_IP_position, s.grdDownloadQueue_Source_Position,
         s.grdDownloadQueue_Destination_Position, s.grdDownloadQueue_Status_Position,
         s.grdDownloadQueue_Progress_Position, s.grdDownloadQueue_Elapsed_Position,
         s.grdDownloadQueue_Left_Position, s.grdDownloadQueue_Speed_Position});
}

} // namespace

namespace QueueColumn {
int IconStatus()
{
    return ShownPositions()[0];
}
int Name()
{
    return ShownPositions()[1];
}
int Size()
{
    return ShownPositions()[2];
}
int FilesCount()
{
    return ShownPositions()[3];
}
int IP()
{
    return ShownPositions()[4];
}
int Source()
{
    return ShownPositions()[5];
}
int Destination()
{
    return ShownPositions()[6];
}
int Status()
{
    return ShownPositions()[7];
}
int Progress()
{
    return ShownPositions()[8];
}
int Elapsed()
{
    return ShownPositions()[9];
}
int Left()
{
    return ShownPositions()[10];
}
int Speed()
{
    return ShownPositions()[11];
}
} // namespace QueueColumn

void AddQueueColumns(ui::Grid &grid)
{
    const cUserSettings &s = UserSettings;
    struct Shown
    {
        int position;
        const char *key;
        qint16 header; // 0: none
        int width;
    };
    const Shown shown[] = {
        {QueueColumn::IconStatus(), "IconStatus", 0, s.grdDownloadQueue_IconStatus_Width},
        {QueueColumn::Name(), "Name", 489, s.grdDownloadQueue_Name_Width},
        {QueueColumn::Size(), "Size", 482, s.grdDownloadQueue_Size_Width},
        {QueueColumn::FilesCount(), "Files count", 483, s.grdDownloadQueue_FilesCount_Width},
        {QueueColumn::IP(), "IP", 490, s.grdDownloadQueue_IP_Width},
        {QueueColumn::Source(), "Source", 491, s.grdDownloadQueue_Source_Width},
        {QueueColumn::Destination(), "Destination", 492, s.grdDownloadQueue_Destination_Width},
        {QueueColumn::Status(), "Status", 493, s.grdDownloadQueue_Status_Width},
        {QueueColumn::Progress(), "Progress", 494, s.grdDownloadQueue_Progress_Width},
        {QueueColumn::Elapsed(), "Elapsed", 495, s.grdDownloadQueue_Elapsed_Width},
        {QueueColumn::Left(), "Left", 496, s.grdDownloadQueue_Left_Width},
        {QueueColumn::Speed(), "Speed", 497, s.grdDownloadQueue_Speed_Width},
    };
    // Columns are added by ascending position, not in array order; if Name's position is 1 and
    // IconStatus's is 2, Name becomes the grid's first column.
    for (int p = 1; p <= 12; ++p)
        for (const Shown &column : shown)
            if (column.position == p)
                grid.AddColumn(QLatin1String(column.key),
                               column.header ? mdLanguage::LoadLanguageString(column.header) : QString(),
                               ui::AlignLeft, -1, column.width);
    // The hidden columns come after the shown ones so that they take the indexes that follow the
    // twelve shown.
    AddHiddenQueueColumns(grid);
}

void AddHiddenQueueColumns(ui::Grid &grid)
{
    for (const char *key : {"Bytes", "User", "Password", "Port", "FTPBUFFERZIFE", "Ref", "Action",
                            "SourcePath", "FromFile", "PartSizes"})
        grid.AddColumn(QLatin1String(key), QLatin1String(key), ui::AlignLeft, -1, -1, false);
}

void SetSourcePath(ui::Grid &grid, int row)
{
    // The byte text is copied to SourcePath before Source is overwritten; in the other order
    // SourcePath would receive the decoded text instead of the bytes the download asks for.
    const QString bytePath = grid.CellValue(row, QueueColumn::Source()).toString();
    grid.SetCellValue(row, QueueColumn::SourcePath, bytePath);
    // Shown as the recordings list shows the recording's name.
    grid.SetCellValue(row, QueueColumn::Source(), mdUTF8::DecodeUTF8(bytePath));
}

int StatusIcon(const QVariant &action)
{
    bool numeric = false;
    // A text that is no number yields 0 with numeric false, so "abc" shows Waiting, while "4" or 4
    // shows the Complete icon.
    const double state = CellNumber(action, &numeric);
    if (numeric && state == QueueAction::Complete)
        return QueueIcon::Complete;
    if (numeric && state == QueueAction::Failed)
        return QueueIcon::Failed;
    return QueueIcon::Waiting;
}

QString SourcePath(const ui::Grid &grid, int row)
{
    return grid.CellValue(row, QueueColumn::SourcePath).toString();
}

void ListedPartSizes(const ui::Grid &grid, int row, QList<qint64> &partBytes, qint64 &eventBytes)
{
    // Each part's size, then "e" and the event file's.
    for (const QString &size :
         grid.CellValue(row, QueueColumn::PartSizes).toString().split(u' ', Qt::SkipEmptyParts)) {
        // "e123" sets eventBytes to 123, and a negative such as "e-7" is raised to -1. Without an
        // "e" entry eventBytes is left as the caller set it, and partBytes is appended to, never
        // cleared.
        if (size.startsWith(u'e'))
            eventBytes = qMax<qint64>(size.mid(1).toLongLong(), -1);
        else
            partBytes.append(size.toLongLong());
    }
}

double CellNumber(const QVariant &value, bool *ok)
{
    bool read = false;
    double number = 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // The user's locale comes first, because NumberText writes with its separator; C then
        // takes texts written with a dot.
        number = QLocale().toDouble(text, &read);
        if (!read)
            number = QLocale::c().toDouble(text, &read);
    } else if (value.isValid()) {
        // An invalid variant, a cell never set, skips this step and reports ok false.
        number = value.toDouble(&read);
    }
    if (ok)
        *ok = read;
    // A failed read returns 0 even if the parser produced something else.
    return read ? number : 0;
}

QString NumberText(double value)
{
    QLocale locale;
    // Without grouping, a value such as 1234567.5 is written with no thousands separators, which
    // CellNumber reads back; 15 significant digits keep integer counts up to 15 digits exact.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

} // namespace qhs::recordings
