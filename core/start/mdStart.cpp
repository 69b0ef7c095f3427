#include "core/start/mdStart.h"

#include "core/dialogs/frmSplash.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/ServerLanguage.h"
#include "core/helpers/mdGUID.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/ClosingLock.h"
#include "core/settings/DataFolderLock.h"
#include "core/settings/ProgramState.h"
#include "core/settings/RecordsFolderNotice.h"
#include "core/settings/SaveOnUnload.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "core/start/cMainWindowBase.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/MaximisedShow.h"
#include "platform/ui/NativeBackground.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QWindow>

namespace qhs::mdStart {

namespace {

void splashText(frmSplash *splash, qint16 id)
{
    splash->SetCaption(mdLanguage::LoadLanguageString(id));
}

void createProgramDataFolder()
{
    const QString folder = mdFolder::GetProgramDataFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw RunTimeError(
            ErrPathAccess,
            QStringLiteral("Can't create the program data folder %1.").arg(QDir::toNativeSeparators(folder)),
            QStringLiteral("mdStart"));
}

// The installer an earlier run downloaded and started at its exit.
void deleteLeftoverInstaller()
{
    const QString path = mdFolder::GetInternetCacheFolder() + QStringLiteral("/Update.exe");
    QFile installer(path);
    if (!installer.exists())
        return;
    installer.setPermissions(installer.permissions() | QFileDevice::WriteOwner);
    if (!installer.remove())
        throw RunTimeError(ErrPathAccess,
                           QStringLiteral("Can't delete %1: %2")
                               .arg(QDir::toNativeSeparators(path), installer.errorString()),
                           QStringLiteral("mdStart"));
}

// Another copy's close may still be writing the data folder's files: they are read once written
// (the language chosen there too), or after the bound as they stand, which the splash then says for
// a moment (what this copy saves later goes onto what that close writes).
void waitForAnotherClose(frmSplash *splash)
{
    constexpr int kBoundMs = 30000;
    constexpr int kSaidMs = 2000;
    if (!ClosingLock::Held())
        return;
    splashText(splash, 4440);
    const auto tick = [] {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    };
    if (!ClosingLock::WaitUntilFree(kBoundMs, tick)) {
        splashText(splash, 4781);
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < kSaidMs)
            tick();
    }
    mdLanguage::LoadLanguage();
}

} // namespace

QString MainWindowCaption()
{
    return QStringLiteral("QuillhavenSuite Version 2 (Build: %1.%2.0.%3)")
        .arg(QHS_VERSION_MAJOR)
        .arg(QHS_VERSION_MINOR)
        .arg(QHS_VERSION_REVISION);
}

std::unique_ptr<cMainWindowBase> Main(const MainWindowFactory &createMainWindow)
{
    std::unique_ptr<frmSplash> splash;
    std::unique_ptr<cMainWindowBase> mainWindow;
    bool completed = false;
    Proc("mdStart", "Main", [&] {
        SetScreenPointer(ScreenPointer::Hourglass);
        FirstActivatePending = true;
        FirstTVListPending = true;
        RecordsFolderNotice::Install();
        createProgramDataFolder();
        deleteLeftoverInstaller();
        mdLanguage::LoadLanguage();
        // The server programs answer in this window's language, whatever another copy stored since.
        component::setCallerSettings(mdLanguage::WindowLanguage);
        CurrentProfile = std::make_shared<cProfiles>();

        splash = std::make_unique<frmSplash>();
        SplashWindow = splash.get();
        splash->Initialize();
        splash->show();
        AlwaysOnTop(splash.get(), true);
        QCoreApplication::processEvents();
        waitForAnotherClose(splash.get());
        // Where the data folder's lock keeps no copy out, the user is told before anything is saved.
        DataFolderLock::Usable();
        mdSettings::ShowNotices(splash.get());
        splashText(splash.get(), 100);

        mdSettings::Properties_Load();
        if (UserSettings.GUID.isEmpty())
            UserSettings.GUID = mdGUID::CreateGUID();
        splashText(splash.get(), 101);
        splashText(splash.get(), 102);

        ProfileList = std::make_shared<cProfileSettings>();
        ProfileList->LoadProfiles();
        if (ProfileList->Count() == 0) {
            splashText(splash.get(), 104);
            AlwaysOnTop(splash.get(), false);
            {
                frmNewProfiles newProfile(splash.get());
                newProfile.exec();
            }
            AlwaysOnTop(splash.get(), true);
        }
        splashText(splash.get(), 103);
        splashText(splash.get(), 105);

        // Creating the window runs its load handler, which writes to the splash; unshown, it draws
        // nothing meanwhile.
        mainWindow = createMainWindow();
        // Shown, it is drawn at once, under the splash too: a window held undrawn there shows black
        // (on X an unpainted window's area), as does the moment between its map and its first paint
        // unless the window's colour fills it.
        ui::FillBeforePaint(*mainWindow);
        // Maximised, it is laid out and painted at the size the window manager then gives it, not
        // first at its normal size; where the window manager doesn't say, it is laid out again then.
        // Mapped at the size it keeps, it shows its picture from the map on.
        const bool maximised = mainWindow->windowState().testFlag(Qt::WindowMaximized);
        if (!maximised || ui::SizeForMaximisedShow(*mainWindow))
            ui::PictureBeforePaint(*mainWindow);
        mainWindow->show();
        if (!ui::PaintWhenExposed(*mainWindow))
            return;
        splashText(splash.get(), 106);
        splashText(splash.get(), 107);
        if (auto *pctHide = mainWindow->findChild<QWidget *>(QStringLiteral("pctHide")))
            pctHide->hide();
        mainWindow->setWindowTitle(MainWindowCaption());

        // Where the splash lay, the window shows its picture the moment the splash goes, not its
        // colour until the paint.
        const QRect splashArea = splash->frameGeometry();
        ui::PictureUnder(*mainWindow,
                         QRect(mainWindow->mapFromGlobal(splashArea.topLeft()), splashArea.size()));
        splash->close();
        splash.reset();
        SplashWindow = nullptr;
        if (!ui::PaintUncovered(*mainWindow))
            return;
        mainWindow->Initialisieren();
        completed = true;
    });
    if (!completed) {
        // A failed start ends cleanly: no topmost splash or half-loaded window stays behind.
        SplashWindow = nullptr;
        splash.reset();
        mainWindow.reset();
        SetScreenPointer(ScreenPointer::Default);
    }
    return mainWindow;
}

void AlwaysOnTop(QWidget *form, bool onTop)
{
    Proc("mdStart", "AlwaysOnTop", [&] {
        QWindow *window = form->windowHandle();
        if (!window) {
            form->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            return;
        }
        // Told to the window system on the window as it stands: setting the widget's flag would
        // re-create the native window, and its native panes then no longer show where the
        // layout has them.
        const Qt::WindowFlags flags = onTop ? form->windowFlags() | Qt::WindowStaysOnTopHint
                                            : form->windowFlags() & ~Qt::WindowStaysOnTopHint;
        form->overrideWindowFlags(flags);
        window->setFlags(flags);
    });
}

} // namespace qhs::mdStart
