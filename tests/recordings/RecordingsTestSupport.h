#pragma once
// What the recordings tests share: English texts from the source tree, default settings and an
// empty data folder.
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "tests/support/TestPaths.h"

#include "core/helpers/ByteSizeText.h"

#include <QLocale>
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
    const QLocale numbers;
    return (QStringList{
                text(4820).arg(path, taken == 1 ? text(4822) : text(4823).arg(numbers.toString(taken)),
                               leftOut == 1 ? text(4824) : text(4825).arg(numbers.toString(leftOut)))} +
            why)
        .join(QLatin1Char('\n'));
}

// Why rows were left out: past the queue's most, or with a size or number of files out of range
// (from the first such line on).
inline QString rowsPastTheQueue(int rows, int line)
{
    return text(4821).arg(QLocale().toString(rows), QString::number(line), QLocale().toString(32767));
}
inline QString rowsOutOfRange(int rows, int line)
{
    return text(4420).arg(QLocale().toString(rows), QString::number(line),
                          QLocale().toString(qhs::kMostRecordingBytes), QLocale().toString(32767));
}

} // namespace recordingstest
