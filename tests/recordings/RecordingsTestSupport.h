#pragma once
// What the recordings tests share: English texts from the source tree, default settings and an
// empty data folder.
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "tests/support/TestPaths.h"

#include <QTemporaryDir>

namespace recordingstest {

// The English texts, settings as without a user.dat, the data folder `dataHome`.
inline void useFreshProgramState(const QTemporaryDir &dataHome)
{
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    qputenv("QHS_LANGUAGES_DIR", (testsupport::sourceDir() + QStringLiteral("/languages")).toLocal8Bit());
    qhs::LanguageId = QStringLiteral("Resource.English");
    qhs::UserSettings = {};
}

inline QString text(int number)
{
    return qhs::mdLanguage::LoadLanguageString(qint16(number));
}

} // namespace recordingstest
