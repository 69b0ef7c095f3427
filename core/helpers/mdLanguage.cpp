// The texts and the place of language.dat, without a window: the server programs read texts too.
#include "core/helpers/mdLanguage.h"

#include "core/errors/RunTimeError.h"
#include "core/settings/LanguageId.h"
#include "core/settings/mdFolder.h"
#include "platform/language/LanguageResource.h"

namespace qhs::mdLanguage {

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

} // namespace qhs::mdLanguage
