// The shared query-server pattern: one pending job, no overlapping jobs, events in order, no worker
// no start, and the plugin files' lock across processes.
#include "core/helpers/mdLanguage.h"
#include "core/settings/LanguageId.h"
#include "servers/common/PluginFileLock.h"
#include "servers/common/QueryServer.h"
#include "servers/common/QueryServerClient.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qhs::servers;
using qhs::component::ComponentObject;

namespace {

using testsupport::waitFor;

// A job that raises "Message" when it starts and "Done" when it ends, and throws for action 3.
// depth counts runAction calls in progress, so a maxDepth above 1 would show that a job started
// inside another job's yield().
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
        // Start writes text before it starts a job, so a Start handled during the yield() loop
        // below would change it. The copy keeps this job's own text in both of its events.
        const QString mine = text;
        raise("Message", {QStringLiteral("start %1 %2").arg(action).arg(mine)});
        // Waits like a receiver request, serving the client meanwhile.
        QElapsedTimer clock;
        clock.start();
        // The 30 ms loop is the window in which the tests send a second Start or release the
        // client while a job runs.
        while (clock.elapsed() < 30)
            yield();
        if (action == 3)
            throw std::runtime_error("the receiver said no");
        raise("Done", {action, mine});
        // Only jobs that return get here. A thrown job skips this decrement, and jobFailed makes
        // up for it.
        --depth;
    }
    // Balances depth for a job that threw, then passes the error to the base class. The
    // failing-job test expects the result as a "Message" of language string 3862 followed by the
    // error text.
    void jobFailed(qint16 action, const QString &error) override
    {
        --depth;
        QueryWorker::jobFailed(action, error);
    }
};

// Initialisieren makes the worker, Destroy drops it, and Start needs it. The tests expect a Start
// outside that span to reach the client as a failed call.
class cEcho : public QueryServer
{
public:
    cEcho() : QueryServer("cEcho")
    {
        addMethod("Initialisieren",
                  [this](const QVariantList &) { setWorker(std::make_unique<EchoWorker>()); });
        addMethod("Destroy", [this](const QVariantList &) { dropWorker(); });
        // The arguments are the action, then the text. The text is set before startAction, so the
        // job reads it when it runs.
        addMethod("Start", [this](const QVariantList &args) {
            auto &w = worker<EchoWorker>();
            w.text = argText(args, 1);
            w.startAction(argInt16(args, 0));
        });
    }
    EchoWorker *echoWorker() const { return hasWorker() ? &worker<EchoWorker>() : nullptr; }
};

// Turns each event into one log line. "Done" lines carry the action and the text, every other
// event only its first argument, and a failed call adds "failed" with the method name.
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
    // Called after the log line is written, so a test can react to an event, for example by
    // starting a job or releasing the client from inside the handler.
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
    // A plain pointer kept for inspection, while the unique_ptr below hands ownership to the
    // in-process object. It is declared first, so it is set before client is built.
    cEcho *server = new cEcho;
    EchoClient client{ComponentObject::createInProcess(std::unique_ptr<cEcho>(server))};
};

TEST(QueryServerPattern, ALaterStartBeforeTheTickReplacesThePendingJob)
{
    Fixture f;
    f.client.Initialisieren();
    f.client.Start(4, "first");
    // Both Starts are queued before the worker's tick, and the expected log holds only job 5: the
    // later call replaced job 4.
    f.client.Start(5, "second");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 2; }));
    // The always-false condition just spends 100 ms, so a late entry from the replaced job would
    // still reach the log before the check.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f.client.log, (QStringList{"Message start 5 second", "Done 5 second"}));
}

TEST(QueryServerPattern, AStartFromAnEventHandlerRunsAfterTheRunningJob)
{
    Fixture f;
    f.client.Initialisieren();
    // The handler fires on job 1's first event, while job 1 is still in its yield loop.
    f.client.onEvent = [&](const QString &name, const QVariantList &args) {
        if (name == "Message" && args[0].toString() == "start 1 a")
            f.client.Start(2, "b"); // arrives while job 1 still waits
    };
    f.client.Start(1, "a");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 4; }));
    EXPECT_EQ(f.client.log, (QStringList{"Message start 1 a", "Done 1 a", "Message start 2 b", "Done 2 b"}));
    // A depth of 1 shows that job 2 waited until job 1 ended, instead of running inside its
    // yield().
    EXPECT_EQ(f.server->echoWorker()->maxDepth, 1);
}

TEST(QueryServerPattern, AFailingJobEndsWithAMessageAndTheServerGoesOn)
{
    Fixture f;
    f.client.Initialisieren();
    f.client.Start(3, "x");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 2; }));
    EXPECT_EQ(f.client.log.last(),
              "Message " + qhs::mdLanguage::LoadLanguageString(3862) + "the receiver said no");
    // A job after the failure still runs to "Done", so the server survived the throw.
    f.client.Start(1, "y");
    ASSERT_TRUE(waitFor([&] { return f.client.log.size() >= 4; }));
    EXPECT_EQ(f.client.log.last(), "Done 1 y");
}

