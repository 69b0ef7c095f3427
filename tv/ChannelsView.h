#pragma once
// The TV view's channel lists, box status, EPG and EPG search, and the update check that the
// first channel EPG starts. The window routes its controls' events here.
#include <QObject>
#include <QPoint>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class ChannelsView : public QObject
{
    Q_OBJECT
public:
    explicit ChannelsView(frmQuillhavenSuite &form) : m_form(form) {}

    // Creates the TV-list server for the active profile and starts the box status.
    void Initialisieren() {}
    // Connects the view's controls (channel and EPG grids, combos, timers) once the window is built.
    void Bind() {}

    void cboMode_Click() {}
    void cboBouquetMode_Click() {}
    void cboChannels_Click() {}
    void cToolbarChannelBar_ButtonClick(int /*index*/) {}
    void cToolbarEPG_ButtonClick(int /*index*/) {}
    // Arms or stops the automatic channel-data refresh from the settings.
    void EnableAutoRefresh() {}
    void CheckForUpdate() {}
    void SearchEPG(const QString & /*text*/) {}
    void TimerEPGInfo_Timer() {}
    void TimerUpdateTVListData_Timer() {}
    // Right click in the EPG grids: the EPG pop-ups.
    void grdThisEPG_MouseDown(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}
    void grdThisEPGSearch_MouseDown(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}

private:
    frmQuillhavenSuite &m_form;
};

} // namespace qhs
