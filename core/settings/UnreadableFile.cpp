#include "core/settings/UnreadableFile.h"

#include "core/dialogs/frmSplash.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileError.h"
#include "core/settings/StoredFileSetAside.h"

#include <QDir>
#include <QMessageBox>
#include <QSet>
#include <cerrno>

namespace qhs::UnreadableFile {

namespace {

// Read and written on the window's thread only: at the start and when the close gathers its files.
QSet<QString> &leftPaths()
{
    static QSet<QString> paths;
    return paths;
}

// The file is no longer there.
bool gone(const StoredFileError &error)
{
    return error.kind == StoredFileError::Kind::System && error.err == ENOENT;
}

} // namespace

bool ReadOrSetAside(const QString &path, const std::function<void()> &read, bool *leftInPlace)
{
    // A file that could not be opened is named with the reason; one that was read is damaged.
    StoredFileError failure;
    StoredFile::SetAsideResult aside;
    // Another copy may set the same file aside first, or write a new one there meanwhile: a file
    // gone is read anew, as what stands there now.
    for (int round = 0;; ++round) {
        failure = {};
        try {
            read();
            return true;
        } catch (const StoredFileFailure &e) {
            failure = e.error();
        } catch (const RunTimeError &) {
        }
        if (gone(failure))
            return false;
        aside = StoredFile::SetAside(path);
        if (!gone(aside.error) || round == 2)
            break;
    }
    if (leftInPlace)
        *leftInPlace = bool(aside.error);
    if (aside.error)
        leftPaths().insert(path);
    const QString native = QDir::toNativeSeparators(path);
    const QString unread = failure ? StoredFileMessage(failure) : QString();
    QString text;
    if (!aside.error) {
        const QString kept = QDir::toNativeSeparators(aside.path);
        text = failure ? mdLanguage::LoadLanguageString(4214).arg(unread, kept)
                       : mdLanguage::LoadLanguageString(3780).arg(native, kept);
    } else if (failure && aside.error.kind == failure.kind && aside.error.path == failure.path &&
               aside.error.err == failure.err) {
        // What kept it from being read keeps it where it is: said once.
        text = mdLanguage::LoadLanguageString(4461).arg(unread, native);
    } else {
        // The reason names what was taken or refused: the ".damaged" name where that was it.
        StoredFileError refused = aside.error;
        if (!refused.aside.isEmpty())
            refused.path = refused.aside;
        refused.aside.clear();
        const QString why = StoredFileMessage(refused);
        text = failure ? mdLanguage::LoadLanguageString(4462).arg(unread, native, why)
                       : mdLanguage::LoadLanguageString(4460).arg(native, why);
    }
    // Over the start's splash, which stays on top of other windows.
    QMessageBox::warning(SplashWindow, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok);
    return false;
}

bool LeftInPlace(const QString &path)
{
    return leftPaths().contains(path);
}

} // namespace qhs::UnreadableFile
