#include "core/settings/SaveOnUnload.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/MessageOverWindow.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/SealedProfiles.h"
#include "core/profiles/cProfileSettings.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileBytes.h"
#include "core/settings/UnreadableFile.h"
#include "core/settings/mdSettings.h"

#include <QDir>
#include <QMessageBox>
#include <functional>
#include <iterator>
#include <memory>

namespace qhs::mdSettings {

namespace {

// A failure's line always names the file.
QString lineFor(const QString &path, const QString &reason)
{
    const QString file = QDir::toNativeSeparators(path);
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
    return text.isEmpty() ? QStringLiteral("These files could not be saved; their changes are lost:") : text;
}

} // namespace

UnloadFiles::UnloadFiles(const qint16 &windowState)
{
    const auto add = [&](const QString &path, bool ownerOnly, const std::function<QByteArray()> &bytes) {
        // What could not be read nor set aside stays as it is: the defaults never replace it.
        if (UnreadableFile::LeftInPlace(path))
            return;
        Entry entry;
        entry.file.path = path;
        entry.file.options.ownerOnly = ownerOnly;
        try {
            entry.file.bytes = bytes();
        } catch (...) {
            entry.failure = lineFor(path, currentErrInfo().Description);
        }
        m_entries.push_back(std::move(entry));
    };
    std::shared_ptr<const SealedProfiles> profiles;
    add(cProfileSettings::FilePath(), true, [&] {
        // A key to be made is made by the writer: making one flushes it.
        profiles = std::make_shared<const SealedProfiles>(*ProfileList, SealedProfiles::KeyFetch::AtWrite);
        return profiles->bytes();
    });
    if (profiles)
        m_entries.back().file.write = [profiles, path = cProfileSettings::FilePath()] {
            return profiles->write(path);
        };
    add(mdLanguage::FilePath(), false, [] { return mdLanguage::FileBytes(); });
    add(FilePath(), false, [&] { return SettingsFileBytes(windowState); });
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
    auto failure = failures.cbegin(); // the failures of the files written, in their order
    for (const Entry &entry : m_entries) {
        if (!entry.failure.isEmpty())
            lines << entry.failure;
        else if (failure != failures.cend() && *failure++)
            lines << StoredFileMessage(*std::prev(failure));
    }
    if (!lines.isEmpty())
        ShowNotSaved(lines, owner);
    return lines;
}

void ShowNotSaved(const QStringList &lines, QWidget *owner)
{
    ShowMessageOver(owner, QMessageBox::Warning,
                    heading() + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

} // namespace qhs::mdSettings
