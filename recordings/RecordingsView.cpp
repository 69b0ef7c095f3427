/*
 * Wires the recordings view to the main window's controls. Bind builds, over the window's grid,
 * the info-panel adapter, the recordings list, the event information and the commands. It sends
 * all their status texts to the window's status bar, and the grid's column clicks, selection
 * changes and mouse presses to the matching object. The list's fetch start and end show and hide
 * the busy indicator, and a fetch start also clears the event information. The forwarding methods
 * check their member first, because every member stays null until Bind has run.
 */
#include "recordings/RecordingsView.h"

#include "components/busyindicator/SpinnowLoad.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"
#include "recordings/EventInformation.h"
#include "recordings/RecordingCommands.h"
#include "recordings/RecordingsList.h"
#include "recordings/TSEITDisplay.h"

namespace qhs {

namespace {

// The answer of the event-information server goes into the view's information panel.
class TSEITDisplayPanel : public recordings::RecordingInfoPanel
{
public:
    // The panel only forwards to the display it references, so that display must outlive it.
    explicit TSEITDisplayPanel(TSEITDisplay &display) : m_display(display) {}
    void SetName(const QString &text) override { m_display.SetName(text); }
    void SetCurrentName(const QString &text) override { m_display.SetCurrentName(text); }
    void SetNowDescription(const QString &text) override { m_display.SetNowDescription(text); }
    void SetAC3(bool on, bool hide) override { m_display.SetAC3(on, hide); }
    void SetFormat(bool on, bool hide) override { m_display.SetFormat(on, hide); }

private:
    TSEITDisplay &m_display;
};

} // namespace

RecordingsView::RecordingsView(frmQuillhavenSuite &form) : m_form(form) {}

RecordingsView::~RecordingsView() = default;

void RecordingsView::Bind()
{
    // The panel and the list are made first because the event information and the commands keep
    // references to them.
    ui::Grid &grdMovies = *m_form.grdMovies;
    m_panel = std::make_unique<TSEITDisplayPanel>(*m_form.TSEITDisplay1);
    m_list = std::make_unique<recordings::RecordingsList>(grdMovies);
    m_information = std::make_unique<recordings::EventInformation>(grdMovies, *m_panel, m_form.Timer1);
    m_commands = std::make_unique<recordings::RecordingCommands>(grdMovies, *m_list,
                                                                 m_form.Downloads().Queue(), &m_form);
    // One lambda serves all three sources, so every status text ends in the window's status bar.
    const auto status = [this](const QString &text) { m_form.SetStatusText(text); };
    connect(m_list.get(), &recordings::RecordingsList::StatusText, this, status);
    connect(m_information.get(), &recordings::EventInformation::StatusText, this, status);
    connect(m_commands.get(), &recordings::RecordingCommands::StatusText, this, status);
    connect(m_list.get(), &recordings::RecordingsList::FetchStarted, this,
            &RecordingsView::lcGetMovieList_Started);
    connect(m_list.get(), &recordings::RecordingsList::FetchEnded, this,
            &RecordingsView::lcGetMovieList_Ended);
    // A new fetch empties the grid: the information of a row that is gone (deleted) goes with it.
    connect(m_list.get(), &recordings::RecordingsList::FetchStarted, m_information.get(),
            &recordings::EventInformation::ClearInformation);
    // The window's unload waits while a fill holds its FTP session.
    connect(m_list.get(), &recordings::RecordingsList::FileDateSession, this,
            [this](bool busy) { m_form.m_bFileDateBusy = busy; });
    // With this view as context, these connections go when the view is destroyed.
    connect(&grdMovies, &ui::Grid::ColumnClick, this,
            [this](int column) { m_list->grdMovies_ColumnClick(column); });
    connect(&grdMovies, &ui::Grid::SelectionChange, this,
            [this](int row, int column) { m_information->grdMovies_SelectionChange(row, column); });
    connect(&grdMovies, &ui::Grid::MouseDown, this, [this](int button, int, int, int) {
        // The grid is read through the form, since Bind's local reference is gone by the time a
        // press arrives.
        recordings::DownloadQueue::grdMovies_MouseDown(*m_form.grdMovies, button);
    });
}

void RecordingsView::GetMovieList()
{
    // Before Bind there is no list, and the call does nothing.
    if (m_list)
        m_list->GetMovieList();
}

void RecordingsView::CancelGetMovieList()
{
    if (m_list)
        m_list->CancelGetMovieList();
}

void RecordingsView::lcGetMovieList_Started()
{
    m_form.pctTopVideoManagerLeft_Resize();
    m_form.SpinnowLoad1->show();
    m_form.SpinnowLoad1->RestartAnimate();
}

void RecordingsView::lcGetMovieList_Ended()
{
    m_form.SpinnowLoad1->hide();
    m_form.SpinnowLoad1->StopAnimate(true, true);
}

void RecordingsView::cToolbarVideoManager_ButtonClick(int index)
{
    // The commands get the button's key, not its position on the toolbar.
    if (m_commands)
        m_commands->cToolbarVideoManager_ButtonClick(m_form.cToolbarVideoManager->ButtonKey(index));
}

void RecordingsView::Timer1_Timer()
{
    if (m_information)
        m_information->Timer1_Timer();
}

} // namespace qhs
