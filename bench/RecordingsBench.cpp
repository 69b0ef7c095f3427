// The recordings view's bulk paths: a fill of 1,000 recordings (two MDTM each over loopback from
// the simulated receiver's FTP server) to the last row, and 2,000 queue rows added, cleaned up,
// saved and loaded.
#include "bench/QtBenchMain.h"
#include "core/helpers/ByteText.h"
#include "core/settings/ProgramState.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadQueue.h"
#include "recordings/MovieColumns.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFile.h"
#include "recordings/RecordingsList.h"
#include "tests/support/SimulatedReceiver.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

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

void BM_FillOf1000Recordings(benchmark::State &state)
{
    testsupport::SimulatedReceiver receiver;
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver.ftpPort()));
    auto profile = std::make_shared<qhs::cProfiles>();
    profile->IP = receiver.host();
    profile->UserName = receiver.user();
    profile->Passwort = receiver.password();
    qhs::CurrentProfile = profile;
    // No event files: every row asks twice.
    QByteArray services("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movies>");
    QByteArray listing("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<directory path=\"/hdd/movie\">\n");
    for (int i = 0; i < 1000; ++i) {
        const QByteArray name = "Recording " + QByteArray::number(i);
        QFile file(receiver.localPath(QStringLiteral("/hdd/movie/")) + QString::fromLatin1(name) + ".ts");
        file.open(QIODevice::WriteOnly);
        file.resize(1000 + i);
        file.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 3600LL),
                         QFileDevice::FileModificationTime);
        services += "\n<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/" + name + ".ts</reference><name>" +
                    name + "</name></service>";
        listing += "\t<object type=\"file\" name=\"" + name + ".ts\" size=\"" + QByteArray::number(1000 + i) +
                   "\"/>\n";
    }
    services += "\n</movies>";
    listing += "</directory>";
    qhs::ui::Grid grid;
    AddMovieColumns(grid);
    RecordingsList list(grid);
    list.CreateServer = [&] {
        return std::make_unique<qhs::wendmoor::WendmoorClient>(
            qhs::component::ComponentObject::createInProcess(std::make_unique<PreparedWendmoor>(
                qhs::ByteText::FromBytes(services), qhs::ByteText::FromBytes(listing))));
    };
    bool ended = false;
    QObject::connect(&list, &RecordingsList::FetchEnded, [&] { ended = true; });
    for (auto _ : state) {
        ended = false;
        list.GetMovieList();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (grid.Rows() != 1000 || grid.CellValue(1000, DateColumn()).toString() == QLatin1String("n/a"))
        state.SkipWithError("the fill did not reach the last row with its date");
    state.counters["rows"] = grid.Rows();
}
BENCHMARK(BM_FillOf1000Recordings)->Unit(benchmark::kMillisecond)->Iterations(3);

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

} // namespace

int main(int argc, char **argv)
{
    // The simulated receiver is found through the source folder.
    if (qEnvironmentVariableIsEmpty("QHS_SOURCE_DIR"))
        qputenv("QHS_SOURCE_DIR", QHS_BENCH_SOURCE_DIR);
    return RunWidgetBenchmarks(argc, argv);
}
