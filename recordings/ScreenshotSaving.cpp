#include "recordings/ScreenshotSaving.h"

#include "core/errors/RunTimeError.h"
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

#include <QPointer>

#include <cerrno>
#include <cstring>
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

// Why a picture was not written, in the system's words where the system refused it (a full disk).
QString reasonOf(const QString &error, int systemError)
{
    return systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : error;
}

// Past this many taken names the folder is not one to fill further.
constexpr int kWallpaperAttempts = 1000;

// The wallpaper's file under the first free name: that name, or why none could be written.
StoredFileError writeWallpaper(const QImage &frame, const QString &folder, const QDateTime &at,
                               QString &written)
{
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    if (!frame.save(&buffer, "BMP"))
        throw RunTimeError(ErrPathAccess, QStringLiteral("Cannot encode the wallpaper for %1").arg(folder));
    for (int attempt = 1; attempt <= kWallpaperAttempts; ++attempt) {
        const QString name = WallpaperFileName(folder, at, attempt);
        bool taken = false;
        if (const StoredFileError error = StoredFile::TryCreate(name, bitmap, {}, &taken))
            return error;
        if (!taken) {
            written = name;
            return {};
        }
    }
    return StoredFileError::system(WallpaperFileName(folder, at, kWallpaperAttempts), EEXIST);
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

void StampAndConvert(const QImage &frame, const QString &target, qint32 width, qint32 height, qint32 quality)
{
    ConvertExact(StampScreenShot(frame), target, width, height, quality);
}

QString AutomaticScreenShotName(const QString &corvathInitialDir, const QDateTime &now,
                                const QString &picturesFolder)
{
    // Without a folder the name would land in the file-system root.
    const QString folder = corvathInitialDir.isEmpty() ? picturesFolder : corvathInitialDir;
    return folder + QStringLiteral("/screenshot_") + now.date().toString(QStringLiteral("dd_MM_yyyy")) +
           now.time().toString(QStringLiteral("_HH_mm_ss")) + QStringLiteral(".jpg");
}

QString WallpaperFileName(const QString &picturesFolder, const QDateTime &now, int attempt)
{
    // The date as well: a wallpaper of another day at the same second keeps its own file.
    QString name =
        picturesFolder + QStringLiteral("/qhs_wallpaper_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (attempt > 1)
        name += QLatin1Char('_') + QString::number(attempt);
    return name + QStringLiteral(".bmp");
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
    m_writer.setMaxThreadCount(1);
}

ScreenshotSaving::~ScreenshotSaving()
{
    m_writer.waitForDone();
}

void ScreenshotSaving::write(std::function<QString(StoredFileError &stored)> work,
                             std::function<void(const Outcome &)> done)
{
    ++m_pending;
    m_writer.start([this, work = std::move(work), done = std::move(done)] {
        // Every text is made on this object's thread, which the language belongs to: a file that
        // can't be written comes back as a value.
        Outcome outcome;
        try {
            outcome.written = work(outcome.stored);
        } catch (const RunTimeError &e) {
            outcome.error = e.description();
            outcome.systemError = e.lastDllError();
        } catch (const std::exception &e) {
            outcome.error = QString::fromLocal8Bit(e.what());
        }
        // Delivered on this object's thread; dropped with it when it has ended meanwhile (its end
        // waits for this work, so it still stands here).
        QMetaObject::invokeMethod(
            this,
            [this, done, outcome] {
                --m_pending;
                done(outcome);
            },
            Qt::QueuedConnection);
    });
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
    if (bAutomatic) {
        const QString name =
            AutomaticScreenShotName(UserSettings.CorvathInitialDir, now(), mdFolder::GetMyPicturesFolder());
        if (!folderReady(QFileInfo(name).path(), owner))
            return;
        SaveAs(frame, name, kFrameWidth, kFrameHeight, 100, owner);
        return;
    }

    frmSaveScreenShot form;
    auto *dialog = new SaveAsDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QString images = mdLanguage::LoadLanguageString(4661);
    dialog->setNameFilters({images + QStringLiteral(" (*.JPG)"), images + QStringLiteral(" (*.BMP)"),
                            images + QStringLiteral(" (*.PNG)")});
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

    const QPointer<ScreenshotSaving> self(this);
    const QPointer<SaveAsDialog> shown(dialog);
    const QPointer<QWidget> stillOwner(owner);
    dialog->exec();
    // The dialog's loop may have ended its owner, and this object with it.
    const std::unique_ptr<SaveAsDialog> done(shown.data());
    if (!self || (owner && !stillOwner) || form.Cancelled() || form.Filename().isEmpty())
        return;
    LastScreenShotFolder = withSlash(QFileInfo(form.Filename()).path());
    SaveAs(frame, form.Filename(), form.pWidth().toInt(), form.PHeight().toInt(), form.PQuality().toInt(),
           owner);
}

void ScreenshotSaving::SaveAs(const QImage &frame, const QString &target, qint32 width, qint32 height,
                              qint32 quality, QWidget *owner)
{
    // Stamped here: the caption's text is drawn where the fonts live.
    const QImage stamped = StampScreenShot(frame);
    const QPointer<QWidget> told(owner);
    const bool owned = owner != nullptr;
    write(
        [=](StoredFileError &stored) {
            stored = TryConvertExact(stamped, target, width, height, quality);
            return stored ? QString() : target;
        },
        [this, told, owned, target](const Outcome &outcome) {
            if (!outcome.written.isEmpty()) {
                emit statusText(mdLanguage::LoadLanguageString(4302).arg(QDir::toNativeSeparators(target)));
                return;
            }
            if (owned && !told)
                return;
            QMessageBox::warning(told, QStringLiteral("QuillhavenSuite"),
                                 failureText(outcome, 4482, 4303, target));
        });
}

void ScreenshotSaving::SetScreenShotAsWallpaper(const QImage &frame, QWidget *owner)
{
    if (!hasPicture(frame, owner))
        return;
    const QString folder = mdFolder::GetMyPicturesFolder();
    if (!folderReady(folder, owner))
        return;
    const QPointer<QWidget> told(owner);
    const bool owned = owner != nullptr;
    write(
        [frame, folder, at = now()](StoredFileError &stored) {
            QString written;
            stored = writeWallpaper(frame, folder, at, written);
            return written;
        },
        [this, told, owned, folder](const Outcome &outcome) {
            if (!outcome.written.isEmpty()) {
                m_wallpaperFile = outcome.written;
                m_wallpaper->SetWallpaperFile(outcome.written);
                return;
            }
            if (owned && !told)
                return;
            QMessageBox::warning(told, QStringLiteral("QuillhavenSuite"),
                                 failureText(outcome, 4483, 4304, folder));
        });
}

QString ScreenshotSaving::failureText(const Outcome &outcome, qint16 storedText, qint16 otherText,
                                      const QString &target)
{
    if (outcome.stored)
        return mdLanguage::LoadLanguageString(storedText).arg(StoredFileMessage(outcome.stored));
    return mdLanguage::LoadLanguageString(otherText).arg(QDir::toNativeSeparators(target),
                                                         reasonOf(outcome.error, outcome.systemError));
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
