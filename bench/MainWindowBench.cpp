// The main window: start-up from mdStart::Main to the end of the first activation, the whole load,
// a cycle through the five views, and the layout per view at a new window size; then the figures
// with a goal: the start to filled lists and EPG beside libcurl, the idle CPU and the memory with
// live TV.
#include "bench/LatencyProxy.h"
#include "bench/WindowBenchMain.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/SpareProcesses.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/WaitFor.h"
#include "tv/ChannelsView.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <curl/curl.h>
#include <memory>

using namespace qhs;

namespace {

std::unique_ptr<testsupport::SimulatedReceiver> Receiver;

// A data folder as a returning user has it: the language chosen, one profile at the simulated
// receiver, the in-window terminal chosen.
// The one profile, reaching the receiver's web interface at `httpPort`; also the chosen one, as the
// start leaves it, for benchmarks that open the window alone.
void WriteProfile(quint16 httpPort)
{
    ProfileList = std::make_shared<cProfileSettings>();
    CurrentProfile = ProfileList->Add(QStringLiteral("Bench"), Receiver->host(), Receiver->user(),
                                      Receiver->password(), QStringLiteral("23"), QString::number(httpPort));
    testsupport::storeProfiles();
}

void PrepareDataFolder()
{
    component::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    Receiver = std::make_unique<testsupport::SimulatedReceiver>();
    WriteProfile(Receiver->httpPort());
    UserSettings.ExternalTelnet = 2;
    UserSettings.TelnetAutoLogin = 0;
    // Live TV starts when a figure asks for it.
    UserSettings.StartVLCStreamingAfterStarting = 0;
    testsupport::storeAsTheClose(0);
}

// The program's start from mdStart::Main until the TV view's lists and the first channel's EPG are
// filled; null when that took longer than a minute.
std::unique_ptr<frmQuillhavenSuite> StartToListsAndEpg()
{
    std::unique_ptr<frmQuillhavenSuite> window(static_cast<frmQuillhavenSuite *>(
        mdStart::Main([] { return std::make_unique<frmQuillhavenSuite>(); }).release()));
    if (!window || !testsupport::waitFor(
                       [&] {
                           return window->Channels().m_bListsReady && window->grdThisEPG->Rows() > 0 &&
                                  !FirstTVListPending;
                       },
                       60000))
        return nullptr;
    return window;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// Fetches each target (path and query) from the web interface at `port` with libcurl, one after
// another as the program asks them; false when one fails.
bool FetchWithLibcurl(const QStringList &targets, quint16 port)
{
    const std::string login = (Receiver->user() + ":" + Receiver->password()).toStdString();
    for (const QString &target : targets) {
        const std::string url =
            QStringLiteral("http://%1:%2%3").arg(Receiver->host()).arg(port).arg(target).toStdString();
        CURL *curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERPWD, login.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        const bool ok = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
        if (!ok)
            return false;
    }
    return true;
}

// The start to filled lists and EPG with the receiver 5 ms away each way, beside libcurl fetching
// the pages that start asked for through the same delay, taken in turns: each one's mean, their
// ratio and the goal for the ratio.
void BM_StartUpBesideLibcurlAt5msEachWay(benchmark::State &state)
{
    bench::LatencyProxy proxy(Receiver->httpPort(), std::chrono::milliseconds(5));
    WriteProfile(proxy.port());
    const auto restore = qScopeGuard([] { WriteProfile(Receiver->httpPort()); });
    QElapsedTimer clock;
    double startMs = 0;
    double libcurlMs = 0;
    // Where the start's time goes: until the receiver's first request (the window's build and the
    // TV-list server's start), and from there to the filled lists and EPG (the request chain).
    double firstRequestMs = 0;
    double chainMs = 0;
    QStringList targets;
    for (auto _ : state) {
        Receiver->clearRequests();
        // Every start finds what a new program finds: no spare process left by the one before.
        component::keepSpareProcesses(false);
        component::keepSpareProcesses(true);
        const double wallStart = double(QDateTime::currentMSecsSinceEpoch());
        clock.start();
        std::unique_ptr<frmQuillhavenSuite> window = StartToListsAndEpg();
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        startMs += elapsed;
        if (!window) {
            state.SkipWithError("the TV view did not fill");
            break;
        }
        state.PauseTiming();
        targets = Receiver->httpTargets();
        const QList<QJsonObject> requests = Receiver->httpRequests();
        const double firstRequest =
            requests.isEmpty() ? elapsed : requests.first().value("time").toDouble() * 1000 - wallStart;
        firstRequestMs += firstRequest;
        chainMs += elapsed - firstRequest;
        window.reset();
        state.ResumeTiming();
        clock.start();
        if (!FetchWithLibcurl(targets, proxy.port()))
            state.SkipWithError("a direct fetch failed");
        libcurlMs += double(clock.nsecsElapsed()) / 1e6;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["start_ms"] = startMs / n;
    state.counters["libcurl_ms"] = libcurlMs / n;
    state.counters["first_request_ms"] = firstRequestMs / n;
    state.counters["chain_ms"] = chainMs / n;
    state.counters["ratio"] = libcurlMs > 0 ? startMs / libcurlMs : 0;
    state.counters["goal"] = 1.5;
    state.counters["pages"] = double(targets.size());
}
BENCHMARK(BM_StartUpBesideLibcurlAt5msEachWay)->Unit(benchmark::kMillisecond)->Iterations(5);

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The share of a core the program takes with its window open and nothing to do, over ten seconds
// after the start has settled: as the start leaves it, where the logo in sight moves 12.5 times a
// second, and minimised, where the logo rests (goal: about none).
void BM_IdleCpuWithTheWindowOpen(benchmark::State &state)
{
    std::unique_ptr<frmQuillhavenSuite> window = StartToListsAndEpg();
    if (!window) {
        state.SkipWithError("the TV view did not fill");
        return;
    }
    testsupport::settle(2000);
    const auto idleShare = [] {
        const double before = ProcessCpuSeconds();
        QEventLoop idle;
        QTimer::singleShot(10000, &idle, &QEventLoop::quit);
        idle.exec();
        return (ProcessCpuSeconds() - before) * 10;
    };
    double percent = 0;
    double stillPercent = 0;
    for (auto _ : state) {
        percent = idleShare();
        // Minimised, the logo rests: nothing is left that needs to run.
        window->showMinimized();
        testsupport::settle(1000);
        stillPercent = idleShare();
        window->showNormal();
    }
    state.counters["cpu_percent"] = percent;
    state.counters["cpu_percent_logo_still"] = stillPercent;
    // The goal is for the window at rest with the logo still; the logo in sight is an animation of
    // 12.5 frames a second, each a paint.
    state.counters["goal_logo_still"] = 0.1;
}
BENCHMARK(BM_IdleCpuWithTheWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

bool StreamRequested()
{
    for (const QJsonObject &entry : Receiver->requests())
        if (entry.value("proto").toString() == "stream")
            return true;
    return false;
}

// Resident memory of a process in MB, 0 when it is gone.
double ResidentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The program's resident memory five seconds into live TV (goal: under 80 MB). The program itself,
// in a process of its own as the user starts it: measured in this process, the figure carried what
// the benchmarks before it had left (8-10 MB more).
void BM_MemoryWithLiveTv(benchmark::State &state)
{
    UserSettings.StartVLCStreamingAfterStarting = 1;
    testsupport::storeAsTheClose(0);
    const auto restore = qScopeGuard([] {
        UserSettings.StartVLCStreamingAfterStarting = 0;
        testsupport::storeAsTheClose(0);
    });
    double megabytes = 0;
    for (auto _ : state) {
        Receiver->clearRequests();
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quillhavensuite"), {});
        const auto end = qScopeGuard([&] {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        });
        if (!program.waitForStarted(10000)) {
            state.SkipWithError("the program did not start");
            break;
        }
        // The player has asked for the stream the receiver named.
        if (!testsupport::waitFor([] { return StreamRequested(); }, 60000)) {
            state.SkipWithError("live TV did not play");
            break;
        }
        testsupport::settle(5000);
        megabytes = ResidentMegabytes(program.processId());
        if (program.state() != QProcess::Running)
            state.SkipWithError("the program ended during live TV");
    }
    state.counters["rss_mb"] = megabytes;
    state.counters["goal"] = 80;
}
BENCHMARK(BM_MemoryWithLiveTv)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartToFirstActivation(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = mdStart::Main([] { return std::make_unique<frmQuillhavenSuite>(); });
        while (FirstActivatePending)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstActivation)->Unit(benchmark::kMillisecond);

void BM_MainWindowLoad(benchmark::State &state)
{
    for (auto _ : state) {
        FirstActivatePending = true;
        frmQuillhavenSuite window;
        benchmark::DoNotOptimize(window.cReBarHaupt);
    }
    FirstActivatePending = false;
}
BENCHMARK(BM_MainWindowLoad)->Unit(benchmark::kMillisecond);

// A dialog that a view opens while the benchmark runs would wait for a click for ever: it is closed
// and its text kept, so the run ends and says why.
class ModalDialogWatch
{
public:
    ModalDialogWatch()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (m_text.isEmpty()) {
                const auto *box = qobject_cast<QMessageBox *>(modal);
                m_text = box ? box->text() : modal->windowTitle();
                if (m_text.isEmpty())
                    m_text = QStringLiteral("a dialog");
            }
            modal->close();
        });
        m_timer.start();
    }
    const QString &text() const { return m_text; }

private:
    QTimer m_timer;
    QString m_text;
};

// One round through the recordings, timer, screenshot, telnet and TV views.
void BM_FiveViewCycle(benchmark::State &state)
{
    FirstActivatePending = true;
    frmQuillhavenSuite window;
    window.resize(1200, 800);
    window.show();
    window.Form_Activate();
    ModalDialogWatch dialogs;
    for (auto _ : state) {
        for (const char *key : {"Marrowby", "TimerManager", "Corvath", "Telnet", "Vistrel"})
            window.cToolbarHaupt->ClickButton(window.cToolbarHaupt->ButtonIndex(QString::fromLatin1(key)));
        if (!dialogs.text().isEmpty())
            break;
    }
    if (!dialogs.text().isEmpty())
        state.SkipWithError(("a view opened a dialog: " + dialogs.text()).toStdString().c_str());
    else if (window.CurrentView != 1)
        state.SkipWithError("the cycle did not end in the TV view");
}
BENCHMARK(BM_FiveViewCycle)->Unit(benchmark::kMillisecond);

void BM_FormResize(benchmark::State &state)
{
    const qint32 view = qint32(state.range(0));
    FirstActivatePending = true;
    frmQuillhavenSuite window;
    window.resize(1000, 700);
    window.show();
    window.Form_Activate();
    for (qint32 v = 1; v <= 5; ++v)
        window.ViewContainer(v)->setVisible(v == view);
    window.CurrentView = view;
    int step = 0;
    for (auto _ : state) {
        // Alternate sizes so every pane really moves.
        window.resize(step % 2 ? 1000 : 1200, step % 2 ? 700 : 800);
        ++step;
        window.Form_Resize();
    }
}
BENCHMARK(BM_FormResize)->DenseRange(1, 5)->ArgName("view")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    const int result = RunWindowBenchmarks(argc, argv, PrepareDataFolder);
    Receiver.reset();
    return result;
}
