#include "core/settings/SaveOnUnload.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <functional>

namespace qhs::mdSettings {

namespace {

// The reason a file could not be written, always naming the file.
QString failureLine(const QString &path, const std::function<void()> &write)
{
    try {
        write();
        return QString();
    } catch (...) {
        const QString reason = currentErrInfo().Description;
        const QString file = QDir::toNativeSeparators(path);
        return reason.contains(file) ? reason : file + QStringLiteral(": ") + reason;
    }
}

QString heading()
{
    // The message must come also when the language component itself fails.
    QString text;
    try {
        text = mdLanguage::LoadLanguageString(1810);
    } catch (...) {
    }
    return text.isEmpty() ? QStringLiteral("These files could not be saved; their changes are lost:") : text;
}

} // namespace

QStringList SaveOnUnload(const qint16 &windowState, QWidget *owner)
{
    QStringList failures;
    for (const QString &line :
         {failureLine(cProfileSettings::FilePath(), [] { ProfileList->WriteProfilesFile(); }),
          failureLine(mdLanguage::FilePath(), [] { mdLanguage::SaveLanguage(); }),
          failureLine(FilePath(), [&] { WriteSettingsFile(windowState); })})
        if (!line.isEmpty())
            failures << line;
    if (!failures.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("QuillhavenSuite"),
                        heading() + QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')),
                        QMessageBox::Ok, owner);
        box.exec();
    }
    return failures;
}

} // namespace qhs::mdSettings
