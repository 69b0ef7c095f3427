// The main window's controls: the five views' pane trees, the controls in the panes and on the
// window, the image lists, and the load steps that give them their first state.
#include "components/busyindicator/SpinnowLoad.h"
#include "core/dialogs/WebSiteLogo.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/LogoAnimation.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ClassRegistry.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/mdIconErkennen.h"
#include "recordings/TSEITDisplay.h"
#include "terminal/Telnet.h"
#include "terminal/VT100Control.h"
#include "tv/VistrelDisplay.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>

namespace qhs {

namespace {

// Sets the object name and returns the same pointer with its own type, so each helper below can
// create, name and assign a widget in one expression. The name is read as Latin-1 bytes.
template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Every pane in the view trees is made here. The scale goes to the PictureBox constructor and
// defaults to ui::vbPixels. Only the channel, EPG, recordings-left, screenshot-top and telnet-top
// panes are given ui::vbTwips.
ui::PictureBox *pane(QWidget *parent, const char *name, int scale = ui::vbPixels)
{
    return named(new ui::PictureBox(parent, scale), name);
}

// The grid starts with no columns; GridVorbereiten adds them later, after Clear.
ui::Grid *grid(QWidget *parent, const char *name)
{
    return named(new ui::Grid(parent), name);
}

// The list defaults to empty, so profiles, channels, sub-channels and audio start with no entries.
// Only cboMode and cboBouquetMode get fixed items here.
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items = {})
{
    auto *box = named(new QComboBox(parent), name);
    // Items arrive after the first show (bouquets, profiles): the box follows its longest one.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->addItems(items);
    return box;
}

// Each toolbar is hidden when it is made, so none shows at its creation spot before it is placed
// elsewhere.
ui::Toolbar *toolbar(QWidget *parent, const char *name)
{
    auto *bar = named(new ui::Toolbar(parent), name);
    bar->hide();
    return bar;
}

// Unlike the toolbars, a rebar is left visible when it is made.
ui::ReBar *rebar(QWidget *parent, const char *name)
{
    return named(new ui::ReBar(parent), name);
}

// A player control: black until it plays, drawing into its own native window.
player::VLCPlugin *playerControl(QWidget *parent, const char *name)
{
    return named(new player::VLCPlugin(parent), name);
}

// Each busy indicator gets a fixed 32 by 32 pixel size here; LoadBusyIndicators later hides it and
// loads its animation.
SpinnowLoad *indicator(QWidget *parent, const char *name)
{
    auto *spinnow = named(new SpinnowLoad(parent), name);
    spinnow->resize(32, 32); // 480 x 480 twips
    return spinnow;
}

} // namespace

