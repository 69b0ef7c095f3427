#include "core/helpers/mdLanguage.h"

#include "core/dialogs/frmLanguages.h"
#include "core/errors/RunTimeError.h"
#include "core/settings/BagFile.h"
#include "core/settings/ProgramState.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/mdFolder.h"
#include "platform/language/LanguageResource.h"

namespace qhs::mdLanguage {

namespace {
const QString kDefaultLanguage = QStringLiteral("Resource.German");
const QString kKey = QStringLiteral("Sprache");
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
        LanguageId = PropertyBag::toText(bag.ReadProperty(kKey, kDefaultLanguage));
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
