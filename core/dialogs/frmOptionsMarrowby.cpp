/*
 * Recordings-folder page of the shared folder dialog: it binds the Marrowby folder and its switch,
 * and passes null so both screenshot rows are left out.
 */
#include "core/dialogs/frmOptionsMarrowby.h"

#include "core/settings/mdSettings.h"

namespace qhs {

frmOptionsMarrowby::frmOptionsMarrowby(QWidget *parent)
    : frmOptionsFolder(Page{"frmOptionsMarrowby", "Marrowby Settings", 906, 1104,
                            &UserSettings.MarrowbyInitialDir, &UserSettings.EnableMarrowbyInitialDir, nullptr,
                            nullptr},
                       parent)
{
}

} // namespace qhs
