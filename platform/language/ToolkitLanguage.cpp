#include "platform/language/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::language {

namespace {
// The installed translation is a child of the application, found again by this name.
const QString kName = QStringLiteral("qhsToolkitLanguage");

// Dates, month names and numbers as the language writes them. The system's own forms stay where it
// speaks that language already (its country's forms), or has none (C, English's forms).
void UseLanguageInDates(const QString &code)
{
    const QLocale system = QLocale::system();
    const QLocale locale(code);
    if (code.isEmpty() || system.language() == locale.language() ||
        (system.language() == QLocale::C && locale.language() == QLocale::English))
        QLocale::setDefault(system);
    else
        QLocale::setDefault(locale);
}

} // namespace

QString ToolkitTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool UseToolkitLanguage(const QString &code)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Its destructor takes it out of the application.
    delete application->findChild<QTranslator *>(kName, Qt::FindDirectChildrenOnly);
    const QLocale locale(code);
    UseLanguageInDates(code);
    if (code.isEmpty() || locale.language() == QLocale::English)
        return true;
    auto *translator = new QTranslator(application);
    translator->setObjectName(kName);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          ToolkitTranslationsFolder())) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace platform::language
