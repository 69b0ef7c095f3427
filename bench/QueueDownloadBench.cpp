// Ten 256 KB recordings, each with its event file, downloaded through the download queue (a row
// received leaves its server and session to the next) from a loopback FTP server behind a proxy that holds
// every piece 5 ms each way on every connection, control and data, as a LAN box does, beside `wget -m`
// mirroring the same folder through the same proxy. Rows as the recordings list makes them (with the listed
// sizes) and as a queue file gives them (without), side by side in each round. The server answers SIZE, so a
// queue file's later rows measure by the first row's listing beside their own SIZE answers and read none; the
// goal for both is at most 1.3x wget's time on a quiet machine.
#include "bench/FtpPeerProcess.h"
#include "bench/LatencyProxy.h"
#include "bench/QtBenchMain.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/LanguageId.h"
#include "core/settings/ProgramState.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadQueue.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using namespace qhs::recordings;

constexpr int kRecordings = 10;
constexpr qint64 kSize = 256 * 1024;
constexpr qint64 kEventSize = 300;

QTemporaryDir *g_root = nullptr;
quint16 g_proxyPort = 0;
double g_wgetMs = 0, g_listedMs = 0, g_unlistedMs = 0;
int g_rounds = 0;

QString recording(int i)
{
    return QStringLiteral("Recording %1").arg(i);
}

// The queue's rows downloaded one after another into a fresh folder, as the recordings list queues
// them or read back from a queue file; the time to the last row's end.
double RunQueue(bool listedSizes)
{
    QTemporaryDir target;
    QWidget window;
    qhs::ui::Grid grid;
    AddQueueColumns(grid);
    DownloadQueue queue(grid, &window);
    for (int i = 0; i < kRecordings; ++i) {
        const QString name = recording(i) + QStringLiteral(".ts");
        queue.AddDownloadQueue(
            name, QStringLiteral("256.00 KB"), QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/") + name,
            target.filePath(name), 1, kSize, QStringLiteral("%1 e%2").arg(kSize).arg(kEventSize));
    }
    // A queue file keeps no listed sizes: its rows are read back as the user's open does.
    if (!listedSizes) {
        QString error;
        const QString file = target.filePath(QStringLiteral("queue.que"));
        if (!WriteQueueFile(grid, file, error))
            return -1;
        grid.Clear();
        if (!LoadQueueFile(grid, file, error))
            return -1;
    }
    QElapsedTimer clock;
    clock.start();
    queue.StartMovieDownload(1);
    const auto ended = [&] {
        for (int row = 1; row <= grid.Rows(); ++row) {
            const QString action = grid.CellValue(row, QueueColumn::Action).toString();
            if (action != QLatin1String("3") && action != QLatin1String("4"))
                return false;
        }
        return true;
    };
    while (!ended() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    for (int row = 1; row <= grid.Rows(); ++row)
        if (grid.CellValue(row, QueueColumn::Action).toString() != QLatin1String("4"))
            return -1;
    return ms;
}

double RunWget()
{
    QTemporaryDir target;
    QElapsedTimer clock;
    clock.start();
    // Active mode, as the download server uses it: its data connections go through the proxy too.
    const int code =
        QProcess::execute(QStringLiteral("wget"),
                          {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("--no-passive-ftp"),
                           QStringLiteral("-nH"), QStringLiteral("-P"), target.path(),
                           QStringLiteral("ftp://root:dreambox@127.0.0.1:%1/hdd/movie/").arg(g_proxyPort)});
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return code == 0 ? ms : -1;
}

void BM_Round(benchmark::State &state)
{
    for (auto _ : state) {
        const double wget = RunWget();
        const double listed = RunQueue(true);
        const double unlisted = RunQueue(false);
        if (wget < 0 || listed < 0 || unlisted < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        g_wgetMs += wget;
        g_listedMs += listed;
        g_unlistedMs += unlisted;
        ++g_rounds;
        state.SetIterationTime((wget + listed + unlisted) / 1000.0);
        state.counters["wget_ms"] = wget;
        state.counters["queue_ms"] = listed;
        state.counters["queue_without_sizes_ms"] = unlisted;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QHS_LANGUAGES_DIR"))
        qputenv("QHS_LANGUAGES_DIR", QHS_BENCH_SOURCE_DIR "/languages");
    QTemporaryDir root;
    g_root = &root;
    QDir(root.path()).mkpath(QStringLiteral("hdd/movie"));
    for (int i = 0; i < kRecordings; ++i) {
        QFile ts(root.path() + QStringLiteral("/hdd/movie/") + recording(i) + QStringLiteral(".ts"));
        QFile eit(root.path() + QStringLiteral("/hdd/movie/") + recording(i) + QStringLiteral(".eit"));
        if (!ts.open(QIODevice::WriteOnly) || !eit.open(QIODevice::WriteOnly))
            return 1;
        ts.write(QByteArray(kSize, char('a' + i)));
        eit.write(QByteArray(kEventSize, char('e')));
    }
    QProcess server;
    const quint16 ftpPort = bench::StartFtpPeer(server, root.path());
    if (ftpPort == 0)
        return 1;
    // Below 32768: the queue's port setting is a 16-bit number.
    bench::LatencyProxy proxy(ftpPort, std::chrono::milliseconds(5), 31000 + quint16(::getpid() % 1000));
    // Each connection also costs the handshake a LAN box's connection does: the program may open more
    // of them than wget (a session where a row's could not be kept), as it would on the real network.
    proxy.holdConnects(true);
    g_proxyPort = proxy.port();
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(g_proxyPort));

    const int result = RunWidgetBenchmarks(argc, argv, [] {
        qhs::component::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        qhs::LanguageId = QStringLiteral("Resource.English");
        auto profile = std::make_shared<qhs::cProfiles>();
        profile->IP = QStringLiteral("127.0.0.1");
        profile->UserName = QStringLiteral("root");
        profile->Passwort = QStringLiteral("dreambox");
        qhs::CurrentProfile = profile;
        RunQueue(true); // the first server program start, outside the figures
    });
    server.closeWriteChannel();
    server.waitForFinished(3000);
    if (g_rounds > 0 && g_wgetMs > 0)
        std::printf("%d x 256 KB with event files over %d rounds: wget -m %.0f ms, queue %.0f ms (%.2fx), "
                    "queue without listed sizes %.0f ms (%.2fx); goal: at most 1.30x each\n",
                    kRecordings, g_rounds, g_wgetMs / g_rounds, g_listedMs / g_rounds, g_listedMs / g_wgetMs,
                    g_unlistedMs / g_rounds, g_unlistedMs / g_wgetMs);
    return result;
}

BENCHMARK(BM_Round)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
