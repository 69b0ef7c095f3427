#include "tv/ChannelsView.h"

#include "components/busyindicator/SpinnowLoad.h"
#include "core/errors/ErrorPattern.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ReleaseClient.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ReBar.h"
#include "servers/common/ReceiverPage.h"
#include "servers/tvlist/FernlowClient.h"
#include "tv/ChannelsViewSupport.h"
#include "tv/LiveTVView.h"
#include "tv/VistrelDisplay.h"

#include <QComboBox>
#include <QLineEdit>
#include <utility>

namespace qhs {

using namespace tv::channels;

ChannelsView::ChannelsView(frmQuillhavenSuite &form) : m_form(form)
{
    connect(&m_epgReader, &tv::EpgRecordsReader::PageRead, this, &ChannelsView::ChannelEPGRead);
    // A window built under the start's splash is the one the start initialises: its TV-list server
    // program starts now, so that its start (a tenth of a second and more) runs beside the window's
    // build instead of after it.
    if (SplashWindow)
        m_earlyServer = fernlow::FernlowClient::create();
}
ChannelsView::~ChannelsView() = default;

void ChannelsView::Bind()
{
    frmQuillhavenSuite &f = m_form;
    // A selection made in code runs the handlers as a user's choice does.
    connect(f.cboMode, &QComboBox::currentIndexChanged, this, [this] { cboMode_Click(); });
    connect(f.cboBouquetMode, &QComboBox::currentIndexChanged, this, [this] { cboBouquetMode_Click(); });
    connect(f.cboChannels, &QComboBox::currentIndexChanged, this, [this] { cboChannels_Click(); });
    connect(f.cboAudio, &QComboBox::currentIndexChanged, this, [this] { cboAudio_Click(); });
    connect(f.cboSubChannels, &QComboBox::currentIndexChanged, this, [this] { cboSubChannels_Click(); });
    connect(f.grdThis, &ui::Grid::SelectionChange, this, [this] { grdThis_SelectionChange(); });
    connect(f.grdThis, &ui::Grid::DblClick, this, [this] { grdThis_DblClick(); });
    connect(f.grdThisEPG, &ui::Grid::ColumnWidthChanged, this,
            [this](int column, int width) { grdThisEPG_ColumnWidthChanged(column, width); });
    connect(f.txtEPGSearch, &QLineEdit::returnPressed, this, [this] { txtEPGSearch_KeyPress(13); });
    f.TimerEPGInfo.setInterval(500);
    f.TimerEPGInfo.setSingleShot(true);
}

// --- Server object and box status chain ---------------------------------------------------------

bool ChannelsView::Initialisieren()
{
    frmQuillhavenSuite &f = m_form;
    bool result = false;
    int step = 0;
    ProcGuard guard(Module, "Initialisieren");
    try {
        step = 1;
        const QString ip = CurrentProfile->IP;
        const QString user = CurrentProfile->UserName;
        const QString password = CurrentProfile->Passwort;
        const QString port = CurrentProfile->HTTPPort;
        f.VistrelDisplay1->SetCrypt(false);
        f.VistrelDisplay1->SetAC3(false);
        f.VistrelDisplay1->SetFormat(false);
        m_bListsReady = false;
        f.VistrelDisplay1->SetName(QStringLiteral("n/a"));
        f.VistrelDisplay1->SetCurrentName(QString());
        f.VistrelDisplay1->SetNowDescription(QString());
        forgetReceiver();
        step = 2;
        f.pctChannels_Resize();
        step = 3;
        startSpinner(true);
        step = 4;
        if (f.lcGetTVList) {
            step = 5;
            // A profile change may come inside one of this server's own handlers.
            f.lcGetTVList->Destroy();
            component::ReleaseClient(f.lcGetTVList, this);
        }
        step = 6;
        createServer();
        step = 9;
        fernlow::FernlowClient *client = f.lcGetTVList.get();
        client->Initialisieren(ip, user, password, port, f.cboAudio, f.cboSubChannels, f.cboChannels);
        step = 7;
        if (ProfileList->Count() != 0) {
            step = 8;
            startChain();
        } else {
            stopSpinner(true);
            DefaultPointer();
        }
        result = true;
    } catch (...) {
        basErrorHandling::ReportError(QString::fromLatin1(Module), currentErrInfo(),
                                      QStringLiteral("Initialisieren: ErrorID= %1").arg(step));
    }
    return result;
}

void ChannelsView::createServer()
{
    // The server started with the window, while it still runs; otherwise a new one.
    std::unique_ptr<fernlow::FernlowClient> early = std::move(m_earlyServer);
    if (early && early->isAlive())
        m_form.lcGetTVList = std::move(early);
    else
        m_form.lcGetTVList = fernlow::FernlowClient::create();
    if (early)
        component::ReleaseClient(early, this);
    fernlow::FernlowClient *client = m_form.lcGetTVList.get();
    using S = fernlow::FernlowClient;
    connect(client, &S::ConnectionError, this, &ChannelsView::lcGetTVList_ConnectionError);
    connect(client, &S::ConnectionErrorGetChannelEPG, this,
            &ChannelsView::lcGetTVList_ConnectionErrorGetChannelEPG);
    connect(client, &S::ConnectionErrorSearchEPG, this, &ChannelsView::lcGetTVList_ConnectionErrorSearchEPG);
    connect(client, &S::Fertig, this, &ChannelsView::lcGetTVList_Fertig);
    connect(client, &S::GetAudioChannelsFertig, this, &ChannelsView::lcGetTVList_GetAudioChannelsFertig);
    connect(client, &S::GetBouquetsResult, this, &ChannelsView::lcGetTVList_GetBouquetsResult);
    connect(client, &S::GetBoxStatusFertig, this, &ChannelsView::lcGetTVList_GetBoxStatusFertig);
    connect(client, &S::GetChannelEPGResult, this, &ChannelsView::lcGetTVList_GetChannelEPGResult);
    connect(client, &S::GetChannelEPGCancelled, this, &ChannelsView::lcGetTVList_GetChannelEPGCancelled);
    connect(client, &S::GetChannelsDescriptionFertig, this,
            &ChannelsView::lcGetTVList_GetChannelsDescriptionFertig);
    connect(client, &S::GetChannelsResult, this, &ChannelsView::lcGetTVList_GetChannelsResult);
    connect(client, &S::GetCurrentServiceViewResult, this,
            &ChannelsView::lcGetTVList_GetCurrentServiceViewResult);
    connect(client, &S::GetStreamInfoFertig, this, &ChannelsView::lcGetTVList_GetStreamInfoFertig);
    connect(client, &S::GetWebBouquetDataResult, this, &ChannelsView::lcGetTVList_GetWebBouquetDataResult);
    connect(client, &S::Message, this, &ChannelsView::lcGetTVList_Message);
    connect(client, &S::SearchEPGResult, this, &ChannelsView::lcGetTVList_SearchEPGResult);
    connect(client, &S::SearchEPGCancelled, this, &ChannelsView::lcGetTVList_SearchEPGCancelled);
    connect(client, &S::SwitchChannelDone, this, &ChannelsView::lcGetTVList_SwitchChannelDone);
    connect(client, &S::VersionInfoResult, this, &ChannelsView::lcGetTVList_VersionInfoResult);
    connect(client, &S::serverFailed, this, &ChannelsView::lcGetTVList_ServerFailed);
}

void ChannelsView::startChain(bool replaceLostServer)
{
    fernlow::FernlowClient *client = server();
    if (!client)
        return;
    m_bListsReady = false;
    startSpinner(true);
    BusyPointer();
    m_replaceLostServer = replaceLostServer;
    client->GetBoxStatus(false);
}

bool ChannelsView::listsEmpty() const
{
    return m_form.cboChannels->count() == 0 || m_form.grdThis->Rows() == 0;
}

bool ChannelsView::goOn(bool wentOn, const tv::CommandReceiver &receiver)
{
    return wentOn && receiver.StillActive();
}

bool ChannelsView::goOn(const tv::CommandReceiver &receiver)
{
    return goOn(DoEvents(), receiver);
}

void ChannelsView::lcGetTVList_ServerFailed(const QString &sResult)
{
    // Lost before the chain of a profile change or a refresh showed its lists and EPG: they would
    // stay empty until the next profile change, so a new server runs the chain again.
    if (m_replaceLostServer) {
        // Its EPG pane's requests were lost with it.
        m_epgPaneRequests = 0;
        endEpgPaneBusyIfIdle();
        m_form.SetStatusText(sResult);
        // Once: a server program that can't run would be started again and again.
        startChain(false);
        return;
    }
    // Otherwise a connection failure: the busy state ends, and the next command gets a new server.
    lcGetTVList_ConnectionError(sResult);
}

fernlow::FernlowClient *ChannelsView::server()
{
    frmQuillhavenSuite &f = m_form;
    if (f.lcGetTVList && !f.lcGetTVList->isAlive()) {
        // The server program ended: the next command gets a new one for the same receiver, as
        // the other views' servers do.
        component::ReleaseClient(f.lcGetTVList, this);
        createServer();
        f.lcGetTVList->Initialisieren(CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort,
                                      CurrentProfile->HTTPPort, f.cboAudio, f.cboSubChannels, f.cboChannels);
        // A refresh asks the list the view shows, not the new server's default (radio, list 0).
        f.lcGetTVList->SetBouquetList(qint16(std::max(f.cboBouquetMode->currentIndex(), 0)),
                                      f.cboMode->currentIndex() == 0);
    }
    return f.lcGetTVList.get();
}

void ChannelsView::lcGetTVList_Fertig()
{
    stopSpinner(true);
    m_bListsReady = true;
    DefaultPointer();
    if (std::exchange(m_bDoneHeld, false))
        m_form.SetStatusText(text(2002));
}

void ChannelsView::lcGetTVList_ConnectionError(const QString &sResult)
{
    // The chain ended where the receiver failed it; Refresh runs it again.
    m_replaceLostServer = false;
    m_bDoneHeld = false; // the failure is what shows
    lcGetTVList_Fertig();
    // Also the end of the EPG pane's requests: a refused login and a lost server report only this.
    m_epgPaneRequests = 0;
    endEpgPaneBusyIfIdle();
    m_form.SetStatusText(sResult);
}

void ChannelsView::lcGetTVList_ConnectionErrorGetChannelEPG(const QString &sResult)
{
    m_replaceLostServer = false;
    epgPaneRequestEnded();
    m_form.SetStatusText(sResult);
}

void ChannelsView::lcGetTVList_ConnectionErrorSearchEPG(const QString &sResult)
{
    // The search's result event follows and ends it.
    m_form.SetStatusText(sResult);
}

void ChannelsView::lcGetTVList_Message(const QString &sText)
{
    const tv::CommandReceiver receiver;
    if (!goOn(receiver))
        return;
    // The server is done with a step, not with the lists still to come.
    m_bDoneHeld = !m_bListsReady && sText == text(2002);
    if (!m_bDoneHeld)
        m_form.SetStatusText(sText);
}

void ChannelsView::lcGetTVList_GetBoxStatusFertig(bool bRecording, bool bStandby, bool Refresh)
{
    Proc(Module, "lcGetTVList_GetBoxStatusFertig", [&] {
        // The window's flag: live TV reads it before it starts a stream.
        m_form.m_bRecording = bRecording;
        m_bStandby = bStandby;
        m_form.VistrelDisplay1->SetRecording(m_form.m_bRecording);
        server()->GetStreamInfo(Refresh);
    });
}

void ChannelsView::lcGetTVList_GetStreamInfoFertig(const QString &sAktuelleReference,
                                                   const QString &sAktuellerName, bool video_format,
                                                   bool used_crypt_systems, bool Refresh)
{
    Proc(Module, "lcGetTVList_GetStreamInfoFertig", [&] {
        m_sCurrentReference = sAktuelleReference;
        m_sCurrentName = sAktuellerName;
        m_form.VistrelDisplay1->SetName(m_sCurrentName);
        m_form.VistrelDisplay1->SetCrypt(used_crypt_systems);
        m_form.VistrelDisplay1->SetFormat(video_format);
        server()->GetAudioChannels(Refresh);
    });
}

void ChannelsView::lcGetTVList_GetAudioChannelsFertig(bool bAC3, const QString &lblNowDescription,
                                                      const QString &lblCurrentName,
                                                      const QStringList &strAudioReference,
                                                      const QStringList &strSubChannelsReference,
                                                      bool bSwitching, qint16 SubChannelsIndex,
                                                      qint16 AudioIndex)
{
    Proc(Module, "lcGetTVList_GetAudioChannelsFertig", [&] {
        frmQuillhavenSuite &f = m_form;
        const tv::CommandReceiver receiver;
        m_bAC3 = bAC3;
        f.VistrelDisplay1->SetNowDescription(lblNowDescription);
        f.VistrelDisplay1->SetCurrentName(lblCurrentName);
        m_sAudioRefs = strAudioReference;
        m_sSubChannelRefs = strSubChannelsReference;
        if (f.cboAudio->count() > 0) {
            m_bSettingAudio = true;
            // An index the combo lacks selects its first item.
            selectItem(f.cboAudio, AudioIndex >= 0 && AudioIndex < f.cboAudio->count() ? AudioIndex : 0);
            m_bSettingAudio = false;
        }
        ui::ReBar *bar = f.cReBar1;
        if (f.cboSubChannels->count() > 0) {
            f.cboSubChannels->setEnabled(true);
            m_bSettingSubChannel = true;
            const int index =
                SubChannelsIndex >= 0 && SubChannelsIndex < f.cboSubChannels->count() ? SubChannelsIndex : 0;
            selectItem(f.cboSubChannels, index);
            m_bSettingSubChannel = false;
            if (index != 0)
                f.VistrelDisplay1->SetName(f.cboSubChannels->currentText());
            bar->SetBandVisible(bar->BandIndexForKey(QStringLiteral("SubChannelsBar")), true);
        } else {
            f.cboSubChannels->setEnabled(false);
            bar->SetBandVisible(bar->BandIndexForKey(QStringLiteral("SubChannelsBar")), false);
        }
        // A profile change meanwhile began its own chain on another server: the next steps of this
        // one would take the place of its status request there. The resize step yields too.
        if (!goOn(receiver))
            return;
        f.VistrelDisplay1->SetAC3(m_bAC3);
        bar->SetBandVisible(bar->BandIndexForKey(QStringLiteral("Audiobar")), f.cboAudio->count() >= 2);
        if (!goOn(f.Form_Resize(), receiver))
            return;
        fernlow::FernlowClient *client = server();
        if (!client)
            return;
        if (bSwitching) {
            DefaultPointer();
        } else {
            client->GetTVList(qint16(f.cboBouquetMode->currentIndex()), f.m_bTVMode,
                              qint16(f.cboChannels->currentIndex()));
        }
        client->SetSwitchFlag(false);
        // The last step: nothing follows that the program's end could stop.
        static_cast<void>(DoEvents());
    });
}

void ChannelsView::lcGetTVList_GetChannelsDescriptionFertig(bool bAC3, const QString &lblNowDescription,
                                                            const QString &lblCurrentName)
{
    m_form.VistrelDisplay1->SetNowDescription(lblNowDescription);
    m_form.VistrelDisplay1->SetCurrentName(lblCurrentName);
    m_form.VistrelDisplay1->SetAC3(bAC3);
}

void ChannelsView::lcGetTVList_SwitchChannelDone(const QString &, bool bAction)
{
    const tv::CommandReceiver receiver;
    server()->SetSwitchFlag(!bAction);
    if (UserSettings.StartVLCStreamingAfterSwitching == 1)
        m_form.LiveTV().StartTV_VLC_Streaming();
    // The start waits for the receiver: a close meanwhile released the server, a profile change
    // began the chain of another receiver.
    if (!receiver.StillActive())
        return;
    if (fernlow::FernlowClient *client = server())
        client->GetBoxStatus(false);
}

void ChannelsView::cboAudio_Click()
{
    frmQuillhavenSuite &f = m_form;
    if (FirstActivatePending || m_bSettingAudio || f.cboAudio->count() == 0)
        return;
    Proc(Module, "cboAudio_Click", [&] {
        const int index = f.cboAudio->currentIndex();
        if (index < 0 || index >= m_sAudioRefs.size())
            throw std::out_of_range("No audio track information for the selected track yet.");
        m_bSettingAudio = true;
        struct Clear
        {
            bool &flag;
            ~Clear() { flag = false; }
        } clear{m_bSettingAudio};
        servers::FetchReceiverPage(
            CurrentProfile->IP, CurrentProfile->HTTPPort, CurrentProfile->UserName, CurrentProfile->Passwort,
            QStringLiteral("/cgi-bin/setAudio?channel=1=&language=") + m_sAudioRefs[index]);
        f.LiveTV().StartTV_VLC_Streaming();
    });
}

void ChannelsView::cboSubChannels_Click()
{
    frmQuillhavenSuite &f = m_form;
    if (FirstActivatePending || m_bSettingSubChannel)
        return;
    Proc(Module, "cboSubChannels_Click", [&] {
        m_bSettingSubChannel = true;
        struct Clear
        {
            bool &flag;
            ~Clear() { flag = false; }
        } clear{m_bSettingSubChannel};
        if (f.cboSubChannels->count() > 0) {
            const int index = f.cboSubChannels->currentIndex();
            if (index < 0 || index >= m_sSubChannelRefs.size())
                throw std::out_of_range("No sub-channel information for the selected sub-channel yet.");
            SwitchChannel(m_sSubChannelRefs[index], false);
        }
    });
}

// --- Switching and the channel EPG ----------------------------------------------------------------

void ChannelsView::SwitchChannel(const QString &reference, bool action)
{
    Proc(Module, "SwitchChannel", [&] {
        frmQuillhavenSuite &f = m_form;
        if (!server())
            return; // no server object yet: nothing to ask, nothing to wait for
        f.VistrelDisplay1->SetName(QStringLiteral("n/a"));
        f.VistrelDisplay1->SetCurrentName(QString());
        f.VistrelDisplay1->SetNowDescription(QString());
        f.VistrelDisplay1->SetCrypt(false);
        f.VistrelDisplay1->SetAC3(false);
        f.VistrelDisplay1->SetFormat(false);
        f.TimerEPGInfo.stop();
        BusyPointer();
        f.SetStatusText(text(498));
        const QString target = reference.isEmpty() ? cellText(f.grdThis, 4) : reference;
        server()->SwitchChannel(target, action);
    });
}

// --- Helpers ---------------------------------------------------------------------------------------

void ChannelsView::startSpinner(bool channelPane)
{
    SpinnowLoad *spinner = channelPane ? m_form.Spinnow1 : m_form.SpinnowLoad2;
    spinner->setVisible(true);
    spinner->raise();
    spinner->RestartAnimate();
}

void ChannelsView::stopSpinner(bool channelPane)
{
    SpinnowLoad *spinner = channelPane ? m_form.Spinnow1 : m_form.SpinnowLoad2;
    spinner->setVisible(false);
    spinner->StopAnimate(true, true);
}

bool ChannelsView::noChannelForEPG(const QString &reference)
{
    // An empty list has no channel to ask about; the EPG of the channel shown before goes.
    if (!reference.isEmpty())
        return false;
    emptyEpg();
    m_sEPGReference.clear();
    m_sEPGChannelName.clear();
    return true;
}

void ChannelsView::forgetReceiver()
{
    frmQuillhavenSuite &f = m_form;
    // Its EPG pane's requests end with it.
    stopSpinner(false);
    m_epgPaneRequests = 0;
    m_sBouquetPageText.clear();
    m_sCurrentReference.clear();
    m_sCurrentName.clear();
    m_sRequestedEPGReference.clear();
    m_sRequestedEPGChannelName.clear();
    m_sEPGReference.clear();
    m_sEPGChannelName.clear();
    m_sAudioRefs.clear();
    m_sSubChannelRefs.clear();
    emptyGrid(f.grdThis);
    emptyEpg();
    emptyGrid(f.grdThisEPGSearch);
    for (QComboBox *combo : {f.cboChannels, f.cboAudio, f.cboSubChannels}) {
        const QSignalBlocker quiet(combo); // emptying is no choice
        combo->clear();
    }
}

void ChannelsView::emptyEpg()
{
    emptyGrid(m_form.grdThisEPG);
    m_epgShown.Renew(); // answers asked for before, still coming or being read, are void
    m_epgPaneShowing = false;
}

void ChannelsView::emptyGrid(ui::Grid *grid)
{
    grid->SetRedraw(false);
    grid->Clear();
    grid->SetRedraw(true);
}

} // namespace qhs
