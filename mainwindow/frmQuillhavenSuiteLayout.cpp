// The main window's layout: the current view's container between the main rebar and the status
// bar, the panes' bars, grids, players, panels and busy indicators, and the thirteen splitters
// with their container handlers.
#include "components/busyindicator/SpinnowLoad.h"
#include "core/errors/ErrorPattern.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/LayoutMath.h"
#include "mainwindow/cSplitter.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ReBar.h"
#include "recordings/ScreenshotsView.h"
#include "recordings/TSEITDisplay.h"
#include "terminal/VT100Control.h"
#include "tv/VistrelDisplay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QTreeWidget>

namespace qhs {

namespace {

// Runs one layout step; a step that fails (a negative size, a missing control) is skipped.
template <class Step>
void attempt(Step &&step)
{
    // The catch takes every exception, so one failed step neither stops the steps after it nor
    // reaches the caller; nothing is reported or logged.
    try {
        step();
    } catch (...) {
    }
}

// Bar across the top of a pane, the controls below it (one rectangle for all).
double layOutBelowBar(ui::PictureBox *pane, ui::ReBar *bar, std::initializer_list<QWidget *> controls)
{
    // b stays 0 when reading the bar's height throws, and the controls then start at the top of
    // the pane.
    double b = 0;
    // The bar is sized before its height is read, so the next line reads the height it has after
    // sizing.
    attempt([&] { bar->RebarSize(); });
    attempt([&] { b = layout::BarHeight(bar->RebarHeight(), pane->ScaleMode() == ui::vbTwips); });
    // One rectangle is computed and every control gets all of it, so the controls lie on top of
    // each other; the EPG pane's two grids share it, and the pop-up menu handler hides one of them
    // and shows the other.
    const layout::BelowBar place = layout::PlaceBelowBar(pane->ScaleWidth(), pane->ScaleHeight(), b);
    for (QWidget *control : controls)
        attempt([&] { ui::MoveWidget(control, 0, place.top, place.width, place.height); });
    // The bar height goes back to the caller so that a busy indicator can be centred in the room
    // below the bar.
    return b;
}

// A control centred in a twips pane by the pane's outer size; bar: the height above it, or 0.
void centre(ui::PictureBox *pane, QWidget *control, double bar)
{
    attempt([&] {
        // The pane's outer widget size is used here, not its scale size, so this works only for
        // the twips panes it is used on.
        const layout::Centred at = layout::CentreInPane(pane->width(), pane->height(), ui::WidthOf(control),
                                                        ui::HeightOf(control), bar);
        // Left and top are set separately, so the control keeps its own width and height.
        ui::SetLeftOf(control, at.left);
        ui::SetTopOf(control, at.top);
    });
}

// Stretches the control over the whole scale area of the pane; a failure is dropped by attempt.
void fill(ui::PictureBox *pane, QWidget *control)
{
    attempt([&] { ui::MoveWidget(control, 0, 0, pane->ScaleWidth(), pane->ScaleHeight()); });
}

} // namespace

// Maps a CurrentView number to the container that holds that view; any other number gives nullptr,
// and LayOutWindow then stops before laying anything out.
ui::PictureBox *frmQuillhavenSuite::ViewContainer(qint32 view) const
{
    switch (view) {
    case 1:
        return pctMainVistrel;
    case 2:
        return pctVideoManager;
    case 3:
        return pctTimerManager;
    case 4:
        return pctCorvath;
    case 5:
        return pctTelnet;
    default:
        return nullptr;
    }
}

// Returns false only when DoEvents reports that the program is ending; it also returns true before
// the main rebar exists.
bool frmQuillhavenSuite::Form_Resize()
{
    // While the window is still being built, the main rebar does not exist yet and there is
    // nothing to lay out.
    if (!cReBarHaupt)
        return true;
    // Once the program ends during the yield, the window is left as it stands.
    bool goOn = true;
    // If DoEvents throws, goOn stays true and the layout still runs.
    attempt([&] { goOn = ui::DoEvents(); });
    if (!goOn)
        return false;
    LayOutWindow();
    return true;
}

// The order matters: the main bar is sized, then the status text is fitted (this can change the
// status bar's height and so pctMain's height), then the view's bars are sized, then the container
// is moved, and only then are the panes inside it laid out.
void frmQuillhavenSuite::LayOutWindow()
{
    if (!cReBarHaupt)
        return;
    attempt([&] { cReBarHaupt->RebarSize(); });
    // Before the first activation only the main bar is sized, so nothing is stored and no pane is
    // moved.
    if (FirstActivatePending)
        return;
    attempt([&] { StoreNormalRect(); });
    FitStatusText();
    ui::PictureBox *container = ViewContainer(CurrentView);
    if (!container)
        return;
    // Only the TV view has its own bars above the top panes, and they are sized before the main
    // bar is sized again.
    if (CurrentView == 1) {
        attempt([&] { cReBar1->RebarSize(); });
        attempt([&] { cReBarChannels->RebarSize(); });
    }
    attempt([&] { cReBarHaupt->RebarSize(); });
    // The status bar lies outside pctMain: the container takes pctMain's height below the bar.
    attempt([&] {
        const int h = cReBarHaupt->RebarHeight();
        // For example, with pctMain 800 high and a bar 60 high, the container is placed at y 60
        // and made 740 high.
        container->Move(0, h, pctMain->width(), pctMain->height() - h);
    });
    // Only the current view's panes are laid out. View 3 has no container handler here, only its
    // two shared-pane hosts. Those hosts pull the one pctTV and the one pctMainRight into this
    // view.
    switch (CurrentView) {
    case 1:
        attempt([&] { ResizeTVPane(); });
        attempt([&] { ResizeChannelPane(); });
        attempt([&] { ResizeEPGPane(); });
        break;
    case 2:
        attempt([&] { pctVideoManager_Resize(); });
        attempt([&] { SharedPaneResize(pctRightVideoManager); });
        attempt([&] { SharedPaneResize(pctMainRightVideoManager); });
        break;
    case 3:
        attempt([&] { SharedPaneResize(pctRightTimerManager); });
        attempt([&] { SharedPaneResize(pctMainRightTimerManager); });
        break;
    case 4:
        attempt([&] { pctCorvath_Resize(); });
        attempt([&] { SharedPaneResize(pctRightCorvath); });
        attempt([&] { SharedPaneResize(pctMainRightCorvath); });
        break;
    case 5:
        attempt([&] { pctTelnet_Resize(); });
        attempt([&] { SharedPaneResize(pctRightTelnet); });
        attempt([&] { SharedPaneResize(pctMainRightTelnet); });
        break;
    }
}

// Returns true only when the status bar's height actually changed, which tells the caller that the
// space above it has changed.
bool frmQuillhavenSuite::FitStatusText()
{
    // The status text grows to at most three lines; longer text is cut to that height.
    constexpr int mostLines = 3;
    QLabel *label = StatusBar1Panel1;
    // A window not shown has no width to fit to yet.
    if (!isVisible())
        return false;
    // frame is the label's height outside its content rectangle, added back so that the label's
    // whole height can be set.
    const int frame = label->height() - label->contentsRect().height();
    const int line = label->fontMetrics().lineSpacing();
    // The text's own lines: the label's height for its width counts the height an earlier text gave it.
    const int textHeight =
        label->text().isEmpty()
            ? 0
            : label->fontMetrics()
                  .boundingRect(QRect(0, 0, label->contentsRect().width(), QWIDGETSIZE_MAX),
                                Qt::TextWordWrap | label->alignment(), label->text())
                  .height();
    const int needed = std::min(textHeight, mostLines * line) + frame;
    // One line takes the bar's own height; more lines ask for theirs, and no more.
    const int wanted = needed > line + frame ? needed : 0;
    // An unchanged height skips the relayout, so calling this on every resize costs little.
    if (label->minimumHeight() == wanted)
        return false;
    const int before = StatusBar1->height();
    label->setMinimumHeight(wanted);
    label->setMaximumHeight(wanted > 0 ? wanted : QWIDGETSIZE_MAX);
    // The bar takes its new height now, so that the panes are laid out above it.
    QCoreApplication::sendPostedEvents(StatusBar1, QEvent::LayoutRequest);
    if (layout())
        layout()->activate();
    return StatusBar1->height() != before;
}

void frmQuillhavenSuite::ResizeChannelPane()
{
    // The channel grid fills the room under its bar, and the busy indicator is centred in that
    // same room.
    const double b = layOutBelowBar(pctChannels, cReBarChannels, {grdThis});
    centre(pctChannels, Spinnow1, b);
}

void frmQuillhavenSuite::ResizeEPGPane()
{
    // Both EPG grids get the same rectangle; which one shows is decided by hide and show in the
    // pop-up menu handler.
    const double b = layOutBelowBar(pctEPG, cReBarEPG, {grdThisEPG, grdThisEPGSearch});
    centre(pctEPG, SpinnowLoad2, b);
}

void frmQuillhavenSuite::ResizeTVPane()
{
    // Both players share the rectangle below the TV bar; the bar height is not needed here.
    layOutBelowBar(pctTV, cReBar1, {VLCPlugin1, VLCPlugin2});
}

void frmQuillhavenSuite::ResizeTelnetPane()
{
    // Only the telnet view lays out this pane, so resizes while another view shows change nothing.
    if (CurrentView != 5)
        return;
    // As many rows as the pane holds: the newest line and the prompt stay in sight.
    attempt([&] {
        // The row count comes from the content height first, and the control is centred
        // afterwards, so the centring uses the control's size for that row count.
        VT100Control1->SetRowCount(VT100Control1->RowsFitting(pctTopTelnet->contentsRect().height()));
    });
    centre(pctTopTelnet, VT100Control1, 0);
}

void frmQuillhavenSuite::ResizeTimerTree()
{
    fill(pctTopTimerManager, tvwColumns);
}

// Each of these handlers runs its pane's layout under Proc with the handler's name, unlike the
// direct calls from LayOutWindow.
void frmQuillhavenSuite::pctChannels_Resize()
{
    Proc("frmQuillhavenSuite", "pctChannels_Resize", [&] { ResizeChannelPane(); });
}

void frmQuillhavenSuite::pctEPG_Resize()
{
    Proc("frmQuillhavenSuite", "pctEPG_Resize", [&] { ResizeEPGPane(); });
}

void frmQuillhavenSuite::pctTV_Resize()
{
    Proc("frmQuillhavenSuite", "pctTV_Resize", [&] { ResizeTVPane(); });
}

void frmQuillhavenSuite::pctTopTelnet_Resize()
{
    Proc("frmQuillhavenSuite", "pctTopTelnet_Resize", [&] { ResizeTelnetPane(); });
}

void frmQuillhavenSuite::pctTopTimerManager_Resize()
{
    Proc("frmQuillhavenSuite", "pctTopTimerManager_Resize", [&] { ResizeTimerTree(); });
}

void frmQuillhavenSuite::pctTopCorvath_Resize()
{
    // A resize of this pane only has the screenshot shown again; nothing here moves or sizes a
    // control.
    Screenshots().ShowScreenShot();
}

void frmQuillhavenSuite::pctMainRight_Resize()
{
    fill(pctMainRight, VistrelDisplay1);
}

void frmQuillhavenSuite::pctTopVideoManagerRightTop_Resize()
{
    fill(pctTopVideoManagerRightTop, TSEITDisplay1);
}

void frmQuillhavenSuite::pctTopVideoManagerLeft_Resize()
{
    if (CurrentView != 2)
        return;
    // The movies grid fills the pane, and the busy indicator is centred over it with no bar
    // offset.
    fill(pctTopVideoManagerLeft, grdMovies);
    centre(pctTopVideoManagerLeft, SpinnowLoad1, 0);
}

void frmQuillhavenSuite::pctTopVideoManagerRightBottom_Resize()
{
    if (CurrentView != 2)
        return;
    layOutBelowBar(pctTopVideoManagerRightBottom, cReBarDownloadMovie, {grdDownloadQueue});
}

// pctMainRight and pctTV are each one widget that serves every view. A host resize pulls the
// shared pane over the host's whole scale area, but only when the host's view is current, so
// hidden views' hosts cannot move it.
void frmQuillhavenSuite::moveSharedPane(ui::PictureBox *host, ui::PictureBox *shared, qint32 view,
                                        const char *name)
{
    Proc("frmQuillhavenSuite", name, [&] {
        if (CurrentView == view)
            shared->Move(0, 0, host->ScaleWidth(), host->ScaleHeight());
    });
}

void frmQuillhavenSuite::SharedPaneResize(ui::PictureBox *host)
{
    struct Shared
    {
        ui::PictureBox *host;
        ui::PictureBox *shared;
        qint32 view;
        const char *name;
    };
    // Each of views 2 to 5 has one host for pctMainRight and one for pctTV. View 1 is absent
    // because there these two panes are the very panes of its middle splitter. A host not listed
    // here does nothing.
    const Shared table[] = {
        {pctMainRightVideoManager, pctMainRight, 2, "pctMainRightVideoManager_Resize"},
        {pctRightVideoManager, pctTV, 2, "pctRightVideoManager_Resize"},
        {pctMainRightTimerManager, pctMainRight, 3, "pctMainRightTimerManager_Resize"},
        {pctRightTimerManager, pctTV, 3, "pctRightTimerManager_Resize"},
        {pctMainRightCorvath, pctMainRight, 4, "pctMainRightCorvath_Resize"},
        {pctRightCorvath, pctTV, 4, "pctRightCorvath_Resize"},
        {pctMainRightTelnet, pctMainRight, 5, "pctMainRightTelnet_Resize"},
        {pctRightTelnet, pctTV, 5, "pctRightTelnet_Resize"},
    };
    for (const Shared &row : table)
        if (row.host == host)
            moveSharedPane(row.host, row.shared, row.view, row.name);
}

// Must run before BindPaneHandlers, which stores the splitters' raw pointers. Each row gives a
// splitter its container, its two panes and each pane's least room.
void frmQuillhavenSuite::CreateSplitters()
{
    // The least size each pane keeps when the window's room gives way (pixels): a list its bar, its
    // header, a few rows and a readable first column; the information panel its lines; the player
    // pane its bar.
    constexpr qint32 lists = 150;  // height of the top pane of every view
    constexpr qint32 bottom = 120; // height of the information panel and the player
    constexpr qint32 panel = 200;  // width of the information panel
    constexpr qint32 player = 280; // width of the player pane: its toolbar whole
    struct Setup
    {
        // The field holds a reference to the form's member, so the make_unique in the loop fills
        // that member itself.
        std::unique_ptr<cSplitter> &splitter;
        qint32 orientation;
        ui::PictureBox *container;
        ui::PictureBox *pane1;
        ui::PictureBox *pane2;
        qint32 least1, least2;
    };
    // Orientation 1 is used for the rows that pair a Top and a Bottom pane, and 2 for the rows
    // that pair panes side by side; least1 belongs to pane1 and least2 to pane2.
    const Setup table[] = {
        {m_cSplitMainVistrel, 1, pctMainVistrel, pctTopQuillhaven, pctBottomVistrel, lists, bottom},
        {m_cSplitMiddleVistrel, 2, pctBottomVistrel, pctMainRight, pctTV, panel, player},
        {m_cSplitVistrelTop, 2, pctTopQuillhaven, pctChannels, pctEPG, 220, 360},
        {m_cSplitMainTimerManager, 1, pctTimerManager, pctTopTimerManager, pctBottomTimerManager, lists,
         bottom},
        {m_cSplitMiddleTimerManager, 2, pctBottomTimerManager, pctMainRightTimerManager, pctRightTimerManager,
         panel, player},
        {m_cSplitMainTelnet, 1, pctTelnet, pctTopTelnet, pctBottomTelnet, lists, bottom},
        {m_cSplitMiddleTelnet, 2, pctBottomTelnet, pctMainRightTelnet, pctRightTelnet, panel, player},
        {m_cSplitMainVideoManager, 1, pctVideoManager, pctTopVideoManager, pctBottomVideoManager, lists,
         bottom},
        {m_cSplitMiddleVideoManager, 2, pctBottomVideoManager, pctMainRightVideoManager, pctRightVideoManager,
         panel, player},
        {m_cSplitVideoManagerTop, 2, pctTopVideoManager, pctTopVideoManagerLeft, pctTopVideoManagerRight, 220,
         340},
        {m_cSplitVideoManagerTopRight, 1, pctTopVideoManagerRight, pctTopVideoManagerRightTop,
         pctTopVideoManagerRightBottom, 40, 100},
        {m_cSplitMainCorvath, 1, pctCorvath, pctTopCorvath, pctBottomCorvath, lists, bottom},
        {m_cSplitMiddleCorvath, 2, pctBottomCorvath, pctMainRightCorvath, pctRightCorvath, panel, player},
    };
    for (const Setup &row : table) {
        row.splitter = std::make_unique<cSplitter>();
        row.splitter->SetOrientation(row.orientation);
        if (row.orientation == 1) {
            row.splitter->SetMinimumSize(1, 0);
            row.splitter->SetFullDrag(false);
            row.splitter->SetContainer(row.container);
        } else {
            row.splitter->SetFullDrag(false);
            row.splitter->SetContainer(row.container);
            row.splitter->SetMinimumSize(1, 0);
        }
        // The panes are bound only after the orientation and the container are set.
        row.splitter->bind(row.pane1, row.pane2);
        row.splitter->SetKeepProportion(false);
        // Rooms are numbered 1 and 2 in the same order as the panes given to bind.
        row.splitter->SetRoomMinimum(1, row.least1);
        row.splitter->SetRoomMinimum(2, row.least2);
    }
}

// Each splitter container gets four signal connections that go to the shared Pane* handlers. Those
// handlers find the container's row again by pointer, so the row table must be filled before any
// of these signals fires.
void frmQuillhavenSuite::BindPaneHandlers()
{
    // The Main and Middle settings are shared: a drag in any view's main splitter stores the one
    // SplitterMain value. The telnet rows store nothing.
    auto &s = UserSettings;
    // container, splitter, setting its release stores, guarded, trapped
    m_splitterRows = {
        {pctMainVistrel, m_cSplitMainVistrel.get(), &s.SplitterMain, false, false, {}},
        {pctBottomVistrel, m_cSplitMiddleVistrel.get(), &s.SplitterMiddle, false, false, {}},
        {pctTopQuillhaven, m_cSplitVistrelTop.get(), &s.lm_cSplitVistrelTop, false, false, {}},
        {pctVideoManager, m_cSplitMainVideoManager.get(), &s.SplitterMain, true, true, {}},
        {pctBottomVideoManager, m_cSplitMiddleVideoManager.get(), &s.SplitterMiddle, true, true, {}},
        {pctTopVideoManager, m_cSplitVideoManagerTop.get(), &s.lm_cSplitVideoManagerTop, true, true, {}},
        {pctTopVideoManagerRight,
         m_cSplitVideoManagerTopRight.get(),
         &s.lm_cSplitVideoManagerTopRight,
         true,
         true,
         {}},
        {pctTimerManager, m_cSplitMainTimerManager.get(), &s.SplitterMain, true, true, {}},
        {pctBottomTimerManager, m_cSplitMiddleTimerManager.get(), &s.SplitterMiddle, false, true, {}},
        {pctCorvath, m_cSplitMainCorvath.get(), &s.SplitterMain, true, true, {}},
        {pctBottomCorvath, m_cSplitMiddleCorvath.get(), &s.SplitterMiddle, true, true, {}},
        {pctTelnet, m_cSplitMainTelnet.get(), nullptr, true, true, {}},
        {pctBottomTelnet, m_cSplitMiddleTelnet.get(), nullptr, false, true, {}},
    };
    for (SplitterRow &row : m_splitterRows) {
        // The container's object name is later joined with the event, as in
        // "pctMainVistrel_MouseDown", to give the name that trapped rows run under.
        row.name = row.container->objectName().toLatin1();
        ui::PictureBox *container = row.container;
        // Each lambda captures its own container, which the shared handler needs in order to find
        // the row.
        connect(container, &ui::PictureBox::MouseDown, this,
                [this, container](qint16 b, qint16 sh, float x, float y) {
                    PaneMouseDown(container, b, sh, x, y);
                });
        connect(container, &ui::PictureBox::MouseMove, this,
                [this, container](qint16 b, qint16 sh, float x, float y) {
                    PaneMouseMove(container, b, sh, x, y);
                });
        connect(container, &ui::PictureBox::MouseUp, this,
                [this, container](qint16 b, qint16 sh, float x, float y) {
                    PaneMouseUp(container, b, sh, x, y);
                });
        connect(container, &ui::PictureBox::Resize, this, [this, container] { PaneResize(container); });
    }
    // The panes that lay out their own content.
    connect(pctChannels, &ui::PictureBox::Resize, this, &frmQuillhavenSuite::pctChannels_Resize);
    connect(pctEPG, &ui::PictureBox::Resize, this, &frmQuillhavenSuite::pctEPG_Resize);
    connect(pctTV, &ui::PictureBox::Resize, this, &frmQuillhavenSuite::pctTV_Resize);
    connect(pctTopTelnet, &ui::PictureBox::Resize, this, &frmQuillhavenSuite::pctTopTelnet_Resize);
    connect(pctTopTimerManager, &ui::PictureBox::Resize, this,
            &frmQuillhavenSuite::pctTopTimerManager_Resize);
    connect(pctTopCorvath, &ui::PictureBox::Resize, this, &frmQuillhavenSuite::pctTopCorvath_Resize);
    connect(pctMainRight, &ui::PictureBox::Resize, this, &frmQuillhavenSuite::pctMainRight_Resize);
    connect(pctTopVideoManagerRightTop, &ui::PictureBox::Resize, this,
            &frmQuillhavenSuite::pctTopVideoManagerRightTop_Resize);
    connect(pctTopVideoManagerLeft, &ui::PictureBox::Resize, this,
            &frmQuillhavenSuite::pctTopVideoManagerLeft_Resize);
    connect(pctTopVideoManagerRightBottom, &ui::PictureBox::Resize, this,
            &frmQuillhavenSuite::pctTopVideoManagerRightBottom_Resize);
    // Each shared-pane host goes to SharedPaneResize, which uses the table there to pick the
    // shared pane and the view.
    for (ui::PictureBox *host :
         {pctMainRightVideoManager, pctRightVideoManager, pctMainRightTimerManager, pctRightTimerManager,
          pctMainRightCorvath, pctRightCorvath, pctMainRightTelnet, pctRightTelnet})
        connect(host, &ui::PictureBox::Resize, this, [this, host] { SharedPaneResize(host); });
}

// A linear search of the thirteen rows; nullptr for a container that has no splitter.
const frmQuillhavenSuite::SplitterRow *frmQuillhavenSuite::rowOf(const ui::PictureBox *container) const
{
    for (const SplitterRow &row : m_splitterRows)
        if (row.container == container)
            return &row;
    return nullptr;
}

cSplitter *frmQuillhavenSuite::SplitterOf(const ui::PictureBox *container) const
{
    const SplitterRow *row = rowOf(container);
    return row ? row->splitter : nullptr;
}

namespace {
// Runs a handler's body: with the call trail and the error trap for the trapped rows; a guarded
// row's mouse handler does nothing before the first activation (its trail entry is made first).
template <class Body>
void handle(const QByteArray &name, const char *event, bool trapped, bool guarded, Body &&body)
{
    // The guard check sits inside run, so a trapped row still enters Proc even when the handler
    // skips its body.
    auto run = [&] {
        if (guarded && FirstActivatePending)
            return;
        body();
    };
    if (trapped) {
        // Example: name "pctVideoManager" and event "_MouseDown" give "pctVideoManager_MouseDown".
        const QByteArray procedure = name + event;
        Proc("frmQuillhavenSuite", procedure.constData(), run);
    } else {
        // An untrapped row runs its body directly, so an exception from it reaches the signal's
        // caller.
        run();
    }
}
} // namespace

void frmQuillhavenSuite::PaneMouseDown(ui::PictureBox *container, qint16 Button, qint16 Shift, float X,
                                       float Y)
{
    // A container with no row is ignored.
    if (const SplitterRow *row = rowOf(container))
        handle(row->name, "_MouseDown", row->trapped, row->guarded,
               [&] { row->splitter->MouseDown(Button, Shift, X, Y); });
}

void frmQuillhavenSuite::PaneMouseMove(ui::PictureBox *container, qint16 Button, qint16 Shift, float X,
                                       float Y)
{
    if (const SplitterRow *row = rowOf(container))
        handle(row->name, "_MouseMove", row->trapped, row->guarded,
               [&] { row->splitter->MouseMove(Button, Shift, X, Y); });
}

void frmQuillhavenSuite::PaneMouseUp(ui::PictureBox *container, qint16 Button, qint16 Shift, float X, float Y)
{
    const SplitterRow *row = rowOf(container);
    if (!row)
        return;
    handle(row->name, "_MouseUp", row->trapped, row->guarded, [&] {
        row->splitter->MouseUp(Button, Shift, X, Y);
        // A position below 1 is set to exactly 0 before it is stored, so a pane dragged nearly
        // shut is stored as shut.
        if (row->splitter->Position() < 1)
            row->splitter->SetPosition(0);
        // The stored value is KeptPosition, read after the snap to 0; rows with no setting keep
        // their position only for as long as the program runs.
        if (row->setting)
            *row->setting = row->splitter->KeptPosition();
    });
}

void frmQuillhavenSuite::PaneResize(ui::PictureBox *container)
{
    const SplitterRow *row = rowOf(container);
    if (!row)
        return;
    // Resize is never guarded by the row's flag, but it still does nothing before the first
    // activation, whatever flag the row has.
    handle(row->name, "_Resize", row->trapped, false, [&] {
        if (!FirstActivatePending)
            row->splitter->Resize();
    });
}

void frmQuillhavenSuite::pctMainVistrel_Resize()
{
    PaneResize(pctMainVistrel);
}

void frmQuillhavenSuite::pctVideoManager_Resize()
{
    PaneResize(pctVideoManager);
}

void frmQuillhavenSuite::pctCorvath_Resize()
{
    PaneResize(pctCorvath);
}

void frmQuillhavenSuite::pctTelnet_Resize()
{
    PaneResize(pctTelnet);
}

} // namespace qhs
