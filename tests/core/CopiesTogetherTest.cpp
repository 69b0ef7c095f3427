// Two or three copies of the program as processes of their own on one data folder, doing what a seed
// draws: profiles added, renamed, edited, removed and chosen, settings, the language and declined
// updates changed and a band of the television bar dragged, saved from the dialogs or at the close,
// one copy stopped past the lock's bound while it saves or killed then, a file damaged on the disk
// meanwhile, and the copies closed in any order. After all have ended, every change a copy saved is in
// the files unless a later save of another copy changed the same value, the bar's layout is the one
// of the last close that moved a band, no profile is doubled or lost, the active profile is one a copy
// chose, nothing is set aside without a message that says so, every file is whole and every copy
// ended cleanly.
// QHS_STORE_SEED=<n> runs that seed alone; QHS_STORE_SEEDS=<count> runs that many more seeds.
#include "tests/core/CopiesModel.h"
#include "tests/core/CoreFixture.h"

#include <QRandomGenerator>

namespace {

using coretest::CoreTest;
using storetest::Outcome;

class CopiesTogetherTest : public CoreTest
{
protected:
    // Runs one seed in a fresh data folder under this test's home.
    Outcome runSeed(quint64 seed, int forcedKind)
    {
        const QString home = this->home() + QStringLiteral("/seed-") + QString::number(seed);
        return storetest::RunSeed(seed, forcedKind, home);
    }
};

void expectClean(const Outcome &outcome, quint64 seed)
{
    if (qEnvironmentVariableIsSet("QHS_STORE_SHOW"))
        qInfo().noquote() << outcome.steps.join(QLatin1Char('\n'));
    EXPECT_TRUE(outcome.faults.isEmpty())
        << outcome.faults.join(QLatin1Char('\n')).toStdString() << "\nsteps:\n"
        << outcome.steps.join(QLatin1Char('\n')).toStdString() << "\nrerun: QHS_STORE_SEED=" << seed
        << " build/tests/qhs_test_core_copiestogether";
}

} // namespace

// Each kind of step is drawn at least once: the seed's number picks one kind it always draws.
TEST_F(CopiesTogetherTest, CopiesKeepEachOthersSavesWhateverTheyDo)
{
    const QByteArray one = qgetenv("QHS_STORE_SEED");
    if (!one.isEmpty()) {
        const quint64 seed = one.toULongLong();
        expectClean(runSeed(seed, int(seed % storetest::kKinds)), seed);
        return;
    }
    for (int kind = 0; kind < storetest::kKinds; ++kind) {
        const quint64 seed = quint64(kind);
        expectClean(runSeed(seed, kind), seed);
    }
    const int more = qEnvironmentVariableIntValue("QHS_STORE_SEEDS");
    const quint64 base = QRandomGenerator::global()->generate() * quint64(storetest::kKinds);
    for (int i = 0; i < more; ++i) {
        const quint64 seed = base + quint64(i);
        expectClean(runSeed(seed, int(seed % storetest::kKinds)), seed);
    }
}
