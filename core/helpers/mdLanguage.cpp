#include "core/helpers/mdLanguage.h"

#include "core/dialogs/frmLanguages.h"
#include "core/errors/RunTimeError.h"
#include "core/settings/BagFile.h"
#include "core/settings/ProgramState.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/mdFolder.h"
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

// The stored language has no file (any more): say so in a language that is installed and let the
// user choose again. What the chooser leaves is stored, so no later start, and no server program,
// meets the missing language again.
void ReplaceMissingLanguage(const QString &stored)
{
    for (const QString &fallback : {kDefaultLanguage, kPrefix + QStringLiteral("English")}) {
        if (Installed(fallback)) {
            LanguageId = fallback;
            break;
        }
    }
    const QString name = stored.startsWith(kPrefix) ? stored.mid(kPrefix.size()) : stored;
    QMessageBox::warning(nullptr, QStringLiteral("QuillhavenSuite"), LoadLanguageString(3600).arg(name),
                         QMessageBox::Ok);
    frmLanguages chooser;
    chooser.runModal();
    SaveLanguage();
}

} // namespace

QString FilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/language.dat");
}

QString LoadLanguageString(qint16 id)
{
    try {
        auto component = platform::language::LanguageResource::Create(LanguageId);
        return component->LoadStringRes(id);
    } catch (const platform::language::LanguageError &e) {
        throw RunTimeError(ErrCantCreateObject, QString::fromStdString(e.what()),
                           QStringLiteral("mdLanguage"));
    }
}

void LoadLanguage()
{
    LanguageId = kDefaultLanguage;
    const QString path = FilePath();
    if (BagFile::Exists(path)) {
        PropertyBag bag;
        bag.setContents(BagFile::Read(path));
        const QString stored = PropertyBag::toText(bag.ReadProperty(kKey, kDefaultLanguage));
        LanguageId = stored;
        if (!Installed(stored))
            ReplaceMissingLanguage(stored);
    } else {
        frmLanguages chooser;
        chooser.runModal();
    }
}

void SaveLanguage()
{
    PropertyBag bag;
    bag.WriteProperty(kKey, LanguageId, kDefaultLanguage);
    BagFile::Write(FilePath(), bag.Contents(), false);
}

} // namespace qhs::mdLanguage
