// The choice in language.dat and the chooser: the main program's part of mdLanguage, with its
// windows.
#include "core/helpers/mdLanguage.h"

#include "core/dialogs/frmLanguages.h"
#include "core/helpers/MessageOverWindow.h"
#include "core/settings/BagFile.h"
#include "core/settings/LanguageId.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileBytes.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/UnreadableFile.h"
#include "platform/language/LanguageResource.h"
#include "platform/language/ToolkitLanguage.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <optional>

namespace qhs::mdLanguage {

namespace {
const QString kDefaultLanguage = QStringLiteral("Resource.German");
const QString kKey = QStringLiteral("Sprache");
const QString kPrefix = QStringLiteral("Resource.");
// The text naming the language's code for the toolkit's own texts ("de").
constexpr qint16 kToolkitCode = 4130;

bool Installed(const QString &progId)
{
    try {
        platform::language::LanguageResource::Create(progId);
        return true;
    } catch (const platform::language::LanguageError &) {
        return false;
    }
}

// The first of the usual languages that is installed becomes the choice, so that a message can be
// shown before the user chooses.
void UseInstalledFallback()
{
    for (const QString &fallback : {kDefaultLanguage, kPrefix + QStringLiteral("English")}) {
        if (Installed(fallback)) {
            LanguageId = fallback;
            UseLanguageInToolkit();
            return;
        }
    }
}

// The user chooses (LanguageId holds what the chooser leaves).
void Choose()
{
    frmLanguages chooser;
    chooser.runModal();
}

// What this run read from language.dat or handed over to be saved there last, and in which data
// folder; none where it read none. Window's thread only.
struct Stored
{
    QString path;
    QString id;
};

std::optional<Stored> &storedLanguage()
{
    static std::optional<Stored> stored;
    return stored;
}

// The user chooses again; what the chooser leaves is stored, so no later start, and no server
// program, meets the same fault again: behind the window, once.
void ChooseAndStore()
{
    Choose();
    QueueSaveLanguage();
}

// The stored language has no file (any more): say so in a language that is installed and let the
// user choose again.
void ReplaceMissingLanguage(const QString &stored)
{
    UseInstalledFallback();
    const QString name = stored.startsWith(kPrefix) ? stored.mid(kPrefix.size()) : stored;
    QMessageBox::warning(nullptr, QStringLiteral("QuillhavenSuite"), LoadLanguageString(3600).arg(name),
                         QMessageBox::Ok);
    ChooseAndStore();
}

// Reads the choice (or lets the user choose) into LanguageId.
void ReadOrChoose()
{
    LanguageId = kDefaultLanguage;
    const QString path = FilePath();
    storedLanguage().reset();
    if (!BagFile::Exists(path)) {
        Choose();
        return;
    }
    QString stored;
    const auto read = [&] {
        PropertyBag bag;
        bag.setContents(BagFile::Read(path));
        stored = PropertyBag::toText(bag.ReadProperty(kKey, kDefaultLanguage));
    };
    // A file that can't be read is named in a language that is installed, then the user chooses.
    UseInstalledFallback();
    bool leftInPlace = false;
    if (!UnreadableFile::ReadOrSetAside(path, read, &leftInPlace)) {
        // A file that stays where it is is not written over: the choice holds for this run.
        if (leftInPlace)
            Choose();
        else
            ChooseAndStore();
        return;
    }
    LanguageId = stored;
    storedLanguage() = Stored{path, stored};
    if (!Installed(stored))
        ReplaceMissingLanguage(stored);
}

} // namespace

void LoadLanguage()
{
    ReadOrChoose();
    UseLanguageInToolkit();
}

void UseLanguageInToolkit()
{
    const QString code = LoadLanguageString(kToolkitCode);
    if (!platform::language::UseToolkitLanguage(code))
        std::fprintf(
            stderr,
            "QuillhavenSuite: the toolkit's texts for \"%s\" (qtbase_%s.qm) are not installed in %s: "
            "its standard buttons and file dialogs stay English\n",
            qPrintable(code), qPrintable(code), qPrintable(platform::language::ToolkitTranslationsFolder()));
}

void QueueSaveLanguage()
{
    const QString path = FilePath();
    // As the chooser has always said it: the file and why, in one line.
    const auto tell = [](const StoredFileError &error) {
        ShowMessageOver(QApplication::activeWindow(), QMessageBox::Warning, StoredFileMessage(error));
    };
    if (UnreadableFile::LeftInPlace(path)) {
        tell(StoredFileError::leftInPlace(path));
        return;
    }
    storedLanguage() = Stored{path, LanguageId};
    StoredFileWriteQueue::Add(qApp, [path, bytes = FileBytes(), tell]() -> StoredFileWriteQueue::Report {
        if (const StoredFileError error = StoredFile::TryWrite(path, bytes, {}))
            return [tell, error] {
                // Not stored: the close tries again.
                storedLanguage().reset();
                tell(error);
            };
        return {};
    });
}

bool LanguageChanged()
{
    const std::optional<Stored> &stored = storedLanguage();
    return !stored || stored->path != FilePath() || stored->id != LanguageId;
}

void LanguageStored(const QString &id)
{
    storedLanguage() = Stored{FilePath(), id};
}

QByteArray FileBytes()
{
    PropertyBag bag;
    bag.WriteProperty(kKey, LanguageId, kDefaultLanguage);
    return BagFile::Frame(bag.Contents());
}

} // namespace qhs::mdLanguage
