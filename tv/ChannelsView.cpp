#include "tv/ChannelsView.h"

#include "components/busyindicator/SpinnowLoad.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/update/mdUpdateCheck.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "servers/common/ReceiverPage.h"
#include "servers/tvlist/FernlowClient.h"
#include "tv/ChannelRows.h"
#include "tv/EpgDisplay.h"
#include "tv/LiveTVView.h"
#include "tv/TimersView.h"
#include "tv/VistrelDisplay.h"
#include "tv/ZapPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>

namespace qhs {

namespace {

constexpr const char *Module = "frmQuillhavenSuite";

void DoEvents()
{
    QCoreApplication::processEvents();
}

// The screen's mouse pointer: the arrow with hourglass while work runs, else the default.
void BusyPointer()
{
    SetScreenPointer(ScreenPointer::ArrowHourglass);
}

void DefaultPointer()
{
    SetScreenPointer(ScreenPointer::Default);
}

QString text(qint16 id)
{
    return mdLanguage::LoadLanguageString(id);
}

QString cellText(const ui::Grid *grid, int column)
{
    const int row = grid->SelectedRow();
    return row > 0 ? grid->CellValue(row, column).toString() : QString();
}

// Selects a combo item in code; the combo's handler runs as for a user's choice.
void selectItem(QComboBox *combo, int index)
{
    if (combo->currentIndex() == index)
        emit combo->currentIndexChanged(index);
    else
        combo->setCurrentIndex(index);
}

} // namespace

ChannelsView::ChannelsView(frmQuillhavenSuite &form) : m_form(form)
{
    connect(&m_epgReader, &tv::EpgRecordsReader::PageRead, this, &ChannelsView::ChannelEPGRead);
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
            f.lcGetTVList->Destroy();
            f.lcGetTVList.reset();
        }
        step = 6;
        f.lcGetTVList = fernlow::FernlowClient::create();
        fernlow::FernlowClient *server = f.lcGetTVList.get();
        using S = fernlow::FernlowClient;
        connect(server, &S::ConnectionError, this, &ChannelsView::lcGetTVList_ConnectionError);
        connect(server, &S::ConnectionErrorGetChannelEPG, this,
                &ChannelsView::lcGetTVList_ConnectionErrorGetChannelEPG);
        connect(server, &S::ConnectionErrorSearchEPG, this,
                &ChannelsView::lcGetTVList_ConnectionErrorSearchEPG);
        connect(server, &S::Fertig, this, &ChannelsView::lcGetTVList_Fertig);
        connect(server, &S::GetAudioChannelsFertig, this, &ChannelsView::lcGetTVList_GetAudioChannelsFertig);
        connect(server, &S::GetBouquetsResult, this, &ChannelsView::lcGetTVList_GetBouquetsResult);
        connect(server, &S::GetBoxStatusFertig, this, &ChannelsView::lcGetTVList_GetBoxStatusFertig);
        connect(server, &S::GetChannelEPGResult, this, &ChannelsView::lcGetTVList_GetChannelEPGResult);
        connect(server, &S::GetChannelsDescriptionFertig, this,
                &ChannelsView::lcGetTVList_GetChannelsDescriptionFertig);
        connect(server, &S::GetChannelsResult, this, &ChannelsView::lcGetTVList_GetChannelsResult);
        connect(server, &S::GetCurrentServiceViewResult, this,
                &ChannelsView::lcGetTVList_GetCurrentServiceViewResult);
        connect(server, &S::GetStreamInfoFertig, this, &ChannelsView::lcGetTVList_GetStreamInfoFertig);
        connect(server, &S::GetWebBouquetDataResult, this,
                &ChannelsView::lcGetTVList_GetWebBouquetDataResult);
        connect(server, &S::Message, this, &ChannelsView::lcGetTVList_Message);
        connect(server, &S::SearchEPGResult, this, &ChannelsView::lcGetTVList_SearchEPGResult);
        connect(server, &S::SwitchChannelDone, this, &ChannelsView::lcGetTVList_SwitchChannelDone);
        connect(server, &S::VersionInfoResult, this, &ChannelsView::lcGetTVList_VersionInfoResult);
        // A server that ends or breaks is a connection failure: the busy state ends.
        connect(server, &S::serverFailed, this,
                [this](const QString &why) { lcGetTVList_ConnectionError(why); });
        step = 9;
        server->Initialisieren(ip, user, password, port, f.cboAudio, f.cboSubChannels, f.cboChannels);
        step = 7;
        if (ProfileList->Count() != 0) {
            step = 8;
            server->GetBoxStatus(false);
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

void ChannelsView::lcGetTVList_Fertig()
{
    stopSpinner(true);
    m_bListsReady = true;
    DefaultPointer();
}

void ChannelsView::lcGetTVList_ConnectionError(const QString &sResult)
{
    lcGetTVList_Fertig();
    m_form.SetStatusText(sResult);
}

void ChannelsView::lcGetTVList_ConnectionErrorGetChannelEPG(const QString &sResult)
{
    stopSpinner(false);
    DefaultPointer();
    m_form.SetStatusText(sResult);
}

void ChannelsView::lcGetTVList_ConnectionErrorSearchEPG(const QString &sResult)
{
    lcGetTVList_ConnectionErrorGetChannelEPG(sResult);
}

void ChannelsView::lcGetTVList_Message(const QString &sText)
{
    DoEvents();
    m_form.SetStatusText(sText);
}

void ChannelsView::lcGetTVList_GetBoxStatusFertig(bool bRecording, bool bStandby, bool Refresh)
{
    Proc(Module, "lcGetTVList_GetBoxStatusFertig", [&] {
        // The window's flag: live TV reads it before it starts a stream.
        m_form.m_bRecording = bRecording;
        m_bStandby = bStandby;
        m_form.VistrelDisplay1->SetRecording(m_form.m_bRecording);
        m_form.lcGetTVList->GetStreamInfo(Refresh);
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
        m_form.lcGetTVList->GetAudioChannels(Refresh);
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
        DoEvents();
        f.VistrelDisplay1->SetAC3(m_bAC3);
        bar->SetBandVisible(bar->BandIndexForKey(QStringLiteral("Audiobar")), f.cboAudio->count() >= 2);
        f.Form_Resize();
        if (bSwitching) {
            DefaultPointer();
        } else {
            f.lcGetTVList->GetTVList(qint16(f.cboBouquetMode->currentIndex()), f.m_bTVMode,
                                     qint16(f.cboChannels->currentIndex()));
        }
        f.lcGetTVList->SetSwitchFlag(false);
        DoEvents();
    });
}

void ChannelsView::lcGetTVList_GetChannelsDescriptionFertig(bool bAC3, const QString &lblNowDescription,
                                                            const QString &lblCurrentName)
{
    m_form.VistrelDisplay1->SetNowDescription(lblNowDescription);
    m_form.VistrelDisplay1->SetCurrentName(lblCurrentName);
    m_form.VistrelDisplay1->SetAC3(bAC3);
}

void ChannelsView::lcGetTVList_GetChannelEPGResult(const QString &sResult)
{
    // A long page is read off the window's thread.
    m_epgReader.Read(sResult, ++m_epgAnswers);
}

void ChannelsView::ChannelEPGRead(const tv::ChannelEpg &page, quint64 answer)
{
    // A later answer or a profile change makes this one void, and so does a late answer for another
    // channel than the one the EPG was last asked for: its programmes must not be labelled with it.
    if (answer != m_epgAnswers || !tv::EpgPageIsOf(page.reference, m_sRequestedEPGReference))
        return;
    CreateXMLChannelListEPG(page);
    stopSpinner(false);
    if (FirstTVListPending || ProfileChangeStreamPending) {
        if (FirstTVListPending)
            CheckForUpdate();
        FirstTVListPending = false;
        if (ProfileChangeStreamPending || UserSettings.StartVLCStreamingAfterStarting == 1)
            m_form.LiveTV().StartTV_VLC_Streaming();
        ProfileChangeStreamPending = false;
    }
    DefaultPointer();
}

void ChannelsView::lcGetTVList_SwitchChannelDone(const QString &, bool bAction)
{
    m_form.lcGetTVList->SetSwitchFlag(!bAction);
    if (UserSettings.StartVLCStreamingAfterSwitching == 1)
        m_form.LiveTV().StartTV_VLC_Streaming();
    m_form.lcGetTVList->GetBoxStatus(false);
}

void ChannelsView::lcGetTVList_SearchEPGResult(const QString &sResult, bool bOK)
{
    DefaultPointer();
    stopSpinner(false);
    if (bOK) {
        CreateXMLSerachListEPG(sResult);
        return;
    }
    leaveSearchMode();
    QMessageBox::critical(&m_form, QString(), sResult.isEmpty() ? text(2013) : sResult);
}

void ChannelsView::CheckForUpdate()
{
    // Without an update host in system.ini there is nobody to ask.
    if (m_form.lcGetTVList && mdUpdateCheck::UpdateHostConfigured())
        m_form.lcGetTVList->GetVersionInfo(UserSettings.GUID);
}

void ChannelsView::lcGetTVList_VersionInfoResult(const QString &sText)
{
    frmQuillhavenSuite &f = m_form;
    try {
        mdUpdateCheck::VersionInfoResult(sText, m_updateOffer, &f,
                                         [&f](const QString &status) { f.SetStatusText(status); });
    } catch (const std::exception &e) {
        // updateQHS.dat can't be read or created: say so instead of ending the program.
        f.SetStatusText(QString::fromStdString(e.what()));
    }
    if (InstallUpdateOnExit) {
        f.UnloadForUpdate = true;
        f.TimerUnload.start();
    }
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

// --- Bouquet and channel lists -------------------------------------------------------------------

void ChannelsView::cboMode_Click()
{
    if (FirstActivatePending)
        return;
    Proc(Module, "cboMode_Click", [&] {
        BusyPointer();
        m_bListsReady = false;
        DoEvents();
        cboBouquetMode_Click();
    });
}

void ChannelsView::cboBouquetMode_Click()
{
    if (FirstActivatePending)
        return;
    Proc(Module, "cboBouquetMode_Click", [&] {
        frmQuillhavenSuite &f = m_form;
        BusyPointer();
        m_sBouquetPageText.clear();
        m_bListsReady = false;
        DoEvents();
        emptyGrid(f.grdThis);
        f.m_bTVMode = f.cboMode->currentIndex() == 0;
        f.pctChannels_Resize();
        startSpinner(true);
        DoEvents();
        if (f.lcGetTVList)
            f.lcGetTVList->GetTVList(qint16(f.cboBouquetMode->currentIndex()), f.m_bTVMode, 0);
    });
}

void ChannelsView::cboChannels_Click()
{
    if (!m_bListsReady)
        return;
    Proc(Module, "cboChannels_Click", [&] {
        frmQuillhavenSuite &f = m_form;
        BusyPointer();
        DoEvents();
        emptyGrid(f.grdThis);
        m_bListsReady = false;
        f.m_bTVMode = f.cboMode->currentIndex() == 0;
        f.pctChannels_Resize();
        startSpinner(true);
        if (m_sBouquetPageText.isEmpty()) {
            if (f.lcGetTVList)
                f.lcGetTVList->GetChannels(qint16(f.cboBouquetMode->currentIndex()), f.m_bTVMode,
                                           qint16(f.cboChannels->currentIndex()));
        } else {
            lcGetTVList_GetChannelsResult(m_sBouquetPageText, qint16(f.cboChannels->currentIndex()));
        }
    });
}

void ChannelsView::fillBouquetCombo(const QString &page)
{
    QComboBox *combo = m_form.cboChannels;
    const QSignalBlocker quiet(combo); // filling is no choice
    combo->clear();
    combo->addItems(tv::BouquetNumbering(page).ComboNames());
}

void ChannelsView::lcGetTVList_GetBouquetsResult(const QString &aString, qint16 iNumBouquet)
{
    Proc(Module, "lcGetTVList_GetBouquetsResult", [&] {
        frmQuillhavenSuite &f = m_form;
        lcGetTVList_Fertig();
        if (aString.isEmpty())
            return;
        if (iNumBouquet == -1) {
            BusyPointer();
            f.SetStatusText(QStringLiteral("Searching for current Bouquet..."));
            DoEvents();
            startSpinner(true);
            f.lcGetTVList->GetCurrentServiceView(aString);
            return;
        }
        m_sBouquetPageText = aString;
        fillBouquetCombo(aString);
        if (f.cboChannels->count() > 0) {
            iNumBouquet = qint16(std::clamp<int>(iNumBouquet, 0, f.cboChannels->count() - 1));
            selectItem(f.cboChannels, iNumBouquet);
        }
        lcGetTVList_GetChannelsResult(aString, iNumBouquet);
    });
}

qint16 ChannelsView::comboIndexOfPageBouquet(const QString &page, qint16 pageNumber) const
{
    // The server counts the page's bouquets; the combo leaves "Dummy bouquet" out.
    const tv::BouquetNumbering numbering(page);
    const int index = numbering.ComboIndexOf(pageNumber);
    return qint16(index >= 0 ? index : 0);
}

void ChannelsView::lcGetTVList_GetCurrentServiceViewResult(qint16 iNumBouquet, qint16 iBouquetIndex,
                                                           qint16 iMode, const QString &sInput)
{
    Proc(Module, "lcGetTVList_GetCurrentServiceViewResult", [&] {
        frmQuillhavenSuite &f = m_form;
        if (iNumBouquet == -1) {
            m_bListsReady = false;
            DoEvents();
            cboBouquetMode_Click();
            return;
        }
        FirstActivatePending = true;
        selectItem(f.cboBouquetMode, iBouquetIndex);
        selectItem(f.cboMode, iMode == 1 ? 0 : 1);
        FirstActivatePending = false;
        m_sBouquetPageText = sInput;
        fillBouquetCombo(sInput);
        lcGetTVList_Fertig();
        const qint16 comboIndex = comboIndexOfPageBouquet(sInput, iNumBouquet);
        if (f.cboChannels->count() > 0)
            selectItem(f.cboChannels, std::min<int>(comboIndex, f.cboChannels->count() - 1));
        lcGetTVList_GetChannelsResult(sInput, comboIndex);
    });
}

void ChannelsView::lcGetTVList_GetChannelsResult(const QString &aString, qint16 iNumBouquet)
{
    frmQuillhavenSuite &f = m_form;
    lcGetTVList_Fertig();
    const int pageNumber = tv::BouquetNumbering(aString).PageNumberOf(iNumBouquet);
    const tv::ChannelFill fill = tv::FillChannelRows(*f.grdThis, aString, pageNumber, m_sCurrentReference,
                                                     f.font().family(), tv::EventYield());
    if (fill.stopped)
        return;
    TimerEPGInfo_Timer();
}

void ChannelsView::ParseWebBouquetData(const QString &text, qint16 iNumBouquet)
{
    const int pageNumber = tv::BouquetNumbering(text).PageNumberOf(iNumBouquet);
    tv::UpdateChannelRows(*m_form.grdThis, text, pageNumber, m_sCurrentReference);
}

// --- Auto refresh ----------------------------------------------------------------------------------

void ChannelsView::EnableAutoRefresh()
{
    Proc(Module, "EnableAutoRefresh", [&] {
        tv::ApplyAutoRefresh(m_refresh, UserSettings.AutoRefresh, UserSettings.AutoRefreshTime);
        if (!m_refresh.enabled) {
            m_form.TimerUpdateTVListData.stop();
            return;
        }
        m_form.TimerUpdateTVListData.setInterval(60000);
        m_form.TimerUpdateTVListData.start();
    });
}

void ChannelsView::TimerUpdateTVListData_Timer()
{
    // A list request still pending would be replaced in the server; the next tick tries again.
    if (tv::CountRefreshTick(m_refresh, !m_bListsReady) == tv::RefreshTick::Refresh && m_form.lcGetTVList)
        m_form.lcGetTVList->GetWebBouquetData();
}

void ChannelsView::RefreshTVList()
{
    Proc(Module, "RefreshTVList", [&] {
        if (m_bListsReady && m_form.lcGetTVList)
            m_form.lcGetTVList->GetWebBouquetData();
    });
}

void ChannelsView::cToolbarChannelBar_ButtonClick(int index)
{
    Proc(Module, "cToolbarChannelBar_ButtonClick", [&] {
        if (m_form.cToolbarChannelBar->ButtonKey(index) == QLatin1String("Refresh"))
            RefreshTVList();
    });
}

void ChannelsView::lcGetTVList_GetWebBouquetDataResult(const QString &sInput)
{
    m_sBouquetPageText = sInput;
    ParseWebBouquetData(m_sBouquetPageText, qint16(m_form.cboChannels->currentIndex()));
    m_form.lcGetTVList->GetBoxStatus(true);
}

// --- Switching and the channel EPG ----------------------------------------------------------------

void ChannelsView::SwitchChannel(const QString &reference, bool action)
{
    Proc(Module, "SwitchChannel", [&] {
        frmQuillhavenSuite &f = m_form;
        if (!f.lcGetTVList)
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
        f.lcGetTVList->SwitchChannel(target, action);
    });
}

void ChannelsView::leaveSearchMode()
{
    frmQuillhavenSuite &f = m_form;
    f.cToolbarEPG->SetButtonPressed(QStringLiteral("SearchEPGList"), false);
    f.txtEPGSearch->clear();
    f.txtEPGSearch->setEnabled(false);
    emptyGrid(f.grdThisEPGSearch);
    f.grdThisEPG->show();
    f.grdThisEPGSearch->hide();
}

void ChannelsView::GetChannelEPG(const QString &reference)
{
    Proc(Module, "GetChannelEPG", [&] {
        frmQuillhavenSuite &f = m_form;
        if (!f.lcGetTVList || noChannelForEPG(reference))
            return;
        BusyPointer();
        leaveSearchMode();
        emptyGrid(f.grdThisEPG);
        f.ResizeEPGPane();
        startSpinner(false);
        const QString entries =
            UserSettings.EPGEntries == -1 ? QString() : QString::number(UserSettings.EPGEntries);
        f.lcGetTVList->GetChannelEPG(reference, entries);
    });
}

void ChannelsView::GetChannelFULLEPG(const QString &reference)
{
    Proc(Module, "GetChannelFULLEPG", [&] {
        frmQuillhavenSuite &f = m_form;
        if (!f.lcGetTVList || noChannelForEPG(reference))
            return;
        BusyPointer();
        emptyGrid(f.grdThisEPG);
        f.ResizeEPGPane();
        startSpinner(false);
        f.lcGetTVList->GetChannelEPG(reference, QString());
    });
}

void ChannelsView::CreateXMLChannelListEPG(const tv::ChannelEpg &page)
{
    Proc(Module, "CreateXMLChannelListEPG", [&] {
        tv::EpgDisplayOptions options{m_form.font().family(), mdLanguage::LoadLanguageString(499),
                                      tv::EventYield()};
        if (tv::DisplayNodeEPG(*m_form.grdThisEPG, page.events, options) != tv::EpgFill::Stopped) {
            // The grid now holds the EPG of the channel it was asked for.
            m_sEPGReference = m_sRequestedEPGReference;
            m_sEPGChannelName = m_sRequestedEPGChannelName;
        }
    });
}

QString ChannelsView::EPGChannelName() const
{
    return m_sEPGReference.isEmpty() ? cellText(m_form.grdThis, 1).trimmed() : m_sEPGChannelName;
}

QString ChannelsView::EPGChannelReference() const
{
    return m_sEPGReference.isEmpty() ? cellText(m_form.grdThis, 4) : m_sEPGReference;
}

void ChannelsView::TimerEPGInfo_Timer()
{
    frmQuillhavenSuite &f = m_form;
    f.TimerEPGInfo.stop();
    try {
        if (!f.lcGetTVList)
            return;
        m_sRequestedEPGReference = cellText(f.grdThis, 4);
        m_sRequestedEPGChannelName = cellText(f.grdThis, 1).trimmed();
        GetChannelEPG(m_sRequestedEPGReference);
    } catch (...) {
    }
}

void ChannelsView::grdThis_SelectionChange()
{
    m_form.TimerEPGInfo.stop();
    m_form.TimerEPGInfo.start();
}

void ChannelsView::grdThis_DblClick()
{
    Proc(Module, "grdThis_DblClick", [&] { SwitchChannel(QString(), true); });
}

void ChannelsView::grdThisEPG_ColumnWidthChanged(int column, int width)
{
    Proc(Module, "grdThisEPG_ColumnWidthChanged", [&] {
        if (column == 1)
            UserSettings.ColumnTime = qint16(width);
        else if (column == 2)
            UserSettings.Columnsendung = qint16(width);
        else if (column == 3)
            UserSettings.Columngenre = qint16(width);
    });
}

void ChannelsView::grdThisEPG_MouseDown(int button, int, int, int)
{
    Proc(Module, "grdThisEPG_MouseUp", [&] {
        const ui::Grid *grid = m_form.grdThisEPG;
        if (button == 2 && grid->SelectedRow() != 0 && grid->SelectedColumn() != 0 &&
            grid->SelectedColumn() != 5)
            m_form.ShowPopUp(QStringLiteral("epgPopUp(0)"), QCursor::pos());
    });
}

// --- EPG search -----------------------------------------------------------------------------------

void ChannelsView::txtEPGSearch_KeyPress(int keyAscii)
{
    Proc(Module, "txtEPGSearch_KeyPress", [&] {
        if (keyAscii == 13)
            SearchEPG(m_form.txtEPGSearch->text());
    });
}

void ChannelsView::SearchEPG(const QString &text)
{
    Proc(Module, "SearchEPG", [&] {
        frmQuillhavenSuite &f = m_form;
        if (!f.lcGetTVList)
            return;
        BusyPointer();
        emptyGrid(f.grdThisEPGSearch);
        f.ResizeEPGPane();
        startSpinner(false);
        f.lcGetTVList->SearchEPG(text);
    });
}

void ChannelsView::CreateXMLSerachListEPG(const QString &text)
{
    Proc(Module, "CreateXMLSerachListEPG", [&] {
        const auto hits = tv::ReadEpgSearch(text);
        if (!hits)
            return; // unreadable: the grid stays as the search left it
        tv::EpgDisplayOptions options{m_form.font().family(), mdLanguage::LoadLanguageString(518),
                                      tv::EventYield()};
        tv::DisplayNodeSearchEPG(*m_form.grdThisEPGSearch, *hits, options);
    });
}

void ChannelsView::grdThisEPGSearch_MouseDown(int button, int, int, int)
{
    Proc(Module, "grdThisEPGSearch_MouseUp", [&] {
        const ui::Grid *grid = m_form.grdThisEPGSearch;
        if (button == 2 && grid->SelectedRow() != 0 && grid->SelectedColumn() != 0 &&
            grid->SelectedColumn() != 5)
            m_form.ShowPopUp(QStringLiteral("epgSearchPopUp(0)"), QCursor::pos());
    });
}

void ChannelsView::cToolbarEPG_ButtonClick(int index)
{
    Proc(Module, "cToolbarEPG_ButtonClick", [&] {
        frmQuillhavenSuite &f = m_form;
        DoEvents();
        const QString key = f.cToolbarEPG->ButtonKey(index);
        if (key == QLatin1String("EPGList")) {
            f.cToolbarEPG->SetButtonPressed(QStringLiteral("SearchEPGList"), false);
            f.txtEPGSearch->clear();
            f.txtEPGSearch->setEnabled(false);
            f.grdThisEPG->show();
            f.grdThisEPGSearch->hide();
            m_sRequestedEPGReference = cellText(f.grdThis, 4);
            m_sRequestedEPGChannelName = cellText(f.grdThis, 1).trimmed();
            GetChannelFULLEPG(m_sRequestedEPGReference);
        } else if (key == QLatin1String("SearchEPGList")) {
            const bool pressed = f.cToolbarEPG->ButtonPressed(index);
            f.txtEPGSearch->clear();
            f.txtEPGSearch->setEnabled(pressed);
            if (pressed) {
                f.txtEPGSearch->setFocus();
                emptyGrid(f.grdThisEPGSearch);
                f.grdThisEPG->hide();
                f.grdThisEPGSearch->show();
            } else {
                f.grdThisEPG->show();
                f.grdThisEPGSearch->hide();
            }
        } else if (key == QLatin1String("AddToTimerlist")) {
            if (f.grdThisEPG->isVisible()) {
                if (f.grdThisEPG->SelectedRow() != 0)
                    f.Timers().AddToTimerlist(cellText(f.grdThisEPG, 2), EPGChannelName(),
                                              EPGChannelReference(), cellText(f.grdThisEPG, 6),
                                              cellText(f.grdThisEPG, 7));
            } else if (f.grdThisEPGSearch->SelectedRow() != 0) {
                f.Timers().AddToTimerlist(cellText(f.grdThisEPGSearch, 2), cellText(f.grdThisEPGSearch, 3),
                                          cellText(f.grdThisEPGSearch, 4), cellText(f.grdThisEPGSearch, 6),
                                          cellText(f.grdThisEPGSearch, 7));
            }
        }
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
    emptyGrid(m_form.grdThisEPG);
    m_sEPGReference.clear();
    m_sEPGChannelName.clear();
    return true;
}

void ChannelsView::forgetReceiver()
{
    frmQuillhavenSuite &f = m_form;
    ++m_epgAnswers; // answers of the old receiver still being read are void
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
    emptyGrid(f.grdThisEPG);
    emptyGrid(f.grdThisEPGSearch);
    for (QComboBox *combo : {f.cboChannels, f.cboAudio, f.cboSubChannels}) {
        const QSignalBlocker quiet(combo); // emptying is no choice
        combo->clear();
    }
}

void ChannelsView::emptyGrid(ui::Grid *grid)
{
    grid->SetRedraw(false);
    grid->Clear();
    grid->SetRedraw(true);
}

} // namespace qhs
