#include "mainwindow/frmQuillhavenSuite.h"

#include "core/dialogs/frmLanguages.h"
#include "core/dialogs/frmSplash.h"
#include "core/errors/CExceptionHandler.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "core/update/InstallerStart.h"
#include "mainwindow/TelnetPaneView.h"
#include "mainwindow/cSplitter.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadsView.h"
#include "recordings/RecordingsView.h"
#include "recordings/ScreenshotsView.h"
#include "servers/eventinfo/KestrineClient.h"
#include "servers/movielist/WendmoorClient.h"
#include "servers/screenshot/CorvathClient.h"
#include "servers/tvlist/FernlowClient.h"
#include "terminal/Telnet.h"
#include "transfer/stovey/cStovey.h"
#include "tv/ChannelsView.h"
#include "tv/LiveTVView.h"
#include "tv/TimersView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>

namespace qhs {

frmQuillhavenSuite::frmQuillhavenSuite(QWidget *parent) : cMainWindowBase(parent)
{
    setObjectName(QStringLiteral("frmQuillhavenSuite"));
    m_channels = std::make_unique<ChannelsView>(*this);
    m_liveTV = std::make_unique<LiveTVView>(*this);
    m_timers = std::make_unique<TimersView>(*this);
    m_recordings = std::make_unique<RecordingsView>(*this);
    m_downloads = std::make_unique<DownloadsView>(*this);
    m_screenshots = std::make_unique<ScreenshotsView>(*this);
    m_telnetPane = std::make_unique<TelnetPaneView>(*this);
    CreateControls();
    Form_Load();
}

frmQuillhavenSuite::~frmQuillhavenSuite()
{
    // The queue grid draws through the downloads view: detach it before the views go.
    if (grdDownloadQueue)
        grdDownloadQueue->SetOwnerDraw(nullptr);
}

void frmQuillhavenSuite::Splash(qint16 text)
{
    if (SplashWindow)
        SplashWindow->SetCaption(mdLanguage::LoadLanguageString(text));
}

void frmQuillhavenSuite::Form_Load()
{
    Proc("frmQuillhavenSuite", "Form_Load", [&] {
        TimerUnload.stop();
        Splash(404);
        CreateImageLists();
        Splash(2002);
        Splash(106);
        m_eh = CExceptionHandler::create();
        connect(m_eh.get(), &CExceptionHandler::ExceptionOccured, this,
                &frmQuillhavenSuite::m_eh_ExceptionOccured, Qt::DirectConnection);
        m_eh->setEnabled(true);
        SetPaneBorders();
        LoadBusyIndicators();
        LoadLogo();
        CreateTelnetObjects();
        CurrentView = 1;
        Splash(405);
        bool init = true;
        Timers().setUpColumns(init);
        Splash(2002);
        SetInitialControlValues();
        Splash(406);
        pCreateMenu();
        tbrMenu->SetMenu(m_cMenu.get());
        tbrMenu->SetDisplayStyle(2);
        Splash(407);
        Splash(408);
        BuildChannelToolbars();
        Splash(409);
        Splash(410);
        BuildChannelRebar();
        Splash(411);
        Splash(412);
        LoadChannelBarLayout();
        BuildViewToolbars();
        Splash(440);
        BuildViewSwitcher();
        Splash(441);
        Splash(442);
        BuildMainRebar();
        Splash(443);
        Splash(444);
        BuildTVToolbar();
        Splash(451);
        Splash(452);
        BuildTVRebar();
        Splash(453);
        Splash(454);
        LoadVLCBarLayout();
        Splash(455);
        cReBar1->SetBandVisible(cReBar1->BandIndexForKey(QStringLiteral("SubChannelsBar")), false);
        cReBar1->SetBandVisible(cReBar1->BandIndexForKey(QStringLiteral("Audiobar")), false);
        Splash(456);
        BuildEPGBars();
        Splash(462);
        QCoreApplication::processEvents();
        Splash(463);
        CreateSplitters();
        BindPaneHandlers();
        GridVorbereiten();
        Splash(464);
        Splash(465);
        RouteEvents();
        if (UserSettings.WindowState == 2)
            setWindowState(Qt::WindowMaximized);
        else if (UserSettings.WindowState == 1)
            setWindowState(Qt::WindowMinimized);
        if (UserSettings.AOT == 1) {
            mdStart::AlwaysOnTop(this, true);
            cToolbar1->SetButtonPressed(11, true);
        }
        m_cSplitMainVistrel->Resize();
        Form_Resize();
        QCoreApplication::processEvents();
        m_bTVMode = true;
        SetUpScreenShotViewer();
        InitInformationPanel();
        // The stored outer rectangle comes back as it is, and only where it lies on a screen.
        const auto &stored = UserSettings.FromRect;
        const QRect rect(QPoint(stored.Left, stored.Top), QPoint(stored.Right - 1, stored.Bottom - 1));
        if (UserSettings.WindowState == 0 && stored.Left != -9 && stored.Top != -9 && stored.Right != -9 &&
            stored.Bottom != -9 && rect.isValid() && QGuiApplication::screenAt(rect.center()))
            setGeometry(rect);
        else
            resize(960, 640);
        SetStatusText(mdLanguage::LoadLanguageString(2002));
    });
}

void frmQuillhavenSuite::Form_Activate()
{
    if (!FirstActivatePending)
        return;
    Proc("frmQuillhavenSuite", "Form_Activate", [&] {
        FirstActivatePending = false;
        Form_Resize();
        m_cSplitMainVistrel->SetPosition(UserSettings.SplitterMain);
        m_cSplitMiddleVistrel->SetPosition(UserSettings.SplitterMiddle);
        m_cSplitVistrelTop->SetPosition(UserSettings.lm_cSplitVistrelTop);
        pctMainVistrel_Resize();
        Channels().EnableAutoRefresh();
    });
}

void frmQuillhavenSuite::showEvent(QShowEvent *event)
{
    cMainWindowBase::showEvent(event);
    // Activation may not come on every platform (offscreen, some window managers): the first show
    // stands for it.
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
    }
}

