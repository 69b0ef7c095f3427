// The TV view's channel EPG: asked for the selected channel, read off the window's thread, shown.
#include "tv/ChannelsView.h"

#include "core/errors/ErrorPattern.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "servers/tvlist/FernlowClient.h"
#include "tv/ChannelsViewSupport.h"
#include "tv/EpgDisplay.h"

#include <QCursor>

namespace qhs {

using namespace tv::channels;

void ChannelsView::lcGetTVList_GetChannelEPGResult(const QString &sResult, const QString &sReference)
{
    // The answer to an earlier request than the last one sent: the last one's answer follows.
    if (sReference != m_sRequestedEPGReference) {
        epgPaneRequestEnded();
        return;
    }
    // A long page is read off the window's thread; the busy state lasts until it is shown.
    m_epgPaneShowing = true;
    epgPaneRequestEnded();
    m_epgAnswer = m_epgShown.Renew();
    m_epgReader.Read(sResult, m_epgAnswer.reading);
}

void ChannelsView::lcGetTVList_GetChannelEPGCancelled(const QString &)
{
    // Another call took the place of the request before it ran: no answer comes for it.
    epgPaneRequestEnded();
}

void ChannelsView::epgPaneRequestSent()
{
    ++m_epgPaneRequests;
}

void ChannelsView::epgPaneRequestEnded()
{
    // A failure that ended every request may be followed by the answer of one of them.
    m_epgPaneRequests = std::max(m_epgPaneRequests - 1, 0);
    endEpgPaneBusyIfIdle();
}

void ChannelsView::endEpgPaneBusyIfIdle()
{
    if (!epgPaneIdle())
        return;
    stopSpinner(false);
    DefaultPointer();
}

void ChannelsView::ChannelEPGRead(const tv::ChannelEpg &page, quint64 reading)
{
    // A later answer or a profile change since makes this one void; the later one ends the busy
    // state, a profile change ended it.
    const tv::AnswerTicket ticket = m_epgAnswer;
    if (reading != ticket.reading || !m_epgShown.Holds(ticket))
        return;
    CreateXMLChannelListEPG(page);
    // The fill serves events: what takes its place meanwhile acts from here on.
    if (!m_epgShown.Holds(ticket))
        return;
    m_epgPaneShowing = false;
    // The chain of a profile change or a refresh has shown all it reads.
    m_replaceLostServer = false;
    // A search sent meanwhile keeps the busy state until its answer.
    if (epgPaneIdle())
        stopSpinner(false);
    FirstChannelEPGShown();
    if (epgPaneIdle())
        DefaultPointer();
}

void ChannelsView::GetChannelEPG(const QString &reference)
{
    Proc(Module, "GetChannelEPG", [&] {
        const QString entries =
            UserSettings.EPGEntries == -1 ? QString() : QString::number(UserSettings.EPGEntries);
        requestChannelEPG(reference, entries, true);
    });
}

void ChannelsView::GetChannelFULLEPG(const QString &reference)
{
    Proc(Module, "GetChannelFULLEPG", [&] { requestChannelEPG(reference, QString(), false); });
}

void ChannelsView::requestChannelEPG(const QString &reference, const QString &entries, bool leaveSearch)
{
    if (!server() || noChannelForEPG(reference))
        return;
    BusyPointer();
    if (leaveSearch)
        leaveSearchMode();
    emptyEpg();
    m_form.ResizeEPGPane();
    startSpinner(false);
    epgPaneRequestSent();
    server()->GetChannelEPG(reference, entries);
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
        if (!server())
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

} // namespace qhs
