#include "core/settings/UnreadableFile.h"

#include "core/dialogs/frmSplash.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileError.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>

namespace qhs::UnreadableFile {

namespace {

// The name the file was kept under, or an empty text with why it could not be moved.
QString setAside(const QString &path, StoredFileError &failure)
{
    for (int n = 1; n < 100; ++n) {
        const QString aside =
            path + QStringLiteral(".damaged") + (n == 1 ? QString() : QLatin1Char('.') + QString::number(n));
        if (QFile::exists(aside))
            continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
            return aside;
        failure = StoredFileError::notSetAside(StoredFileError::system(path, errno), aside);
        return QString();
    }
    failure = StoredFileError::notSetAside(StoredFileError::system(path, EEXIST),
                                           path + QStringLiteral(".damaged"));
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
    StoredFileError notSetAside;
    const QString aside = setAside(path, notSetAside);
    const QString native = QDir::toNativeSeparators(path);
    const QString kept = aside.isEmpty() ? StoredFileMessage(notSetAside) : QDir::toNativeSeparators(aside);
    const QString text =
        failure.isEmpty() ? mdLanguage::LoadLanguageString(aside.isEmpty() ? 4485 : 3780).arg(native, kept)
                          : mdLanguage::LoadLanguageString(aside.isEmpty() ? 4486 : 4214).arg(failure, kept);
    // Over the start's splash, which stays on top of other windows.
    QMessageBox::warning(SplashWindow, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok);
    return false;
}

} // namespace qhs::UnreadableFile
