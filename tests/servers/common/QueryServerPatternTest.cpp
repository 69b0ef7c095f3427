// The shared query-server pattern: one pending job, no overlapping jobs, events in order, no worker
// no start, and the plugin files' lock across processes.
#include "servers/common/PluginFileLock.h"
#include "servers/common/QueryServer.h"
#include "servers/common/QueryServerClient.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using namespace qhs::servers;
using qhs::component::ComponentObject;

namespace {

using testsupport::waitFor;

class EchoWorker : public QueryWorker
{
public:
    EchoWorker() : QueryWorker(10) {}
    QString text;
    int depth = 0;
    int maxDepth = 0;

protected:
    void runAction(qint16 action) override
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        const QString mine = text;
        raise("Message", {QStringLiteral("start %1 %2").arg(action).arg(mine)});
        // Waits like a receiver request, serving the client meanwhile.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30)
            yield();
        if (action == 3)
            throw std::runtime_error("the receiver said no");
        raise("Done", {action, mine});
        --depth;
    }
    void jobFailed(qint16 action, const QString &error) override
    {
        --depth;
        QueryWorker::jobFailed(action, error);
    }
};

class cEcho : public QueryServer
{
public:
    cEcho() : QueryServer("cEcho")
    {
        addMethod("Initialisieren",
                  [this](const QVariantList &) { setWorker(std::make_unique<EchoWorker>()); });
        addMethod("Destroy", [this](const QVariantList &) { dropWorker(); });
        addMethod("Start", [this](const QVariantList &args) {
            auto &w = worker<EchoWorker>();
            w.text = argText(args, 1);
            w.startAction(argInt16(args, 0));
        });
    }
    EchoWorker *echoWorker() const { return hasWorker() ? &worker<EchoWorker>() : nullptr; }
};

class EchoClient : public QueryServerClient
{
public:
    explicit EchoClient(qhs::component::ComponentPtr object) : QueryServerClient(std::move(object), nullptr)
    {
        connect(this, &QueryServerClient::callFailed, this,
                [this](const QString &method, const QString &) { log << "failed " + method; });
    }
    void Initialisieren() { call("Initialisieren"); }
    void Destroy() { call("Destroy"); }
    void Start(qint16 action, const QString &text) { call("Start", {action, text}); }
    QStringList log;
    std::function<void(const QString &, const QVariantList &)> onEvent;

protected:
    void handleEvent(const QString &name, const QVariantList &args) override
    {
        log << name + " " +
                   (name == "Done" ? args[0].toString() + " " + args[1].toString() : args[0].toString());
        if (onEvent)
            onEvent(name, args);
    }
};

struct Fixture
{
    cEcho *server = new cEcho;
    EchoClient client{ComponentObject::createInProcess(std::unique_ptr<cEcho>(server))};
};

TEST(QueryServerPattern, ALaterStartBeforeTheTickReplacesThePendingJob)
{
    Fixture f;
    f.client.Initialisieren();
    f.client.Start(4, "first");
    f.client.Start(5, "second");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 2; }, 2000));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f.client.log, (QStringList{"Message start 5 second", "Done 5 second"}));
}

TEST(QueryServerPattern, AStartFromAnEventHandlerRunsAfterTheRunningJob)
{
    Fixture f;
    f.client.Initialisieren();
    f.client.onEvent = [&](const QString &name, const QVariantList &args) {
        if (name == "Message" && args[0].toString() == "start 1 a")
            f.client.Start(2, "b"); // arrives while job 1 still waits
    };
    f.client.Start(1, "a");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 4; }, 2000));
    EXPECT_EQ(f.client.log, (QStringList{"Message start 1 a", "Done 1 a", "Message start 2 b", "Done 2 b"}));
    EXPECT_EQ(f.server->echoWorker()->maxDepth, 1);
}

TEST(QueryServerPattern, AFailingJobEndsWithAMessageAndTheServerGoesOn)
{
    Fixture f;
    f.client.Initialisieren();
    f.client.Start(3, "x");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 2; }, 2000));
    EXPECT_EQ(f.client.log.last(), "Message the receiver said no");
    f.client.Start(1, "y");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 4; }, 2000));
    EXPECT_EQ(f.client.log.last(), "Done 1 y");
}

TEST(QueryServerPattern, StartsWithoutAWorkerFailAtTheCaller)
{
    Fixture f;
    f.client.Start(1, "too early");
    f.client.Initialisieren();
    f.client.Destroy();
    f.client.Start(1, "too late");
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f.client.log, (QStringList{"failed Start", "failed Start"}));
}

TEST(QueryServerPattern, ReleasingMidJobStopsTheEvents)
{
    Fixture f;
    f.client.Initialisieren();
    f.client.onEvent = [&](const QString &name, const QVariantList &) {
        if (name == "Message")
            f.client.release();
    };
    f.client.Start(1, "a");
    waitFor([] { return false; }, 200);
    EXPECT_EQ(f.client.log, (QStringList{"Message start 1 a"}));
}

TEST(PluginFileLockTest, OneHolderPerReceiverAcrossProcesses)
{
    const QString path = PluginFileLock::lockFilePath("127.0.0.1");
    EXPECT_FALSE(path.contains("127.0.0.1"));
    {
        PluginFileLock first("127.0.0.1", 100);
        ASSERT_TRUE(first.isLocked());
        // Another process cannot take it while we hold it.
        QProcess other;
        other.start("flock", {"-n", path, "true"});
        ASSERT_TRUE(other.waitForFinished(5000));
        EXPECT_NE(other.exitCode(), 0);
        PluginFileLock otherReceiver("192.168.0.20", 100);
        EXPECT_TRUE(otherReceiver.isLocked());
    }
    QProcess other;
    other.start("flock", {"-n", path, "true"});
    ASSERT_TRUE(other.waitForFinished(5000));
    EXPECT_EQ(other.exitCode(), 0);
}

} // namespace
