// Spare server processes with the suite's real server programs: the next object of a program gets
// a process that was already running, a spare that died is never handed out, and no spare outlives
// the program or starts once it began to quit.
#include "platform/component/SpareProcesses.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/component/ServerProcesses.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qhs::component;
using testsupport::waitFor;

namespace {

// The state letter of a process ('Z': ended, not reaped), or 0 when there is no such process.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1).append('?').at(0);
}

// The running children of this process that run `program`.
QSet<qint64> runningChildren(const QString &program)
{
    const QList<qint64> children = testsupport::childCommandLines(::getpid(), program).keys();
    return {children.cbegin(), children.cend()};
}

// The first running child of `program` that is none of `known`, once there is one; 0 after 20 s.
qint64 waitForSpare(const QString &program, const QSet<qint64> &known)
{
    qint64 spare = 0;
    waitFor(
        [&] {
            const QSet<qint64> others = runningChildren(program) - known;
            spare = others.isEmpty() ? 0 : *others.begin();
            return spare != 0;
        },
        20000);
    return spare;
}

// Whether the object's server answers a call (one it rejects, which any server answers).
bool answers(ComponentObject &object)
{
    bool answered = false;
    bool failed = false;
    QObject listening;
    QObject::connect(&object, &ComponentObject::callFailed, &listening, [&] { answered = true; });
    QObject::connect(&object, &ComponentObject::failed, &listening, [&] { failed = true; });
    object.call(QStringLiteral("NoSuchMethod"));
    waitFor([&] { return answered || failed; }, 20000);
    return answered && !failed;
}

const QString Kestrine = QStringLiteral("cKestrine");

class SpareProcesses : public ::testing::Test
{
protected:
    void SetUp() override { setProgramFolder(testsupport::binDir()); }
};

TEST_F(SpareProcesses, TheNextObjectOfAProgramGetsItsWaitingSpareAndANewOneFollows)
{
    // Servers an earlier test released may still be ending.
    const QSet<qint64> before = runningChildren(QStringLiteral("kestrine"));
    ComponentPtr first = ComponentObject::createOutOfProcess(Kestrine);
    ASSERT_TRUE(answers(*first));
    const qint64 spare =
        waitForSpare(QStringLiteral("kestrine"), before + QSet<qint64>{first->serverProcessId()});
    ASSERT_GT(spare, 0);

    ComponentPtr second = ComponentObject::createOutOfProcess(Kestrine);
    EXPECT_EQ(second->serverProcessId(), spare);
    EXPECT_TRUE(answers(*second));
    EXPECT_GT(waitForSpare(QStringLiteral("kestrine"), {first->serverProcessId(), spare}), 0);
}

// A spare expected for the next object starts only once this object's server has answered: the
// start of a process holds this thread for milliseconds, which would hold back the frames just sent
// to the server (the download queue's next row waited for it).
TEST_F(SpareProcesses, ASpareExpectedStartsOnceTheObjectsServerAnswered)
{
    const QSet<qint64> servers = runningChildren(QStringLiteral("kestrine"));
    ComponentPtr first = ComponentObject::createOutOfProcess(Kestrine);
    const QList<qint64> before = testsupport::childProcessIds(::getpid());
    first->expectAnother();
    // No child is new (one that ended meanwhile may be gone).
    const QList<qint64> after = testsupport::childProcessIds(::getpid());
    EXPECT_EQ(QSet<qint64>(after.cbegin(), after.cend()) - QSet<qint64>(before.cbegin(), before.cend()),
              QSet<qint64>());
    ASSERT_TRUE(answers(*first));
    EXPECT_GT(waitForSpare(QStringLiteral("kestrine"), servers + QSet<qint64>{first->serverProcessId()}), 0);
}

// Killed before it is taken, at once before the program's loop could learn of it, or after that:
// the next object still gets a working server, in the second case the spare that replaced it.
TEST_F(SpareProcesses, AKilledSpareIsNeverHandedOut)
{
    // Servers an earlier test released may still be ending.
    QSet<qint64> seen = runningChildren(QStringLiteral("kestrine"));
    for (const bool loopSawIt : {false, true}) {
        SCOPED_TRACE(loopSawIt ? "after the loop saw it" : "at once");
        ComponentPtr first = ComponentObject::createOutOfProcess(Kestrine);
        ASSERT_TRUE(answers(*first));
        seen.insert(first->serverProcessId());
        const qint64 spare = waitForSpare(QStringLiteral("kestrine"), seen);
        ASSERT_GT(spare, 0);
        seen.insert(spare);
        ::kill(pid_t(spare), SIGKILL);
        qint64 replacement = 0;
        if (loopSawIt) {
            replacement = waitForSpare(QStringLiteral("kestrine"), seen);
            ASSERT_GT(replacement, 0);
        } else {
            // Dead, without a turn of the event loop.
            for (int i = 0; i < 5000 && processState(spare) != 'Z' && processState(spare) != 0; ++i)
                QThread::msleep(1);
        }

        ComponentPtr second = ComponentObject::createOutOfProcess(Kestrine);
        EXPECT_NE(second->serverProcessId(), spare);
        if (loopSawIt) {
            EXPECT_EQ(second->serverProcessId(), replacement);
        }
        seen.insert(second->serverProcessId());
        EXPECT_TRUE(answers(*second));
    }
}