void frmQuillhavenSuite::changeEvent(QEvent *event)
{
    cMainWindowBase::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmQuillhavenSuite::resizeEvent(QResizeEvent *event)
{
    cMainWindowBase::resizeEvent(event);
    Form_Resize();
}

void frmQuillhavenSuite::Initialisieren()
{
    Proc("frmQuillhavenSuite", "Initialisieren", [&] {
        Channels().Initialisieren();
        // Start-up's busy pointer ends here.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
}

void frmQuillhavenSuite::ShowLanguages()
{
    Proc("frmQuillhavenSuite", "ShowLanguages", [&] {
        frmLanguages chooser;
        chooser.runModal();
    });
}

void frmQuillhavenSuite::SetStatusText(const QString &text)
{
    StatusBar1Panel1->setText(text);
}

QString frmQuillhavenSuite::StatusText() const
{
    return StatusBar1Panel1->text();
}

void frmQuillhavenSuite::TimerUnload_Timer()
{
    if (m_bFileDateBusy)
        return;
    TimerUnload.stop();
    close();
}

void frmQuillhavenSuite::closeEvent(QCloseEvent *event)
{
    Form_QueryUnload();
    Form_Unload();
    event->accept();
}

void frmQuillhavenSuite::Form_QueryUnload()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
}

void frmQuillhavenSuite::Form_Unload()
{
    // Each step ignores its own failure so the later ones still save.
    auto step = [](auto &&body) {
        try {
            body();
        } catch (...) {
        }
    };
    step([&] {
        if (lcGetTVList)
            lcGetTVList->Destroy();
        lcGetTVList.reset();
    });
    step([&] { LiveTV().StopTV(); });
    step([&] { LiveTV().UnloadRCForm(); });
    step([&] {
        UserSettings.WindowMax = cToolbar1->ButtonPressed(QStringLiteral("Max")) ? 1 : 0;
        UserSettings.AOT = cToolbar1->ButtonPressed(QStringLiteral("AOT")) ? 1 : 0;
    });
    step([] {
        if (ProfileList)
            ProfileList->SaveProfiles();
    });
    const Qt::WindowStates state = windowState();
    step([&] {
        if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
            const QRect rect = frameGeometry();
            UserSettings.FromRect.Left = rect.left();
            UserSettings.FromRect.Top = rect.top();
            UserSettings.FromRect.Right = rect.left() + rect.width();
            UserSettings.FromRect.Bottom = rect.top() + rect.height();
        }
    });
    step([&] { SaveChannelBarLayout(); });
    step([&] { SaveVLCBarLayout(); });
    step([&] {
        // 0 normal, 2 maximised; a minimised window is stored as normal.
        const qint16 stored = (state & Qt::WindowMaximized) ? 2 : 0;
        mdSettings::Properties_Save(stored);
    });
    step([&] {
        if (m_eh && m_eh->Enabled())
            m_eh->setEnabled(false);
        m_eh.reset();
    });
    // Last: a downloaded update runs only now, and only when its signature verifies.
    step([&] { InstallerStart::StartUpdateOnExit(this); });
}

void frmQuillhavenSuite::m_eh_ExceptionOccured(CExceptionInfo &)
{
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace qhs
