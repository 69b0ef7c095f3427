/*
 * Maps the suite's shell folder numbers onto Qt's writable standard locations and builds the
 * suite's default folders from them. GetSpecialFolderPath is the one lookup that the named getters
 * and GetProgramDataFolder go through. GetDownloadFolder and GetRecordingsStartFolder add
 * fallbacks that end at the home folder.
 */
#include "core/settings/mdFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qhs::mdFolder {

QString GetSpecialFolderPath(const qint32 &csidl)
{
    QStandardPaths::StandardLocation location;
    switch (csidl) {
    case CSIDL_PERSONAL:
        location = QStandardPaths::DocumentsLocation;
        break;
    case CSIDL_INTERNET_CACHE:
        location = QStandardPaths::GenericCacheLocation;
        break;
    case CSIDL_COMMON_APPDATA:
        location = QStandardPaths::GenericDataLocation;
        break;
    case CSIDL_MYPICTURES:
        location = QStandardPaths::PicturesLocation;
        break;
    default:
        return QString();
    }
    QString path = QStandardPaths::writableLocation(location);
    // Trailing slashes are cut, but a lone "/" is kept: "/home/u/Documents//" gives
    // "/home/u/Documents", and "/" stays "/".
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

QString GetInternetCacheFolder()
{
    return GetSpecialFolderPath(CSIDL_INTERNET_CACHE);
}

QString GetMyPicturesFolder()
{
    return GetSpecialFolderPath(CSIDL_MYPICTURES);
}

QString GetMyDocumentsFolder()
{
    return GetSpecialFolderPath(CSIDL_PERSONAL);
}

QString GetDownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty or relative location is not used. cleanPath also drops a trailing slash and doubled
    // separators.
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    return QDir::homePath();
}

QString GetRecordingsStartFolder()
{
    const QString documents = GetMyDocumentsFolder();
    if (!documents.isEmpty() && QDir::isAbsolutePath(documents) && QFileInfo(documents).isDir())
        return documents;
    return GetDownloadFolder();
}

bool MakeFolder(const QString &folder)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return false;
    // mkpath's result alone is not enough: the path must be a folder afterwards, so an existing
    // plain file of that name gives false.
    return QFileInfo(folder).isDir() || (QDir().mkpath(folder) && QFileInfo(folder).isDir());
}

QString GetProgramDataFolder()
{
    // When the lookup gives empty text, the result is "/QuillhavenSuite" at the root of the file
    // system.
    return GetSpecialFolderPath(CSIDL_COMMON_APPDATA) + QStringLiteral("/QuillhavenSuite");
}

} // namespace qhs::mdFolder