// A spare that dies at the moment it is taken, before it answered anything, costs the object nothing:
// a fresh process of the program serves it.
TEST_F(SpareProcesses, ASpareThatDiesAsItIsTakenIsReplacedByAFreshProcess)
{
    const QSet<qint64> before = runningChildren(QStringLiteral("kestrine"));
    ComponentPtr first = ComponentObject::createOutOfProcess(Kestrine);
    ASSERT_TRUE(answers(*first));
    const qint64 spare =
        waitForSpare(QStringLiteral("kestrine"), before + QSet<qint64>{first->serverProcessId()});
    ASSERT_GT(spare, 0);
    // Stopped, it reads nothing of what the new object sends; it runs, so it is handed out.
    ::kill(pid_t(spare), SIGSTOP);
    ComponentPtr second = ComponentObject::createOutOfProcess(Kestrine);
    ASSERT_EQ(second->serverProcessId(), spare);
    ::kill(pid_t(spare), SIGKILL);
    EXPECT_TRUE(answers(*second));
    EXPECT_TRUE(second->isAlive());
    EXPECT_NE(second->serverProcessId(), spare);
    EXPECT_NE(second->serverProcessId(), first->serverProcessId());
}

// What each descriptor of a process refers to ("socket:[123]", "pipe:[45]", a file's path).
QMap<int, QString> descriptors(qint64 pid)
{
    QMap<int, QString> found;
    const QDir folder(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &entry : folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[512] = {};
        if (::readlink(QFile::encodeName(folder.filePath(entry)).constData(), link, sizeof link - 1) > 0)
            found.insert(entry.toInt(), QString::fromLocal8Bit(link));
    }
    return found;
}

// Starts a server and its spare and checks that they hold their channel and standard error and
// nothing else of this program: not a socket, a pipe or a file it opened without close-on-exec (as
// libcurl opens its sockets), which would keep a connection open for the server's life.
void expectServerAndSpareHoldNoneOfTheProgramsDescriptors()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(socket, 1), 0);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const int file = ::open(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), O_RDONLY);
    ASSERT_GE(file, 0);
    // And one at the highest number the descriptor limit allows.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int highest = int(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1;
    ASSERT_EQ(::dup2(pipe[1], highest), highest);
    const QMap<int, QString> mine = descriptors(::getpid());
    // The channels of server processes already running (a spare of an earlier test) are pipes this
    // program shares with them, not descriptors a new server could inherit.
    QSet<QString> channelsBefore;
    for (const qint64 child : testsupport::childCommandLines(::getpid(), QStringLiteral("kestrine")).keys())
        for (const QString &held : descriptors(child))
            if (held.startsWith("pipe:["))
                channelsBefore.insert(held);
    const QStringList opened{mine.value(socket), mine.value(pipe[0]), mine.value(file), mine.value(highest)};
    ASSERT_TRUE(opened[0].startsWith("socket:[")) << qPrintable(opened[0]);

    // Servers of earlier tests may still be ending (the sanitizer build's leak check takes a while),
    // their channel closed: the spare is a process that was not there before.
    QSet<qint64> known = runningChildren(QStringLiteral("kestrine"));
    ComponentPtr object = ComponentObject::createOutOfProcess(Kestrine);
    ASSERT_TRUE(answers(*object));
    known.insert(object->serverProcessId());
    const qint64 spare = waitForSpare(QStringLiteral("kestrine"), known);
    ASSERT_GT(spare, 0);
    for (const qint64 server : {object->serverProcessId(), spare}) {
        SCOPED_TRACE(server == spare ? "spare" : "server");
        const QMap<int, QString> held = descriptors(server);
        ASSERT_TRUE(held.value(0).startsWith("pipe:[")) << qPrintable(held.value(0));
        // Standard output is the channel, or, once the server moved the channel's end off it, where
        // standard error goes (a file when the test's own output goes to one).
        ASSERT_TRUE(held.value(1).startsWith("pipe:[") || held.value(1) == held.value(2))
            << qPrintable(held.value(1));
        EXPECT_EQ(held.value(2), mine.value(2));
        // Anything else that is also this program's is one of these.
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (it.key() <= 2 || it.value() == held.value(0) || it.value() == held.value(1))
                continue;
            EXPECT_FALSE(opened.contains(it.value())) << it.key() << " " << qPrintable(it.value());
            if (it.value().startsWith("socket:[") || it.value().startsWith("pipe:[")) {
                EXPECT_FALSE(mine.values().contains(it.value()) && !channelsBefore.contains(it.value()))
                    << it.key() << " " << qPrintable(it.value());
            }
        }
    }
    ::close(socket);
    ::close(pipe[0]);
    ::close(pipe[1]);
    ::close(file);
    ::close(highest);
}

