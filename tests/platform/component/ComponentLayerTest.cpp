// The component layer over a real pipe to the test server program, and in-process.
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/component/ProcessObject.h"
#include "tests/platform/component/TestServerObject.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/StallProbe.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace qhs::component;

namespace {

struct Recorded
{
    QString name;
    QVariantList args;
};

// Records everything a component object reports.
class Recorder : public QObject
{
public:
    explicit Recorder(ComponentObject *object)
    {
        connect(object, &ComponentObject::event, this, [this](const QString &name, const QVariantList &args) {
            events.push_back({name, args});
        });
        connect(object, &ComponentObject::callFailed, this,
                [this](const QString &method, const QString &message) {
                    callFailures.push_back(method + ": " + message);
                });
        connect(object, &ComponentObject::failed, this,
                [this](const QString &message) { failures.push_back(message); });
    }
    std::vector<Recorded> events;
    QStringList callFailures;
    QStringList failures;
};

using testsupport::waitFor;

// True once the process no longer exists (reaped, so no zombie is left).
bool processGone(qint64 pid)
{
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// A client object like a combo box: a list of entries.
class FakeList : public AutomationObject
{
public:
    QVariant invoke(const QString &member, const QVariantList &args) override
    {
        if (member == "AddItem") {
            items.append(args.value(0).toString());
            return {};
        }
        if (member == "ListCount")
            return int(items.size());
        throw ComponentError("FakeList has no member " + member);
    }
    QStringList items;
};

class ComponentLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setProgramFolder(testsupport::binDir());
        registerServerProgram("QhsTestServer", "qhs-component-testserver");
        registerServerProgram("QhsTestGarbage", "qhs-component-testserver");
        registerServerProgram("QhsTestStall", "qhs-component-testserver");
        registerServerProgram("QhsTestSlowSender", "qhs-component-testserver");
        registerServerProgram("QhsTestBusyForever", "qhs-component-testserver");
        registerServerProgram("QhsTestMissing", "qhs-component-no-such-program");
    }

    qint64 serverPid(ComponentObject &object, Recorder &recorder)
    {
        object.call("Pid");
        EXPECT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
        return recorder.events.empty() ? 0 : recorder.events.back().args.value(0).toLongLong();
    }
};

TEST_F(ComponentLayer, RoundTripKeepsEveryArgumentTypeInBothHostings)
{
    const QVariantList args{QString("Grüße & 100%"),
                            QVariant::fromValue(qint16(-1)),
                            true,
                            2000000000,
                            QStringList{"a", "", "c"},
                            QByteArray("\x00\xff", 2),
                            QVariant(QString())};
    for (bool outOfProcess : {true, false}) {
        SCOPED_TRACE(outOfProcess ? "out of process" : "in process");
        auto object = outOfProcess
                          ? ComponentObject::createOutOfProcess("QhsTestServer")
                          : ComponentObject::createInProcess(std::make_unique<testserver::QhsTestServer>());
        Recorder recorder(object.get());
        object->call("Echo", args);
        ASSERT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
        EXPECT_EQ(recorder.events[0].name, "Echoed");
        EXPECT_EQ(recorder.events[0].args, args);
        EXPECT_EQ(recorder.events[0].args[1].metaType(), QMetaType::fromType<qint16>());

        object->call("NoSuchMethod", {1});
        ASSERT_TRUE(waitFor([&] { return !recorder.callFailures.empty(); }));
        EXPECT_TRUE(recorder.callFailures[0].startsWith("NoSuchMethod: Unknown method"));
        EXPECT_TRUE(recorder.failures.empty());
    }
}

TEST_F(ComponentLayer, ThousandRapidCallsAndEventsKeepTheirOrder)
{
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder recorder(object.get());
    for (int i = 0; i < 1000; ++i)
        object->call("Seq", {i});
    object->call("Burst", {1000});
    ASSERT_TRUE(waitFor([&] { return recorder.events.size() == 2000; })) << recorder.events.size();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(recorder.events[i].name, "Seq");
        ASSERT_EQ(recorder.events[i].args.value(0).toInt(), i);
        ASSERT_EQ(recorder.events[1000 + i].name, "Tick");
        ASSERT_EQ(recorder.events[1000 + i].args.value(0).toInt(), i);
    }
    EXPECT_TRUE(recorder.failures.empty());
}

