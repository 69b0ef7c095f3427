#include "mainwindow/frmQuillhavenSuite.h"

#include "core/dialogs/frmLanguages.h"
#include "core/dialogs/frmSplash.h"
#include "core/errors/CExceptionHandler.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "core/update/InstallerStart.h"
#include "mainwindow/ClosingSaves.h"
#include "mainwindow/FrameWatch.h"
#include "mainwindow/TelnetPaneView.h"
#include "mainwindow/cSplitter.h"
#include "platform/component/ReleaseClient.h"
#include "platform/component/ServerWaits.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"
#include "recordings/EventInformation.h"
#include "recordings/RecordingsView.h"
#include "recordings/ScreenshotsView.h"
#include "servers/common/QueryServerClient.h"
#include "servers/eventinfo/KestrineClient.h"
#include "servers/screenshot/CorvathClient.h"
#include "servers/tvlist/FernlowClient.h"
#include "terminal/Telnet.h"
#include "tv/ChannelsView.h"
#include "tv/LiveTVView.h"
#include "tv/TimersView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>
#include <utility>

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
    using component::ServerWaits;
    connect(&ServerWaits::instance(), &ServerWaits::changed, this, [this] {
        const ServerWaits::Wait wait = ServerWaits::instance().longest();
        ShowServerWait(wait.program.isEmpty() ? QString()
                                              : servers::QueryServerClient::WaitingText(
                                                    wait.program, wait.silentMs, wait.limitMs));
    });
    connect(&ServerWaits::instance(), &ServerWaits::gaveUpOn, this,
            [this](const QString &program, int limitMs) {
                // Also where no view tells the failure: the status never falls back to a step's "done".
                SetStatusText(servers::QueryServerClient::GivenUpText(program, limitMs));
            });
}

frmQuillhavenSuite::~frmQuillhavenSuite()
{
    // What the close saves is on the disk before the window goes.
    ClosingSaves::Wait();
    // The queue grid draws through the downloads view: detach it before the views go.
    if (grdDownloadQueue)
        grdDownloadQueue->SetOwnerDraw(nullptr);
}

namespace {

// The splash texts of the load, by the step of the load they come before ("11b": a later point
// inside step 11), in the order shown.
struct SplashPoint
{
    const char *step;
    std::initializer_list<qint16> texts;
};
const SplashPoint LoadSplashTexts[] = {
    {"2", {404}},        {"4", {2002, 106}},  {"11", {405}},       {"11b", {2002}},    {"13", {406}},
    {"14", {407, 408}},  {"15", {409, 410}},  {"15b", {411, 412}}, {"16", {413, 414}}, {"16b", {420, 421}},
    {"16c", {426, 427}}, {"16d", {439}},      {"17", {440}},       {"18", {441, 442}}, {"19", {443, 444}},
    {"20", {451, 452}},  {"20b", {453, 454}}, {"20c", {455}},      {"20d", {456}},     {"21b", {460, 461}},
    {"21c", {462}},      {"22b", {463}},      {"24b", {464, 465}},
};

} // namespace

void frmQuillhavenSuite::Splash(const char *step)
{
    for (const SplashPoint &point : LoadSplashTexts)
        if (qstrcmp(point.step, step) == 0)
            for (const qint16 text : point.texts)
                if (SplashWindow)
                    SplashWindow->SetCaption(mdLanguage::LoadLanguageString(text));
}

