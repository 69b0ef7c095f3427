#include "core/settings/UnreadableFile.h"

#include "core/dialogs/frmSplash.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileError.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace qhs::UnreadableFile {

namespace {

// The name the file was kept under, or an empty text with the reason when it could not be moved.
QString setAside(const QString &path, QString &reason)
{
    for (int n = 1; n < 100; ++n) {
        const QString aside =
            path + QStringLiteral(".damaged") + (n == 1 ? QString() : QLatin1Char('.') + QString::number(n));
        if (QFile::exists(aside))
            continue;
        QFile file(path);
        if (file.rename(aside))
            return aside;
        reason = file.errorString();
        return QString();
    }
    reason = QDir::toNativeSeparators(path + QStringLiteral(".damaged"));
    return QString();
}

} // namespace

bool ReadOrSetAside(const QString &path, const std::function<void()> &read)
{
    // A file that could not be opened is named with the reason; one that was read is damaged.
    QString failure;
    try {
        read();
        return true;
    } catch (const StoredFileFailure &e) {
        failure = StoredFileMessage(e.error());
    } catch (const RunTimeError &) {
    }
    QString reason;
    const QString aside = setAside(path, reason);
    const QString native = QDir::toNativeSeparators(path);
    const QString text =
        failure.isEmpty()
            ? (aside.isEmpty()
                   ? mdLanguage::LoadLanguageString(3781).arg(native, reason)
                   : mdLanguage::LoadLanguageString(3780).arg(native, QDir::toNativeSeparators(aside)))
            : (aside.isEmpty()
                   ? mdLanguage::LoadLanguageString(4215).arg(failure, reason)
                   : mdLanguage::LoadLanguageString(4214).arg(failure, QDir::toNativeSeparators(aside)));
    // Over the start's splash, which stays on top of other windows.
    QMessageBox::warning(SplashWindow, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok);
    return false;
}

} // namespace qhs::UnreadableFile