// Every widget here is made with its parent, so Qt deletes it with that parent. The five view
// containers are children of pctMain; the timers are members and are only named and given
// intervals.
void frmQuillhavenSuite::CreateControls()
{
    pctMain = named(new QWidget(this), "pctMain");
    // pctMain becomes the central widget, so the view containers and window-level controls below
    // all live inside it.
    setCentralWidget(pctMain);
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1Panel1 = named(new QLabel(StatusBar1), "StatusBar1Panel1");
    // A long text takes the lines FitStatusText gives it, never more: it neither widens the window past
    // the screen nor makes the bar taller by itself.
    StatusBar1Panel1->setWordWrap(true);
    StatusBar1Panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Stretch 1 gives the single panel the whole width of the bar.
    StatusBar1->addWidget(StatusBar1Panel1, 1);
    setStatusBar(StatusBar1);

    // TV view.
    pctMainVistrel = pane(pctMain, "pctMainVistrel");
    // The TV view is a top part (channels and EPG) and a bottom part (side pane and player area).
    pctTopQuillhaven = pane(pctMainVistrel, "pctTopQuillhaven");
    pctBottomVistrel = pane(pctMainVistrel, "pctBottomVistrel");
    pctChannels = pane(pctTopQuillhaven, "pctChannels", ui::vbTwips);
    pctEPG = pane(pctTopQuillhaven, "pctEPG", ui::vbTwips);
    pctMainRight = pane(pctBottomVistrel, "pctMainRight");
    pctTV = pane(pctBottomVistrel, "pctTV");
    // Spinnow1 is made after grdThis in the same pane, so among the siblings it stacks above the
    // grid.
    grdThis = grid(pctChannels, "grdThis");
    Spinnow1 = indicator(pctChannels, "Spinnow1");
    grdThisEPG = grid(pctEPG, "grdThisEPG");
    // The search grid shares pctEPG with grdThisEPG and starts hidden, as txtEPGSearch below
    // starts disabled.
    grdThisEPGSearch = grid(pctEPG, "grdThisEPGSearch");
    grdThisEPGSearch->hide();
    SpinnowLoad2 = indicator(pctEPG, "SpinnowLoad2");
    // VistrelDisplay1 gets no object name here, unlike the controls made through named().
    VistrelDisplay1 = new VistrelDisplay(pctMainRight);
    VLCPlugin2 = playerControl(pctTV, "VLCPlugin2");
    // VLCPlugin1 is made after VLCPlugin2 in pctTV, so it lies above it in the sibling stacking
    // order.
    VLCPlugin1 = playerControl(pctTV, "VLCPlugin1");

    // Recordings view.
    pctVideoManager = pane(pctMain, "pctVideoManager");
    pctTopVideoManager = pane(pctVideoManager, "pctTopVideoManager");
    pctBottomVideoManager = pane(pctVideoManager, "pctBottomVideoManager");
    pctTopVideoManagerLeft = pane(pctTopVideoManager, "pctTopVideoManagerLeft", ui::vbTwips);
    pctTopVideoManagerRight = pane(pctTopVideoManager, "pctTopVideoManagerRight");
    pctTopVideoManagerRightTop = pane(pctTopVideoManagerRight, "pctTopVideoManagerRightTop");
    pctTopVideoManagerRightBottom = pane(pctTopVideoManagerRight, "pctTopVideoManagerRightBottom");
    pctMainRightVideoManager = pane(pctBottomVideoManager, "pctMainRightVideoManager");
    pctRightVideoManager = pane(pctBottomVideoManager, "pctRightVideoManager");
    grdMovies = grid(pctTopVideoManagerLeft, "grdMovies");
    SpinnowLoad1 = indicator(pctTopVideoManagerLeft, "SpinnowLoad1");
    // TSEITDisplay1 is the information panel that InitInformationPanel fills with its starting
    // texts.
    TSEITDisplay1 = new TSEITDisplay(pctTopVideoManagerRightTop);
    grdDownloadQueue = grid(pctTopVideoManagerRightBottom, "grdDownloadQueue");

    // Timer view.
    pctTimerManager = pane(pctMain, "pctTimerManager");
    pctTopTimerManager = pane(pctTimerManager, "pctTopTimerManager");
    pctBottomTimerManager = pane(pctTimerManager, "pctBottomTimerManager");
    pctMainRightTimerManager = pane(pctBottomTimerManager, "pctMainRightTimerManager");
    pctRightTimerManager = pane(pctBottomTimerManager, "pctRightTimerManager");
    // Expand marks are shown at the top level of the timer tree.
    tvwColumns = named(new QTreeWidget(pctTopTimerManager), "tvwColumns");
    tvwColumns->setRootIsDecorated(true);

    // Screenshot view.
    pctCorvath = pane(pctMain, "pctCorvath");
    pctTopCorvath = pane(pctCorvath, "pctTopCorvath", ui::vbTwips);
    pctTopCorvath->SetBackColor(Qt::white);
    pctBottomCorvath = pane(pctCorvath, "pctBottomCorvath");
    pctMainRightCorvath = pane(pctBottomCorvath, "pctMainRightCorvath");
    pctRightCorvath = pane(pctBottomCorvath, "pctRightCorvath");
    // These three pictures are children of pctCorvath and are hidden right away; nothing in this
    // file shows them.
    picTemp = pane(pctCorvath, "picTemp");
    picObject = pane(pctCorvath, "picObject");
    picDestination = pane(pctCorvath, "picDestination");
    picDestination->SetBackColor(Qt::black);
    for (ui::PictureBox *work : {picTemp, picObject, picDestination})
        work->hide();
    // Both scroll bars keep their default geometry until SetUpScreenShotViewer resizes and raises
    // them.
    VScroll1 = named(new QScrollBar(Qt::Vertical, pctTopCorvath), "VScroll1");
    HScroll1 = named(new QScrollBar(Qt::Horizontal, pctTopCorvath), "HScroll1");
    picGrip = pane(pctTopCorvath, "picGrip");
    pctSaveScreenShot = pane(pctTopCorvath, "pctSaveScreenShot");
    pctScreenShotPlaceHolder = pane(pctTopCorvath, "pctScreenShotPlaceHolder");
    pctScreenShotPlaceHolder->SetBackColor(Qt::black);
    // The picture starts hidden inside the black placeholder, so the black shows where it sits.
    pctScreenShot = pane(pctScreenShotPlaceHolder, "pctScreenShot");
    pctScreenShot->hide();
    // The indicator is the last child of pctTopCorvath, so it stacks above the panes made before
    // it.
    SpinnowScreenShotDownload = indicator(pctTopCorvath, "SpinnowScreenShotDownload");

    // Telnet view.
    pctTelnet = pane(pctMain, "pctTelnet");
    pctTopTelnet = pane(pctTelnet, "pctTopTelnet", ui::vbTwips);
    pctTopTelnet->SetThemedBackground(true);
    pctBottomTelnet = pane(pctTelnet, "pctBottomTelnet");
    pctMainRightTelnet = pane(pctBottomTelnet, "pctMainRightTelnet");
    pctRightTelnet = pane(pctBottomTelnet, "pctRightTelnet");
    VT100Control1 = named(new VT100Control(pctTopTelnet), "VT100Control1");
    // The terminal is sized once to its size hint; nothing here resizes it afterwards.
    VT100Control1->resize(VT100Control1->sizeHint());

    // pctMainVistrel is not in this list, so the TV view is the only one left visible at start.
    for (ui::PictureBox *container : {pctVideoManager, pctTimerManager, pctCorvath, pctTelnet})
        container->hide();

    // Controls on the window that the load places into bars.
    tbrMenu = toolbar(pctMain, "tbrMenu");
    cToolbarHaupt = toolbar(pctMain, "cToolbarHaupt");
    cToolbarTimerManager = toolbar(pctMain, "cToolbarTimerManager");
    cToolbarCorvath = toolbar(pctMain, "cToolbarCorvath");
    cToolbarVideoManager = toolbar(pctMain, "cToolbarVideoManager");
    cToolbarTelnet = toolbar(pctMain, "cToolbarTelnet");
    cToolbarChannelBar = toolbar(pctChannels, "cToolbarChannelBar");
    cToolbarChannels1 = toolbar(pctChannels, "cToolbarChannels1");
    cToolbarChannels2 = toolbar(pctChannels, "cToolbarChannels2");
    cToolbarChannels3 = toolbar(pctChannels, "cToolbarChannels3");
    cToolbarDownloadMovie = toolbar(pctTopVideoManagerRightBottom, "cToolbarDownloadMovie");
    cToolbar1 = toolbar(pctTV, "cToolbar1");
    cToolbarEPG = toolbar(pctEPG, "cToolbarEPG");
    // One rebar is made for each toolbar parent used above: pctMain, pctChannels,
    // pctTopVideoManagerRightBottom, pctTV and pctEPG.
    cReBarHaupt = rebar(pctMain, "cReBarHaupt");
    cReBarChannels = rebar(pctChannels, "cReBarChannels");
    cReBarDownloadMovie = rebar(pctTopVideoManagerRightBottom, "cReBarDownloadMovie");
    cReBar1 = rebar(pctTV, "cReBar1");
    cReBarEPG = rebar(pctEPG, "cReBarEPG");

    pctLogo = pane(pctMain, "pctLogo");
    // The logo opens the web site, as the about box's does.
    AnimatedLogo = named(new WebSiteLogo(pctLogo), "AnimatedLogo");
    // The volume pane is a fixed 100 by 22 pixels, with the slider filling it exactly.
    pctVol = pane(pctMain, "pctVol");
    pctVol->SetBorderStyle(0);
    Slider2 = named(new QSlider(Qt::Horizontal, pctVol), "Slider2");
    // With a range of 0 to 100, QSlider clamps the stored Vol1 set in SetInitialControlValues to
    // that range.
    Slider2->setRange(0, 100);
    pctVol->resize(100, 22);
    Slider2->setGeometry(0, 0, 100, 22);
    pctHide = pane(pctMain, "pctHide");
    pctHide->hide();
    cboProfiles = combo(pctMain, "cboProfiles");
    // Index 0 is "TV"; SetInitialControlValues selects it.
    cboMode = combo(pctMain, "cboMode", {QStringLiteral("TV"), QStringLiteral("Radio")});
    // The three bouquet modes come from language strings 4552 to 4554; index 0 is selected at
    // start.
    cboBouquetMode = combo(pctMain, "cboBouquetMode",
                           {mdLanguage::LoadLanguageString(4552), mdLanguage::LoadLanguageString(4553),
                            mdLanguage::LoadLanguageString(4554)});
    cboChannels = combo(pctMain, "cboChannels");
    cboSubChannels = combo(pctMain, "cboSubChannels");
    cboAudio = combo(pctMain, "cboAudio");
    txtEPGSearch = named(new QLineEdit(pctMain), "txtEPGSearch");
    txtEPGSearch->setToolTip(mdLanguage::LoadLanguageString(4551));
    txtEPGSearch->setEnabled(false); // the pane starts on the channel EPG; the search button enables it
    // The rich text box and label are made hidden and are never shown in this file.
    RichTextBox1 = named(new QTextEdit(pctMain), "RichTextBox1");
    RichTextBox1->hide();
    Label1 = named(new QLabel(pctMain), "Label1");
    Label1->hide();

    // The intervals are in milliseconds, and none of the timers is started here.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(100);
    TimerEPGInfo.setObjectName(QStringLiteral("TimerEPGInfo"));
    TimerEPGInfo.setInterval(500);
    TimerUnload.setObjectName(QStringLiteral("TimerUnload"));
    TimerUnload.setInterval(10);
    TimerUpdateTVListData.setObjectName(QStringLiteral("TimerUpdateTVListData"));
    // 65,000 ms is 65 seconds.
    TimerUpdateTVListData.setInterval(65000);
}

