// The choice in language.dat and the chooser: the main program's part of mdLanguage, with its
// windows.
#include "core/helpers/mdLanguage.h"

#include "core/dialogs/frmLanguages.h"
#include "core/settings/BagFile.h"
#include "core/settings/LanguageId.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/UnreadableFile.h"
#include "platform/language/LanguageResource.h"

#include <QMessageBox>

namespace qhs::mdLanguage {

namespace {
const QString kDefaultLanguage = QStringLiteral("Resource.German");
const QString kKey = QStringLiteral("Sprache");
const QString kPrefix = QStringLiteral("Resource.");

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
            return;
        }
    }
}

// The user chooses again; what the chooser leaves is stored, so no later start, and no server
// program, meets the same fault again.
void ChooseAndStore()
{
    frmLanguages chooser;
    chooser.runModal();
    SaveLanguage();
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

} // namespace

void LoadLanguage()
{
    LanguageId = kDefaultLanguage;
    const QString path = FilePath();
    if (!BagFile::Exists(path)) {
        frmLanguages chooser;
        chooser.runModal();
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
    if (!UnreadableFile::ReadOrSetAside(path, read)) {
        ChooseAndStore();
        return;
    }
    LanguageId = stored;
    if (!Installed(stored))
        ReplaceMissingLanguage(stored);
}

void SaveLanguage()
{
    PropertyBag bag;
    bag.WriteProperty(kKey, LanguageId, kDefaultLanguage);
    BagFile::Write(FilePath(), bag.Contents(), false);
}

} // namespace qhs::mdLanguage