TEST_F(ComponentLayer, ServerCallsBackIntoAClientObject)
{
    auto list = std::make_shared<FakeList>();
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder recorder(object.get());
    object->call("CallClient", {toVariant(list), "AddItem", QVariantList{"Das Erste"}});
    object->call("CallClient", {toVariant(list), "AddItem", QVariantList{"ZDF"}});
    object->call("CallClient", {toVariant(list), "ListCount", QVariantList{}});
    object->call("CallClient", {toVariant(list), "Explode", QVariantList{}});
    ASSERT_TRUE(waitFor([&] { return recorder.events.size() == 4; }));
    EXPECT_EQ(list->items, (QStringList{"Das Erste", "ZDF"}));
    EXPECT_EQ(recorder.events[2].name, "ClientAnswered");
    EXPECT_EQ(recorder.events[2].args.value(0).toInt(), 2);
    EXPECT_EQ(recorder.events[3].name, "ClientFailed");
    EXPECT_TRUE(recorder.events[3].args.value(0).toString().contains("no member Explode"));
}

// How fast a failure shows is measured in bench_component; here only that it shows.
TEST_F(ComponentLayer, ServerKilledMidJobIsAFailure)
{
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder recorder(object.get());
    const qint64 pid = serverPid(*object, recorder);
    ASSERT_GT(pid, 0);
    object->call("StartJob", {5000});
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return !recorder.failures.empty(); }));
    EXPECT_FALSE(object->isAlive());
    object->call("Echo", {1}); // ignored, no crash
    EXPECT_TRUE(waitFor([&] { return processGone(pid); })) << "zombie left";
    EXPECT_EQ(recorder.failures.size(), 1);
}

TEST_F(ComponentLayer, ReleasingMidJobEndsTheServerAndNoEventFollows)
{
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder recorder(object.get());
    const qint64 pid = serverPid(*object, recorder);
    ASSERT_GT(pid, 0);
    object->call("StartJob", {300});
    object->release();
    EXPECT_TRUE(waitFor([&] { return processGone(pid); })) << "server still there";
    waitFor([] { return false; }, 500);
    EXPECT_EQ(recorder.events.size(), 1u); // only the Pid answer
    EXPECT_TRUE(recorder.failures.empty());
}

TEST_F(ComponentLayer, BrokenServersAreFailures)
{
    for (const char *classId : {"QhsTestGarbage", "QhsTestStall", "QhsTestMissing"}) {
        SCOPED_TRACE(classId);
        auto object = ComponentObject::createOutOfProcess(classId);
        Recorder recorder(object.get());
        const qint64 pid = object->serverProcessId();
        object->call("Echo", {1});
        ASSERT_TRUE(waitFor([&] { return !recorder.failures.empty(); }));
        EXPECT_TRUE(recorder.events.empty());
        if (pid > 0) {
            EXPECT_TRUE(waitFor([&] { return processGone(pid); })) << "zombie left";
        }
    }
}

TEST_F(ComponentLayer, ServerCrashIsReportedOnce)
{
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder recorder(object.get());
    object->call("Echo", {"before"});
    object->call("Crash");
    ASSERT_TRUE(waitFor([&] { return !recorder.failures.empty(); }));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].args.value(0).toString(), "before");
    waitFor([] { return false; }, 200);
    EXPECT_EQ(recorder.failures.size(), 1);
}

