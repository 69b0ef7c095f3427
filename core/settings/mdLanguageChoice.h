#pragma once
// The language choice as the server programs read it: the value of "Sprache" in language.dat, or
// "Resource.German" without the file. Unlike the main program they never show the chooser.
#include "core/helpers/mdLanguage.h"
#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"

#include <QString>

namespace qhs::mdLanguage {

inline QString ReadLanguageChoice()
{
    const QString fallback = QStringLiteral("Resource.German");
    const QString path = FilePath();
    if (!BagFile::Exists(path))
        return fallback;
    PropertyBag bag;
    bag.setContents(BagFile::Read(path));
    return PropertyBag::toText(bag.ReadProperty(QStringLiteral("Sprache"), fallback));
}

} // namespace qhs::mdLanguage
