// What the first channel EPG after the start or a profile change sets off: the update check and
// live TV.
#include "tv/ChannelsView.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/update/mdUpdateCheck.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "servers/tvlist/FernlowClient.h"
#include "tv/LiveTVView.h"

namespace qhs {

void ChannelsView::FirstChannelEPGShown()
{
    if (FirstTVListPending || ProfileChangeStreamPending) {
        if (FirstTVListPending)
            CheckForUpdate();
        FirstTVListPending = false;
        if (ProfileChangeStreamPending || UserSettings.StartVLCStreamingAfterStarting == 1)
            m_form.LiveTV().StartTV_VLC_Streaming();
        ProfileChangeStreamPending = false;
    }
}

void ChannelsView::CheckForUpdate(bool userAsked)
{
    // Without an update host in system.ini there is nobody to ask.
    if (!mdUpdateCheck::UpdateHostConfigured()) {
        if (userAsked)
            m_form.SetStatusText(mdLanguage::LoadLanguageString(3863));
        return;
    }
    if (server())
        server()->GetVersionInfo(UserSettings.GUID);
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

} // namespace qhs