TEST(QueryServerPattern, StartsWithoutAWorkerFailAtTheCaller)
{
    Fixture f;
    // There is no worker before Initialisieren or after Destroy. Initialisieren and Destroy log
    // nothing, so exactly two failures are expected.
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

// A server not started because the program is ending is reported in the refusal's own words, not
// as a program missing from its folder or unable to run. (The quit ends this test program's spares
// for good; none of its tests needs one.)
TEST(QueryServerPattern, AServerRefusedAsTheProgramEndsIsReportedSo)
{
    using qhs::mdLanguage::LoadLanguageString;
    const QString language = qhs::LanguageId;
    // Switched to English so the refusal text can be searched for the English phrase below. The
    // old value is put back after the checks.
    qhs::LanguageId = QStringLiteral("Resource.English");
    const QList<std::pair<QString, qint16>> servers = {{"cFernlow", 3790},
                                                       {"cKestrine", 3791},
                                                       {"cCorvath", 3792},
                                                       {"GetMovieList.cWendmoor", 3793},
                                                       {"Tarnwell.cTarnwell", 3794}};
    std::vector<std::unique_ptr<EchoClient>> clients;
    QList<QStringList> failures(servers.size());
    // Asked for by a handler that goes on after the quit.
    QTimer::singleShot(0, [&] {
        // Quit comes first, so each server below is asked for while the program is already ending,
        // within the same handler.
        QCoreApplication::quit();
        for (const auto &[classId, name] : servers) {
            clients.push_back(std::make_unique<EchoClient>(ComponentObject::createOutOfProcess(classId)));
            // i is captured by value as the index of the client just pushed, so each refusal lands
            // in its own server's list.
            QObject::connect(
                clients.back().get(), &QueryServerClient::serverFailed,
                [&failures, i = clients.size() - 1](const QString &message) { failures[i] << message; });
        }
    });
    QCoreApplication::exec();
    for (int i = 0; i < servers.size(); ++i) {
        SCOPED_TRACE(servers[i].first.toStdString());
        ASSERT_TRUE(waitFor([&] { return !failures[i].isEmpty(); }));
        // Exactly one refusal per server, made from string 3788 with the server's name string
        // filled in.
        EXPECT_EQ(failures[i],
                  QStringList{LoadLanguageString(3788).arg(LoadLanguageString(servers[i].second))});
        EXPECT_TRUE(failures[i][0].contains(QLatin1String("the program is ending")))
            << qPrintable(failures[i][0]);
    }
    qhs::LanguageId = language;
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
        // flock -n gives up at once instead of waiting, so a nonzero exit means this process holds
        // the lock.
        other.start("flock", {"-n", path, "true"});
        ASSERT_TRUE(other.waitForFinished(testsupport::WaitMs));
        EXPECT_NE(other.exitCode(), 0);
        // A different receiver has its own lock, so holding one does not block the other.
        PluginFileLock otherReceiver("192.168.0.20", 100);
        EXPECT_TRUE(otherReceiver.isLocked());
    }
    QProcess other;
    other.start("flock", {"-n", path, "true"});
    ASSERT_TRUE(other.waitForFinished(testsupport::WaitMs));
    EXPECT_EQ(other.exitCode(), 0);
}

// Without a private runtime folder the lock lives in a private folder of the cache folder, never in
// the shared temporary folder, and a link planted at its name is not followed.
TEST(PluginFileLockTest, PrivateFolderAndNoLinks)
{
    QTemporaryDir home;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // With no runtime folder and the cache folder pointed at the temporary folder, the lock has to
    // fall back to the cache folder.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    const QString path = PluginFileLock::lockFilePath("10.0.0.7");
    EXPECT_TRUE(path.startsWith(home.path() + "/QuillhavenSuite/locks/")) << path.toStdString();
    // 0x7777 keeps every permission flag. Only the owner and user bits may remain, so the locks
    // folder is closed to group and others.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                  QFile::ExeUser);

    const QString target = home.filePath("victim");
    // A link is planted where the lock file goes, pointing at a file that does not yet exist. If
    // the lock opened it through the link, victim would appear.
    ASSERT_TRUE(QFile::link(target, path));
    {
        PluginFileLock lock("10.0.0.7", 100);
        EXPECT_FALSE(lock.isLocked());
    }
    EXPECT_FALSE(QFile::exists(target)) << "the link was followed";
    // Once the link is gone, the same lock is granted.
    QFile::remove(path);
    {
        PluginFileLock lock("10.0.0.7", 100);
        EXPECT_TRUE(lock.isLocked());
    }
    // A saved value that is empty is treated as unset when the environment is put back.
    if (cache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", cache);
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace
