// The profile combo of the main bar: filled from the profile collection, and the switch to the
// chosen profile.
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "recordings/EventInformation.h"
#include "recordings/RecordingsView.h"
#include "recordings/ScreenshotsView.h"
#include "tv/ChannelsView.h"
#include "tv/LiveTVView.h"
#include "tv/TimersView.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace qhs {

void frmQuillhavenSuite::combo_füllen()
{
    Proc("frmQuillhavenSuite", "combo_füllen", [&] {
        {
            // A combo box selects its first entry by itself and signals nothing for the index it
            // already has: fill and select quietly, then run the switch once below.
            const QSignalBlocker quiet(cboProfiles);
            cboProfiles->clear();
            for (qint32 i = 1; i <= ProfileList->Count(); ++i)
                cboProfiles->addItem(ProfileList->Item(i)->ProfileName);
            if (cboProfiles->count() == 0) {
                cboProfiles->setCurrentIndex(-1);
                return;
            }
            // A damaged profiles.dat may name no profile: the first one becomes the active one.
            if (ProfileList->Active() < 1 || ProfileList->Active() > ProfileList->Count()) {
                ProfileList->setActive(1);
                CurrentProfile = ProfileList->Item(1);
            }
            cboProfiles->setCurrentIndex(ProfileList->Active() - 1);
        }
        cboProfiles_Click();
    });
}

void frmQuillhavenSuite::cboProfiles_Click()
{
    if (FirstActivatePending)
        return;
    Proc("frmQuillhavenSuite", "cboProfiles_Click", [&] {
        // Stays busy after the handler: the TV-list server's results set it back.
        SetScreenPointer(ScreenPointer::ArrowHourglass);
        ProfileList->setActive(qint16(cboProfiles->currentIndex() + 1));
        CurrentProfile = ProfileList->Item(ProfileList->Active());
        if (CurrentView == 1)
            for (ui::Grid *grid : {grdThis, grdThisEPG, grdThisEPGSearch}) {
                grid->SetRedraw(false);
                grid->Clear();
                grid->SetRedraw(true);
            }
        grdMovies->Clear();
        // The information pane shows no recording of the emptied list.
        if (recordings::EventInformation *information = Recordings().Information())
            information->ClearInformation();
        // Nothing of the receiver before plays or keeps a view busy under the new profile; live TV
        // of the same receiver plays on and is not started again.
        const bool livePlaysOn = LiveTV().ProfileChanged();
        Screenshots().ProfileChanged();
        if (UserSettings.StartVLCStreamingAfterProfileChange == 1 && !livePlaysOn)
            ProfileChangeStreamPending = true;
        Channels().Initialisieren();
        if (CurrentView == 2)
            Recordings().GetMovieList();
        else if (CurrentView == 3)
            Timers().GetTimerList();
    });
}

} // namespace qhs
