#include "recordings/ScreenshotSaving.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFile.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/cFolderChooser.h"
#include "recordings/ScreenshotComposer.h"
#include "recordings/frmSaveScreenShot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>

#include <memory>

namespace qhs::recordings {

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void tell(QWidget *owner, qint16 number, const QString &folder = {})
{
    QMessageBox::information(owner, QStringLiteral("QuillhavenSuite"),
                             mdLanguage::LoadLanguageString(number) + QDir::toNativeSeparators(folder));
}

// Nothing to keep before the first screenshot: the user hears so instead of getting a blank file.
bool hasPicture(const QImage &frame, QWidget *owner)
{
    if (!frame.isNull())
        return true;
    tell(owner, 3106);
    return false;
}

// The folder a picture goes to exists, or is made now; else the user hears which one failed.
bool folderReady(const QString &folder, QWidget *owner)
{
    if (mdFolder::MakeFolder(folder))
        return true;
    tell(owner, 3100, folder);
    return false;
}

} // namespace

QString ScreenShotCaption()
{
    return QStringLiteral(" Created with Corvath, part of QuillhavenSuite");
}

QImage StampScreenShot(const QImage &frame)
{
    QImage stamped(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    stamped.fill(Qt::white);
    QPainter painter(&stamped);
    painter.drawImage(0, 0, frame);
    // A small bold fixed-pitch face: 6 points at 96 dots per inch are 8 pixels.
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(QColor(64, 64, 64));
    const QFontMetrics metrics(font);
    // An empty line first, then the caption on the second line, on a transparent background.
    painter.drawText(0, metrics.lineSpacing() + metrics.ascent(), ScreenShotCaption());
    return stamped;
}

void StampAndConvert(const QImage &frame, const QString &target, qint32 width, qint32 height, qint32 quality,
                     const QString &cacheFolder)
{
    const QString temporary = cacheFolder + QStringLiteral("/qhs_3.bmp");
    // Written whole or not at all: a full cache folder keeps no empty picture, and says why.
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    if (!StampScreenShot(frame).save(&buffer, "BMP"))
        throw RunTimeError(ErrPathAccess, QStringLiteral("Cannot write %1").arg(temporary));
    StoredFile::Write(temporary, bitmap);
    try {
        ConvertExact(temporary, target, width, height, quality);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(temporary);
}

QString AutomaticScreenShotName(const QString &corvathInitialDir, const QDateTime &now,
                                const QString &picturesFolder)
{
    // Without a folder the name would land in the file-system root.
    const QString folder = corvathInitialDir.isEmpty() ? picturesFolder : corvathInitialDir;
    return folder + QStringLiteral("/screenshot_") + now.date().toString(QStringLiteral("dd_MM_yyyy")) +
           now.time().toString(QStringLiteral("_HH_mm_ss")) + QStringLiteral(".jpg");
}

QString WallpaperFileName(const QString &picturesFolder, const QTime &now)
{
    return picturesFolder + QStringLiteral("/qhs_wallpaper_") + now.toString(QStringLiteral("HHmmss")) +
           QStringLiteral(".bmp");
}

QString SaveDialogStartName(const QString &lastScreenShotFolder, const QString &corvathInitialDir,
                            qint16 enableCorvathInitialDir)
{
    QString folder;
    if (!lastScreenShotFolder.isEmpty())
        folder = lastScreenShotFolder;
    else if (enableCorvathInitialDir == 1)
        folder = corvathInitialDir;
    if (!folder.isEmpty())
        folder = withSlash(folder);
    return folder + QStringLiteral("ScreenShot.jpg");
}

ScreenshotSaving::ScreenshotSaving(QObject *parent)
    : QObject(parent),
      m_wallpaper(new platform::desktop::DesktopWallpaper(QDBusConnection::sessionBus(), this))
{
    connect(m_wallpaper, &platform::desktop::DesktopWallpaper::finished, this,
            &ScreenshotSaving::onWallpaperFinished);
}

void ScreenshotSaving::setDesktopBus(const QDBusConnection &bus)
{
    delete m_wallpaper;
    m_wallpaper = new platform::desktop::DesktopWallpaper(bus, this);
    connect(m_wallpaper, &platform::desktop::DesktopWallpaper::finished, this,
            &ScreenshotSaving::onWallpaperFinished);
}

void ScreenshotSaving::SaveScreenShot(bool &bAutomatic, const QImage &frame, QWidget *owner)
{
    if (!hasPicture(frame, owner))
        return;
    const QString cacheFolder = mdFolder::GetInternetCacheFolder();
    if (bAutomatic) {
        const QString name =
            AutomaticScreenShotName(UserSettings.CorvathInitialDir, now(), mdFolder::GetMyPicturesFolder());
        if (!folderReady(QFileInfo(name).path(), owner))
            return;
        ScreenPointerScope cursor(ScreenPointer::Hourglass);
        StampAndConvert(frame, name, kFrameWidth, kFrameHeight, 100, cacheFolder);
        return;
    }

    frmSaveScreenShot form;
    auto *dialog = new SaveAsDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setNameFilters({QStringLiteral("Images (*.JPG)"), QStringLiteral("Images (*.BMP)"),
                            QStringLiteral("Images (*.PNG)")});
    dialog->selectNameFilter(dialog->nameFilters().first());
    form.setDialog(dialog);
    const QString start = SaveDialogStartName(LastScreenShotFolder, UserSettings.CorvathInitialDir,
                                              UserSettings.EnableCorvathInitialDir);
    const QFileInfo startInfo(start);
    // The dialog opens in the start folder; one that is missing (a disk not plugged in) opens at its
    // nearest existing parent, and nothing is made before the user has chosen.
    if (start.contains(QLatin1Char('/')))
        dialog->setDirectory(ui::cFolderChooser::NearestExistingFolder(startInfo.path()));
    dialog->selectFile(startInfo.fileName());

    dialog->exec();
    const std::unique_ptr<SaveAsDialog> done(dialog);
    if (!form.Cancelled() && !form.Filename().isEmpty()) {
        LastScreenShotFolder = withSlash(QFileInfo(form.Filename()).path());
        ScreenPointerScope cursor(ScreenPointer::Hourglass);
        StampAndConvert(frame, form.Filename(), form.pWidth().toInt(), form.PHeight().toInt(),
                        form.PQuality().toInt(), cacheFolder);
    }
}

void ScreenshotSaving::SetScreenShotAsWallpaper(const QImage &frame, QWidget *owner)
{
    if (!hasPicture(frame, owner))
        return;
    const QString folder = mdFolder::GetMyPicturesFolder();
    if (!folderReady(folder, owner))
        return;
    const QString name = WallpaperFileName(folder, now().time());
    if (!frame.save(name, "BMP")) {
        tell(owner, 3101, folder);
        return;
    }
    m_wallpaperFile = name;
    m_wallpaper->SetWallpaperFile(name);
}

QString ScreenshotSaving::WallpaperFailureText(platform::desktop::DesktopWallpaper::Failure why)
{
    using Failure = platform::desktop::DesktopWallpaper::Failure;
    switch (why) {
    case Failure::NoDesktop:
        return mdLanguage::LoadLanguageString(3797);
    case Failure::FileUnreadable:
        return mdLanguage::LoadLanguageString(3798);
    case Failure::Cancelled:
        return mdLanguage::LoadLanguageString(3799);
    case Failure::Refused:
    case Failure::None:
        break;
    }
    return mdLanguage::LoadLanguageString(3800);
}

void ScreenshotSaving::onWallpaperFinished(bool ok, const QString &)
{
    if (ok)
        emit statusText(mdLanguage::LoadLanguageString(1410) + m_wallpaperFile);
    else
        // The reason first: a long folder path is what a narrow status bar cuts.
        emit statusText(mdLanguage::LoadLanguageString(4160).arg(WallpaperFailureText(m_wallpaper->failure()),
                                                                 m_wallpaperFile));
}

} // namespace qhs::recordings
