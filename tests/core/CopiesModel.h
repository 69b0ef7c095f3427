#pragma once
// The steps a seed draws for copies of the program on one data folder, what each save must leave in
// the files, and the check of the files once every copy has ended.
#include <QStringList>
#include <QtGlobal>

namespace storetest {

// Add, rename, edit, remove, choose, setting, language, decline, save from the dialogs, stop past
// the bound, kill during a save, damage a file, drag a band of a toolbar.
constexpr int kKinds = 13;

struct Outcome
{
    QStringList faults; // what the files or the messages got wrong
    QStringList steps;  // what the copies did, for the report
};

// Runs what `seed` draws in the data folder under `home` (always drawing kind `forcedKind` once)
// and checks the files.
Outcome RunSeed(quint64 seed, int forcedKind, const QString &home);

} // namespace storetest
