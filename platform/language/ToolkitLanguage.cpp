#include "platform/language/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::language {

namespace {
// The installed translation is a child of the application, found again by this name.
const QString kName = QStringLiteral("qhsToolkitLanguage");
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
