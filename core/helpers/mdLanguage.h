#pragma once
// Texts by number from the chosen language component, and the choice in language.dat.
// None of these has an error handler: errors go to the calling procedure.
#include <QString>
#include <QtGlobal>

namespace qhs::mdLanguage {

// Text `id` of the component named by LanguageId (a new component for every lookup). A number
// the component lacks gives the empty text; a component that can't be created raises error 429.
QString LoadLanguageString(qint16 id);
// Reads language.dat; without it (first start) shows the language chooser. A stored language that
// is not installed is named in a message, then the chooser offers the installed ones. The toolkit
// then speaks the language chosen.
void LoadLanguage();
// Saves LanguageId in language.dat through the write queue, so that the window goes on while it is
// flushed; what could not be saved is said afterwards. A language.dat this run could neither read
// nor set aside is not written over: that is said instead.
void QueueSaveLanguage();
// True where LanguageId is not what this run read from language.dat or handed over to be saved
// there last (or this run read none): only then does the close write it.
bool LanguageChanged();
// After the close wrote `id`: it is what this run has stored.
void LanguageStored(const QString &id);
// The toolkit's own texts (standard buttons, file dialogs) in the language of LanguageId, named by
// its text 4130; a language without that text, or whose translation is not installed, leaves them
// English (the latter said on standard error).
void UseLanguageInToolkit();
QString FilePath();

} // namespace qhs::mdLanguage
