#pragma once
// A message box of a windowless program: the message-box program beside it shows the box, titled
// for this program, and this call waits for it with the event loop running. When this process
// ends first, the box goes with it.
#include "platform/messagebox/MessageBox.h"

namespace qhs::platform {

// The message-box program's file name in the programs' folder.
inline constexpr char MessageBoxProgram[] = "qhs-messagebox";

void ShowMessageBoxInHelper(MessageIcon icon, const QString &title, const QString &text);

} // namespace qhs::platform