TEST_F(SpareProcesses, AServerAndItsSpareHoldNoneOfTheProgramsDescriptors)
{
    expectServerAndSpareHoldNoneOfTheProgramsDescriptors();
}

// Where close_range cannot mark the descriptors close-on-exec (a kernel before 5.9 answers ENOSYS,
// 5.9 and 5.10 EINVAL), the child walks them itself: servers and spares still start, hold none of
// the program's descriptors, and the program lives on; so too without /proc (where a server that
// stops in the middle of a message is found by the time alone), and where select and poll tell
// nothing either. This test program runs these tests again in a process of its own with
// close_range failing and the descriptor limit as high as it goes.
TEST(SpareProcessesWithoutCloseRange, ServersAndSparesStartAndHoldNoneOfTheProgramsDescriptors)
{
    const struct
    {
        const char *error;
        bool noProc;
        bool noProbes;
    } cases[] = {
        {"ENOSYS", false, false}, {"EINVAL", false, false}, {"ENOSYS", true, false}, {"ENOSYS", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.error) + (c.noProc ? ", no /proc" : "") +
                     (c.noProbes ? ", no probes" : ""));
        QProcessEnvironment failing;
        failing.insert(QStringLiteral("LD_PRELOAD"), testsupport::libDir() + "/libqhs-close-range-fails.so");
        failing.insert(QStringLiteral("QHS_CLOSE_RANGE_ERRNO"), QString::fromLatin1(c.error));
        if (c.noProc)
            failing.insert(QStringLiteral("QHS_CLOSE_RANGE_NO_PROC"), QStringLiteral("1"));
        if (c.noProbes)
            failing.insert(QStringLiteral("QHS_CLOSE_RANGE_NO_PROBES"), QStringLiteral("1"));
        // In the sanitizer build, the preload comes before the sanitizer's run-time library.
        const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
        failing.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        const testsupport::OwnTestRun program = testsupport::runOwnTest(
            "QHS_CLOSE_RANGE_CLIENT",
            QStringLiteral("SpareProcessesWithoutCloseRangeClient.*:SpareProcesses.*:"
                           "ComponentLayer.RoundTripKeepsEveryArgumentTypeInBothHostings") +
                (c.noProc ? QStringLiteral(":ComponentLayer.BrokenServersAreFailures") : QString()),
            failing);
        ASSERT_TRUE(program.finished) << qPrintable(program.output);
        EXPECT_EQ(program.exitCode, 0) << qPrintable(program.output);
        EXPECT_TRUE(
            program.output.contains("[       OK ] SpareProcessesWithoutCloseRangeClient.CloseRangeFails"))
            << qPrintable(program.output);
        EXPECT_TRUE(program.output.contains(
            "[       OK ] SpareProcesses.AServerAndItsSpareHoldNoneOfTheProgramsDescriptors"))
            << qPrintable(program.output);
        if (!c.noProbes) {
            EXPECT_TRUE(program.output.contains(
                "[       OK ] "
                "SpareProcessesWithoutCloseRangeClient.AServerStartAsksAboutFewDescriptorNumbers"))
                << qPrintable(program.output);
        }
        EXPECT_FALSE(program.output.contains("[  FAILED  ]")) << qPrintable(program.output);
    }
}

TEST(SpareProcessesWithoutCloseRangeClient, CloseRangeFails)
{
    if (!qEnvironmentVariableIsSet("QHS_CLOSE_RANGE_CLIENT"))
        GTEST_SKIP() << "a client half of SpareProcessesWithoutCloseRange";
    const int expected = qEnvironmentVariable("QHS_CLOSE_RANGE_ERRNO") == "EINVAL" ? EINVAL : ENOSYS;
    errno = 0;
    EXPECT_EQ(::close_range(~0U, ~0U, CLOSE_RANGE_CLOEXEC), -1);
    EXPECT_EQ(errno, expected);
    if (qEnvironmentVariableIsSet("QHS_CLOSE_RANGE_NO_PROC")) {
        EXPECT_EQ(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC), -1);
    }
}

