// The server programs load only the libraries they use: none of them shows a window, so none loads
// Qt's widgets, and only the screenshot server, which draws pictures, loads Qt's GUI library. A
// message box of a server program is shown by the message-box program, which ends with the server.
#include "core/helpers/mdLanguage.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "servers/movielist/WendmoorClient.h"
#include "tests/servers/ServerTestSupport.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

using qhs::component::ComponentObject;

namespace {

// The file names of the shared libraries a process has mapped.
QSet<QString> mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0 && line.contains(".so"))
            names.insert(QString::fromUtf8(line.mid(slash + 1)));
    }
    return names;
}

bool anyStartsWith(const QSet<QString> &names, const QString &prefix)
{
    for (const QString &name : names)
        if (name.startsWith(prefix))
            return true;
    return false;
}

// Whether the process has ended (a zombie has ended too).
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

TEST(ServerPrograms, LoadNoWidgetsAndOnlyTheScreenshotServerLoadsQtGui)
{
    qhs::component::setProgramFolder(testsupport::binDir());
    struct Case
    {
        const char *classId;
        bool drawsPictures;
    };
    const Case cases[] = {{"cFernlow", false},
                          {"cKestrine", false},
                          {"cCorvath", true},
                          {"cWendmoor", false},
                          {"cTarnwell", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.classId);
        auto object = ComponentObject::createOutOfProcess(QString::fromLatin1(c.classId));
        // An answer from the object: the program runs its own code, its libraries are loaded.
        bool answered = false;
        QObject::connect(object.get(), &ComponentObject::callFailed, [&] { answered = true; });
        object->call(QStringLiteral("NoSuchMethod"));
        ASSERT_TRUE(testsupport::waitFor([&] { return answered || !object->isAlive(); }, 20000));
        ASSERT_TRUE(object->isAlive());
        const QSet<QString> libraries = mappedLibraries(object->serverProcessId());
        ASSERT_TRUE(anyStartsWith(libraries, QStringLiteral("libQt6Core.so")));
        EXPECT_FALSE(anyStartsWith(libraries, QStringLiteral("libQt6Widgets.so")));
        EXPECT_EQ(anyStartsWith(libraries, QStringLiteral("libQt6Gui.so")), c.drawsPictures);
    }
}

TEST(ServerPrograms, AMessageBoxOfAServerIsShownForItAndGoesWithIt)
{
    testsupport::SimulatedReceiver receiver;
    testsupport::setReceiverData(receiver.httpPort(), R"j({"movielist": {"services": "404"}})j");
    qhs::component::setProgramFolder(testsupport::binDir());
    auto client = qhs::wendmoor::WendmoorClient::create();
    testsupport::EventLog log(client->object());
    client->GetMovieList(receiver.host(), receiver.user(), receiver.password(),
                         QString::number(receiver.httpPort()));
    ASSERT_TRUE(log.waitFor({"Fertig", "<failed>"}));
    const qint64 server = client->object()->serverProcessId();
    QMap<qint64, QStringList> boxes;
    ASSERT_TRUE(testsupport::waitFor([&] {
        return !(boxes = testsupport::childCommandLines(server, QStringLiteral("qhs-messagebox"))).isEmpty();
    }));
    EXPECT_EQ(boxes.values(), QList<QStringList>({{"wendmoor", "critical", "QuillhavenSuite",
                                                   qhs::mdLanguage::LoadLanguageString(2010)}}));

    client.reset();
    EXPECT_TRUE(testsupport::waitFor([&] { return ended(boxes.firstKey()); }));
}

} // namespace

int registerEnvironment = (::testing::AddGlobalTestEnvironment(new testsupport::ServerEnvironment), 0);
