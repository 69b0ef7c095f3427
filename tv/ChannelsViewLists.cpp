// The TV view's bouquet and channel lists and their automatic refresh.
#include "tv/ChannelsView.h"

#include "core/errors/ErrorPattern.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "servers/tvlist/FernlowClient.h"
#include "tv/ChannelRows.h"
#include "tv/ChannelsViewSupport.h"
#include "tv/EpgDisplay.h"
#include "tv/ZapPage.h"

#include <QComboBox>
#include <QScopedValueRollback>

namespace qhs {

using namespace tv::channels;

// --- Bouquet and channel lists -------------------------------------------------------------------

void ChannelsView::cboMode_Click()
{
    if (FirstActivatePending)
        return;
    // While FirstActivatePending is raised, as lcGetTVList_GetCurrentServiceViewResult does around
    // its own selectItem calls, a mode chosen in code starts no request here.
    Proc(Module, "cboMode_Click", [&] {
        const tv::CommandReceiver receiver;
        BusyPointer();
        // Lowered before the check, so cboChannels_Click ignores channel-combo changes while the
        // lists are asked for again.
        m_bListsReady = false;
        if (!goOn(receiver))
            return;
        // The mode change goes on through the bouquet-mode path, which empties the grid and asks
        // the server for the list anew.
        cboBouquetMode_Click();
    });
}

void ChannelsView::cboBouquetMode_Click()
{
    if (FirstActivatePending)
        return;
    Proc(Module, "cboBouquetMode_Click", [&] {
        frmQuillhavenSuite &f = m_form;
        // After a profile change in a yield the new receiver's chain fills the lists.
        const tv::CommandReceiver receiver;
        BusyPointer();
        // Dropping the cached bouquet page makes a later cboChannels_Click ask the server with
        // GetChannels instead of filling from an old page.
        m_sBouquetPageText.clear();
        m_bListsReady = false;
        if (!goOn(receiver))
            return;
        emptyGrid(f.grdThis);
        // Index 0 of cboMode is TV mode; the flag is sent with the request and used by the resize.
        f.m_bTVMode = f.cboMode->currentIndex() == 0;
        f.pctChannels_Resize();
        // The list paths start the spinner with true, the EPG pane's requests with false.
        startSpinner(true);
        if (!goOn(receiver))
            return;
        if (server())
            server()->GetTVList(qint16(f.cboBouquetMode->currentIndex()), f.m_bTVMode, 0);
    });
}

void ChannelsView::cboChannels_Click()
{
    // Choices made while the lists are being fetched are ignored; the fill that follows selects
    // its own bouquet.
    if (!m_bListsReady)
        return;
    // A result handler selecting its bouquet fills the grid itself right after: a fill here too
    // would fill it twice and ask the first channel's EPG twice. Only the mode is taken.
    if (m_bSelectingBouquet) {
        m_form.m_bTVMode = m_form.cboMode->currentIndex() == 0;
        return;
    }
    Proc(Module, "cboChannels_Click", [&] {
        frmQuillhavenSuite &f = m_form;
        const tv::CommandReceiver receiver;
        BusyPointer();
        if (!goOn(receiver))
            return;
        emptyGrid(f.grdThis);
        m_bListsReady = false;
        f.m_bTVMode = f.cboMode->currentIndex() == 0;
        f.pctChannels_Resize();
        startSpinner(true);
        // A cached bouquet page, kept by the bouquet, current-service and web-data results, fills
        // the channels without asking the server; only without one is GetChannels sent.
        if (m_sBouquetPageText.isEmpty()) {
            if (server())
                server()->GetChannels(qint16(f.cboBouquetMode->currentIndex()), f.m_bTVMode,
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
    // Combo indexes follow BouquetNumbering's names, so comboIndexOfPageBouquet and PageNumberOf
    // turn them back into the page's own bouquet numbers.
    combo->addItems(tv::BouquetNumbering(page).ComboNames());
}

void ChannelsView::lcGetTVList_GetBouquetsResult(const QString &aString, qint16 iNumBouquet)
{
    Proc(Module, "lcGetTVList_GetBouquetsResult", [&] {
        frmQuillhavenSuite &f = m_form;
        const tv::CommandReceiver receiver;
        lcGetTVList_Fertig();
        // An empty answer leaves the combo and grid as they are.
        if (aString.isEmpty())
            return;
        // -1 asks for the receiver's current bouquet: instead of filling, the page goes to
        // GetCurrentServiceView.
        if (iNumBouquet == -1) {
            BusyPointer();
            f.SetStatusText(QStringLiteral("Searching for current Bouquet..."));
            if (!goOn(receiver))
                return;
            startSpinner(true);
            if (server())
                server()->GetCurrentServiceView(aString);
            return;
        }
        m_sBouquetPageText = aString;
        fillBouquetCombo(aString);
        if (f.cboChannels->count() > 0) {
            // An out-of-range number is pulled into the combo: with 5 bouquets, 7 becomes 4 and -3
            // becomes 0.
            iNumBouquet = qint16(std::clamp<int>(iNumBouquet, 0, f.cboChannels->count() - 1));
            selectBouquet(iNumBouquet);
        }
        lcGetTVList_GetChannelsResult(aString, iNumBouquet);
    });
}

void ChannelsView::selectBouquet(int index)
{
    // m_bSelectingBouquet is raised for this selection only, so cboChannels_Click, which
    // selectItem runs even for an unchanged index, takes just the mode; the former value returns
    // on exit.
    const QScopedValueRollback selecting(m_bSelectingBouquet, true);
    selectItem(m_form.cboChannels, index);
}

qint16 ChannelsView::comboIndexOfPageBouquet(const QString &page, qint16 pageNumber) const
{
    // The server counts the page's bouquets; the combo leaves "Dummy bouquet" out.
    const tv::BouquetNumbering numbering(page);
    const int index = numbering.ComboIndexOf(pageNumber);
    // A bouquet the combo does not list falls back to the first one.
    return qint16(index >= 0 ? index : 0);
}

void ChannelsView::lcGetTVList_GetCurrentServiceViewResult(qint16 iNumBouquet, qint16 iBouquetIndex,
                                                           qint16 iMode, const QString &sInput)
{
    Proc(Module, "lcGetTVList_GetCurrentServiceViewResult", [&] {
        frmQuillhavenSuite &f = m_form;
        // -1 means no current bouquet was found: the lists are read again for the bouquet mode
        // already chosen.
        if (iNumBouquet == -1) {
            const tv::CommandReceiver receiver;
            m_bListsReady = false;
            if (!goOn(receiver))
                return;
            cboBouquetMode_Click();
            return;
        }
        // Raised around both selections so cboMode_Click and cboBouquetMode_Click, which
        // selectItem sets off, return at once instead of sending new list requests.
        FirstActivatePending = true;
        selectItem(f.cboBouquetMode, iBouquetIndex);
        // iMode 1 selects index 0, TV mode; any other value selects index 1.
        selectItem(f.cboMode, iMode == 1 ? 0 : 1);
        FirstActivatePending = false;
        m_sBouquetPageText = sInput;
        fillBouquetCombo(sInput);
        lcGetTVList_Fertig();
        const qint16 comboIndex = comboIndexOfPageBouquet(sInput, iNumBouquet);
        if (f.cboChannels->count() > 0)
            selectBouquet(std::min<int>(comboIndex, f.cboChannels->count() - 1));
        lcGetTVList_GetChannelsResult(sInput, comboIndex);
    });
}

void ChannelsView::lcGetTVList_GetChannelsResult(const QString &aString, qint16 iNumBouquet)
{
    frmQuillhavenSuite &f = m_form;
    lcGetTVList_Fertig();
    // The combo index becomes the server's page number, since the combo leaves the dummy bouquet
    // out.
    const int pageNumber = tv::BouquetNumbering(aString).PageNumberOf(iNumBouquet);
    // A profile change during the fill emptied the grid for the new receiver: no row of this one
    // goes into it.
    const tv::CommandReceiver receiver;
    const tv::FillYield yield = tv::EventYield();
    // The fill stops when the yield reports the program ending or when the receiver taken above is
    // no longer active.
    const tv::ChannelFill fill =
        tv::FillChannelRows(*f.grdThis, aString, pageNumber, m_sCurrentReference, f.font().family(),
                            [&] { return yield() && receiver.StillActive(); });
    if (fill.stopped)
        return;
    // Only a complete fill asks the selected channel's EPG, through the same path the selection
    // timer takes.
    TimerEPGInfo_Timer();
}

void ChannelsView::ParseWebBouquetData(const QString &text, qint16 iNumBouquet)
{
    const int pageNumber = tv::BouquetNumbering(text).PageNumberOf(iNumBouquet);
    // Unlike FillChannelRows, this runs with no yield and no receiver check.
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
        // The timer ticks each minute; CountRefreshTick decides from m_refresh on which tick a
        // refresh happens.
        m_form.TimerUpdateTVListData.setInterval(60000);
        m_form.TimerUpdateTVListData.start();
    });
}

void ChannelsView::TimerUpdateTVListData_Timer()
{
    // A list request still pending would be replaced in the server; the next tick tries again.
    if (tv::CountRefreshTick(m_refresh, !m_bListsReady) == tv::RefreshTick::Refresh)
        refreshLists();
}

void ChannelsView::RefreshTVList()
{
    Proc(Module, "RefreshTVList", [&] {
        // While lists are still loading the request does nothing.
        if (m_bListsReady)
            refreshLists();
    });
}

void ChannelsView::refreshLists()
{
    // Lists that a failed chain left empty have nothing to refresh: they are read anew.
    if (listsEmpty())
        startChain();
    else if (server())
        server()->GetWebBouquetData();
}

void ChannelsView::cToolbarChannelBar_ButtonClick(int index)
{
    Proc(Module, "cToolbarChannelBar_ButtonClick", [&] {
        // The button is found by its key, not its position.
        if (m_form.cToolbarChannelBar->ButtonKey(index) == QLatin1String("Refresh"))
            RefreshTVList();
    });
}

void ChannelsView::lcGetTVList_GetWebBouquetDataResult(const QString &sInput)
{
    // Cached so a later bouquet choice fills from this page; the rows of the bouquet shown are
    // updated and the box status asked.
    m_sBouquetPageText = sInput;
    ParseWebBouquetData(m_sBouquetPageText, qint16(m_form.cboChannels->currentIndex()));
    server()->GetBoxStatus(true);
}

} // namespace qhs
