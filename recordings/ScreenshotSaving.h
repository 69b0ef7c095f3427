#pragma once
// Keeping the screenshot frame: stamped with a caption and converted to a JPG, BMP or PNG file
// (under an automatic name or through the save dialog), or written as a bitmap into the pictures
// folder and handed to the desktop as its wallpaper. Encoding and writing run on a thread of their
// own, so a large picture or a slow disk never holds the window.
#include "core/settings/StoredFileError.h"
#include "platform/desktop/DesktopWallpaper.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

class QWidget;

namespace qhs::recordings {

// The caption printed on the second text line of a saved screenshot.
QString ScreenShotCaption();
// The frame at 720 x 576 with the caption printed on it.
QImage StampScreenShot(const QImage &frame);
// Stamps the frame and converts it in memory to target at width x height (quality for JPG). The
// file replaces an earlier one only once written whole. A failure raises a run-time error that
// names the path and the system's reason.
void StampAndConvert(const QImage &frame, const QString &target, qint32 width, qint32 height, qint32 quality);
// corvathInitialDir + "/screenshot_dd_mm_yyyy_hh_mm_ss.jpg"; an empty folder means the pictures folder.
QString AutomaticScreenShotName(const QString &corvathInitialDir, const QDateTime &now,
                                const QString &picturesFolder);
// picturesFolder + "/qhs_wallpaper_yyyymmdd_hhmmss.bmp"; a later attempt n (from 2) adds "_n", for
// a name that is still free.
QString WallpaperFileName(const QString &picturesFolder, const QDateTime &now, int attempt = 1);
// The save dialog's first file name: the folder chosen last in this run, else the screenshot
// folder when enabled, followed by "ScreenShot.jpg".
QString SaveDialogStartName(const QString &lastScreenShotFolder, const QString &corvathInitialDir,
                            qint16 enableCorvathInitialDir);

class ScreenshotSaving : public QObject
{
    Q_OBJECT
public:
    explicit ScreenshotSaving(QObject *parent = nullptr);
    // Waits for the pictures still being written: each was asked for and is written whole.
    ~ScreenshotSaving() override;

    // True: automatic name, 720 x 576, quality 100. False: through the save dialog, owned by owner.
    // Without a picture, or with a folder that can't be made, a plain message says so. The picture
    // is written as by SaveAs.
    void SaveScreenShot(bool &bAutomatic, const QImage &frame, QWidget *owner);
    // Stamps the frame now and writes it as target away from the window's thread; then the status
    // bar says where it went, or a plain message owned by owner (while it stands) says why not.
    // Pictures asked for while one is written follow it in turn.
    void SaveAs(const QImage &frame, const QString &target, qint32 width, qint32 height, qint32 quality,
                QWidget *owner);
    // Writes the frame as a new wallpaper bitmap into the pictures folder (made when missing), never
    // over an earlier picture, and asks the desktop to show it; the outcome arrives as statusText. A
    // missing picture, a folder that can't be made or a picture that can't be written gets a plain
    // message, owned by owner, that says why.
    void SetScreenShotAsWallpaper(const QImage &frame, QWidget *owner = nullptr);
    // True while a picture asked for is not yet written and reported.
    bool Writing() const { return m_pending > 0; }

    // The folder of the last file chosen in the save dialog, with its trailing "/".
    QString LastScreenShotFolder;
    // The clock of the automatic names (tests set it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The bus the wallpaper request goes over (tests use a private one).
    void setDesktopBus(const QDBusConnection &bus);
    // Why the desktop did not take the wallpaper, in the user's words.
    static QString WallpaperFailureText(platform::desktop::DesktopWallpaper::Failure why);

signals:
    // A text for the status bar (where a picture went, the outcome of a wallpaper request).
    void statusText(const QString &text);

private:
    struct Outcome
    {
        QString written;        // the file written, empty on a failure
        QString error;          // what failed, for the developer
        int systemError = 0;    // errno of a failed write
        StoredFileError stored; // why the file could not be written, where that was the failure
    };
    // The message for a failure: `storedText` with the file and the reason where the file could not
    // be written, else `otherText` with `target` and the reason.
    static QString failureText(const Outcome &outcome, qint16 storedText, qint16 otherText,
                               const QString &target);
    // Runs work on the writing thread (it gives the file written, or sets why it could not be);
    // done gets its outcome on this object's thread, unless this object has ended by then.
    void write(std::function<QString(StoredFileError &stored)> work,
               std::function<void(const Outcome &)> done);
    void onWallpaperFinished(bool ok, const QString &error);

    platform::desktop::DesktopWallpaper *m_wallpaper = nullptr;
    QString m_wallpaperFile;
    // One thread, so that pictures are written in the order asked for.
    QThreadPool m_writer;
    int m_pending = 0;
};

} // namespace qhs::recordings