void frmQuillhavenSuite::Form_Load()
{
    Proc("frmQuillhavenSuite", "Form_Load", [&] {
        TimerUnload.stop();
        Splash("2");
        CreateImageLists();
        Splash("4");
        m_eh = CExceptionHandler::create();
        connect(m_eh.get(), &CExceptionHandler::ExceptionOccured, this,
                &frmQuillhavenSuite::m_eh_ExceptionOccured, Qt::DirectConnection);
        m_eh->setEnabled(true);
        SetPaneBorders();
        LoadBusyIndicators();
        LoadLogo();
        CreateTelnetObjects();
        CurrentView = 1;
        Splash("11");
        bool init = true;
        Timers().setUpColumns(init);
        Splash("11b");
        SetInitialControlValues();
        Splash("13");
        pCreateMenu();
        tbrMenu->SetMenu(m_cMenu.get());
        tbrMenu->SetDisplayStyle(2);
        Splash("14");
        BuildChannelToolbars();
        Splash("15");
        BuildChannelRebar();
        Splash("15b");
        LoadChannelBarLayout();
        BuildViewToolbars();
        Splash("17");
        BuildViewSwitcher();
        Splash("18");
        BuildMainRebar();
        Splash("19");
        BuildTVToolbar();
        Splash("20");
        BuildTVRebar();
        Splash("20b");
        LoadVLCBarLayout();
        Splash("20c");
        cReBar1->SetBandVisible(cReBar1->BandIndexForKey(QStringLiteral("SubChannelsBar")), false);
        cReBar1->SetBandVisible(cReBar1->BandIndexForKey(QStringLiteral("Audiobar")), false);
        Splash("20d");
        BuildEPGBars();
        Splash("21c");
        QCoreApplication::processEvents();
        Splash("22b");
        CreateSplitters();
        BindPaneHandlers();
        GridVorbereiten();
        Splash("24b");
        RouteEvents();
        // The size the window has for its state unless a stored rectangle places it (step 33); given
        // before the state, so a maximised window comes back to it.
        resize(960, 640);
        // The least size at which every view's panes keep their bars and readable lists.
        setMinimumSize(640, 480);
        // Topmost before the state: setting a state makes the native window, and a topmost flag
        // given to a made window that is not shown yet re-makes it at its show, without the
        // native panes inside it (the players among them).
        if (UserSettings.AOT == 1) {
            mdStart::AlwaysOnTop(this, true);
            cToolbar1->SetButtonPressed(11, true);
        }
        // The stored outer rectangle is the normal one, also when the window was closed maximised.
        const auto &stored = UserSettings.FromRect;
        const QRect rect(QPoint(stored.Left, stored.Top), QPoint(stored.Right - 1, stored.Bottom - 1));
        const bool placed = stored.Left != -9 && stored.Top != -9 && stored.Right != -9 &&
                            stored.Bottom != -9 && rect.isValid() && FrameWatch::Reachable(rect);
        if (UserSettings.WindowState == 2) {
            // Un-maximised, it comes back where and as large as it was before. Placed first: a
            // move or resize of a maximised window ends that state.
            if (placed)
                m_placedOuter = FrameWatch::PlaceOuter(*this, rect);
            setWindowState(Qt::WindowMaximized);
        } else if (UserSettings.WindowState == 1) {
            setWindowState(Qt::WindowMinimized);
        }
        m_cSplitMainVistrel->Resize();
        Form_Resize();
        QCoreApplication::processEvents();
        m_bTVMode = true;
        SetUpScreenShotViewer();
        InitInformationPanel();
        // The stored outer rectangle comes back where the user can reach it, fitted to the screen.
        if (UserSettings.WindowState == 0 && placed)
            m_placedOuter = FrameWatch::PlaceOuter(*this, rect);
        SetStatusText(mdLanguage::LoadLanguageString(2002));
    });
}

