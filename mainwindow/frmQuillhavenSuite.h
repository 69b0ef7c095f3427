#pragma once
// The main window: its controls (each with its objectName), the five views' panes and splitters,
// the bars and menus, the layout and the program-wide state kept on the window. The work of each
// view lives in its view class (tv/, recordings/, TelnetPaneView); the window routes to them.
#include "core/errors/CExceptionInfo.h"
#include "core/settings/StoredFileWorker.h"
#include "core/start/cMainWindowBase.h"
#include "mainwindow/BarLayoutFile.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/ImageList.h"

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QSlider;
class QStatusBar;
class QTextEdit;
class QTreeWidget;
class SpinnowLoad;
class Telnet;
class VT100Control;

namespace qhs {

namespace player {
class VLCPlugin;
}
namespace ui {
class Grid;
class PictureBox;
class PopupMenu;
class ReBar;
class Toolbar;
} // namespace ui
namespace fernlow {
class FernlowClient;
}
namespace corvath {
class CorvathClient;
}
namespace kestrine {
class KestrineClient;
}

class CExceptionHandler;
class cSplitter;
class VistrelDisplay;
class TSEITDisplay;
class ChannelsView;
class LiveTVView;
class TimersView;
class RecordingsView;
class DownloadsView;
class ScreenshotsView;
class TelnetPaneView;

class frmQuillhavenSuite : public cMainWindowBase
{
    Q_OBJECT
public:
    explicit frmQuillhavenSuite(QWidget *parent = nullptr);
    ~frmQuillhavenSuite() override;

    void Initialisieren() override;
    // Extras, language: the language chooser, modal, without owner.
    void ShowLanguages();
    // Extras, options: the options hub, modal; the window then follows the changed settings.
    void Options();
    // Help, about: the about box.
    void ShowAbout();
    // The view switcher's buttons.
    void cToolbarHaupt_ButtonClick(int index);
    // The view switcher shows the button of CurrentView pressed.
    void PressCurrentViewButton();
    // The telnet view shows the terminal in the window (else an outside client or a telnet window).
    static bool TerminalInWindow();
    // A main bar's position carried between views: minus the old view's offset, plus the new one's.
    static qint32 MainSplitterOffset(qint32 view);
    // The first activation: lays the window out and places the TV view's bars.
    void Form_Activate();
    // The profile combo: filled from the profile collection with the active profile selected,
    // then the switch runs once; the user's choice runs it again (also for the same profile).
    void combo_füllen();
    void cboProfiles_Click();

    // Layout: the view's container between the main rebar and the status bar, then its panes. It
    // yields first: false when the program ends meanwhile, and the window is left as it stands.
    bool Form_Resize();
    // Form_Resize's steps after its yield.
    void LayOutWindow();
    // Gives the status bar as many lines as its text needs at the window's width, up to three (the
    // tooltip holds the whole text); true when the bar's height changed.
    bool FitStatusText();
    void ResizeChannelPane();
    void ResizeEPGPane();
    void ResizeTVPane();
    void ResizeTelnetPane();
    void ResizeTimerTree();
    void pctChannels_Resize();
    void pctEPG_Resize();
    void pctTV_Resize();
    void pctTopTelnet_Resize();
    void pctTopTimerManager_Resize();
    void pctTopCorvath_Resize();
    void pctMainRight_Resize();
    void pctTopVideoManagerRightTop_Resize();
    void pctTopVideoManagerLeft_Resize();
    void pctTopVideoManagerRightBottom_Resize();
    // The split containers' resize handlers that other procedures call directly.
    void pctMainVistrel_Resize();
    void pctVideoManager_Resize();
    void pctCorvath_Resize();
    void pctTelnet_Resize();
    // A shared-pane handler by the pane that receives a shared pane (pctRightVideoManager ...).
    void SharedPaneResize(ui::PictureBox *host);
    // A split container's handlers, by container (the table of the thirteen splitters).
    void PaneMouseDown(ui::PictureBox *container, qint16 Button, qint16 Shift, float X, float Y);
    void PaneMouseMove(ui::PictureBox *container, qint16 Button, qint16 Shift, float X, float Y);
    void PaneMouseUp(ui::PictureBox *container, qint16 Button, qint16 Shift, float X, float Y);
    void PaneResize(ui::PictureBox *container);
    // The splitter of a split container, or null.
    cSplitter *SplitterOf(const ui::PictureBox *container) const;
    // The container of a view (1 .. 5), or null.
    ui::PictureBox *ViewContainer(qint32 view) const;

    // Rebar layouts kept in Channelbar.xml and VLCBar.xml.
    void LoadChannelBarLayout();
    void LoadVLCBarLayout();
    void SaveChannelBarLayout();
    void SaveVLCBarLayout();
    static const QString DefaultVLCBarLayout;

