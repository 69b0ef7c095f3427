#pragma once
// The user's words for the names a save dialog refuses: only an extension, only blanks, too long.
#include "platform/ui/SaveFileDialog.h"

namespace qhs {

void SetSaveDialogTexts(ui::SaveFileDialog &dialog);

} // namespace qhs
