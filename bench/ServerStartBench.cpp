// Each server program from its start to its first request (process start, loading, the component
// channel, the start method, the job's first connection), beside a minimal Qt program that starts
// and ends, taken in turns (the order swaps every iteration): each one's mean, their ratio and the
// goal for the ratio. The telnet window server, which shows a window, also beside a minimal Qt
// Widgets program that shows one.
#include "bench/QtBenchMain.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/component/SpareProcesses.h"
#include "tests/support/LoopbackListen.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A loopback port that notes when its first connection arrives and holds every connection until
// it ends, so that no server sees a failure while it is measured.
class FirstConnection
{
public:
    FirstConnection()
    {
        m_listen = testsupport::ListenOnLoopback(16, m_port);
        m_acceptor = std::thread([this] {
            while (!m_stop) {
                pollfd entry{m_listen, POLLIN, 0};
                if (::poll(&entry, 1, 20) <= 0)
                    continue;
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd < 0)
                    continue;
                m_held.push_back(fd);
                if (!m_arrived) {
                    m_at = Clock::now();
                    m_arrived = true;
                }
            }
        });
    }
    ~FirstConnection()
    {
        m_stop = true;
        m_acceptor.join();
        for (const int fd : m_held)
            ::close(fd);
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }
    bool arrived() const { return m_arrived; }
    Clock::time_point at() const { return m_at; }

private:
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_arrived{false};
    Clock::time_point m_at;
    std::vector<int> m_held;
    std::thread m_acceptor;
};

// The server programs by class, each with the calls that start its first request to `port`.
struct Server
{
    const char *classId;
    std::function<void(qhs::component::ComponentObject &, const QString &port, const QString &folder)> start;
};

const QString Host = QStringLiteral("127.0.0.1");
const QString User = QStringLiteral("root");
const QString Password = QStringLiteral("dreambox");

const Server Servers[] = {
    {"cFernlow",
     [](auto &object, const QString &port, const QString &) {
         object.call(QStringLiteral("Initialisieren"),
                     {Host, User, Password, port, QVariant(), QVariant(), QVariant()});
         object.call(QStringLiteral("GetBoxStatus"));
     }},
    {"cKestrine",
     [](auto &object, const QString &port, const QString &) {
         object.call(QStringLiteral("GetEITInfo"),
                     {qint16(0), Host, User, Password, port, QStringLiteral("/hdd/movie/a.eit"),
                      QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/a.ts")});
     }},
    {"cCorvath",
     [](auto &object, const QString &port, const QString &) {
         object.call(QStringLiteral("GetScreenShot"), {qint16(0), Host, User, Password, port, qint32(640)});
     }},
    {"cWendmoor",
     [](auto &object, const QString &port, const QString &) {
         object.call(QStringLiteral("GetMovieList"), {Host, User, Password, port});
     }},
    {"cTarnwell",
     [](auto &object, const QString &port, const QString &folder) {
         object.call(QStringLiteral("Connect"), {Host, User, Password, port, qint16(16)});
         object.call(QStringLiteral("DownLoadFile"),
                     {QStringLiteral("/hdd/movie/a.ts"), folder + QStringLiteral("/a.ts"), qint64(1000),
                      qint16(1), qint16(0)});
     }},
    {"cBrackwater",
     [](auto &object, const QString &port, const QString &) {
         object.call(QStringLiteral("Initialisieren"), {QStringLiteral("Bench"), Host, User, Password, port});
     }},
};

// Runs the event loop until the condition holds or ten seconds have passed; false then.
template <class Condition>
bool waitUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Milliseconds from the server program's start to its first request; -1 when none came.
double StartToFirstRequest(const Server &server, const QString &folder)
{
    FirstConnection receiver;
    // The FTP connections of the servers go to the same port.
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver.port()));
    const Clock::time_point begin = Clock::now();
    auto object = qhs::component::ComponentObject::createOutOfProcess(QString::fromLatin1(server.classId));
    server.start(*object, QString::number(receiver.port()), folder);
    const bool arrived =
        waitUntil([&] { return receiver.arrived() || !object->isAlive(); }) && receiver.arrived();
    // The telnet window outlives its release.
    if (const qint64 pid = object->serverProcessId())
        ::kill(pid_t(pid), SIGKILL);
    object.reset();
    if (!arrived)
        return -1;
    return std::chrono::duration<double, std::milli>(receiver.at() - begin).count();
}

// Milliseconds from the start of a reference program beside this one to its end; -1 when it failed.
double ReferenceProgram(const char *name)
{
    QProcess program;
    QElapsedTimer clock;
    clock.start();
    program.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name), {});
    if (!program.waitForFinished(10000) || program.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// The server beside the reference program, taken in turns.
void ServerBesideReference(benchmark::State &state, const Server &server, const char *reference,
                           const char *referenceName)
{
    state.SetLabel(server.classId);
    QTemporaryDir folder;
    double serverMs = 0;
    double referenceMs = 0;
    bool serverFirst = true;
    for (auto _ : state) {
        for (const bool theServer : {serverFirst, !serverFirst}) {
            const double ms =
                theServer ? StartToFirstRequest(server, folder.path()) : ReferenceProgram(reference);
            if (ms < 0) {
                state.SkipWithError(theServer ? "no request came" : "the reference program failed");
                return;
            }
            (theServer ? serverMs : referenceMs) += ms;
        }
        serverFirst = !serverFirst;
    }
    ReportPairs(state, "server_ms", serverMs, referenceName, referenceMs, 2);
}

void BM_StartToFirstRequestBesideMinimalQt(benchmark::State &state)
{
    ServerBesideReference(state, Servers[state.range(0)], "bench_qt_start_reference", "minimal_qt_ms");
}
BENCHMARK(BM_StartToFirstRequestBesideMinimalQt)
    ->DenseRange(0, int(std::size(Servers)) - 1)
    ->ArgName("server")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The telnet window server loads Qt Widgets to show its window: beside a program that does the same.
void BM_WindowServerBesideMinimalQtWidgets(benchmark::State &state)
{
    for (const Server &server : Servers)
        if (qstrcmp(server.classId, "cBrackwater") == 0)
            ServerBesideReference(state, server, "bench_qt_widgets_start_reference", "minimal_qt_widgets_ms");
}
BENCHMARK(BM_WindowServerBesideMinimalQtWidgets)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        // The programs of this build, or of the build in QHS_BIN_DIR (another version's figures).
        qhs::component::setProgramFolder(qEnvironmentVariable(
            "QHS_BIN_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")));
        // Each figure is a program's own start, not a waiting spare process of it taken.
        qhs::component::keepSpareProcesses(false);
    });
}