// Each Picture pairs an icon-theme name with a QStyle standard pixmap. A picture's place in its
// braced list is its order in the image list, so inserting one shifts every later entry.
void frmQuillhavenSuite::CreateImageLists()
{
    using P = ui::ImageList::Picture;
    using S = QStyle;
    vbalImageList1 = ui::ImageList::fromTheme(
        QStringLiteral("vbalImageList1"),
        {P{"media-playback-start", S::SP_MediaPlay}, P{"media-playback-stop", S::SP_MediaStop},
         P{"media-record", S::SP_DialogSaveButton}, P{"audio-volume-muted", S::SP_MediaVolumeMuted},
         P{"view-refresh", S::SP_BrowserReload}, P{"go-top", S::SP_TitleBarShadeButton},
         P{"appointment-new", S::SP_FileDialogNewFolder}, P{"media-skip-forward", S::SP_MediaSkipForward},
         P{"media-skip-backward", S::SP_MediaSkipBackward},
         P{"view-list-details", S::SP_FileDialogDetailedView}, P{"view-fullscreen", S::SP_TitleBarMaxButton},
         P{"x-office-calendar", S::SP_FileDialogListView}, P{"edit-find", S::SP_FileDialogContentsView}});
    // vbalImageList2, ImageList1 and ImageListVistrel are made empty here.
    vbalImageList2 = ui::ImageList(QStringLiteral("vbalImageList2"));
    vbalImageList3 = ui::ImageList(QStringLiteral("vbalImageList3"));
    // GridVorbereiten gives this list's icons to grdMovies, so this must run first or the grid
    // gets an empty list.
    vbalImageList3.Add(QIcon(mdIconErkennen::GetSmallRecordingIcon()), QStringLiteral("ts"));
    // GridVorbereiten gives these status pictures to grdDownloadQueue, so the same call order
    // applies.
    vbalImageListStatus = ui::ImageList::fromTheme(
        QStringLiteral("vbalImageListStatus"),
        {P{"dialog-ok", S::SP_DialogApplyButton}, P{"dialog-error", S::SP_MessageBoxCritical},
         P{"media-playback-pause", S::SP_MediaPause}, P{"dialog-information", S::SP_MessageBoxInformation},
         P{"go-down", S::SP_ArrowDown}, P{"dialog-warning", S::SP_MessageBoxWarning},
         P{"emblem-default", S::SP_DialogYesButton}, P{"view-refresh", S::SP_BrowserReload}});
    vbalImageListTimerManager = ui::ImageList::fromTheme(
        QStringLiteral("vbalImageListTimerManager"),
        {P{"appointment-new", S::SP_FileDialogNewFolder}, P{"document-properties", S::SP_FileDialogInfoView},
         P{"edit-clear", S::SP_DialogResetButton}, P{"edit-delete", S::SP_TrashIcon},
         P{"edit-clear-all", S::SP_DialogDiscardButton}, P{"camera-photo", S::SP_DesktopIcon},
         P{"zoom-fit-best", S::SP_TitleBarNormalButton}, P{"document-save", S::SP_DialogSaveButton},
         P{"input-gaming", S::SP_ComputerIcon}});
    ilsTitleIcons = ui::ImageList::fromTheme(
        QStringLiteral("ilsTitleIcons"),
        {P{"video-display", S::SP_ComputerIcon}, P{"folder-videos", S::SP_DirIcon},
         P{"appointment-soon", S::SP_FileDialogDetailedView}, P{"utilities-terminal", S::SP_CommandLink},
         P{"media-playback-start", S::SP_MediaPlay}, P{"network-workgroup", S::SP_DriveNetIcon},
         P{"camera-photo", S::SP_DesktopIcon}});
    ImageList1 = ui::ImageList(QStringLiteral("ImageList1"));
    ImageListVistrel = ui::ImageList(QStringLiteral("ImageListVistrel"));
    ImageList3 = ui::ImageList::fromTheme(
        QStringLiteral("ImageList3"),
        {P{"process-stop", S::SP_BrowserStop}, P{"go-up", S::SP_ArrowUp}, P{"go-down", S::SP_ArrowDown},
         P{"media-playback-start", S::SP_MediaPlay}, P{"media-playback-pause", S::SP_MediaPause},
         P{"edit-delete", S::SP_TrashIcon}, P{"list-add", S::SP_FileDialogNewFolder},
         P{"list-remove", S::SP_DialogCancelButton}, P{"document-open", S::SP_DialogOpenButton},
         P{"document-save", S::SP_DialogSaveButton}, P{"edit-clear", S::SP_DialogResetButton}});
    ImageListVideoManager = ui::ImageList::fromTheme(
        QStringLiteral("ImageListVideoManager"),
        {P{"view-refresh", S::SP_BrowserReload}, P{"go-down", S::SP_ArrowDown},
         P{"process-stop", S::SP_BrowserStop}, P{"edit-rename", S::SP_FileDialogDetailedView},
         P{"edit-delete", S::SP_TrashIcon}, P{"document-properties", S::SP_FileDialogInfoView},
         P{"document-open", S::SP_DialogOpenButton}, P{"edit-undo", S::SP_ArrowBack},
         P{"view-sort-ascending", S::SP_ArrowUp}});
}

