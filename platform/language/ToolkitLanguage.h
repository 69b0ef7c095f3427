#pragma once
// The toolkit's own texts in the user's language: the standard buttons (Yes, No, OK, Cancel, Close),
// the file dialogs and the text fields' context menus. They come from Qt's translation of its base
// module (qtbase_<code>.qm in Qt's translations folder, Debian's qt6-translations-l10n), installed
// into the application in place of the one installed before.
#include <QString>

namespace platform::language {

// Installs the translation for a language code such as "de". An empty code, or English, leaves the
// toolkit's own English texts. False, with the toolkit in English, when no translation for the code
// is installed. Dates and numbers then take the language's forms (the system's own where it speaks
// the language; an empty code keeps the system's).
bool UseToolkitLanguage(const QString &code);

// Where Qt's translations are looked for.
QString ToolkitTranslationsFolder();

} // namespace platform::language
