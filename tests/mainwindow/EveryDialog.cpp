/*
 * Lists the program's dialogs by a readable name, each with a function that constructs that dialog
 * with the widget it is given as its parent. Tests that walk every dialog use this list. The table
 * is built on the first call, and every later call returns the same vector. The language test
 * holds each dialog it makes in a unique_ptr and shows and hides it itself.
 */
#include "tests/mainwindow/EveryDialog.h"

#include "core/dialogs/frmAbout.h"
#include "core/dialogs/frmLanguages.h"
#include "core/dialogs/frmOptions.h"
#include "core/dialogs/frmOptionsCorvath.h"
#include "core/dialogs/frmOptionsMarrowby.h"
#include "core/dialogs/frmOptionsTelnetSession.h"
#include "core/dialogs/frmOptionsVistrel.h"
#include "core/errors/frmError.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/profiles/frmProfiles.h"
#include "core/update/frmUpdateMain.h"
#include "recordings/frmSortMovies.h"
#include "tv/frmAddTimerEvent.h"
#include "tv/frmEditTimerEvent.h"
#include "tv/frmTimerEvent.h"

namespace mainwindowtest {

using namespace qhs;

const std::vector<std::pair<const char *, MakeDialog>> &everyDialog()
{
    // A function-local static, so it is built once (thread-safe since C++11) and lives for the
    // process. The names are string literals, so the const char pointers stay valid. Each lambda
    // only constructs the dialog.
    static const std::vector<std::pair<const char *, MakeDialog>> dialogs = {
        {"add timer", [](QWidget *o) { return new tv::frmTimerEvent(o); }},
        {"add from the EPG", [](QWidget *o) { return new tv::frmAddTimerEvent(o); }},
        {"edit timer", [](QWidget *o) { return new tv::frmEditTimerEvent(o); }},
        {"order recordings", [](QWidget *o) { return new recordings::frmSortMovies(o); }},
        {"profiles", [](QWidget *o) { return new frmProfiles(o); }},
        {"new profile", [](QWidget *o) { return new frmNewProfiles(o); }},
        {"options", [](QWidget *o) { return new frmOptions(o); }},
        {"live-TV options", [](QWidget *o) { return new frmOptionsVistrel(o); }},
        {"telnet options", [](QWidget *o) { return new frmOptionsTelnetSession(o); }},
        {"recordings folder", [](QWidget *o) { return new frmOptionsMarrowby(o); }},
        {"screenshots folder", [](QWidget *o) { return new frmOptionsCorvath(o); }},
        {"about", [](QWidget *o) { return new frmAbout(o); }},
        {"languages", [](QWidget *o) { return new frmLanguages(o); }},
        {"error", [](QWidget *o) { return new frmError(o); }},
        {"update", [](QWidget *o) { return new frmUpdateMain(o); }},
    };
    return dialogs;
}

} // namespace mainwindowtest