    void GridVorbereiten();
    void pCreateMenu();
    void m_cMenu_Click(int ItemNumber);
    void m_cMenuPopUp_Click(int ItemNumber);
    // Shows a pop-up group of m_cMenuPopUp (by its key) at a screen point.
    void ShowPopUp(const QString &groupKey, const QPoint &screenPos);

    // Panel 1 of the status bar: the views' text, or while the program waits for a server that has
    // stopped sending its answer, that wait (the views' latest text shows again once it ends).
    void SetStatusText(const QString &text);
    QString StatusText() const;
    void ShowServerWait(const QString &text);

    // The views.
    ChannelsView &Channels() { return *m_channels; }
    LiveTVView &LiveTV() { return *m_liveTV; }
    TimersView &Timers() { return *m_timers; }
    RecordingsView &Recordings() { return *m_recordings; }
    DownloadsView &Downloads() { return *m_downloads; }
    ScreenshotsView &Screenshots() { return *m_screenshots; }
    TelnetPaneView &TelnetPane() { return *m_telnetPane; }

    // Shared state. CurrentView: 1 TV, 2 recordings, 3 timers, 4 screenshots, 5 telnet.
    qint32 CurrentView = 1;
    bool m_bTVMode = true;
    // The receiver records, as the last box status said; live TV is not started meanwhile.
    bool m_bRecording = false;
    // Set while the recordings list (its owner) holds its FTP file-date session.
    bool m_bFileDateBusy = false;
    bool UnloadForUpdate = false;
    // The screenshot holder's size in twips after the load.
    double PlaceholderWidth = 0;
    double PlaceholderHeight = 0;
    // The remote-control window while it is open.
    QPointer<QWidget> RCWindow;

    // Server objects; each exists only while its work runs. The download server belongs to the
    // download queue (Downloads().Queue().lcTarnwell()).
    std::unique_ptr<fernlow::FernlowClient> lcGetTVList;
    std::unique_ptr<corvath::CorvathClient> lcCorvath;
    std::unique_ptr<kestrine::KestrineClient> lcKestrine;
    component::ComponentPtr lcBrackwater;

    // The telnet pane's connection (not connected at load).
    std::unique_ptr<Telnet> myTelnet;

    // View containers and their panes.
    ui::PictureBox *pctMainVistrel = nullptr;
    ui::PictureBox *pctTopQuillhaven = nullptr;
    ui::PictureBox *pctBottomVistrel = nullptr;
    ui::PictureBox *pctChannels = nullptr;
    ui::PictureBox *pctEPG = nullptr;
    ui::PictureBox *pctMainRight = nullptr;
    ui::PictureBox *pctTV = nullptr;
    ui::PictureBox *pctVideoManager = nullptr;
    ui::PictureBox *pctTopVideoManager = nullptr;
    ui::PictureBox *pctBottomVideoManager = nullptr;
    ui::PictureBox *pctTopVideoManagerLeft = nullptr;
    ui::PictureBox *pctTopVideoManagerRight = nullptr;
    ui::PictureBox *pctTopVideoManagerRightTop = nullptr;
    ui::PictureBox *pctTopVideoManagerRightBottom = nullptr;
    ui::PictureBox *pctMainRightVideoManager = nullptr;
    ui::PictureBox *pctRightVideoManager = nullptr;
    ui::PictureBox *pctTimerManager = nullptr;
    ui::PictureBox *pctTopTimerManager = nullptr;
    ui::PictureBox *pctBottomTimerManager = nullptr;
    ui::PictureBox *pctMainRightTimerManager = nullptr;
    ui::PictureBox *pctRightTimerManager = nullptr;
    ui::PictureBox *pctCorvath = nullptr;
    ui::PictureBox *pctTopCorvath = nullptr;
    ui::PictureBox *pctBottomCorvath = nullptr;
    ui::PictureBox *pctMainRightCorvath = nullptr;
    ui::PictureBox *pctRightCorvath = nullptr;
    ui::PictureBox *pctTelnet = nullptr;
    ui::PictureBox *pctTopTelnet = nullptr;
    ui::PictureBox *pctBottomTelnet = nullptr;
    ui::PictureBox *pctMainRightTelnet = nullptr;
    ui::PictureBox *pctRightTelnet = nullptr;

    // Screenshot viewer and its work pictures.
    ui::PictureBox *pctScreenShotPlaceHolder = nullptr;
    ui::PictureBox *pctScreenShot = nullptr;
    ui::PictureBox *pctSaveScreenShot = nullptr;
    ui::PictureBox *picGrip = nullptr;
    QScrollBar *HScroll1 = nullptr;
    QScrollBar *VScroll1 = nullptr;
    ui::PictureBox *picTemp = nullptr;
    ui::PictureBox *picObject = nullptr;
    ui::PictureBox *picDestination = nullptr;