// A page of many megabytes arrives whole between the events around it while the client's event loop
// keeps running, and a server that ends right after sending it is reported after it.
TEST_F(ComponentLayer, ALargeEventKeepsItsPlaceAndTheClientAnswering)
{
    constexpr int Size = 30 * 1024 * 1024;
    auto object = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder recorder(object.get());
    testsupport::StallProbe probe;
    object->call("Echo", {"before"});
    object->call("Large", {Size});
    object->call("Echo", {"after"});
    object->call("Crash");
    ASSERT_TRUE(waitFor([&] { return !recorder.failures.empty(); }, 60000));
    EXPECT_LT(probe.longestStallMs(), testsupport::StallProbe::BoundMs());
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0].args.value(0).toString(), "before");
    EXPECT_EQ(recorder.events[1].name, "Large");
    EXPECT_EQ(recorder.events[1].args.value(0).toString().size(), Size);
    EXPECT_EQ(recorder.events[2].args.value(0).toString(), "after");
    waitFor([] { return false; }, 200);
    EXPECT_EQ(recorder.failures.size(), 1);
}

// A server that sends nothing for seconds in the middle of a message, busy as on a loaded machine,
// has not stalled: its events all arrive, and its crash is reported after them.
TEST_F(ComponentLayer, EveryEventOfAServerBusyMidMessageArrivesBeforeItsEnd)
{
    auto object = ComponentObject::createOutOfProcess("QhsTestSlowSender");
    Recorder recorder(object.get());
    ASSERT_TRUE(waitFor([&] { return !recorder.failures.empty(); }, 60000));
    ASSERT_EQ(recorder.events.size(), 3u) << qPrintable(recorder.failures.join('\n'));
    EXPECT_EQ(recorder.events[0].args.value(0).toString(), "before");
    EXPECT_EQ(recorder.events[1].args.value(0).toString().size(), 1 << 20);
    EXPECT_EQ(recorder.events[2].args.value(0).toString(), "after");
    EXPECT_EQ(object->failure(), ComponentObject::Failure::Crashed);
}

// A server that works on without end in the middle of a message is ended once it has added nothing
// to it for the no-progress limit, and reported after the events it sent before.
TEST_F(ComponentLayer, AServerBusyMidMessageWithoutProgressIsEndedAndReported)
{
    ASSERT_EQ(noProgressLimitMs(), DefaultNoProgressLimitMs);
    setNoProgressLimitMs(1500);
    const auto restore = qScopeGuard([] { setNoProgressLimitMs(DefaultNoProgressLimitMs); });
    auto object = ComponentObject::createOutOfProcess("QhsTestBusyForever");
    Recorder recorder(object.get());
    const qint64 pid = object->serverProcessId();
    ASSERT_GT(pid, 0);
    object->call("Echo", {1});
    ASSERT_TRUE(waitFor([&] { return !recorder.failures.empty(); }));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].args.value(0).toString(), "before");
    EXPECT_EQ(object->failure(), ComponentObject::Failure::Lost);
    EXPECT_FALSE(object->isAlive());
    EXPECT_TRUE(waitFor([&] { return processGone(pid); })) << "server still there";
}

// Started by hand, without "--component <class id>", a server program says who starts it and ends
// with 2 instead of waiting for a client on its standard input (which stays open here).
void expectRefusedByHand(const QString &name, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    SCOPED_TRACE((name + ' ' + arguments.join(' ')).toStdString());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(testsupport::binDir() + '/' + name, arguments);
    ASSERT_TRUE(process.waitForStarted());
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the server waited instead of ending";
        return;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.startsWith(name + ": ")) << said.toStdString();
    EXPECT_TRUE(said.contains("started by QuillhavenSuite")) << said.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

TEST(ComponentServerProgram, StartedByHandSaysWhoStartsItAndExitsWith2)
{
    const QList<QStringList> cases = {{},
                                      {"--component"},
                                      {"--component", ""},
                                      {"QhsTestServer"},
                                      {"--help"},
                                      {"--classid", "QhsTestServer"}};
    for (const QStringList &arguments : cases)
        expectRefusedByHand("qhs-component-testserver", arguments);
}

// The suite's server programs say it too where no display is there for their Qt application.
TEST(ComponentServerProgram, TheSuitesServersSayItAlsoWithoutADisplay)
{
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(variable);
    for (const char *program : {"fernlow", "kestrine", "corvath", "wendmoor", "tarnwell", "brackwater"})
        for (const QStringList &arguments : {QStringList{}, QStringList{"--component"}})
            expectRefusedByHand(program, arguments, noDisplay);
}

