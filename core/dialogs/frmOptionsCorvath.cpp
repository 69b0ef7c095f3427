/*
 * Screenshot page of the shared folder dialog: it hands over pointers to the Corvath folder
 * settings and both screenshot switches, so all four rows are built and saved.
 */
#include "core/dialogs/frmOptionsCorvath.h"

#include "core/settings/mdSettings.h"

namespace qhs {

frmOptionsCorvath::frmOptionsCorvath(QWidget *parent)
    : frmOptionsFolder(Page{"frmOptionsCorvath", "Corvath Settings", 907, 1105,
                            &UserSettings.CorvathInitialDir, &UserSettings.EnableCorvathInitialDir,
                            &UserSettings.iSaveScreenShotAutomatically,
                            &UserSettings.iSHowScreenShotAutomaticallyAR},
                       parent)
{
}

} // namespace qhs