    // Controls on the window, placed into bars at load.
    QWidget *pctMain = nullptr;
    ui::PictureBox *pctLogo = nullptr;
    QLabel *AnimatedLogo = nullptr;
    ui::PictureBox *pctVol = nullptr;
    QSlider *Slider2 = nullptr;
    ui::PictureBox *pctHide = nullptr;
    QComboBox *cboProfiles = nullptr;
    QComboBox *cboMode = nullptr;
    QComboBox *cboBouquetMode = nullptr;
    QComboBox *cboChannels = nullptr;
    QComboBox *cboSubChannels = nullptr;
    QComboBox *cboAudio = nullptr;
    QLineEdit *txtEPGSearch = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusBar1Panel1 = nullptr;
    QTextEdit *RichTextBox1 = nullptr;
    QLabel *Label1 = nullptr;

    ui::Grid *grdThis = nullptr;
    ui::Grid *grdThisEPG = nullptr;
    ui::Grid *grdThisEPGSearch = nullptr;
    ui::Grid *grdMovies = nullptr;
    ui::Grid *grdDownloadQueue = nullptr;
    QTreeWidget *tvwColumns = nullptr;
    // The live-TV players: native windows the player draws into, black until it plays.
    player::VLCPlugin *VLCPlugin1 = nullptr;
    player::VLCPlugin *VLCPlugin2 = nullptr;
    VT100Control *VT100Control1 = nullptr;
    VistrelDisplay *VistrelDisplay1 = nullptr;
    TSEITDisplay *TSEITDisplay1 = nullptr;
    SpinnowLoad *Spinnow1 = nullptr;
    SpinnowLoad *SpinnowLoad1 = nullptr;
    SpinnowLoad *SpinnowLoad2 = nullptr;
    SpinnowLoad *SpinnowScreenShotDownload = nullptr;

    // Toolbars and rebars.
    ui::Toolbar *tbrMenu = nullptr;
    ui::Toolbar *cToolbarHaupt = nullptr;
    ui::Toolbar *cToolbarTimerManager = nullptr;
    ui::Toolbar *cToolbarCorvath = nullptr;
    ui::Toolbar *cToolbarVideoManager = nullptr;
    ui::Toolbar *cToolbarTelnet = nullptr;
    ui::Toolbar *cToolbarChannelBar = nullptr;
    ui::Toolbar *cToolbarChannels1 = nullptr;
    ui::Toolbar *cToolbarChannels2 = nullptr;
    ui::Toolbar *cToolbarChannels3 = nullptr;
    ui::Toolbar *cToolbarDownloadMovie = nullptr;
    ui::Toolbar *cToolbar1 = nullptr;
    ui::Toolbar *cToolbarEPG = nullptr;
    ui::ReBar *cReBarHaupt = nullptr;
    ui::ReBar *cReBarChannels = nullptr;
    ui::ReBar *cReBarDownloadMovie = nullptr;
    ui::ReBar *cReBar1 = nullptr;
    ui::ReBar *cReBarEPG = nullptr;

    // Image lists.
    ui::ImageList vbalImageList1;
    ui::ImageList vbalImageList2;
    ui::ImageList vbalImageList3;
    ui::ImageList vbalImageListStatus;
    ui::ImageList vbalImageListTimerManager;
    ui::ImageList ilsTitleIcons;
    ui::ImageList ImageList1;
    ui::ImageList ImageListVistrel;
    ui::ImageList ImageList3;
    ui::ImageList ImageListVideoManager;

    // Menus.
    std::unique_ptr<ui::PopupMenu> m_cMenu;
    std::unique_ptr<ui::PopupMenu> m_cMenuPopUp;

    // The thirteen splitters.
    std::unique_ptr<cSplitter> m_cSplitMainVistrel;
    std::unique_ptr<cSplitter> m_cSplitMiddleVistrel;
    std::unique_ptr<cSplitter> m_cSplitVistrelTop;
    std::unique_ptr<cSplitter> m_cSplitMainTimerManager;
    std::unique_ptr<cSplitter> m_cSplitMiddleTimerManager;
    std::unique_ptr<cSplitter> m_cSplitMainTelnet;
    std::unique_ptr<cSplitter> m_cSplitMiddleTelnet;
    std::unique_ptr<cSplitter> m_cSplitMainVideoManager;
    std::unique_ptr<cSplitter> m_cSplitMiddleVideoManager;
    std::unique_ptr<cSplitter> m_cSplitVideoManagerTop;
    std::unique_ptr<cSplitter> m_cSplitVideoManagerTopRight;
    std::unique_ptr<cSplitter> m_cSplitMainCorvath;
    std::unique_ptr<cSplitter> m_cSplitMiddleCorvath;

