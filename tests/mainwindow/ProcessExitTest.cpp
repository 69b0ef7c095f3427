// The real program on a virtual display, closed as a window manager closes it while a request waits
// for a receiver that took it and never answers: the process ends at once.
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A virtual display of its own (Xvfb picks a free number).
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        m_server.start();
        if (m_server.waitForStarted(10000) && m_server.waitForReadyRead(20000))
            m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &free);
    return reply ? xcb_atom_t(reply->atom) : xcb_atom_t(XCB_ATOM_NONE);
}

// Sends WM_DELETE_WINDOW to the viewable top-level windows of process `pid` whose title begins with
// `title`, as a window manager does for the user's close click. Returns how many got it.
int closeWindows(const QString &display, qint64 pid, const QByteArray &title)
{
    xcb_connection_t *connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 0;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &free);
    int closed = 0;
    const xcb_window_t *children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                            nullptr),
            &free);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> owner(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &free);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> name(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr),
            &free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !owner ||
            xcb_get_property_value_length(owner.get()) != 4 || !name)
            continue;
        const quint32 windowPid = *static_cast<const quint32 *>(xcb_get_property_value(owner.get()));
        const QByteArray windowTitle(static_cast<const char *>(xcb_get_property_value(name.get())),
                                     xcb_get_property_value_length(name.get()));
        if (windowPid != quint32(pid) || !windowTitle.startsWith(title))
            continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        ++closed;
    }
    xcb_flush(connection);
    xcb_disconnect(connection);
    return closed;
}

bool playlistRequestWaits(const testsupport::SimulatedReceiver &receiver)
{
    for (const QJsonObject &entry : receiver.requests())
        if (entry.value("proto").toString() == "livetv")
            return true;
    return false;
}

} // namespace

// Live TV starts after the first channel EPG and asks the receiver for its playlist, which never
// comes; the user closes the window meanwhile.
TEST(ProcessExit, TheProgramEndsWithinASecondOfTheCloseWhileARequestWaits)
{
    VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    testsupport::SimulatedReceiver receiver;
    receiver.setData({{"livetv", QJsonObject{{"stall_seconds", 120}}}});

    // The program's data: English, one profile for the receiver, live TV after the start.
    QTemporaryDir home;
    const QString data = home.filePath("data");
    const QString cache = home.filePath("cache");
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    qputenv("QHS_LANGUAGES_DIR", (testsupport::sourceDir() + "/languages").toUtf8());
    ASSERT_TRUE(QDir().mkpath(qhs::mdFolder::GetProgramDataFolder()));
    qhs::LanguageId = QStringLiteral("Resource.English");
    qhs::UserSettings = {};
    qhs::UserSettings.StartVLCStreamingAfterStarting = 1;
    qhs::UserSettings.GUID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    qhs::mdSettings::Properties_Save(0);
    qhs::ProfileList = std::make_shared<qhs::cProfileSettings>();
    qhs::ProfileList->Add("Receiver", receiver.host(), receiver.user(), receiver.password(), "23",
                          QString::number(receiver.httpPort()));
    qhs::ProfileList->SaveProfiles();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QHS_VLC_ARGS", "--vout=dummy --aout=dummy");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(testsupport::binDir() + "/quillhavensuite", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool waiting = testsupport::waitFor([&] { return playlistRequestWaits(receiver); }, 120000);
    if (!waiting)
        program.kill();
    ASSERT_TRUE(waiting) << receiver.httpPaths().join(" ").toStdString();
    // The player's engine, loaded meanwhile, is ready; the request still waits.
    testsupport::settle(3000);

    ASSERT_EQ(closeWindows(display.name(), program.processId(), "QuillhavenSuite Version"), 1);
    QElapsedTimer sinceClose;
    sinceClose.start();
    const bool ended = program.waitForFinished(60000);
    const qint64 tookMs = sinceClose.elapsed();
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_LT(tookMs, 1000);
}
