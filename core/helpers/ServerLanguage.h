#pragma once
// The language a server program answers in: that of the window that asked. The window's program
// hands it to every server object it creates (its language component and its forms of numbers and
// dates); a server that was handed none follows the stored choice and the system's forms.
#include <QString>
#include <QVariantList>

namespace qhs::mdLanguage {

// What the window's program hands a server object: {LanguageId, the name of its number forms, empty
// where they are the system's}.
QVariantList WindowLanguage();
// Takes what a server object was handed; the number forms apply at once. Anything else than two
// texts is no language and leaves the stored choice.
void TakeWindowLanguage(const QVariantList &settings);
// The language component for a job's texts: the window's, else the stored choice (read now).
QString ServerLanguage();

} // namespace qhs::mdLanguage
