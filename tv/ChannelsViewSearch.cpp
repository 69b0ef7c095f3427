// The TV view's EPG search and the EPG toolbar.
#include "tv/ChannelsView.h"

#include "core/errors/ErrorPattern.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "servers/tvlist/FernlowClient.h"
#include "tv/ChannelsViewSupport.h"
#include "tv/EpgDisplay.h"
#include "tv/TimersView.h"

#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>

namespace qhs {

using namespace tv::channels;

void ChannelsView::lcGetTVList_SearchEPGResult(const QString &sResult, bool bOK)
{
    // Counted down first so the busy state can end whichever way the answer went.
    epgPaneRequestEnded();
    if (bOK) {
        CreateXMLSerachListEPG(sResult);
        return;
    }
    leaveSearchMode();
    // The server's text is shown, or language string 2013 when it sent none.
    QMessageBox::critical(&m_form, QString(), sResult.isEmpty() ? text(2013) : sResult);
}

void ChannelsView::lcGetTVList_SearchEPGCancelled(const QString &)
{
    // Without this count-down the pane would stay busy for a search that never answers.
    epgPaneRequestEnded();
}

// --- EPG search -----------------------------------------------------------------------------------

void ChannelsView::leaveSearchMode()
{
    frmQuillhavenSuite &f = m_form;
    // requestChannelEPG calls this for the short EPG, so reading a channel's EPG also leaves
    // search mode.
    f.cToolbarEPG->SetButtonPressed(QStringLiteral("SearchEPGList"), false);
    f.txtEPGSearch->clear();
    f.txtEPGSearch->setEnabled(false);
    emptyGrid(f.grdThisEPGSearch);
    f.grdThisEPG->show();
    f.grdThisEPGSearch->hide();
}

void ChannelsView::txtEPGSearch_KeyPress(int keyAscii)
{
    Proc(Module, "txtEPGSearch_KeyPress", [&] {
        // 13 is Enter: the search runs only then.
        if (keyAscii == 13)
            SearchEPG(m_form.txtEPGSearch->text());
    });
}

void ChannelsView::SearchEPG(const QString &text)
{
    Proc(Module, "SearchEPG", [&] {
        frmQuillhavenSuite &f = m_form;
        if (!server())
            return;
        BusyPointer();
        // Unlike requestChannelEPG, the channel EPG grid is kept and search mode is not left.
        emptyGrid(f.grdThisEPGSearch);
        f.ResizeEPGPane();
        startSpinner(false);
        // Matched by epgPaneRequestEnded in the search result and cancel handlers.
        epgPaneRequestSent();
        server()->SearchEPG(text);
    });
}

void ChannelsView::CreateXMLSerachListEPG(const QString &text)
{
    Proc(Module, "CreateXMLSerachListEPG", [&] {
        const auto hits = tv::ReadEpgSearch(text);
        if (!hits)
            return; // unreadable: the grid stays as the search left it
        // Language string 518 is shown as the single row when nothing was found.
        tv::EpgDisplayOptions options{m_form.font().family(), mdLanguage::LoadLanguageString(518),
                                      tv::EventYield()};
        tv::DisplayNodeSearchEPG(*m_form.grdThisEPGSearch, *hits, options);
    });
}

void ChannelsView::grdThisEPGSearch_MouseDown(int button, int, int, int)
{
    Proc(Module, "grdThisEPGSearch_MouseUp", [&] {
        const ui::Grid *grid = m_form.grdThisEPGSearch;
        // Button 2 on a data row, outside column 0 and the details column 5, opens the popup.
        if (button == 2 && grid->SelectedRow() != 0 && grid->SelectedColumn() != 0 &&
            grid->SelectedColumn() != 5)
            m_form.ShowPopUp(QStringLiteral("epgSearchPopUp(0)"), QCursor::pos());
    });
}

void ChannelsView::cToolbarEPG_ButtonClick(int index)
{
    Proc(Module, "cToolbarEPG_ButtonClick", [&] {
        frmQuillhavenSuite &f = m_form;
        // False means the program is ending, so no button acts.
        if (!DoEvents())
            return;
        const QString key = f.cToolbarEPG->ButtonKey(index);
        if (key == QLatin1String("EPGList")) {
            f.cToolbarEPG->SetButtonPressed(QStringLiteral("SearchEPGList"), false);
            f.txtEPGSearch->clear();
            f.txtEPGSearch->setEnabled(false);
            f.grdThisEPG->show();
            f.grdThisEPGSearch->hide();
            m_sRequestedEPGReference = cellText(f.grdThis, 4);
            m_sRequestedEPGChannelName = cellText(f.grdThis, 1).trimmed();
            // The full EPG is asked with no entry limit and leaves search view itself, without
            // emptying the search grid.
            GetChannelFULLEPG(m_sRequestedEPGReference);
        } else if (key == QLatin1String("SearchEPGList")) {
            // The pressed state after the click decides whether search view opens or closes.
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
            // The visible grid decides the source: the channel EPG takes channel name and
            // reference from EPGChannelName and EPGChannelReference, which fall back to the list's
            // selected row, while search hits carry them in columns 3 and 4.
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

} // namespace qhs
