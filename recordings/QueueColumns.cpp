#include "recordings/QueueColumns.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/Grid.h"

#include <QLocale>

namespace qhs::recordings {

namespace QueueColumn {
int IconStatus()
{
    return UserSettings.grdDownloadQueue_IconStatus_Position;
}
int Name()
{
    return UserSettings.grdDownloadQueue_Name_Position;
}
int Size()
{
    return UserSettings.grdDownloadQueue_Size_Position;
}
int FilesCount()
{
    return UserSettings.grdDownloadQueue_FilesCount_Position;
}
int IP()
{
    return UserSettings.grdDownloadQueue_IP_position;
}
int Source()
{
    return UserSettings.grdDownloadQueue_Source_Position;
}
int Destination()
{
    return UserSettings.grdDownloadQueue_Destination_Position;
}
int Status()
{
    return UserSettings.grdDownloadQueue_Status_Position;
}
int Progress()
{
    return UserSettings.grdDownloadQueue_Progress_Position;
}
int Elapsed()
{
    return UserSettings.grdDownloadQueue_Elapsed_Position;
}
int Left()
{
    return UserSettings.grdDownloadQueue_Left_Position;
}
int Speed()
{
    return UserSettings.grdDownloadQueue_Speed_Position;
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
        {s.grdDownloadQueue_IconStatus_Position, "IconStatus", 0, s.grdDownloadQueue_IconStatus_Width},
        {s.grdDownloadQueue_Name_Position, "Name", 489, s.grdDownloadQueue_Name_Width},
        {s.grdDownloadQueue_Size_Position, "Size", 482, s.grdDownloadQueue_Size_Width},
        {s.grdDownloadQueue_FilesCount_Position, "Files count", 483, s.grdDownloadQueue_FilesCount_Width},
        {s.grdDownloadQueue_IP_position, "IP", 490, s.grdDownloadQueue_IP_Width},
        {s.grdDownloadQueue_Source_Position, "Source", 491, s.grdDownloadQueue_Source_Width},
        {s.grdDownloadQueue_Destination_Position, "Destination", 492, s.grdDownloadQueue_Destination_Width},
        {s.grdDownloadQueue_Status_Position, "Status", 493, s.grdDownloadQueue_Status_Width},
        {s.grdDownloadQueue_Progress_Position, "Progress", 494, s.grdDownloadQueue_Progress_Width},
        {s.grdDownloadQueue_Elapsed_Position, "Elapsed", 495, s.grdDownloadQueue_Elapsed_Width},
        {s.grdDownloadQueue_Left_Position, "Left", 496, s.grdDownloadQueue_Left_Width},
        {s.grdDownloadQueue_Speed_Position, "Speed", 497, s.grdDownloadQueue_Speed_Width},
    };
    for (int p = 1; p <= 12; ++p)
        for (const Shown &column : shown)
            if (column.position == p)
                grid.AddColumn(QLatin1String(column.key),
                               column.header ? mdLanguage::LoadLanguageString(column.header) : QString(),
                               ui::AlignLeft, -1, column.width);
    for (const char *key : {"Bytes", "User", "Password", "Port", "FTPBUFFERZIFE", "Ref", "Action"})
        grid.AddColumn(QLatin1String(key), QLatin1String(key), ui::AlignLeft, -1, -1, false);
}

double CellNumber(const QVariant &value, bool *ok)
{
    bool read = false;
    double number = 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        number = QLocale().toDouble(text, &read);
        if (!read)
            number = QLocale::c().toDouble(text, &read);
    } else if (value.isValid()) {
        number = value.toDouble(&read);
    }
    if (ok)
        *ok = read;
    return read ? number : 0;
}

QString NumberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

} // namespace qhs::recordings
