// The screen tour: the main program against the simulated receiver with the demo data, walked
// through every view, dialog and state that matters, one picture each, and an index page. Not a
// test: scripts/tour.sh builds it and runs it once per screen size on a virtual X display (where the
// live-TV player draws its picture, as on a user's desktop), then the pictures are looked at. On
// an X display it starts a window manager and takes the screen's size; headless (offscreen) it
// pictures the window at 1600x1000 and 1024x700.
//
//     qhs-screen-tour FOLDER      (QHS_BIN_DIR, QHS_LIB_DIR, QHS_SOURCE_DIR set as for the tests)
#include "core/helpers/mdLanguage.h"
#include "core/profiles/cProfileSettings.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "platform/component/ClassRegistry.h"
#include "servers/http/clsPlumweb.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/tour/ScreenTour.h"
#include "tests/tour/TourWalk.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

using namespace qhs;

namespace {

// A data folder as a user's first run leaves it: English, the demo receiver as the one profile, every
// other setting a new user's default.
void prepareDataFolder(const testsupport::SimulatedReceiver &receiver)
{
    QDir().mkpath(mdFolder::GetProgramDataFolder());
    LanguageId = QStringLiteral("Resource.English");
    testsupport::storeLanguage();
    mdSettings::Properties_Load();
    testsupport::storeAsTheClose(0);
    ProfileList = std::make_shared<cProfileSettings>();
    ProfileList->Add(QStringLiteral("Demo receiver"), receiver.host(), receiver.user(), receiver.password(),
                     QString::number(receiver.telnetPort()), QString::number(receiver.httpPort()));
    ProfileList->setActive(1);
    testsupport::storeProfiles();
}

int runTour(const QString &folder)
{
    QTemporaryDir home;
    if (!home.isValid())
        throw std::runtime_error("no temporary folder");
    // A home of its own: the data folder, the caches and the download folder start empty.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const QString downloads = home.filePath(QStringLiteral("Downloads"));
    QDir().mkpath(downloads);
    component::setProgramFolder(testsupport::binDir());

    testsupport::SimulatedReceiver::Options options;
    options.telnet = true;
    options.dataFile = testsupport::sourceDir() + QStringLiteral("/tests/receiver/demo.json");
    options.lifetimeSeconds = 1800;
    const QString host = testsupport::binDir() + QStringLiteral("/quillhaven-host");
    if (QFileInfo(host).isExecutable())
        options.extraArguments = {QStringLiteral("--plugin-host"), host};
    testsupport::SimulatedReceiver receiver(options);
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver.ftpPort()));
    prepareDataFolder(receiver);

    // On an X display a window manager frames, places and maximises the windows, as on a desktop.
    QProcess windowManager;
    QList<QSize> sizes{QSize(1600, 1000), QSize(1024, 700)};
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start(QStringLiteral("openbox"), {});
        const QString display = qEnvironmentVariable("DISPLAY");
        if (!windowManager.waitForStarted(10000) ||
            !testsupport::waitFor([&] { return mainwindowtest::windowManagerRuns(display); }, 30000))
            throw std::runtime_error("the window manager (openbox) did not start");
        sizes = {QGuiApplication::primaryScreen()->size()};
    }
    tour::ScreenTour tour(folder, sizes);
    tour::TourWalk walk(tour, receiver, downloads);
    if (!walk.start(QStringLiteral("splash-waiting"))) {
        std::fprintf(stderr, "tour: the program did not start\n");
        return 1;
    }
    walk.run();
    std::printf("tour: %s\n", qPrintable(tour.writeIndex()));
    windowManager.terminate();
    windowManager.waitForFinished(5000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillhavenSuite"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: qhs-screen-tour FOLDER\n");
        return 2;
    }
    frmNewProfiles::setPageFetcher(&clsPlumweb::FetchPage);
    try {
        return runTour(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tour: %s\n", error.what());
        return 1;
    }
}
