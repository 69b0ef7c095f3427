#pragma once
// The main of a benchmark that opens the main window: the program's data and cache folders in a
// temporary folder (a benchmark never reads or writes the user's settings), the data folder made
// and English chosen before `warmUp` and the benchmarks run.
#include "bench/QtBenchMain.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdFolder.h"
#include "tests/support/StoredAsTheProgram.h"

#include <QDir>
#include <QTemporaryDir>

inline int RunWindowBenchmarks(int argc, char **argv, const std::function<void()> &warmUp = {})
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    return RunWidgetBenchmarks(argc, argv, [&] {
        QDir().mkpath(qhs::mdFolder::GetProgramDataFolder());
        qhs::LanguageId = QStringLiteral("Resource.English");
        testsupport::storeLanguage();
        if (warmUp)
            warmUp();
    });
}
