#pragma once
// Keeping the screenshot frame: stamped with a caption and converted to a JPG, BMP or PNG file
// (under an automatic name or through the save dialog), or written as a bitmap into the pictures
// folder and handed to the desktop as its wallpaper.
#include "platform/desktop/DesktopWallpaper.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace qhs::recordings {

// The caption printed on the second text line of a saved screenshot.
QString ScreenShotCaption();
// The frame at 720 x 576 with the caption printed on it.
QImage StampScreenShot(const QImage &frame);
// Stamps the frame, writes it as qhs_3.bmp into the cache folder, converts that to target at
// width x height (quality for JPG) and deletes qhs_3.bmp again, also when the conversion failed.
// Each file replaces an earlier one only once written whole. A failure raises a run-time error
// that names the path and the system's reason.
void StampAndConvert(const QImage &frame, const QString &target, qint32 width, qint32 height, qint32 quality,
                     const QString &cacheFolder);
// corvathInitialDir + "/screenshot_dd_mm_yyyy_hh_mm_ss.jpg"; an empty folder means the pictures folder.
QString AutomaticScreenShotName(const QString &corvathInitialDir, const QDateTime &now,
                                const QString &picturesFolder);
// picturesFolder + "/qhs_wallpaper_hhmmss.bmp".
QString WallpaperFileName(const QString &picturesFolder, const QTime &now);
// The save dialog's first file name: the folder chosen last in this run, else the screenshot
// folder when enabled, followed by "ScreenShot.jpg".
QString SaveDialogStartName(const QString &lastScreenShotFolder, const QString &corvathInitialDir,
                            qint16 enableCorvathInitialDir);

class ScreenshotSaving : public QObject
{
    Q_OBJECT
public:
    explicit ScreenshotSaving(QObject *parent = nullptr);

    // True: automatic name, 720 x 576, quality 100. False: through the save dialog, owned by owner.
    // Without a picture, or with a folder that can't be made, a plain message says so; conversion
    // errors propagate to the caller's handler.
    void SaveScreenShot(bool &bAutomatic, const QImage &frame, QWidget *owner);
    // Writes the frame as the wallpaper bitmap into the pictures folder (made when missing) and asks
    // the desktop to show it; the outcome arrives as statusText. A missing picture or a folder that
    // can't be made or written gets a plain message, owned by owner.
    void SetScreenShotAsWallpaper(const QImage &frame, QWidget *owner = nullptr);

    // The folder of the last file chosen in the save dialog, with its trailing "/".
    QString LastScreenShotFolder;
    // The clock of the automatic names (tests set it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The bus the wallpaper request goes over (tests use a private one).
    void setDesktopBus(const QDBusConnection &bus);
    // Why the desktop did not take the wallpaper, in the user's words.
    static QString WallpaperFailureText(platform::desktop::DesktopWallpaper::Failure why);

signals:
    // A text for the status bar (the outcome of a wallpaper request).
    void statusText(const QString &text);

private:
    void onWallpaperFinished(bool ok, const QString &error);

    platform::desktop::DesktopWallpaper *m_wallpaper = nullptr;
    QString m_wallpaperFile;
};

} // namespace qhs::recordings
