// The component layer's round trip over the pipe: a method call of the client to the event it
// raises, answered by the component tests' server program.
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <csignal>

using namespace qhs::component;

// The test server started by its first call; `received` counts its events, `failed` says it died.
static std::unique_ptr<ComponentObject> startTestServer(int &received, bool &failed)
{
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    QObject::connect(object.get(), &ComponentObject::event,
                     [&received](const QString &, const QVariantList &) { ++received; });
    QObject::connect(object.get(), &ComponentObject::failed, [&failed](const QString &) { failed = true; });
    object->call("Echo", {0});
    while (received < 1 && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return object;
}

static void BM_ComponentRoundTrip(benchmark::State &state)
{
    setProgramFolder(QCoreApplication::applicationDirPath() + "/../bin");
    registerServerProgram("QhsTestServer", "qhs-component-testserver");
    int received = 0;
    bool failed = false;
    auto object = startTestServer(received, failed);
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

// From the death of a server program to the failure the client sees (goal: under a second).
static void BM_KilledServerIsReported(benchmark::State &state)
{
    setProgramFolder(QCoreApplication::applicationDirPath() + "/../bin");
    registerServerProgram("QhsTestServer", "qhs-component-testserver");
    for (auto _ : state) {
        state.PauseTiming();
        int received = 0;
        bool failed = false;
        auto object = startTestServer(received, failed);
        const qint64 pid = object->serverProcessId();
        if (failed || pid <= 0) {
            state.SkipWithError("the test server did not start");
            break;
        }
        state.ResumeTiming();
        ::kill(pid_t(pid), SIGKILL);
        while (!failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_KilledServerIsReported)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
