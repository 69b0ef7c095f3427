/*
 * For each of the three files, builds a write and a callback that marks what was written as
 * stored, then matches the write results back to them. The constructor runs each file's maker
 * once. A maker that throws leaves an entry holding only its failure line, so report still names
 * that file. files() passes on only the entries without such a failure, and report walks the
 * results in that same order. ShowNotices and ShowNotSaved each gather what there is to say into
 * one warning.
 */
#include "core/settings/SaveOnUnload.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/MessageOverWindow.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/SealedProfiles.h"
#include "core/profiles/cProfileSettings.h"
#include "core/settings/DataFolderLock.h"
#include "core/settings/LanguageId.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileBytes.h"
#include "core/settings/StoredFileWriteBack.h"
#include "core/settings/UnreadableFile.h"
#include "core/settings/mdSettings.h"

#include <QDir>
#include <QMessageBox>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace qhs::mdSettings {

namespace {

// A failure's line always names the file.
QString lineFor(const QString &path, const QString &reason)
{
    const QString file = QDir::toNativeSeparators(path);
    // Example: the reason "disk full" for user.dat becomes the native path, a colon and "disk
    // full"; a reason that already names the path is kept as it is.
    return reason.contains(file) ? reason : file + QStringLiteral(": ") + reason;
}

QString heading()
{
    // The message must come also when the language component itself fails.
    QString text;
    try {
        text = mdLanguage::LoadLanguageString(1810);
    } catch (...) {
    }
    // An empty text also falls back to the English heading.
    return text.isEmpty() ? QStringLiteral("These files could not be saved; their changes are lost:") : text;
}

} // namespace

UnloadFiles::UnloadFiles(const qint16 &windowState)
{
    // Each maker gives the write and what follows it, or nothing where this run changed nothing.
    using Made = std::optional<std::pair<std::function<StoredFileError()>, std::function<void()>>>;
    const auto add = [&](const QString &path, const std::function<Made()> &make) {
        // What could not be read nor set aside stays as it is: the defaults never replace it.
        if (UnreadableFile::LeftInPlace(path))
            return;
        Entry entry;
        entry.file.path = path;
        try {
            // The makers take their data now: the lambdas they return capture the bytes, the
            // language id and shared pointers, so the later write reads no program state.
            Made made = make();
            if (!made)
                return;
            entry.file.write = std::move(made->first);
            entry.stored = std::move(made->second);
        } catch (...) {
            // The entry is kept with no write, so files() skips it but report still lists it.
            entry.failure = lineFor(path, currentErrInfo().Description);
        }
        m_entries.push_back(std::move(entry));
    };
    // The write lambda and the stored lambda share one SealedProfiles, and the list pointer is
    // captured now, so stored() updates the list as it was at this moment even if ProfileList is
    // replaced later.
    add(cProfileSettings::FilePath(), [path = cProfileSettings::FilePath()]() -> Made {
        // A key to be made is made by the writer: making one flushes it.
        auto profiles =
            std::make_shared<const SealedProfiles>(*ProfileList, SealedProfiles::KeyFetch::AtWrite);
        if (!profiles->mayWrite())
            return std::nullopt;
        return std::make_pair([profiles, path] { return profiles->write(path); },
                              [profiles, list = ProfileList] { profiles->stored(*list); });
    });
    add(mdLanguage::FilePath(), [path = mdLanguage::FilePath()]() -> Made {
        if (!mdLanguage::LanguageChanged())
            return std::nullopt;
        return std::make_pair(
            [path, bytes = mdLanguage::FileBytes()] { return StoredFile::TryWrite(path, bytes, {}); },
            [id = LanguageId] { mdLanguage::LanguageStored(id); });
    });
    // windowState is captured by reference, but it is used only here, while the constructor runs.
    add(FilePath(), [&, path = FilePath()]() -> Made {
        auto changes = std::make_shared<const SettingsChanges>(windowState);
        if (changes->empty())
            return std::nullopt;
        return std::make_pair([changes, path] { return changes->write(path); },
                              [changes] { changes->stored(); });
    });
}

std::vector<StoredFileWorker::File> UnloadFiles::files() const
{
    std::vector<StoredFileWorker::File> files;
    for (const Entry &entry : m_entries)
        if (entry.failure.isEmpty())
            files.push_back(entry.file);
    return files;
}

QStringList UnloadFiles::report(const std::vector<StoredFileError> &failures, QWidget *owner) const
{
    QStringList lines;
    // Only entries without a take failure were handed out by files(), so only those advance this
    // iterator. Example: profiles failed to take, language written, user.dat failed to write gives
    // failures {ok, error}; lines are made for profiles and user.dat, and language's stored
    // callback runs.
    auto failure = failures.cbegin(); // the failures of the files written, in their order
    for (const Entry &entry : m_entries) {
        if (!entry.failure.isEmpty())
            lines << entry.failure;
        else if (failure != failures.cend() && *failure++)
            lines << StoredFileMessage(*std::prev(failure));
        else if (entry.stored)
            entry.stored();
    }
    // The notices come in their own message, before the list of failures.
    ShowNotices(owner);
    if (!lines.isEmpty())
        ShowNotSaved(lines, owner);
    return lines;
}

void ShowNotices(QWidget *owner)
{
    QStringList notices = StoredFile::WriteBackNotices();
    // The lock's text is added last, set apart by a blank line like the other notices.
    if (const QString lock = DataFolderLock::Notice(); !lock.isEmpty())
        notices << lock;
    if (!notices.isEmpty())
        ShowMessageOver(owner, QMessageBox::Warning, notices.join(QStringLiteral("\n\n")));
}

void ShowNotSaved(const QStringList &lines, QWidget *owner)
{
    ShowMessageOver(owner, QMessageBox::Warning,
                    heading() + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

} // namespace qhs::mdSettings
