// The TV-list server from GetTVList to GetBouquetsResult for a zap page of 2,000 channels, through
// the server program over the pipe, against the same page fetched directly with libcurl.
#include "bench/QtBenchMain.h"
#include "platform/component/ClassRegistry.h"
#include "servers/http/clsPlumweb.h"
#include "servers/tvlist/FernlowClient.h"
#include "servers/tvlist/ReceiverText.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/ZapPageFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <memory>

namespace {

// The receiver of every benchmark here, started by the first that asks for it; stopped, its folder
// and data file removed, before the program ends.
std::unique_ptr<QTemporaryFile> ReceiverData;
std::unique_ptr<testsupport::SimulatedReceiver> Receiver;

testsupport::SimulatedReceiver &receiver()
{
    if (!Receiver) {
        ReceiverData = std::make_unique<QTemporaryFile>();
        ReceiverData->open();
        ReceiverData->write(R"({"tvlist": {"generated_channels": 2000}})");
        ReceiverData->flush();
        testsupport::SimulatedReceiver::Options options;
        options.dataFile = ReceiverData->fileName();
        options.lifetimeSeconds = 600;
        Receiver = std::make_unique<testsupport::SimulatedReceiver>(options);
    }
    return *Receiver;
}

// The TV-list server program with its events counted; fetch() asks for the zap page and waits.
class TvListServer
{
public:
    TvListServer()
    {
        qhs::component::setProgramFolder(QCoreApplication::applicationDirPath() + "/../bin");
        m_server = qhs::fernlow::FernlowClient::create();
        using Client = qhs::fernlow::FernlowClient;
        QObject::connect(m_server.get(), &Client::GetBouquetsResult, [this](const QString &page, qint16) {
            ++m_results;
            m_bytes = page.size();
        });
        QObject::connect(m_server.get(), &Client::ConnectionError,
                         [this](const QString &) { m_failed = true; });
        QObject::connect(m_server.get(), &qhs::servers::QueryServerClient::serverFailed,
                         [this](const QString &) { m_failed = true; });
        m_server->Initialisieren(receiver().host(), receiver().user(), receiver().password(),
                                 QString::number(receiver().httpPort()), nullptr, nullptr, nullptr);
    }

    // False when the server failed.
    bool fetch()
    {
        const int asked = m_results + 1;
        m_server->GetTVList(0, true, 0);
        while (m_results < asked && !m_failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return !m_failed;
    }
    qsizetype pageBytes() const { return m_bytes; }

private:
    std::unique_ptr<qhs::fernlow::FernlowClient> m_server;
    int m_results = 0;
    qsizetype m_bytes = 0;
    bool m_failed = false;
};

void BM_FernlowGetTVListOverThePipe(benchmark::State &state)
{
    TvListServer server;
    for (auto _ : state)
        if (!server.fetch()) {
            state.SkipWithError("the TV-list server failed");
            break;
        }
    state.counters["page_bytes"] = double(server.pageBytes());
}
BENCHMARK(BM_FernlowGetTVListOverThePipe)->Unit(benchmark::kMillisecond);

// The search for the running service's bouquet on a zap page of 8,000 bouquets (goal: well under
// a second; a page re-read per bouquet took 24 s).
void BM_FindServiceIn8000Bouquets(benchmark::State &state)
{
    const QString page = testsupport::ZapPageOf8000Bouquets(false);
    const QString last = testsupport::ZapPageReference(7999, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(qhs::fernlow::FindServiceInBouquet(page, last));
}
BENCHMARK(BM_FindServiceIn8000Bouquets)->Unit(benchmark::kMillisecond);

// The same search on 8,000 arrays that share one closing ");" (271 KB): each array's content runs to
// it, so a copy per array grew with the square of the page (93 s and 2 GB before); goal: well under
// a second.
void BM_FindServiceIn8000ArraysSharingOneClose(benchmark::State &state)
{
    const QString page = testsupport::ZapPageOf8000Bouquets(true);
    state.counters["page_bytes"] = double(page.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(qhs::fernlow::FindServiceInBouquet(page, "1:0:1:ffff:0:0:0:0:0:0:"));
}
BENCHMARK(BM_FindServiceIn8000ArraysSharingOneClose)->Unit(benchmark::kMillisecond);

size_t collect(char *data, size_t size, size_t count, void *out)
{
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

// The zap page fetched directly with libcurl; its size, or -1 when the fetch failed.
qint64 fetchWithLibcurl()
{
    static const std::string url = QStringLiteral("http://%1:%2/body?mode=zap&zapmode=0&zapsubmode=4")
                                       .arg(receiver().host())
                                       .arg(receiver().httpPort())
                                       .toStdString();
    static const std::string login = (receiver().user() + ":" + receiver().password()).toStdString();
    CURL *curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERPWD, login.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    return ok ? qint64(body.size()) : -1;
}

void BM_ZapPageDirectlyWithLibcurl(benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = fetchWithLibcurl();
        if (bytes < 0)
            state.SkipWithError("the direct fetch failed");
    }
    state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_ZapPageDirectlyWithLibcurl)->Unit(benchmark::kMillisecond);

// The same fetch through the suite's HTTP client in this process: the share of the HTTP client in
// the server's time.
void BM_ZapPageWithTheHttpClient(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        qhs::clsPlumweb web;
        web.setIP(receiver().host() + "/body?mode=zap&zapmode=0&zapsubmode=4");
        web.setPort(qint16(receiver().httpPort()));
        web.setUsername(receiver().user());
        web.setPassword(receiver().password());
        bytes = size_t(web.GetUrlText().size());
    }
    state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_ZapPageWithTheHttpClient)->Unit(benchmark::kMillisecond);

// The TV list through the server beside the direct fetch, taken in turns (the order swaps every
// iteration), so a change of the machine's load falls on both: each one's mean, their ratio and
// the goal for the ratio.
void BM_TvListServerBesideLibcurl(benchmark::State &state)
{
    TvListServer server;
    QElapsedTimer clock;
    double serverMs = 0;
    double libcurlMs = 0;
    bool serverFirst = true;
    for (auto _ : state) {
        for (const bool throughServer : {serverFirst, !serverFirst}) {
            clock.start();
            const bool ok = throughServer ? server.fetch() : fetchWithLibcurl() >= 0;
            (throughServer ? serverMs : libcurlMs) += double(clock.nsecsElapsed()) / 1e6;
            if (!ok)
                state.SkipWithError("a fetch failed");
        }
        serverFirst = !serverFirst;
    }
    ReportPairs(state, "server_ms", serverMs, "libcurl_ms", libcurlMs, 1.5);
}
BENCHMARK(BM_TvListServerBesideLibcurl)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    // The simulated receiver is found through the source folder.
    if (qEnvironmentVariableIsEmpty("QHS_SOURCE_DIR"))
        qputenv("QHS_SOURCE_DIR", QHS_BENCH_SOURCE_DIR);
    const int result = RunWidgetBenchmarks(argc, argv);
    Receiver.reset();
    ReceiverData.reset();
    return result;
}
