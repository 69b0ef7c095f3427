// The window's own commands: the view switcher, options and the about box.
#include "core/dialogs/frmAbout.h"
#include "core/dialogs/frmOptions.h"
#include "core/errors/ErrorPattern.h"
#include "mainwindow/frmQuillhavenSuite.h"

namespace qhs {

void frmQuillhavenSuite::cToolbarHaupt_ButtonClick(int) {}

void frmQuillhavenSuite::Options()
{
    Proc("frmQuillhavenSuite", "Options", [&] {
        frmOptions options(this, ilsTitleIcons.Icons());
        options.exec();
    });
}

void frmQuillhavenSuite::ShowAbout()
{
    Proc("frmQuillhavenSuite", "ShowAbout", [&] {
        frmAbout about(this);
        about.exec();
    });
}

} // namespace qhs
