#pragma once
// Paths of the user's special folders, without a trailing slash, and the program data folder that
// holds every settings file of the suite. Only MakeFolder creates a folder (Main creates the data
// folder).
// Folders follow Qt's standard locations, so XDG_DATA_HOME and XDG_CACHE_HOME move them in tests.
#include <QString>
#include <QtGlobal>

namespace qhs::mdFolder {

// Shell folder numbers the suite asks for.
constexpr qint32 CSIDL_PERSONAL = 0x05;       // documents
constexpr qint32 CSIDL_INTERNET_CACHE = 0x20; // temporary and downloaded files: the user's cache folder
constexpr qint32 CSIDL_COMMON_APPDATA = 0x23; // application data: the user's data folder
constexpr qint32 CSIDL_MYPICTURES = 0x27;     // pictures

// The folder's path, or the empty text for a number it doesn't know or a folder it can't find.
QString GetSpecialFolderPath(const qint32 &csidl);
QString GetInternetCacheFolder();
QString GetMyPicturesFolder();
QString GetMyDocumentsFolder();
// Where downloaded recordings go by default: the user's download folder, else the home folder;
// always an absolute path.
QString GetDownloadFolder();
// The default start folder for downloads: the documents folder where it exists (what settings
// written earlier left out as their default), else GetDownloadFolder().
QString GetRecordingsStartFolder();
// True when `folder` is an absolute path of a folder that exists, or could be created now (with its
// parents). The caller names the folder in its message when this fails.
bool MakeFolder(const QString &folder);
// GetSpecialFolderPath(CSIDL_COMMON_APPDATA) + "/QuillhavenSuite", whatever the first part gives.
QString GetProgramDataFolder();

} // namespace qhs::mdFolder
