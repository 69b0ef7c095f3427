/*
 * Fills a save dialog's refusal texts from the language component's strings.
 */
#include "core/helpers/SaveDialogTexts.h"

#include "core/helpers/mdLanguage.h"

namespace qhs {

void SetSaveDialogTexts(ui::SaveFileDialog &dialog)
{
    dialog.setNameMissingText(mdLanguage::LoadLanguageString(4111));
    dialog.setNameFaultTexts(mdLanguage::LoadLanguageString(4300), mdLanguage::LoadLanguageString(4301));
}

} // namespace qhs
