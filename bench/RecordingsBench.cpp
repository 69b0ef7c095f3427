// The recordings view's bulk paths: fills of 10 to 10,000 recordings to the last row's date (dates by
// MDTM from the simulated receiver's FTP server, directly or through a proxy that adds a LAN box's
// latency), the window's stall against an FTP port that never answers, 2,000 queue rows added,
// cleaned up, saved and loaded, and queue files of odd shapes and the most rows opened.
#include "bench/LatencyProxy.h"
#include "bench/QtBenchMain.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/WorkerCall.h"
#include "core/settings/ProgramState.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadQueue.h"
#include "recordings/MovieColumns.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFile.h"
#include "recordings/RecordingsList.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StallProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>

namespace {

using namespace qhs::recordings;

// A recordings-list server answering with prepared documents.
class PreparedWendmoor : public qhs::component::ServerObject
{
public:
    PreparedWendmoor(QString services, QString listing)
        : m_services(std::move(services)), m_listing(std::move(listing))
    {
    }
    QVariant call(const QString &, const QVariantList &) override
    {
        QTimer::singleShot(0, this, [this] {
            raise(QStringLiteral("Fertig"), {m_services, m_listing, false});
        });
        return {};
    }

private:
    QString m_services, m_listing;
};

// The receiver's files and documents of `count` recordings, each with its event file (dates a
// minute apart, so the event file's date is taken).
struct Recordings
{
    QByteArray services;
    QByteArray listing;
};

Recordings MakeRecordings(testsupport::SimulatedReceiver &receiver, int count)
{
    Recordings r;
    r.services = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movies>";
    r.listing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<directory path=\"/hdd/movie\">\n";
    const QString folder = receiver.localPath(QStringLiteral("/hdd/movie/"));
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "Recording " + QByteArray::number(i);
        const QDateTime date = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60LL);
        for (const char *suffix : {".ts", ".eit"}) {
            QFile file(folder + QString::fromLatin1(name + suffix));
            file.open(QIODevice::WriteOnly);
            file.resize(1000 + i);
            file.setFileTime(date, QFileDevice::FileModificationTime);
        }
        r.services += "\n<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/" + name +
                      ".ts</reference><name>" + name + "</name></service>";
        for (const char *suffix : {".ts", ".ts.001", ".eit"})
            r.listing += "\t<object type=\"file\" name=\"" + name + suffix + "\" size=\"" +
                         QByteArray::number(1000 + i) + "\"/>\n";
    }
    r.services += "\n</movies>";
    r.listing += "</directory>";
    return r;
}

void UseReceiver(testsupport::SimulatedReceiver &receiver, quint16 ftpPort)
{
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(ftpPort));
    auto profile = std::make_shared<qhs::cProfiles>();
    profile->IP = receiver.host();
    profile->UserName = receiver.user();
    profile->Passwort = receiver.password();
    qhs::CurrentProfile = profile;
}

void UsePreparedServer(RecordingsList &list, const Recordings &r)
{
    list.CreateServer = [services = qhs::ByteText::FromBytes(r.services),
                         listing = qhs::ByteText::FromBytes(r.listing)] {
        return std::make_unique<qhs::wendmoor::WendmoorClient>(
            qhs::component::ComponentObject::createInProcess(
                std::make_unique<PreparedWendmoor>(services, listing)));
    };
}

