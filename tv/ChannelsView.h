#pragma once
// The TV view's channel lists, box status, EPG and EPG search, and the update check that the
// first channel EPG starts. The window routes its controls' events here; the TV-list server's
// events arrive here directly.
#include "core/update/cUpdateList.h"
#include "tv/AutoRefresh.h"
#include "tv/EpgRecordsReader.h"
#include "tv/RequestGate.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

namespace qhs {

namespace ui {
class Grid;
}
class frmQuillhavenSuite;
namespace fernlow {
class FernlowClient;
}

class ChannelsView : public QObject
{
    Q_OBJECT
public:
    explicit ChannelsView(frmQuillhavenSuite &form);
    ~ChannelsView() override;

    // Creates the TV-list server for the active profile and starts the box status chain. True when
    // it ran to its end.
    bool Initialisieren();
    // Connects the view's controls (channel and EPG grids, combos, timers) once the window is built.
    void Bind();

    // Box status chain and the server's other events.
    void lcGetTVList_Fertig();
    void lcGetTVList_ConnectionError(const QString &sResult);
    void lcGetTVList_ConnectionErrorGetChannelEPG(const QString &sResult);
    void lcGetTVList_ConnectionErrorSearchEPG(const QString &sResult);
    void lcGetTVList_Message(const QString &sText);
    void lcGetTVList_GetBoxStatusFertig(bool bRecording, bool bStandby, bool Refresh);
    void lcGetTVList_GetStreamInfoFertig(const QString &sAktuelleReference, const QString &sAktuellerName,
                                         bool video_format, bool used_crypt_systems, bool Refresh);
    void lcGetTVList_GetAudioChannelsFertig(bool bAC3, const QString &lblNowDescription,
                                            const QString &lblCurrentName,
                                            const QStringList &strAudioReference,
                                            const QStringList &strSubChannelsReference, bool bSwitching,
                                            qint16 SubChannelsIndex, qint16 AudioIndex);
    void lcGetTVList_GetChannelsDescriptionFertig(bool bAC3, const QString &lblNowDescription,
                                                  const QString &lblCurrentName);
    // sReference: the reference the request asked for.
    void lcGetTVList_GetChannelEPGResult(const QString &sResult, const QString &sReference);
    void lcGetTVList_GetChannelEPGCancelled(const QString &sReference);
    void lcGetTVList_SwitchChannelDone(const QString &sReference, bool bAction);
    void lcGetTVList_SearchEPGResult(const QString &sResult, bool bOK);
    void lcGetTVList_SearchEPGCancelled(const QString &sText);
    void cboAudio_Click();
    void cboSubChannels_Click();

    // Bouquet and channel lists.
    void cboMode_Click();
    void cboBouquetMode_Click();
    void cboChannels_Click();
    void lcGetTVList_GetBouquetsResult(const QString &aString, qint16 iNumBouquet);
    void lcGetTVList_GetCurrentServiceViewResult(qint16 iNumBouquet, qint16 iBouquetIndex, qint16 iMode,
                                                 const QString &sInput);
    void lcGetTVList_GetChannelsResult(const QString &aString, qint16 iNumBouquet);
    void ParseWebBouquetData(const QString &text, qint16 iNumBouquet);

    // Auto refresh.
    void EnableAutoRefresh();
    void TimerUpdateTVListData_Timer();
    void RefreshTVList();
    void cToolbarChannelBar_ButtonClick(int index);
    void lcGetTVList_GetWebBouquetDataResult(const QString &sInput);

    // Switching and the channel EPG.
    void SwitchChannel(const QString &reference, bool action);
    void GetChannelEPG(const QString &reference);
    void GetChannelFULLEPG(const QString &reference);
    // The channel EPG page is read on a thread of its own; ChannelEPGRead goes on with its records.
    void ChannelEPGRead(const tv::ChannelEpg &page, quint64 reading);
    void CreateXMLChannelListEPG(const tv::ChannelEpg &page);
    void TimerEPGInfo_Timer();
    void grdThis_SelectionChange();
    void grdThis_DblClick();
    void grdThisEPG_ColumnWidthChanged(int column, int width);
    void grdThisEPG_MouseDown(int button, int shift, int x, int y);

    // EPG search.
    void txtEPGSearch_KeyPress(int keyAscii);
    void SearchEPG(const QString &text);
    void CreateXMLSerachListEPG(const QString &text);
    void grdThisEPGSearch_MouseDown(int button, int shift, int x, int y);
    void cToolbarEPG_ButtonClick(int index);

    // The start-up work that waits for the first channel EPG after the start or a profile change.
    void FirstChannelEPGShown();
    // Asks the update host, through the TV-list server, whether a newer package exists; the answer
    // arrives as lcGetTVList_VersionInfoResult. Without an update host nothing is asked, and a check
    // the user asked for says why.
    void CheckForUpdate(bool userAsked = false);
    void lcGetTVList_VersionInfoResult(const QString &sText);

