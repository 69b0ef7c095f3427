// Downloads a 1 GiB recording from a loopback pyftpdlib server with the raw FTP engine and with
// curl, in the same run, and prints the engine's throughput as a share of curl's.
#include "bench/FtpPeerProcess.h"
#include "transfer/engine/RawFtpEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kSize = Q_INT64_C(1) << 30;
QTemporaryDir *g_folder = nullptr;
quint16 g_port = 0;
double g_engineSeconds = 0; // sums over the rounds at 16,000-byte blocks
double g_curlSeconds = 0;

QString remoteName()
{
    return QStringLiteral("/hdd/movie/bench.ts");
}

void BM_RawFtpEngine(benchmark::State &state)
{
    for (auto _ : state) {
        qhs::transfer::RawFtpEngine engine(nullptr);
        engine.aIP = QStringLiteral("127.0.0.1");
        engine.aPort = QString::number(g_port);
        engine.aLogin = QStringLiteral("root");
        engine.aPassword = QStringLiteral("dreambox");
        engine.giBufferSize = int(state.range(0));
        QFile local(g_folder->filePath(QStringLiteral("engine.ts")));
        ::sync(); // every run starts without the previous run's dirty pages
        QElapsedTimer clock;
        clock.start();
        if (!engine.SockConnect() ||
            !local.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered) ||
            !engine.FTPGetFile(local.fileName(), remoteName(), local, kSize, 1) || local.size() != kSize) {
            state.SkipWithError("engine download failed");
            return;
        }
        local.close();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        if (state.range(0) == 16000)
            g_engineSeconds += seconds;
        QFile::remove(local.fileName());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Curl(benchmark::State &state)
{
    for (auto _ : state) {
        const QString target = g_folder->filePath(QStringLiteral("curl.ts"));
        ::sync();
        QElapsedTimer clock;
        clock.start();
        // Active mode like the engine.
        const int code = QProcess::execute(
            QStringLiteral("curl"),
            {QStringLiteral("-s"), QStringLiteral("-P"), QStringLiteral("127.0.0.1"), QStringLiteral("-o"),
             target, QStringLiteral("ftp://root:dreambox@127.0.0.1:%1%2").arg(g_port).arg(remoteName())});
        if (code != 0 || QFile(target).size() != kSize) {
            state.SkipWithError("curl download failed");
            return;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        g_curlSeconds += seconds;
        state.SetIterationTime(seconds);
        QFile::remove(target);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// Rounds alternate between curl and the engine, so disk and load changes during the run hit
// both alike; the engine runs with the main program's 16,000-byte blocks, then once with the
// largest block.
void registerRounds()
{
    for (int round = 1; round <= 3; ++round) {
        benchmark::RegisterBenchmark(QStringLiteral("curl/round%1").arg(round).toStdString().c_str(), BM_Curl)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(QStringLiteral("engine/round%1").arg(round).toStdString().c_str(),
                                     BM_RawFtpEngine)
            ->Arg(16000)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("engine/largest_block", BM_RawFtpEngine)
        ->Arg(32767)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QTemporaryDir root;
    g_folder = &folder;
    QDir(root.path()).mkpath(QStringLiteral("hdd/movie"));
    {
        // A recording with real bytes in it, written once for both clients.
        QFile recording(root.path() + remoteName());
        if (!recording.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 31) ^ (i >> 9));
        for (qint64 written = 0; written < kSize; written += block.size())
            recording.write(block);
    }
    QProcess server;
    g_port = bench::StartFtpPeer(server, root.path());
    if (g_port == 0)
        return 1;

    registerRounds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    server.closeWriteChannel();
    server.waitForFinished(3000);
    if (g_engineSeconds > 0 && g_curlSeconds > 0)
        std::printf(
            "1 GiB download over all rounds: engine %.0f MB/s, curl %.0f MB/s, engine/curl throughput "
            "ratio %.2f\n",
            3.0 * double(kSize) / 1048576.0 / g_engineSeconds,
            3.0 * double(kSize) / 1048576.0 / g_curlSeconds, g_curlSeconds / g_engineSeconds);
    return 0;
}
