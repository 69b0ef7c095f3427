// A screenshot (TV picture with OSD) through the screenshot server program, a new server object each
// time as the window creates it (in the program's waiting spare process once there is one), beside
// libcurl asking the receiver for the same two pages and fetching the same two files, both with the
// receiver 5 ms away each way (the web interface and the FTP control connection; the data
// connections go straight to it), taken in turns: each one's mean, their ratio and the goal for the
// ratio.
#include "bench/LatencyProxy.h"
#include "bench/QtBenchMain.h"
#include "platform/component/ClassRegistry.h"
#include "servers/screenshot/CorvathClient.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <memory>

namespace {

std::unique_ptr<testsupport::SimulatedReceiver> Receiver;

// One screenshot through a new server program; false when it failed, with the reason in `error`.
bool ScreenshotThroughTheServer(quint16 httpPort, std::string &error)
{
    auto server = qhs::corvath::CorvathClient::create();
    bool done = false;
    bool failed = false;
    QObject::connect(server.get(), &qhs::corvath::CorvathClient::Fertig, [&] { done = true; });
    const auto fail = [&](const QString &message) {
        failed = true;
        error = "the screenshot failed: " + message.toStdString();
    };
    QObject::connect(server.get(), &qhs::corvath::CorvathClient::ConnectionError, fail);
    QObject::connect(server.get(), &qhs::servers::QueryServerClient::serverFailed, fail);
    server->GetScreenShot(0, Receiver->host(), Receiver->user(), Receiver->password(),
                          QString::number(httpPort), 640);
    if (!testsupport::waitFor([&] { return done || failed; }, 30000) && !failed)
        error = "the screenshot took longer than 30 s";
    return done;
}

// A loopback port below 32768 that nothing listens on.
quint16 LowFreePort()
{
    for (quint16 port = 29000; port < 32767; port += 7) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = testsupport::LoopbackAddress(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// The same two pages and two files with libcurl, one handle in order as curl fetches a list of
// addresses (the FTP session is reused); false when one failed.
bool ScreenshotDirectly(quint16 httpPort, quint16 ftpPort)
{
    const QString http = QStringLiteral("http://%1:%2").arg(Receiver->host()).arg(httpPort);
    const QString ftp = QStringLiteral("ftp://%1:%2").arg(Receiver->host()).arg(ftpPort);
    const QStringList urls{http + "/body?mode=controlScreenShot", http + "/cgi-bin/osdshot?display=no",
                           ftp + "/tmp/osdshot.png", ftp + "/tmp/screenshot.bmp"};
    const std::string login = (Receiver->user() + ":" + Receiver->password()).toStdString();
    CURL *curl = curl_easy_init();
    bool ok = true;
    for (const QString &url : urls) {
        const std::string address = url.toStdString();
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_USERPWD, login.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        ok = ok && curl_easy_perform(curl) == CURLE_OK;
    }
    curl_easy_cleanup(curl);
    return ok;
}

void BM_ScreenshotBesideDirectFetchAt5msEachWay(benchmark::State &state)
{
    // The server's port fields hold 16 bits.
    bench::LatencyProxy http(Receiver->httpPort(), std::chrono::milliseconds(5), LowFreePort());
    bench::LatencyProxy ftp(Receiver->ftpPort(), std::chrono::milliseconds(5), LowFreePort());
    // The server's FTP connections (the programs it starts inherit this).
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(ftp.port()));
    QElapsedTimer clock;
    double serverMs = 0;
    double directMs = 0;
    bool serverFirst = true;
    for (auto _ : state) {
        for (const bool throughServer : {serverFirst, !serverFirst}) {
            clock.start();
            std::string error = "the direct fetch failed";
            const bool ok = throughServer ? ScreenshotThroughTheServer(http.port(), error)
                                          : ScreenshotDirectly(http.port(), ftp.port());
            (throughServer ? serverMs : directMs) += double(clock.nsecsElapsed()) / 1e6;
            if (!ok) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        serverFirst = !serverFirst;
        // A user's screenshots are seconds apart: the program settles between pairs, outside the
        // figures (the servers of the pair end, the screenshot server's spare process starts).
        testsupport::settle(1500);
    }
    ReportPairs(state, "server_ms", serverMs, "direct_ms", directMs, 2);
}
BENCHMARK(BM_ScreenshotBesideDirectFetchAt5msEachWay)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // The simulated receiver is found through the source folder.
    if (qEnvironmentVariableIsEmpty("QHS_SOURCE_DIR"))
        qputenv("QHS_SOURCE_DIR", QHS_BENCH_SOURCE_DIR);
    const int result = RunWidgetBenchmarks(argc, argv, [] {
        // The programs of this build, or of the build in QHS_BIN_DIR (another version's figures).
        qhs::component::setProgramFolder(qEnvironmentVariable(
            "QHS_BIN_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")));
        testsupport::SimulatedReceiver::Options options;
        options.lifetimeSeconds = 600;
        Receiver = std::make_unique<testsupport::SimulatedReceiver>(options);
    });
    // Stopped, its folder removed, while the program still runs.
    Receiver.reset();
    return result;
}