// A program that ends right after releasing a server (as the program does when its window closes)
// lets the server end first: no process object goes while its process runs, which Qt reports on the
// terminal and answers with a kill. The client half runs in a process of its own.
TEST(ComponentProgramExit, ReleasedServersEndBeforeTheProgramDoes)
{
    const testsupport::OwnTestRun client = testsupport::runOwnTest(
        "QHS_EXIT_CLIENT", QStringLiteral("ComponentProgramExitClient.ReleasesASlowServerAndEnds"));
    ASSERT_TRUE(client.finished);
    const QString &output = client.output;
    ASSERT_EQ(client.exitCode, 0) << qPrintable(output);
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << qPrintable(output);
    EXPECT_FALSE(output.contains("Destroyed while process")) << qPrintable(output);
}

TEST(ComponentProgramExitClient, ReleasesASlowServerAndEnds)
{
    if (!qEnvironmentVariableIsSet("QHS_EXIT_CLIENT"))
        GTEST_SKIP() << "the client half of ReleasedServersEndBeforeTheProgramDoes";
    setProgramFolder(testsupport::binDir());
    registerServerProgram("QhsTestServer", "qhs-component-testserver");
    std::unique_ptr<ComponentObject> object = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder recorder(object.get());
    object->call("EndSlowly", {300});
    object->call("Echo", {1});
    ASSERT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
    object.reset();
}

// Once the program is told to quit, no server object starts: one asked for by a handler that goes on
// after the quit reports that it was not started, and no process of its program runs for it. When
// the loop runs again, the program goes on, and so do its servers. The client half runs in a
// process of its own, since a quit ends this program's spares for good.
TEST(ComponentProgramExit, NoServerStartsOnceTheProgramIsEnding)
{
    const testsupport::OwnTestRun client = testsupport::runOwnTest(
        "QHS_ENDING_CLIENT", QStringLiteral("ComponentProgramExitClient.AsksForAServerAfterTheQuit"));
    ASSERT_TRUE(client.finished);
    ASSERT_EQ(client.exitCode, 0) << qPrintable(client.output);
    EXPECT_TRUE(client.output.contains("[  PASSED  ] 1 test")) << qPrintable(client.output);
}

TEST(ComponentProgramExitClient, AsksForAServerAfterTheQuit)
{
    if (!qEnvironmentVariableIsSet("QHS_ENDING_CLIENT"))
        GTEST_SKIP() << "the client half of NoServerStartsOnceTheProgramIsEnding";
    setProgramFolder(testsupport::binDir());
    registerServerProgram("QhsTestServer", "qhs-component-testserver");
    std::unique_ptr<ComponentObject> late;
    std::unique_ptr<Recorder> recorder;
    QTimer::singleShot(0, [&] {
        QCoreApplication::quit();
        late = ComponentObject::createOutOfProcess("QhsTestServer");
        recorder = std::make_unique<Recorder>(late.get());
        EXPECT_FALSE(late->isAlive());
        EXPECT_EQ(late->serverProcessId(), 0);
        EXPECT_EQ(late->failure(), ComponentObject::Failure::NotStarted);
        // Nor does one hosted here take a call.
        auto here = ComponentObject::createInProcess(std::make_unique<testserver::QhsTestServer>());
        EXPECT_FALSE(here->isAlive());
        EXPECT_EQ(here->failure(), ComponentObject::Failure::NotStarted);
        EXPECT_TRUE(
            testsupport::childCommandLines(QCoreApplication::applicationPid(), "qhs-component-testserver")
                .isEmpty());
    });
    QCoreApplication::exec();
    ASSERT_TRUE(late);
    ASSERT_TRUE(waitFor([&] { return !recorder->failures.empty(); }));
    EXPECT_TRUE(recorder->failures[0].contains("the program is ending")) << qPrintable(recorder->failures[0]);

    auto again = ComponentObject::createOutOfProcess("QhsTestServer");
    Recorder answered(again.get());
    again->call("Echo", {1});
    EXPECT_TRUE(waitFor([&] { return !answered.events.empty(); }));
    EXPECT_TRUE(answered.failures.empty());
}

} // namespace
