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
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace {

testsupport::SimulatedReceiver &receiver()
{
    static testsupport::SimulatedReceiver *shared = [] {
        static QTemporaryFile data;
        data.open();
        data.write(R"({"tvlist": {"generated_channels": 2000}})");
        data.flush();
        testsupport::SimulatedReceiver::Options options;
        options.dataFile = data.fileName();
        options.lifetimeSeconds = 600;
        return new testsupport::SimulatedReceiver(options);
    }();
    return *shared;
}

void BM_FernlowGetTVListOverThePipe(benchmark::State &state)
{
    qhs::component::setProgramFolder(QCoreApplication::applicationDirPath() + "/../bin");
    auto server = qhs::fernlow::FernlowClient::create();
    int results = 0;
    qsizetype bytes = 0;
    bool failed = false;
    QObject::connect(server.get(), &qhs::fernlow::FernlowClient::GetBouquetsResult,
                     [&](const QString &page, qint16) {
                         ++results;
                         bytes = page.size();
                     });
    QObject::connect(server.get(), &qhs::fernlow::FernlowClient::ConnectionError,
                     [&](const QString &) { failed = true; });
    QObject::connect(server.get(), &qhs::servers::QueryServerClient::serverFailed,
                     [&](const QString &) { failed = true; });
    server->Initialisieren(receiver().host(), receiver().user(), receiver().password(),
                           QString::number(receiver().httpPort()), nullptr, nullptr, nullptr);
    int asked = 0;
    for (auto _ : state) {
        server->GetTVList(0, true, 0);
        ++asked;
        while (results < asked && !failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (failed)
            break;
    }
    if (failed)
        state.SkipWithError("the TV-list server failed");
    state.counters["page_bytes"] = double(bytes);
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

void BM_ZapPageDirectlyWithLibcurl(benchmark::State &state)
{
    const std::string url = QStringLiteral("http://%1:%2/body?mode=zap&zapmode=0&zapsubmode=4")
                                .arg(receiver().host())
                                .arg(receiver().httpPort())
                                .toStdString();
    const std::string login = (receiver().user() + ":" + receiver().password()).toStdString();
    size_t bytes = 0;
    for (auto _ : state) {
        CURL *curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERPWD, login.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) != CURLE_OK)
            state.SkipWithError("the direct fetch failed");
        curl_easy_cleanup(curl);
        bytes = body.size();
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

} // namespace

int main(int argc, char **argv)
{
    // The simulated receiver is found through the source folder.
    if (qEnvironmentVariableIsEmpty("QHS_SOURCE_DIR"))
        qputenv("QHS_SOURCE_DIR", QHS_BENCH_SOURCE_DIR);
    return RunWidgetBenchmarks(argc, argv);
}
