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

// What opening a queue file that was taken with rows left out says: the file, how many of its rows
// the queue took and how many it left out, then why, a line each.
inline QString takenWithRowsLeftOut(const QString &path, int taken, int leftOut, const QStringList &why)
{
    return (QStringList{text(4820).arg(path, QString::number(taken), QString::number(leftOut))} + why)
        .join(QLatin1Char('\n'));
}

} // namespace recordingstest