    // The channel the EPG grid was loaded for (its name and reference), for the timer commands.
    // Before any EPG was loaded, the selected channel row's.
    QString EPGChannelName() const;
    QString EPGChannelReference() const;

    // State other views read.
    bool m_bListsReady = false;
    QString m_sBouquetPageText;
    QString m_sCurrentReference;
    QString m_sCurrentName;
    bool m_bStandby = false;
    bool m_bAC3 = false;

private:
    // Creates the TV-list server object for the active profile and connects its events.
    void createServer();
    // Starts the box status chain (status, lists, first EPG) on the server, as a profile change does;
    // `replaceLostServer`: a server lost before the chain ends is replaced once.
    void startChain(bool replaceLostServer = true);
    // The view shows no list of the receiver: no bouquets or no channel rows.
    bool listsEmpty() const;
    // The TV-list server program ended or broke.
    void lcGetTVList_ServerFailed(const QString &sResult);
    // The check after every yield of a handler of the chain or of a list command: false once the
    // program ends (`wentOn` false: the yield said so) or another receiver than `receiver`, the one
    // it began with, is active (a profile change began its own).
    static bool goOn(bool wentOn, const tv::CommandReceiver &receiver);
    // Yields, then the check.
    static bool goOn(const tv::CommandReceiver &receiver);
    // Refresh and the refresh tick: new values for the lists shown, or the chain when they are empty.
    void refreshLists();
    // The server for a command: a new one in place of one that ended (with the same profile), or
    // null before Initialisieren made the first one.
    fernlow::FernlowClient *server();
    void startSpinner(bool channelPane);
    void stopSpinner(bool channelPane);
    void emptyGrid(ui::Grid *grid);
    // Empties the EPG grid for a new request or another receiver.
    void emptyEpg();
    // True (and the EPG grid emptied) when there is no channel reference to ask the EPG for.
    bool noChannelForEPG(const QString &reference);
    // Empties what the view shows of the receiver before another one (a profile change) answers.
    void forgetReceiver();
    void fillBouquetCombo(const QString &page);
    // Selects a bouquet in code for a result handler that fills the grid itself afterwards.
    void selectBouquet(int index);
    qint16 comboIndexOfPageBouquet(const QString &page, qint16 pageNumber) const;
    void leaveSearchMode();
    // The channel EPG and the EPG search share the EPG pane's busy state (spinner and pointer): it
    // lasts while any of them waits for the server or a channel EPG answer is read and shown. The
    // server runs one request after the other, so two of them may both be outstanding.
    void epgPaneRequestSent();
    // A request ended (answered, failed, or replaced before it ran): the busy state ends with the last.
    void epgPaneRequestEnded();
    bool epgPaneIdle() const { return m_epgPaneRequests == 0 && !m_epgPaneShowing; }
    // Ends the busy state when nothing is outstanding.
    void endEpgPaneBusyIfIdle();
    // The steps of both channel EPG requests: `entries` empty for all, and search mode left or kept.
    void requestChannelEPG(const QString &reference, const QString &entries, bool leaveSearch);

    frmQuillhavenSuite &m_form;
    QStringList m_sAudioRefs;
    QStringList m_sSubChannelRefs;
    bool m_bSettingAudio = false;
    bool m_bSettingSubChannel = false;
    tv::AutoRefreshState m_refresh;
    // The window's hidden holder of the last update offer.
    cUpdateOffer m_updateOffer;
    // The channel whose EPG was last asked for.
    QString m_sEPGReference;
    QString m_sEPGChannelName;
    QString m_sRequestedEPGReference;
    QString m_sRequestedEPGChannelName;
    tv::EpgRecordsReader m_epgReader;
    // Renewed by each channel EPG answer handed to the reader and by each emptying of the EPG grid
    // (a new request, a profile change): only the latest answer of the active receiver is shown.
    tv::ShownContent m_epgShown;
    tv::AnswerTicket m_epgAnswer;
    // The TV-list server started with the window for the start's first Initialisieren.
    std::unique_ptr<fernlow::FernlowClient> m_earlyServer;
    // Set while selectBouquet selects: the combo's click then fills nothing.
    bool m_bSelectingBouquet = false;
    // The chain has not shown its lists and first EPG yet: a server lost meanwhile is replaced, once,
    // by one that runs the chain again.
    bool m_replaceLostServer = false;
    // The server's "done" with a step of the lists' request: shown once the lists are in.
    bool m_bDoneHeld = false;
    // EPG pane requests sent whose answer has not come; a channel EPG answer being read or shown.
    int m_epgPaneRequests = 0;
    bool m_epgPaneShowing = false;
};

} // namespace qhs