// A server start holds the window's thread while its child walks the descriptors: the child asks
// about a few numbers, not each one up to the descriptor limit (a second and more at a limit of a
// million). Counted in the preload, where the child runs in this process's memory (vfork).
TEST(SpareProcessesWithoutCloseRangeClient, AServerStartAsksAboutFewDescriptorNumbers)
{
    if (!qEnvironmentVariableIsSet("QHS_CLOSE_RANGE_CLIENT"))
        GTEST_SKIP() << "a client half of SpareProcessesWithoutCloseRange";
    if (qEnvironmentVariableIsSet("QHS_CLOSE_RANGE_NO_PROBES"))
        GTEST_SKIP() << "without select and poll, the child asks about each number";
    using Count = long (*)();
    const auto childCalls = reinterpret_cast<Count>(::dlsym(RTLD_DEFAULT, "qhsChildDescriptorCalls"));
    ASSERT_NE(childCalls, nullptr);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, limit.rlim_max);
    QProcess process;
    const long before = childCalls();
    ASSERT_TRUE(startServerProgram(process, Kestrine, serverProgramPath(Kestrine)));
    ASSERT_TRUE(process.waitForStarted(20000)) << qPrintable(process.errorString());
    const long asked = childCalls() - before;
    awaitServerEnd(process, ServerEndGraceMs);
    EXPECT_LT(asked, 200) << "descriptor limit " << limit.rlim_cur;
}

// No spare outlives the program, whether it ends by quitting or by its application object going,
// and none starts once it began to quit; Qt reports no process object that went while its process
// ran. The program is a client half of this test run in a process of its own.
TEST(SpareProcessesExit, NoSpareOutlivesTheProgram)
{
    for (const char *client : {"EndsWhileASpareWaits", "QuitsRightAfterAnObjectIsCreated"}) {
        SCOPED_TRACE(client);
        const testsupport::OwnTestRun program = testsupport::runOwnTest(
            "QHS_SPARE_CLIENT", QStringLiteral("SpareProcessesClient.%1").arg(client));
        ASSERT_TRUE(program.finished);
        const QString &output = program.output;
        ASSERT_EQ(program.exitCode, 0) << qPrintable(output);
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << qPrintable(output);
        EXPECT_FALSE(output.contains("Destroyed while process")) << qPrintable(output);
        const auto spares = QRegularExpression("spare (\\d+)").globalMatch(output);
        ASSERT_TRUE(spares.hasNext()) << qPrintable(output);
        for (auto it = spares; it.hasNext();) {
            const qint64 pid = it.next().captured(1).toLongLong();
            EXPECT_TRUE(waitFor([&] { return processState(pid) == 0; })) << pid << " still runs";
        }
    }
}

class SpareProcessesClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QHS_SPARE_CLIENT"))
            GTEST_SKIP() << "a client half of SpareProcessesExit.NoSpareOutlivesTheProgram";
        setProgramFolder(testsupport::binDir());
    }
    // An object of the class whose server answers, and the spare that followed it (printed).
    qint64 objectAndSpare(ComponentPtr &object, const QString &classId, const QString &program)
    {
        object = ComponentObject::createOutOfProcess(classId);
        EXPECT_TRUE(answers(*object));
        const qint64 spare = waitForSpare(program, {object->serverProcessId()});
        std::printf("spare %lld\n", static_cast<long long>(spare));
        std::fflush(stdout);
        return spare;
    }
};

TEST_F(SpareProcessesClient, EndsWhileASpareWaits)
{
    ComponentPtr object;
    ASSERT_GT(objectAndSpare(object, Kestrine, QStringLiteral("kestrine")), 0);
}

TEST_F(SpareProcessesClient, QuitsRightAfterAnObjectIsCreated)
{
    ComponentPtr first;
    const qint64 spare = objectAndSpare(first, Kestrine, QStringLiteral("kestrine"));
    ASSERT_GT(spare, 0);
    // The first object of another program asks for its spare, which would start after the quit.
    ComponentPtr second;
    QTimer::singleShot(0, [&] {
        second = ComponentObject::createOutOfProcess(QStringLiteral("cWendmoor"));
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(waitFor([&] { return processState(spare) == 0; })) << "the spare still runs";
    testsupport::settle(2000);
    EXPECT_EQ(runningChildren(QStringLiteral("wendmoor")), QSet<qint64>{second->serverProcessId()});
}

} // namespace
