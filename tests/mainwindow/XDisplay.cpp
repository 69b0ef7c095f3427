/*
 * Starts a virtual X server (Xvfb), optionally with a window manager, for window tests, and
 * inspects or drives the program's windows on it over XCB. Each query function opens its own
 * Connection, asks the server, and disconnects on return, so every answer reflects the server at
 * that moment. Client windows are found by walking the window tree down through manager frames
 * until a window carries _NET_WM_PID. The remaining helpers prepare the environment, data folder
 * and stored settings for a program started in this process (startAsTheProgram) or as a child
 * (startProgram), and judge how the child ended.
 */
#include "tests/mainwindow/XDisplay.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ClassRegistry.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QDir>

#include <QProcessEnvironment>
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace mainwindowtest {

namespace {

// XCB replies are malloc'd and belong to the caller; Owned frees one with free when it leaves
// scope, so the early returns below leak nothing.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&free)>;

template <class Reply>
Owned<Reply> own(Reply *reply)
{
    // A null reply gives a null Owned that tests false, and every caller checks that before
    // reading the reply.
    return Owned<Reply>(reply, &free);
}

// One connection per question, closed with the object.
class Connection
{
public:
    // xcb_connect returns an error-state connection rather than null on failure, so callers must
    // check ok() before any request.
    explicit Connection(const QString &display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
    }
    ~Connection() { xcb_disconnect(m_connection); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t *get() const { return m_connection; }
    // Root of the first screen; the server started here has only screen 0.
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    // only_if_exists is 0, so an unknown name is created rather than refused; a failed request
    // gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name) const
    {
        const auto reply = own(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? xcb_atom_t(reply->atom) : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Reads up to `longs` 32-bit units from offset 0 without deleting. A missing property or a
    // type mismatch yields an empty value, so callers test the size, such as 4 bytes for one
    // CARDINAL.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs) const
    {
        const auto reply = own(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, longs), nullptr));
        if (!reply)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // The server lists children in stacking order, bottom first; windowsOver depends on this. A
    // failed query gives an empty list.
    QList<xcb_window_t> children(xcb_window_t window) const
    {
        const auto tree =
            own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *first = xcb_query_tree_children(tree.get());
        return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
    }

    // Viewable means mapped with all ancestors mapped; an unmapped window or a failed query gives
    // false.
    bool viewable(xcb_window_t window) const
    {
        const auto attributes = own(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

private:
    xcb_connection_t *m_connection;
};

// Each viewable client window below `window` with its process (_NET_WM_PID). A window manager frames
// a client in windows of its own: the clients lie deeper than the root's children.
template <class Visit>
void forEachClient(const Connection &x, xcb_window_t window, xcb_atom_t pidAtom, const Visit &visit)
{
    // Unviewable windows are skipped with their whole subtree, and descent stops at the first
    // window carrying a 4-byte PID, so a client's own children are never visited.
    for (const xcb_window_t child : x.children(window)) {
        if (!x.viewable(child))
            continue;
        const QByteArray owner = x.property(child, pidAtom, XCB_ATOM_CARDINAL, 1);
        if (owner.size() == 4) {
            quint32 windowPid = 0;
            // The 32-bit value is copied out of the reply bytes rather than read through a cast
            // pointer.
            std::memcpy(&windowPid, owner.constData(), 4);
            visit(child, qint64(windowPid));
            continue;
        }
        forEachClient(x, child, pidAtom, visit);
    }
}

void collect(const Connection &x, xcb_window_t window, xcb_atom_t pidAtom, qint64 pid,
             const QByteArray &title, QList<std::uint32_t> &found)
{
    // The title matches as a prefix of WM_NAME, read up to 256 longs; an empty title therefore
    // matches every window of the process.
    forEachClient(x, window, pidAtom, [&](xcb_window_t client, qint64 owner) {
        if (owner == pid &&
            x.property(client, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 256).startsWith(title))
            found << client;
    });
}

// Asks each window's owner to close it, as a window manager would. With propagate 0 and an empty
// event mask, the ClientMessage goes to the client that created the window.
void sendClose(const Connection &x, const QList<std::uint32_t> &windows)
{
    const xcb_atom_t protocols = x.atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = x.atom("WM_DELETE_WINDOW");
    for (const std::uint32_t window : windows) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    }
    // A round trip before the connection closes: a busy X server drops what a client sent just
    // before it left, and the close never reached the program.
    free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
}

} // namespace

// The display's processes end with the test's, also when it ends without its destructors (a
// crash handler's _Exit): a left Xvfb would hold the test runner's pipes open until its timeout.
static void endWithTheTest(QProcess &process)
{
    // The modifier runs in the child between fork and exec, so the kernel sends it SIGKILL as soon
    // as its parent dies.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// If Xvfb fails to start or prints nothing in time, m_name stays empty and m_ready false. Without
// a window manager the display counts as ready at once; otherwise it waits up to 30 s for the
// manager to announce itself.
VirtualDisplay::VirtualDisplay(const QString &windowManager, const QSize &screen)
{
    endWithTheTest(m_server);
    endWithTheTest(m_windowManager);
    m_server.setProgram(QStringLiteral("Xvfb"));
    // Not reset when the last client leaves: the test's own short connections come and go while
    // the program connects.
    m_server.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                           QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    m_server.start();
    if (!m_server.waitForStarted(testsupport::WaitMs) || !m_server.waitForReadyRead(testsupport::WaitMs))
        return;
    // -displayfd 1 makes Xvfb pick a free display number and print it on stdout: a line "5\n"
    // becomes ":5".
    m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    if (windowManager.isEmpty()) {
        m_ready = true;
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    m_windowManager.setProcessEnvironment(environment);
    // The manager's stderr shows in the test output; its stdout is never read.
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start(windowManager, {});
    // Each poll of windowManagerRuns opens and closes a fresh connection.
    m_ready = m_windowManager.waitForStarted(testsupport::WaitMs) &&
              testsupport::waitFor([&] { return windowManagerRuns(); }, 30000);
}

// The window manager is stopped before the server. Each gets SIGTERM and 5 s to end, then SIGKILL
// and 5 s more.
VirtualDisplay::~VirtualDisplay()
{
    for (QProcess *process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

// Only the display name is checked. Must run before the QApplication is created, since Qt reads
// DISPLAY and QT_QPA_PLATFORM when it starts.
bool useForTheApplication(const VirtualDisplay &display)
{
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "the display or its window manager did not come up\n");
        return false;
    }
    qputenv("DISPLAY", display.name().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool VirtualDisplay::windowManagerRuns() const
{
    return mainwindowtest::windowManagerRuns(m_name);
}

bool windowManagerRuns(const QString &display)
{
    const Connection x(display);
    // An EWMH window manager puts a single WINDOW on the root's _NET_SUPPORTING_WM_CHECK, so a
    // 4-byte value means one is running.
    return x.ok() && x.property(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1).size() == 4;
}

QList<std::uint32_t> programWindows(const QString &display, qint64 pid, const QByteArray &title)
{
    const Connection x(display);
    QList<std::uint32_t> found;
    if (x.ok())
        collect(x, x.root(), x.atom("_NET_WM_PID"), pid, title, found);
    return found;
}

// Takes a window at least 600 pixels wide as the main one; if several qualify, the last in walk
// order wins, and 0 means none. The width is the client's own, not its frame's.
std::uint32_t mainProgramWindow(const QString &display, qint64 pid)
{
    std::uint32_t main = 0;
    for (const std::uint32_t window : programWindows(display, pid, ""))
        if (nativeWindow(display, window).geometry.width() >= 600)
            main = window;
    return main;
}

// Distinct PIDs of all viewable client windows, in the order the walk first meets them.
QList<qint64> windowOwners(const QString &display)
{
    const Connection x(display);
    QList<qint64> owners;
    if (x.ok())
        forEachClient(x, x.root(), x.atom("_NET_WM_PID"), [&](xcb_window_t, qint64 owner) {
            if (!owners.contains(owner))
                owners << owner;
        });
    return owners;
}

// The client's rectangle in root coordinates, widened by the frame extents the manager reports.
// With the client at 100,50 800x600 and extents 2,2,20,2, the result is 98,30 804x622. Without
// extents, such as when no manager runs, it is the client rectangle alone.
QRect outerRect(const QString &display, std::uint32_t window)
{
    const Connection x(display);
    if (!x.ok())
        return {};
    // Geometry x and y are relative to the parent frame, so the origin is taken from a translation
    // to the root instead.
    const auto geometry = own(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
    const auto origin = own(xcb_translate_coordinates_reply(
        x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    QRect rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // left, right, top, bottom
    const QByteArray extents = x.property(window, x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (extents.size() == 16) {
        quint32 frame[4];
        std::memcpy(frame, extents.constData(), sizeof frame);
        rect.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    }
    return rect;
}

// Position relative to the parent plus viewability; a default NativeWindow when the connection or
// the geometry request fails.
NativeWindow nativeWindow(const QString &display, std::uint32_t window)
{
    const Connection x(display);
    if (!x.ok())
        return {};
    const auto geometry = own(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
    if (!geometry)
        return {};
    return {x.viewable(window), QRect(geometry->x, geometry->y, geometry->width, geometry->height)};
}

// Direct children only, bottom first; empty when the display can't be reached.
QList<std::uint32_t> childWindows(const QString &display, std::uint32_t window)
{
    const Connection x(display);
    return x.ok() ? x.children(window) : QList<std::uint32_t>();
}

// `rect` is in the window's own coordinates and all planes are requested. An unviewable window is
// refused up front, since the server can't return its contents. Anything other than depth 24 with
// exactly 4 bytes a pixel is rejected: a 10x10 rect must bring 400 bytes.
QImage windowPixels(const QString &display, std::uint32_t window, const QRect &rect)
{
    const Connection x(display);
    if (!x.ok() || !x.viewable(window))
        return {};
    const auto image = own(xcb_get_image_reply(
        x.get(),
        xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(rect.x()), int16_t(rect.y()),
                      uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        nullptr));
    // A 24-bit screen gives 32 bits a pixel, as QImage's RGB32 has them.
    if (!image || image->depth != 24 ||
        xcb_get_image_data_length(image.get()) != rect.width() * rect.height() * 4)
        return {};
    // The QImage only wraps the reply's buffer, which free releases on return, so copy() takes the
    // pixels out first.
    return QImage(xcb_get_image_data(image.get()), rect.width(), rect.height(), QImage::Format_RGB32).copy();
}

// Lists viewable top-level windows stacked above the one holding `window` that overlap it, each as
// "\"title\" at x,y wxh", to explain what covers a window.
QStringList windowsOver(const QString &display, std::uint32_t window)
{
    const Connection x(display);
    if (!x.ok())
        return {};
    // The top-level window holding it: the root's child it lies in.
    xcb_window_t top = window;
    for (;;) {
        const auto tree = own(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), top), nullptr));
        if (!tree)
            return {};
        // A parent of NONE means the walk reached the root itself.
        if (tree->parent == x.root() || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }
    const auto rectOf = [&](xcb_window_t w) {
        const auto geometry = own(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), w), nullptr));
        return geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
    };
    // A frame's title is that of the client inside it.
    const auto titleOf = [&](xcb_window_t w) {
        QByteArray title = x.property(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 256);
        for (const xcb_window_t child : x.children(w))
            if (title.isEmpty())
                title = x.property(child, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 256);
        return QString::fromUtf8(title);
    };
    const QRect under = rectOf(top);
    const QList<xcb_window_t> stack = x.children(x.root()); // bottom first
    QStringList over;
    // When top isn't among the root's children, indexOf gives -1, so i starts at 0 and the `i > 0`
    // test ends the loop at once.
    for (qsizetype i = stack.indexOf(top) + 1; i > 0 && i < stack.size(); ++i) {
        const QRect rect = rectOf(stack[i]);
        if (x.viewable(stack[i]) && rect.intersects(under))
            over << QStringLiteral("\"%1\" at %2,%3 %4x%5")
                        .arg(titleOf(stack[i]))
                        .arg(rect.x())
                        .arg(rect.y())
                        .arg(rect.width())
                        .arg(rect.height());
    }
    return over;
}

// Looks for atom `name` among up to 32 atoms of _NET_WM_STATE. Interning creates an unknown name,
// which simply matches nothing.
bool hasWindowState(const QString &display, std::uint32_t window, const char *name)
{
    const Connection x(display);
    if (!x.ok())
        return false;
    const QByteArray states = x.property(window, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32);
    const xcb_atom_t wanted = x.atom(name);
    // Steps 4 bytes at a time, one atom each, ignoring a trailing partial entry.
    for (int at = 0; at + 4 <= states.size(); at += 4) {
        xcb_atom_t state = 0;
        std::memcpy(&state, states.constData() + at, 4);
        if (state == wanted)
            return true;
    }
    return false;
}

// Points the XDG data and cache folders under `home`, reads language files from the source tree,
// and creates the program data folder.
void useDataFolder(const QString &home)
{
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home).filePath(QStringLiteral("cache")).toUtf8());
    qputenv("QHS_LANGUAGES_DIR", (testsupport::sourceDir() + "/languages").toUtf8());
    QDir().mkpath(qhs::mdFolder::GetProgramDataFolder());
    qhs::LanguageId = QStringLiteral("Resource.English");
}

// Stores window state 0 and a fresh profile list with a single receiver profile, port "23" and the
// receiver's HTTP port, then writes the profiles out.
void saveProgramData(const testsupport::SimulatedReceiver &receiver)
{
    testsupport::storeAsTheClose(0);
    qhs::ProfileList = std::make_shared<qhs::cProfileSettings>();
    qhs::ProfileList->Add("Receiver", receiver.host(), receiver.user(), receiver.password(), "23",
                          QString::number(receiver.httpPort()));
    testsupport::storeProfiles();
}

namespace {

// The ASan option that sets malloc stack unwinding: 0 unwinds fully, 1 uses frame pointers, which
// is faster.
constexpr char kFullStacks[] = "fast_unwind_on_malloc=0";
constexpr char kFramePointerStacks[] = "fast_unwind_on_malloc=1";

} // namespace

// Only the exact substring is swapped; other ASan options, or no ASAN_OPTIONS at all, stay as they
// are.
void useDisplaySanitizerSettings(QProcessEnvironment &environment)
{
    if (environment.contains("ASAN_OPTIONS")) {
        QString options = environment.value("ASAN_OPTIONS");
        environment.insert("ASAN_OPTIONS", options.replace(kFullStacks, kFramePointerStacks));
    }
#ifdef QHS_DISPLAY_PRELOAD
    // libVLC's plugins stay loaded to the end (tests/sanitizers/KeepModules.c).
    environment.insert("LD_PRELOAD", QHS_DISPLAY_PRELOAD);
#endif
}

// Re-executes the running binary with the same arguments once the option is swapped. The new image
// no longer finds kFullStacks and returns at once, so it execs only once. Anything the process did
// before is lost, and execv returns only on failure, which ends the process with 1.
void runWithDisplayStacks(char **argv)
{
    QByteArray options = qgetenv("ASAN_OPTIONS");
    if (!options.contains(kFullStacks))
        return;
    qputenv("ASAN_OPTIONS", options.replace(kFullStacks, kFramePointerStacks));
    ::execv("/proc/self/exe", argv);
    std::perror("exec");
    std::exit(1);
}

// Starts the program inside this process with the receiver as active profile 1 and the given
// stored window state. It waits up to 20 s for the first activation and a native window, but
// returns the window even if that wait times out; null only when mdStart::Main gave none.
std::unique_ptr<qhs::cMainWindowBase> startAsTheProgram(const testsupport::SimulatedReceiver &receiver,
                                                        qint16 windowState)
{
    using namespace qhs;
    component::setProgramFolder(testsupport::binDir());
    LanguageId = QStringLiteral("Resource.English");
    testsupport::storeAsTheClose(windowState);
    ProfileList->Add(QStringLiteral("Receiver"), receiver.host(), receiver.user(), receiver.password(),
                     QStringLiteral("23"), QString::number(receiver.httpPort()));
    ProfileList->setActive(1);
    testsupport::storeProfiles();
    // User settings are cleared so the start reads the stored ones afresh.
    UserSettings = {};
    std::unique_ptr<cMainWindowBase> window =
        mdStart::Main([] { return std::make_unique<frmQuillhavenSuite>(); });
    if (window)
        testsupport::waitFor([&] { return !FirstActivatePending && window->windowHandle(); }, 20000);
    return window;
}

// The child gets this display, Qt's xcb platform, the player arguments and the sanitizer settings,
// then `extra`.
void startProgram(QProcess &program, const QString &display, const QString &playerArguments,
                  const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QHS_VLC_ARGS", playerArguments);
    useDisplaySanitizerSettings(environment);
    for (const QString &name : extra.keys()) {
        // A preload of the test's own comes after those of the build.
        const QString before = name == QLatin1String("LD_PRELOAD") ? environment.value(name) : QString();
        // A value from `extra` replaces the inherited one, except LD_PRELOAD, which is appended
        // with a space: "a.so" and "b.so" give "a.so b.so".
        environment.insert(name, before.isEmpty() ? extra.value(name) : before + ' ' + extra.value(name));
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // start returns at once; programEnds waits for the end.
    program.start(testsupport::binDir() + "/quillhavensuite", {});
}

::testing::AssertionResult programEnds(QProcess &program, int timeoutMs)
{
    // A timeout kills the program, waits up to 5 s for it, and fails. A crash and a non-zero exit
    // code fail in turn.
    if (!program.waitForFinished(timeoutMs)) {
        program.kill();
        program.waitForFinished(5000);
        return ::testing::AssertionFailure() << "the program did not end within " << timeoutMs << " ms";
    }
    if (program.exitStatus() == QProcess::CrashExit)
        return ::testing::AssertionFailure() << "the program crashed";
    if (program.exitCode() != 0)
        return ::testing::AssertionFailure()
               << "the program ended with exit code " << program.exitCode()
               << " (in the sanitizer build: a finding, reported above or at the test's end)";
    return ::testing::AssertionSuccess();
}

// Returns how many windows were asked to close, 0 when the display can't be reached; it doesn't
// wait for them to close.
int closeProgramWindows(const QString &display, qint64 pid, const QByteArray &title)
{
    // Found and closed over one connection, as a window manager does.
    const Connection x(display);
    if (!x.ok())
        return 0;
    QList<std::uint32_t> found;
    collect(x, x.root(), x.atom("_NET_WM_PID"), pid, title, found);
    sendClose(x, found);
    return int(found.size());
}

} // namespace mainwindowtest
