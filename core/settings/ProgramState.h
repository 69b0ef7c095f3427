#pragma once
// Program-wide state of the main program. Each item lives for the whole run; only the
// user-interface thread touches it. The settings live in mdSettings.h (UserSettings), the call
// trail in ProcedureStack.h (CallTrail()), EndProgramRequested in basErrorHandling.h, the language
// component in LanguageId.h.
#include "core/profiles/cProfileSettings.h"
#include "core/profiles/cProfiles.h"
#include "core/settings/LanguageId.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace qhs {

class frmSplash;

// The active connection profile; the same object as its entry in ProfileList.
inline std::shared_ptr<cProfiles> CurrentProfile = std::make_shared<cProfiles>();
// The one profile collection; start-up replaces it with the loaded one.
inline std::shared_ptr<cProfileSettings> ProfileList = std::make_shared<cProfileSettings>();
inline bool InstallUpdateOnExit = false;
inline bool FirstTVListPending = false;
inline bool FirstActivatePending = false;
inline bool ProfileChangeStreamPending = false;
// The splash while start-up runs, else null.
inline frmSplash *SplashWindow = nullptr;

} // namespace qhs
