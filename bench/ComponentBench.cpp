// The component layer's round trip over the pipe: a method call of the client to the event it
// raises, answered by the component tests' server program.
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace qhs::component;

static void BM_ComponentRoundTrip(benchmark::State &state)
{
    setProgramFolder(QCoreApplication::applicationDirPath() + "/../bin");
    registerServerProgram("QhsTestServer", "qhs-component-testserver");
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    int received = 0;
    bool failed = false;
    QObject::connect(object.get(), &ComponentObject::event,
                     [&](const QString &, const QVariantList &) { ++received; });
    QObject::connect(object.get(), &ComponentObject::failed, [&](const QString &) { failed = true; });
    // The first call also starts the program.
    object->call("Echo", {0});
    while (received < 1 && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int sent = 1;
    for (auto _ : state) {
        object->call("Echo", {QStringLiteral("GetBoxStatus"), sent});
        ++sent;
        while (received < sent && !failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (failed)
        state.SkipWithError("the test server failed");
}
BENCHMARK(BM_ComponentRoundTrip)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
