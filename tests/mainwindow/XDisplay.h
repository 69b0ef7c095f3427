#pragma once
// The real program's windows on a virtual display of the test's own: an Xvfb, optionally with a
// window manager, and the program's top-level windows as the X server sees them.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace testsupport {
class SimulatedReceiver;
}
namespace qhs {
class cMainWindowBase;
}

namespace mainwindowtest {

class VirtualDisplay
{
public:
    // `windowManager`: a program that frames the windows (started and waited for), or empty.
    explicit VirtualDisplay(const QString &windowManager = QString(),
                            const QSize &screen = QSize(1280, 1024));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Empty when Xvfb or the window manager did not come up.
    QString name() const { return m_ready ? m_name : QString(); }
    // The window manager's process, to stop and go on (0 without one).
    qint64 windowManagerPid() const { return m_windowManager.processId(); }

private:
    bool windowManagerRuns() const;

    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
    bool m_ready = false;
};

// Points the test's own application at `display`; false, saying so, where it did not come up.
bool useForTheApplication(const VirtualDisplay &display);

// True once a window manager runs on `display`.
bool windowManagerRuns(const QString &display);

// The viewable top-level client windows of process `pid` whose title begins with `title`, framed
// or not.
QList<std::uint32_t> programWindows(const QString &display, qint64 pid, const QByteArray &title);

// The program's main window: its viewable top-level window at least 600 px wide (the splash is
// smaller); 0 while none shows.
std::uint32_t mainProgramWindow(const QString &display, qint64 pid);

// The processes (_NET_WM_PID) of the viewable top-level client windows on `display`, each once.
QList<qint64> windowOwners(const QString &display);

// A client window's outer rectangle on the screen: its area plus the frame its window manager
// reports (none without one). Invalid when the window is gone.
QRect outerRect(const QString &display, std::uint32_t window);

// A native window as the X server has it: mapped with all its ancestors, and its rectangle in its
// X parent.
struct NativeWindow
{
    bool viewable = false;
    QRect geometry;
};
NativeWindow nativeWindow(const QString &display, std::uint32_t window);
// The native windows directly inside `window`, bottom first.
QList<std::uint32_t> childWindows(const QString &display, std::uint32_t window);

// A rectangle of a window's pixels as the screen shows them (where another window lies over it, that
// one's); null when the window is gone or not viewable.
QImage windowPixels(const QString &display, std::uint32_t window, const QRect &rect);

// The viewable top-level windows that the X server stacks over the top-level window holding `window`
// (a client or its window manager's frame) and that cover part of it: each as its title (that of the
// client inside a frame) and its rectangle on the screen.
QStringList windowsOver(const QString &display, std::uint32_t window);

// True when the client window's _NET_WM_STATE holds the state `name` (e.g. "_NET_WM_STATE_ABOVE").
bool hasWindowState(const QString &display, std::uint32_t window, const char *name);

// Points this process and the programs it starts at a data folder of their own under `home`, English.
void useDataFolder(const QString &home);

// Stores qhs::UserSettings as they stand and one profile, for `receiver`, in the data folder.
void saveProgramData(const testsupport::SimulatedReceiver &receiver);

// The program's start (splash, load, show) in this process with settings and one profile stored in
// the data folder, as the last close left them (the settings' window rectangle among them) and
// `windowState`; returns once the first activation is done.
std::unique_ptr<qhs::cMainWindowBase> startAsTheProgram(const testsupport::SimulatedReceiver &receiver,
                                                        qint16 windowState);

// Starts the program on `display` (its output goes to the test's), the player with `playerArguments`
// (by default it draws no picture and plays no sound), with the variables of `extra` as well (a
// preload among them after the build's own).
void startProgram(QProcess &program, const QString &display,
                  const QString &playerArguments = QStringLiteral("--vout=dummy --aout=dummy"),
                  const QProcessEnvironment &extra = QProcessEnvironment());
// The sanitizer build's settings for a process whose player draws on a display (none elsewhere):
// allocation stacks by frame pointers, since Mesa's JIT registers unwind tables there, libgcc then
// allocates under its own lock and the full unwinder, taking that allocation's stack, waits for the
// same lock (the player froze at its stop); findings still end the process. And libVLC's plugins
// stay loaded to the end, so that the leak check can name what they leave.
void useDisplaySanitizerSettings(QProcessEnvironment &environment);
// The same allocation stacks for this test process, whose player draws on its own display: in the
// sanitizer build it runs again with them (the call returns where they are set already, and elsewhere).
void runWithDisplayStacks(char **argv);

// Waits up to `timeoutMs` for the program to end by itself and kills it when it does not. Succeeds
// only when it ended with exit code 0: a crash, an error exit or a sanitizer finding at its end (the
// sanitizer build ends the program with exit code 1 then) is a failure that names it.
::testing::AssertionResult programEnds(QProcess &program, int timeoutMs);

// Sends WM_DELETE_WINDOW to the program's viewable windows whose title begins with `title`, found
// over the same connection, as a window manager does for the user's close click; returns how many.
int closeProgramWindows(const QString &display, qint64 pid, const QByteArray &title);

} // namespace mainwindowtest
