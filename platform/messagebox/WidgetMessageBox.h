#pragma once
// A message box in this process, which has widgets: a modal QMessageBox with an OK button.
#include "platform/messagebox/MessageBox.h"

namespace qhs::platform {

void ShowMessageBoxHere(MessageIcon icon, const QString &title, const QString &text);

} // namespace qhs::platform