// Only the recordings and TV panes are set here. The screenshot placeholder and grip are set in
// SetUpScreenShotViewer, and pctVol in CreateControls.
void frmQuillhavenSuite::SetPaneBorders()
{
    for (ui::PictureBox *box : {pctBottomVideoManager, pctMainRightVideoManager, pctRightVideoManager,
                                pctTopVideoManager, pctTopVideoManagerRight, pctTopVideoManagerLeft,
                                pctChannels, pctMainVistrel, pctEPG, pctBottomVistrel})
        box->SetBorderStyle(0);
}

void frmQuillhavenSuite::LoadBusyIndicators()
{
    // The GIF is looked up in the program folder; the same file is shared by all four indicators.
    const QString file = component::programFolder() + QStringLiteral("/indicator_smallwaitanim.gif");
    for (SpinnowLoad *spinnow : {SpinnowScreenShotDownload, SpinnowLoad1, SpinnowLoad2, Spinnow1}) {
        // Each indicator is hidden before its file loads, so it stays out of sight until code
        // elsewhere shows it.
        spinnow->setVisible(false);
        spinnow->LoadFile(file, true);
    }
}

// The QMovie is made with AnimatedLogo as its parent, so it is deleted with the logo.
void frmQuillhavenSuite::LoadLogo()
{
    // Beside the server programs, in the program's own folder.
    auto *movie = new QMovie(component::programFolder() + QStringLiteral("/userbar2.gif"), {}, AnimatedLogo);
    // The frames are decoded once: without the cache every round of the animation read the file again.
    movie->setCacheMode(QMovie::CacheAll);
    // Each frame covers the whole logo, so a new frame repaints the logo alone, not the bar under it.
    AnimatedLogo->setAttribute(Qt::WA_OpaquePaintEvent);
    AnimatedLogo->setMovie(movie);
    new LogoAnimation(*movie, *AnimatedLogo, *this);
    // adjustSize comes after setMovie, so the logo is sized with the movie in place.
    AnimatedLogo->adjustSize();
}