// Threads that keep `count` cores busy until the object ends, as other programs do on a loaded
// machine.
class BusyCores
{
public:
    explicit BusyCores(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile quint64 spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// A fill of range(0) recordings to the last row's date, with range(1) ms per direction between
// the program and the receiver's FTP server and range(2) other cores kept busy: the time, the FTP
// commands sent, and the longest time the window's event loop did not run (goal for 10,000 rows:
// under 100 ms at any load). The grid is shown, and the second fill replaces the rows of the first,
// as a reload does.
void BM_FillRecordings(benchmark::State &state)
{
    const int count = int(state.range(0));
    const BusyCores load(int(state.range(2)));
    testsupport::SimulatedReceiver receiver;
    bench::LatencyProxy proxy(receiver.ftpPort(), std::chrono::milliseconds(state.range(1)));
    UseReceiver(receiver, proxy.port());
    const Recordings recordings = MakeRecordings(receiver, count);
    qhs::ui::Grid grid;
    AddMovieColumns(grid);
    grid.resize(1000, 700);
    grid.show();
    RecordingsList list(grid);
    UsePreparedServer(list, recordings);
    bool ended = false;
    QObject::connect(&list, &RecordingsList::FetchEnded, [&] { ended = true; });
    qint64 stall = 0;
    for (auto _ : state) {
        ended = false;
        proxy.resetCommands();
        testsupport::StallProbe probe;
        list.GetMovieList();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        stall = std::max(stall, probe.longestStallMs());
    }
    // Let the session's last commands through the proxy before they are counted.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3 * state.range(1) + 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (grid.Rows() != count || grid.CellValue(count, DateColumn()).toString() == QLatin1String("n/a"))
        state.SkipWithError("the fill did not reach the last row with its date");
    state.counters["rows"] = grid.Rows();
    state.counters["ftp_commands"] = double(proxy.commands());
    state.counters["stall_ms"] = double(stall);
    if (count == 10000)
        state.counters["stall_goal_ms"] = 100;
}
BENCHMARK(BM_FillRecordings)
    ->ArgNames({"rows", "ms_each_way", "busy_cores"})
    ->Args({1000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 0, 7})
    ->Args({10, 5, 0})
    ->Args({100, 5, 0})
    ->Args({1000, 5, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A receiver whose FTP port accepts but never answers: how long the window's event loop stalls
// while the list is fetched and its dates looked up, and how long the rows take to show.
void BM_SilentFtpPortStall(benchmark::State &state)
{
    testsupport::SimulatedReceiver receiver;
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(silent, 4);
    ::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length);
    UseReceiver(receiver, ntohs(address.sin_port));
    const Recordings recordings = MakeRecordings(receiver, 100);
    qhs::ui::Grid grid;
    AddMovieColumns(grid);
    RecordingsList list(grid);
    UsePreparedServer(list, recordings);
    qint64 stall = 0;
    double rowsShownMs = 0;
    for (auto _ : state) {
        testsupport::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        list.GetMovieList();
        while (grid.Rows() < 100 && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        rowsShownMs = double(clock.elapsed());
        // The user waits two seconds, then changes the profile (the lookup ends at once).
        while (clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        list.CancelGetMovieList();
        stall = std::max(stall, probe.longestStallMs());
    }
    ::close(silent);
    state.counters["stall_ms"] = double(stall);
    state.counters["rows_shown_ms"] = rowsShownMs;
}
BENCHMARK(BM_SilentFtpPortStall)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Queue2000RowsAddCleanupSaveLoad(benchmark::State &state)
{
    QTemporaryDir folder;
    QWidget window;
    qhs::ui::Grid grid;
    AddQueueColumns(grid);
    DownloadQueue queue(grid, &window);
    const QString path = folder.filePath(QStringLiteral("bench.que"));
    for (auto _ : state) {
        grid.Clear();
        for (int i = 0; i < 2000; ++i)
            queue.AddDownloadQueue(QStringLiteral("Recording %1.ts").arg(i), QStringLiteral("1.00 GB"),
                                   QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/Recording %1.ts").arg(i),
                                   QStringLiteral("/home/user/Videos/Recording %1.ts").arg(i), 1, 1073741824);
        for (int row = 1; row <= 2000; row += 2)
            grid.SetCellValue(row, QueueColumn::Action, QStringLiteral("4"));
        queue.CleanUpQueue();
        QString error;
        WriteQueueFile(grid, path, error);
        grid.Clear();
        LoadQueueFile(grid, path, error);
    }
    if (grid.Rows() != 1000)
        state.SkipWithError("the queue did not come back with its 1,000 unfinished rows");
}
BENCHMARK(BM_Queue2000RowsAddCleanupSaveLoad)->Unit(benchmark::kMillisecond);

// A queue file's line as this program writes it: a queued row of `name`, into a folder that is there.
QByteArray QueueLine(const QByteArray &name)
{
    const QByteArray s("\\\\\\");
    return s + name + s + "1.00 GB" + s + "1" + s + "192.168.0.9" + s + "/hdd/movie/" + name + s + "/tmp/" +
           name + s.repeated(6) + "1073741824" + s + "root" + s + s + "21" + s + "0" + s +
           "1:0:1:0:0:0:0:0:0:0:/hdd/movie/" + name + s + "0\r\n";
}

// A queue file as this program writes it, of `count` queued rows, each of its own recording.
QByteArray QueueLines(int count)
{
    QByteArray lines("\xEF\xBB\xBF");
    for (int i = 0; i < count; ++i)
        lines += QueueLine("Recording of a long evening " + QByteArray::number(i) + ".ts");
    return lines;
}

// Opens `content`, followed by `zeros` NUL bytes (sparse), as a queue file the way the queue opens
// one: read and judged, and the grid's rows made, on a worker (read_ms), then taken into the grid
// with its painting off on the window's thread: the first time into a fresh grid (window_first_ms)
// and the longest time after, each replacing the rows of the file before (window_ms), and the longest
// hold of the paint that follows (paint_ms). The goal for any file: the window's thread under 100 ms.
// shown_ms is the longest time from the open to the rows painted; the goal for the queue's most rows
// is half a second.
void LoadQueueContent(benchmark::State &state, const QByteArray &content, qint64 zeros = 0)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("odd.que"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.resize(content.size() + zeros);
    file.close();
    qhs::ui::Grid grid;
    AddQueueColumns(grid);
    // Shown, so that the paint and the columns' widening after the take are measured too.
    grid.resize(1000, 600);
    grid.show();
    double readMs = 0, windowMs = 0, windowFirstMs = -1, paintMs = 0, shownMs = 0;
    for (auto _ : state) {
        QElapsedTimer opened;
        opened.start();
        QElapsedTimer clock;
        clock.start();
        QueueFileRows read =
            qhs::CallInWorker([&path, form = QueueRowForm(grid)] { return ReadQueueFile(path, form); });
        readMs = std::max(readMs, clock.nsecsElapsed() / 1e6);
        clock.restart();
        QString error;
        TakeQueueFile(grid, std::move(read), path, error);
        if (windowFirstMs < 0)
            windowFirstMs = clock.nsecsElapsed() / 1e6;
        else
            windowMs = std::max(windowMs, clock.nsecsElapsed() / 1e6);
        testsupport::StallProbe probe;
        QCoreApplication::processEvents();
        shownMs = std::max(shownMs, opened.nsecsElapsed() / 1e6);
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        paintMs = std::max(paintMs, double(probe.longestStallMs()));
    }
    state.counters["rows"] = grid.Rows();
    state.counters["read_ms"] = readMs;
    state.counters["window_first_ms"] = windowFirstMs;
    state.counters["window_ms"] = windowMs;
    // The longest the window's thread was held by what followed the take (the paint, the widening).
    state.counters["paint_ms"] = paintMs;
    state.counters["window_goal_ms"] = 100;
    state.counters["shown_ms"] = shownMs;
}

// A queue file of many lines: 65,536 empty lines, 100,000 short rows of which the queue takes its
// 32,767, the queue's most rows as this program writes them, 100 MB of empty lines, 1 GB of NUL bytes.
void BM_QueueFileManyShortLines(benchmark::State &state)
{
    const QByteArray s("\\\\\\");
    const struct
    {
        const char *name;
        QByteArray content;
        qint64 zeros;
    } cases[] = {
        {"65,536 empty lines", QByteArray("\n").repeated(65536), 0},
        {"100,000 short rows",
         (s + "a.ts" + s + s + "1" + s + s + "/hdd/movie/a.ts" + s + "/home/u/a.ts" + s.repeated(6) + "0\r\n")
             .repeated(100000),
         0},
        {"32,767 rows as written", QueueLines(32767), 0},
        {"100 MB of empty lines", QByteArray("\r\n").repeated(50 * 1024 * 1024), 0},
        {"1 GB of NUL bytes", QByteArray(), qint64(1) << 30},
    };
    const auto &c = cases[state.range(0)];
    LoadQueueContent(state, c.content, c.zeros);
    state.SetLabel(c.name);
}
BENCHMARK(BM_QueueFileManyShortLines)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

// A queue file from anywhere with tens of megabytes in one row, between two good rows: 48 MB of
// separators past a row's cells, a 20 MB name, 20 MB of escapes, a 20 MB last cell. The goal is well
// under a second each (splitting every separator took seconds per 10 MB).
void BM_QueueFileHugeRow(benchmark::State &state)
{
    const QByteArray s("\\\\\\");
    const auto row = [&](const QByteArray &name) { return QueueLine(name); };
    const struct
    {
        const char *name;
        QByteArray line;
    } cases[] = {
        {"48 MB of separators past the cells",
         row("a.ts").replace("0\r\n", "0" + s.repeated(16 * 1024 * 1024) + "\r\n")},
        {"a 20 MB name", row(QByteArray(20 * 1024 * 1024, 'n'))},
        {"20 MB of escapes", row(QByteArray("\\x41").repeated(5 * 1024 * 1024))},
        {"a 20 MB last cell",
         row("a.ts").replace("\\0\r\n", "\\" + QByteArray(20 * 1024 * 1024, '0') + "\r\n")},
    };
    const auto &c = cases[state.range(0)];
    LoadQueueContent(state, "\xEF\xBB\xBF" + row("a.ts") + c.line + row("a.ts"));
    state.SetLabel(c.name);
}
BENCHMARK(BM_QueueFileHugeRow)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The simulated receiver is found through the source folder.
    if (qEnvironmentVariableIsEmpty("QHS_SOURCE_DIR"))
        qputenv("QHS_SOURCE_DIR", QHS_BENCH_SOURCE_DIR);
    return RunWidgetBenchmarks(argc, argv);
}
