/*
 * Keeps the language a window handed this server in a file-level text and applies the window's
 * number forms as the default QLocale; ServerLanguage falls back to the stored choice while none
 * was taken.
 */
#include "core/helpers/ServerLanguage.h"

#include "core/settings/LanguageId.h"
#include "core/settings/mdLanguageChoice.h"

#include <QLocale>

namespace qhs::mdLanguage {

namespace {

// Set and read on the server object's thread.
QString windowLanguage;

} // namespace

QVariantList WindowLanguage()
{
    const QLocale forms;
    // An empty name marks forms equal to the system's, and the taking side then sets
    // QLocale::system() itself.
    return {LanguageId, forms == QLocale::system() ? QString() : forms.name()};
}

void TakeWindowLanguage(const QVariantList &settings)
{
    if (settings.size() != 2 || settings[0].metaType() != QMetaType::fromType<QString>() ||
        settings[1].metaType() != QMetaType::fromType<QString>() || settings[0].toString().isEmpty())
        return;
    const QString forms = settings[1].toString();
    QLocale::setDefault(forms.isEmpty() ? QLocale::system() : QLocale(forms));
    windowLanguage = settings[0].toString();
}

QString ServerLanguage()
{
    return windowLanguage.isEmpty() ? ReadLanguageChoice() : windowLanguage;
}

} // namespace qhs::mdLanguage