void frmQuillhavenSuite::Form_Activate()
{
    if (!FirstActivatePending)
        return;
    Proc("frmQuillhavenSuite", "Form_Activate", [&] {
        combo_füllen();
        FirstActivatePending = false;
        // A program that ended during the layout's yield starts nothing more.
        if (!Form_Resize())
            return;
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
    // stands for it. Run before the window is mapped, so its first frame shows the panes laid out.
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        Form_Activate();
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
    // Laid out before the layout's yield too: a paint that the yield lets through (the first one
    // after the map, a maximised window's) shows the panes at the window's new size.
    LayOutWindow();
    Form_Resize();
}

void frmQuillhavenSuite::moveEvent(QMoveEvent *event)
{
    cMainWindowBase::moveEvent(event);
    // A move without a resize changes the place kept for the normal state too.
    if (!FirstActivatePending && isVisible())
        StoreNormalRect();
}

void frmQuillhavenSuite::StoreNormalRect()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect rect = FrameWatch::OuterRect(*this);
    // Being placed, or where the program placed it: the stored rectangle stays.
    if (FrameWatch::Placing(*this) || rect == m_placedOuter)
        return;
    // Never the maximised size, which a window manager that answered late may leave on a window no
    // longer maximised.
    if (ui::CoversFreeArea(rect, screen()))
        return;
    m_placedOuter = QRect();
    UserSettings.FromRect.Left = rect.left();
    UserSettings.FromRect.Top = rect.top();
    UserSettings.FromRect.Right = rect.left() + rect.width();
    UserSettings.FromRect.Bottom = rect.top() + rect.height();
}

void frmQuillhavenSuite::Initialisieren()
{
    Proc("frmQuillhavenSuite", "Initialisieren", [&] {
        Channels().Initialisieren();
        // Start-up's busy pointer ends here.
        SetScreenPointer(ScreenPointer::Default);
    });
}

void frmQuillhavenSuite::ShowLanguages()
{
    // A new chooser each time, without owner. Trapped here: the menu above traps nothing, and a
    // failing chooser must not end the program.
    Proc("frmQuillhavenSuite", "ShowLanguages", [&] {
        frmLanguages chooser;
        chooser.runModal();
    });
}

void frmQuillhavenSuite::SetStatusText(const QString &text)
{
    m_statusText = text;
    ShowStatusText();
}

void frmQuillhavenSuite::ShowServerWait(const QString &text)
{
    m_serverWaitText = text;
    ShowStatusText();
}

void frmQuillhavenSuite::ShowStatusText()
{
    const QString &text = m_serverWaitText.isEmpty() ? m_statusText : m_serverWaitText;
    StatusBar1Panel1->setText(text);
    // A text the window's width cuts can still be read whole.
    StatusBar1Panel1->setToolTip(text);
    if (FitStatusText())
        LayOutWindow();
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
    bool Cancel = false;
    Form_Unload(Cancel);
    if (Cancel) {
        event->ignore();
        return;
    }
    event->accept();
    // The program ends with its main window, also when the close came during a wait that runs the
    // event loop: every loop of this thread ends now, and every wait for a receiver (a request, a
    // worker) sees that and ends too. The automatic quit after the last window is posted, and a
    // wait's own loop drops it.
    QCoreApplication::quit();
}

void frmQuillhavenSuite::Form_QueryUnload()
{
    // Every other window closes, also when the main window's own unload is then cancelled.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
}

bool frmQuillhavenSuite::CloseRunningDownload()
{
    // The download queue of the downloads view owns the download server: it asks and cancels.
    // An update waiting to be installed cancels the download without asking.
    return Downloads().Queue().CloseRunningDownload(!UnloadForUpdate);
}

void frmQuillhavenSuite::Form_Unload(bool &Cancel)
{
    // Each step ignores its own failure, so one failing server or control costs no later step.
    auto step = [](auto &&body) {
        try {
            body();
        } catch (...) {
        }
    };
    // Once the close is asked, nothing more is asked of the receiver for the recording's information:
    // the answer would come to a window that closes.
    step([&] {
        if (Recordings().Information())
            Recordings().Information()->HoldForClose();
    });
    // 1: the recordings list ends its fetch and date lookup at once; its session is closed then.
    step([&] { Recordings().CancelGetMovieList(); });
    if (m_bFileDateBusy) {
        step([&] { SetScreenPointer(ScreenPointer::Hourglass); });
        TimerUnload.start();
        Cancel = true;
        return;
    }
    // 2: a running download goes on when the user says No; nothing is released or saved then.
    bool keepDownload = false;
    step([&] { keepDownload = !CloseRunningDownload(); });
    if (keepDownload) {
        step([&] {
            if (Recordings().Information())
                Recordings().Information()->ResumeAfterClose();
        });
        Cancel = true;
        return;
    }
    // Requests that wait for a receiver end now, whatever it does: nothing keeps the program.
    step([&] { Timers().Close(); });
    step([&] { LiveTV().CancelStart(); });
    // The close may come inside a server's own event handler: the clients go once it returned.
    step([&] { component::ReleaseClient(lcCorvath, &Screenshots()); });
    step([&] {
        if (lcGetTVList)
            lcGetTVList->Destroy();
        component::ReleaseClient(lcGetTVList, &Channels());
    });
    step([&] { LiveTV().UnloadRCForm(); });
    // 8: the in-window terminal's connection closes (the object stays for the pane's handlers).
    step([&] { myTelnet->Disconnect(); });
    // 9: profiles.dat is written with the settings in step 16, each file on its own.
    step([&] {
        UserSettings.WindowMax = cToolbar1->ButtonPressed(QStringLiteral("Max")) ? 1 : 0;
        UserSettings.AOT = cToolbar1->ButtonPressed(QStringLiteral("AOT")) ? 1 : 0;
    });
    step([&] { LiveTV().StopTV(); });
    const Qt::WindowStates state = windowState();
    step([&] { StoreNormalRect(); });
    // 13: leave the maximised TV pane first, so the bars and panes are stored as the user left them.
    step([&] {
        if (UserSettings.WindowMax != 1)
            return;
        setUpdatesEnabled(false);
        const int max = cToolbar1->ButtonIndex(QStringLiteral("Max"));
        cToolbar1->SetButtonPressed(max, false);
        LiveTV().cToolbar1_ButtonClick(max);
        Form_Resize();
    });
    // The files are made here and written by a worker: a slow disk's flushes hold no window.
    std::vector<StoredFileWorker::File> layouts;
    for (const std::size_t which : {0, 1})
        step([&] {
            if (std::optional<StoredFileWorker::File> layout = ClosingLayout(which))
                layouts.push_back(std::move(*layout));
        });
    step([&] { StoreGridColumns(); });
    step([&] {
        // 0 normal, 2 maximised; a minimised window is stored as normal.
        const qint16 stored = (state & Qt::WindowMaximized) ? 2 : 0;
        ClosingSaves::Start(std::move(layouts), stored, this);
    });
    step([&] { setUpdatesEnabled(true); });
    step([&] {
        if (m_eh && m_eh->Enabled())
            m_eh->setEnabled(false);
        m_eh.reset();
    });
    // 19: a downloaded update runs only now, and only when its signature verifies; the files it
    // may read are on the disk first.
    step([&] {
        if (InstallUpdateOnExit)
            ClosingSaves::Wait();
        InstallerStart::StartUpdateOnExit(this);
    });
}

void frmQuillhavenSuite::m_eh_ExceptionOccured(CExceptionInfo &)
{
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace qhs
