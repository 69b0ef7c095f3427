#pragma once
// The settings: program-wide variables loaded once from user.dat at start and saved once when the
// main window unloads. The member initialisers are the values without a user.dat.
#include "core/settings/PropertyBag.h"
#include "core/settings/StoredFileError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace qhs {

struct cUserSettings
{
    qint32 SplitterMain = 346;
    qint32 SplitterMiddle = 417;
    qint32 lm_cSplitVistrelTop = 415;
    qint32 lm_cSplitVideoManagerTop = 417;
    qint32 lm_cSplitVideoManagerTopRight = 152;
    qint32 vbalColumnTreeView1_Column1 = 500;
    qint32 vbalColumnTreeView1_Column2 = 100;
    qint32 vbalColumnTreeView1_Column3 = 100;
    // Main window rectangle in screen pixels; -9 in any edge: none stored.
    struct
    {
        qint32 Left = -9;
        qint32 Top = -9;
        qint32 Right = -9;
        qint32 Bottom = -9;
    } FromRect;
    qint16 WindowState = 0;
    qint16 ColumnTime = 100;
    qint16 Columngenre = 100;
    qint16 Columnsendung = 350;
    qint16 Vol1 = 50;
    qint16 Vol2 = 50;
    qint16 WindowMax = 0;
    qint16 AOT = 0;
    qint32 ExternalTelnet = 1;
    qint16 TelnetAutoLogin = 1;
    QString TelnetExternalPath;
    QString GUID;
    qint16 AutoRefresh = 1;
    qint16 AutoRefreshTime = 1;
    qint16 EPGEntries = 3;
    qint16 RadioVisual = 1;
    qint16 grdDownloadQueue_IconStatus_Width = 20;
    qint16 grdDownloadQueue_IconStatus_Position = 1;
    qint16 grdDownloadQueue_Name_Width = 100;
    qint16 grdDownloadQueue_Name_Position = 2;
    qint16 grdDownloadQueue_Size_Width = 70;
    qint16 grdDownloadQueue_Size_Position = 3;
    qint16 grdDownloadQueue_FilesCount_Width = 70;
    qint16 grdDownloadQueue_FilesCount_Position = 4;
    qint16 grdDownloadQueue_IP_Width = 100;
    qint16 grdDownloadQueue_IP_position = 5;
    qint16 grdDownloadQueue_Source_Width = 250;
    qint16 grdDownloadQueue_Source_Position = 6;
    qint16 grdDownloadQueue_Destination_Width = 250;
    qint16 grdDownloadQueue_Destination_Position = 7;
    qint16 grdDownloadQueue_Status_Width = 100;
    qint16 grdDownloadQueue_Status_Position = 8;
    qint16 grdDownloadQueue_Progress_Width = 100;
    qint16 grdDownloadQueue_Progress_Position = 9;
    qint16 grdDownloadQueue_Elapsed_Width = 100;
    qint16 grdDownloadQueue_Elapsed_Position = 10;
    qint16 grdDownloadQueue_Left_Width = 100;
    qint16 grdDownloadQueue_Left_Position = 11;
    qint16 grdDownloadQueue_Speed_Width = 100;
    qint16 grdDownloadQueue_Speed_Position = 12;
    QString MarrowbyInitialDir; // set to GetRecordingsStartFolder() by Properties_Load
    qint16 EnableMarrowbyInitialDir = 1;
    QString CorvathInitialDir; // set to the pictures folder by Properties_Load
    qint16 EnableCorvathInitialDir = 1;
    qint16 iSaveScreenShotAutomatically = 0;
    qint16 iSHowScreenShotAutomaticallyAR = 1;
    // Remote-control window rectangle; -9 in any edge: none stored.
    struct
    {
        qint32 bottom = -9;
        qint32 left = -9;
        qint32 right = -9;
        qint32 top = -9;
    } RCRect;
    qint16 StartVLCStreamingAfterProfileChange = 0;
    qint16 StartVLCStreamingAfterSwitching = 1;
    qint16 StartVLCStreamingAfterStarting = 1;
    qint32 grdMovies_MovieName_Width = 160;
    qint32 grdMovies_MovieName_Position = 1;
    qint32 grdMovies_Size_Width = 70;
    qint32 grdMovies_Size_Position = 2;
    qint32 grdMovies_Files_Count_Width = 70;
    qint32 grdMovies_Files_Count_Position = 3;
    qint32 grdMovies_Record_Date_Width = 100;
    qint32 grdMovies_Record_Date_Position = 4;
    // The folder of the queue file last opened or saved; empty: none yet.
    QString QueueFileFolder;
};

// The program's settings.
inline cUserSettings UserSettings;

namespace mdSettings {

// Loads user.dat; a damaged file or value is reported, the keys before it keep what was read.
void Properties_Load();

// What this run changed of user.dat, taken on the window's thread: the values it would store other
// than the file held when the start read it (or this run saved it last), windowState in place of
// WindowState. Where this run read no user.dat of this data folder, every value counts as changed.
class SettingsChanges
{
public:
    explicit SettingsChanges(const qint16 &windowState);
    bool empty() const { return m_changes.empty(); }
    // Writes them onto user.dat as it is on the disk now, under the data folder's lock, keeping
    // every other value as it is there (another copy's). Touches no language text (any thread).
    StoredFileError write(const QString &path) const;
    // Once write() succeeded, on the window's thread: the values written are this run's stored ones.
    void stored() const;

private:
    QStringList m_order;   // every key, in the order written
    PropertyBag m_mine;    // every key as this run would store it
    QStringList m_changes; // the keys it changed
};

QString FilePath();

} // namespace mdSettings
} // namespace qhs
