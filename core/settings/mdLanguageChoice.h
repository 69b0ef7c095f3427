#pragma once
// The language choice as the server programs read it: the value of "Sprache" in language.dat, or
// "Resource.German" without the file or when it can't be read. Unlike the main program they never show the
// chooser.
#include "core/errors/RunTimeError.h"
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
    // A file that can't be read is the main program's to report and set aside.
    try {
        PropertyBag bag;
        bag.setContents(BagFile::Read(path));
        return PropertyBag::toText(bag.ReadProperty(QStringLiteral("Sprache"), fallback));
    } catch (const RunTimeError &) {
        return fallback;
    }
}

} // namespace qhs::mdLanguage