// myTelnet is a unique_ptr, so calling this again destroys the previous Telnet object.
void frmQuillhavenSuite::CreateTelnetObjects()
{
    myTelnet = std::make_unique<Telnet>();
    // The terminal type "VT100" matches the VT100Control1 that displays the session; tracing is
    // turned off on both sides.
    myTelnet->Terminal = QStringLiteral("VT100");
    myTelnet->Trace = false;
    VT100Control1->Trace = false;
}

// This needs CreateControls to have run and UserSettings to hold the stored volume.
void frmQuillhavenSuite::SetInitialControlValues()
{
    VistrelDisplay1->SetNowDescription(QString());
    VistrelDisplay1->SetCurrentName(QString());
    pctTV->SetBackColor(Qt::black);
    Slider2->setValue(UserSettings.Vol1);
    cboMode->setCurrentIndex(0);
    cboBouquetMode->setCurrentIndex(0);
}

void frmQuillhavenSuite::SetUpScreenShotViewer()
{
    pctScreenShotPlaceHolder->SetBorderStyle(0);
    // A 720 by 576 pixel frame is converted to twips before Move, matching the twips scale
    // pctTopCorvath was created with.
    const double width = ui::ScaleValue(720, ui::vbPixels, ui::vbTwips);
    const double height = ui::ScaleValue(576, ui::vbPixels, ui::vbTwips);
    pctScreenShotPlaceHolder->Move(0, 0, width, height);
    // The size is read back from the pane, so the stored values are what the pane took rather than
    // the computed doubles.
    PlaceholderWidth = pctScreenShotPlaceHolder->Width();
    PlaceholderHeight = pctScreenShotPlaceHolder->Height();
    picGrip->SetBorderStyle(0);
    // The grip keeps its position but becomes 255 by 255; raise puts it above its siblings in
    // pctTopCorvath.
    ui::MoveWidget(picGrip, ui::LeftOf(picGrip), ui::TopOf(picGrip), 255, 255);
    picGrip->raise();
    // The horizontal bar moves to the left edge and gets a height of 255. NoFocus keeps it from
    // taking keyboard focus.
    ui::MoveWidget(HScroll1, 0, ui::TopOf(HScroll1), ui::WidthOf(HScroll1), 255);
    HScroll1->setFocusPolicy(Qt::NoFocus);
    HScroll1->raise();
    // The vertical bar moves to the top edge and gets a width of 255, also without focus.
    ui::MoveWidget(VScroll1, ui::LeftOf(VScroll1), 0, 255, ui::HeightOf(VScroll1));
    VScroll1->setFocusPolicy(Qt::NoFocus);
    VScroll1->raise();
}

// The panel starts with the name "n/a" and empty current name and description texts.
void frmQuillhavenSuite::InitInformationPanel()
{
    TSEITDisplay1->SetName(QStringLiteral("n/a"));
    TSEITDisplay1->SetCurrentName(QString());
    TSEITDisplay1->SetNowDescription(QString());
    TSEITDisplay1->SetAC3(false, true);
    TSEITDisplay1->SetFormat(false, true);
}

} // namespace qhs