    // Timers with handlers (Timer_Recording and TimerInternetUpdate never act and are left out).
    QTimer Timer1;
    QTimer TimerEPGInfo;
    QTimer TimerUnload;
    QTimer TimerUpdateTVListData;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The two bar layouts' files: what the load found, and whether the user changed the bar since.
    std::array<BarLayoutFile, 2> m_layoutFiles{BarLayoutFile(QStringLiteral("Channelbar.xml")),
                                               BarLayoutFile(QStringLiteral("VLCBar.xml"))};

    // One row of the splitter table: the container's splitter and what its handlers do.
    struct SplitterRow
    {
        ui::PictureBox *container;
        cSplitter *splitter;
        qint32 *setting; // null: the position is not stored
        bool guarded;    // mouse handlers idle while FirstActivatePending
        bool trapped;    // call trail and error trap
        QByteArray name;
    };
    const SplitterRow *rowOf(const ui::PictureBox *container) const;
    // One view's root pane, its band of the main bar, its two splitters and its two shared-pane hosts.
    struct ViewParts
    {
        ui::PictureBox *root;
        const char *band;
        cSplitter *main;
        cSplitter *middle;
        ui::PictureBox *mainRightHost;
        ui::PictureBox *tvHost;
    };
    ViewParts Parts(qint32 view) const;
    void SwitchView(qint32 view);
    void CopyFromOldView(qint32 oldView, qint32 newView);
    void ShowViewBand(const char *band);

    void Form_Load();
    // The outer rectangle of a window in the normal state into FromRect: maximised, the window is
    // given it back when it leaves that state.
    void StoreNormalRect();
    void Form_QueryUnload();
    // Cancel true keeps the window open (work still running, or the user keeps a download).
    void Form_Unload(bool &Cancel);
    // With a download running: asks (unless an update waits), cancels and releases it; false
    // when the user keeps it.
    bool CloseRunningDownload();
    // The recordings and queue grids' column widths and positions into their settings.
    void StoreGridColumns();
    // Ends the process at once: no unload handler runs, nothing is saved.
    [[noreturn]] void m_eh_ExceptionOccured(CExceptionInfo &eiExceptionInfo);
    void TimerUnload_Timer();

    // Builders, in the order of the load.
    void CreateControls();
    void CreateImageLists();
    void SetPaneBorders();
    void LoadBusyIndicators();
    void LoadLogo();
    void CreateTelnetObjects();
    void SetInitialControlValues();
    void BuildChannelToolbars();
    void BuildChannelRebar();
    void BuildViewToolbars();
    void BuildViewSwitcher();
    void BuildMainRebar();
    void BuildTVToolbar();
    void BuildTVRebar();
    void BuildEPGBars();
    void CreateSplitters();
    void BindPaneHandlers();
    void SetUpScreenShotViewer();
    void InitInformationPanel();
    void RouteEvents();
    // Shows the splash texts of a point of the load (its step number, "11b" a later point in it).
    void Splash(const char *step);
    // Writes a layout text to a file of the program data folder; a failure shows the message.
    void SaveBarLayout(const QString &layoutText, const QString &fileName);
    // The layout file (0 Channelbar.xml, 1 VLCBar.xml) the close writes: none where the bar is as
    // loaded, or where the file could not be read (it is never written over).
    std::optional<StoredFileWorker::File> ClosingLayout(std::size_t which) const;
    // Moves a shared pane into its host when the host's view is current.
    void moveSharedPane(ui::PictureBox *host, ui::PictureBox *shared, qint32 view, const char *name);

    // Shows the views' status text or the server wait in panel 1.
    void ShowStatusText();

    std::shared_ptr<CExceptionHandler> m_eh;
    std::vector<SplitterRow> m_splitterRows;
    QString m_statusText;
    QString m_serverWaitText;
    bool m_firstShowDone = false;
    bool m_switching = false;
    // Where the stored rectangle, fitted to this screen, placed the window: the stored one stays
    // until the user moves or resizes it.
    QRect m_placedOuter;

    std::unique_ptr<ChannelsView> m_channels;
    std::unique_ptr<LiveTVView> m_liveTV;
    std::unique_ptr<TimersView> m_timers;
    std::unique_ptr<RecordingsView> m_recordings;
    std::unique_ptr<DownloadsView> m_downloads;
    std::unique_ptr<ScreenshotsView> m_screenshots;
    std::unique_ptr<TelnetPaneView> m_telnetPane;
};

} // namespace qhs
