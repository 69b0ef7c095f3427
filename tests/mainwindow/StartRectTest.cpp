// The program's start on a 1024x700 virtual display with a window manager that frames its windows:
// a stored rectangle from a larger screen or partly past the edge opens whole on this one, mapped
// at its place and client size from the first, and stays stored until the user moves the window,
// also where the window manager answers the start late; a window manager that answers the
// maximised start late leaves no screen-sized normal rectangle.
#include "core/settings/mdSettings.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/MaximisedShow.h"
#include "tests/mainwindow/Controls.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace qhs;

namespace {

constexpr QSize kScreen(1024, 700);
mainwindowtest::VirtualDisplay *TheDisplay = nullptr;

std::string text(const QRect &rect)
{
    return mainwindowtest::rectText(rect).toStdString();
}

void storeRect(const QRect &outer)
{
    UserSettings.FromRect = {outer.left(), outer.top(), outer.left() + outer.width(),
                             outer.top() + outer.height()};
}

QRect storedRect()
{
    UserSettings = {};
    mdSettings::Properties_Load();
    const auto &r = UserSettings.FromRect;
    return {QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top)};
}

// The main window's client sizes and outer rectangles as the X server shows it, from its first
// showing on: looked at from a connection of its own.
class MappedSizes
{
public:
    MappedSizes()
        : m_thread([this] {
              const QString display = qEnvironmentVariable("DISPLAY");
              while (!m_stop) {
                  const std::uint32_t main =
                      mainwindowtest::mainProgramWindow(display, QCoreApplication::applicationPid());
                  const mainwindowtest::NativeWindow shown =
                      main ? mainwindowtest::nativeWindow(display, main) : mainwindowtest::NativeWindow();
                  if (!shown.viewable)
                      continue;
                  const QString size =
                      QStringLiteral("%1x%2").arg(shown.geometry.width()).arg(shown.geometry.height());
                  if (m_sizes.isEmpty() || m_sizes.last() != size)
                      m_sizes << size;
                  const QString outer = mainwindowtest::rectText(mainwindowtest::outerRect(display, main));
                  if (m_outers.isEmpty() || m_outers.last() != outer)
                      m_outers << outer;
              }
          })
    {
    }
    ~MappedSizes() { stop(); }
    QStringList stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_sizes;
    }
    // After stop().
    QStringList outers() const { return m_outers; }

private:
    std::atomic<bool> m_stop{false};
    QStringList m_sizes;
    QStringList m_outers;
    std::thread m_thread;
};

// Stops the window manager until `ms` have passed: it answers late meanwhile.
class LateWindowManager
{
public:
    explicit LateWindowManager(int ms) : m_pid(pid_t(TheDisplay->windowManagerPid()))
    {
        ::kill(m_pid, SIGSTOP);
        m_waker = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            ::kill(m_pid, SIGCONT);
        });
    }
    ~LateWindowManager() { m_waker.join(); }

private:
    pid_t m_pid;
    std::thread m_waker;
};

// The program started with `closed` stored as the last close left it, in `state`, while the window
// manager answers only after the start's bounds.
std::unique_ptr<cMainWindowBase> startWithLateWindowManager(const testsupport::SimulatedReceiver &receiver,
                                                            const QRect &closed, qint16 state)
{
    UserSettings = {};
    storeRect(closed);
    LateWindowManager late(700);
    return mainwindowtest::startAsTheProgram(receiver, state);
}

class StartRect : public mainwindowtest::MainWindowTest
{
};

} // namespace

TEST_F(StartRect, AStoredRectangleOpensWholeOnTheScreenAndStaysStoredUntilTheUserMovesIt)
{
    ASSERT_EQ(text(QGuiApplication::primaryScreen()->availableGeometry()), text(QRect(QPoint(), kScreen)));
    struct Case
    {
        const char *name;
        QRect closed; // as the last close stored it, frame included
        QRect shown;  // moved into the screen first, then shrunk
    };
    const Case cases[] = {
        {"closed on a 1600x1000 screen", QRect(100, 60, 1100, 750), QRect(0, 0, 1024, 700)},
        {"past the right and bottom edges", QRect(300, 200, 900, 600), QRect(124, 100, 900, 600)},
        {"past the left edge, taller than the screen", QRect(-200, 10, 700, 900), QRect(0, 0, 700, 700)},
        {"whole on the screen", QRect(120, 80, 700, 560), QRect(120, 80, 700, 560)},
    };
    testsupport::SimulatedReceiver receiver;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings = {};
        storeRect(c.closed);
        MappedSizes mapped;
        std::unique_ptr<cMainWindowBase> started = mainwindowtest::startAsTheProgram(receiver, 0);
        ASSERT_TRUE(started);
        auto &form = static_cast<frmQuillhavenSuite &>(*started);
        testsupport::waitFor([&] { return form.frameGeometry() == c.shown; });
        testsupport::settle(1000);
        EXPECT_EQ(text(form.frameGeometry()), text(c.shown));
        EXPECT_EQ(
            text(mainwindowtest::outerRect(qEnvironmentVariable("DISPLAY"), std::uint32_t(form.winId()))),
            text(c.shown));
        // Mapped at the client size it keeps: the frame was known before the show. And shown at its
        // place from the first: the window manager was given it and chose none of its own.
        EXPECT_EQ(mapped.stop().join(u' ').toStdString(),
                  QStringLiteral("%1x%2").arg(form.width()).arg(form.height()).toStdString());
        EXPECT_EQ(mapped.outers().join(u' ').toStdString(), text(c.shown));
        // The user moves it: that place is stored from then on.
        const bool moves = c.closed == cases[0].closed;
        const QRect moved = c.shown.adjusted(0, 0, -200, -100).translated(40, 30);
        if (moves) {
            const QMargins frame(form.geometry().left() - form.frameGeometry().left(),
                                 form.geometry().top() - form.frameGeometry().top(),
                                 form.frameGeometry().right() - form.geometry().right(),
                                 form.frameGeometry().bottom() - form.geometry().bottom());
            form.resize(moved.size().shrunkBy(frame));
            form.move(moved.topLeft());
            EXPECT_TRUE(testsupport::waitFor([&] { return form.frameGeometry() == moved; }))
                << text(form.frameGeometry());
            testsupport::settle(500);
        }
        form.close();
        started.reset();
        EXPECT_EQ(text(storedRect()), text(moves ? moved : c.closed));
    }
}

// The window manager answers a normal start only after the start's bound: the window is shown
// without its frame known, and the window manager frames it where it lies. It still ends fitted, and
// the stored rectangle stays as it was closed.
TEST_F(StartRect, AWindowManagerAnsweringANormalStartLateLeavesItFittedAndStoredAsClosed)
{
    testsupport::SimulatedReceiver receiver;
    const QRect closed(-200, 10, 700, 900);
    const QRect shown(0, 0, 700, 700);
    std::unique_ptr<cMainWindowBase> started = startWithLateWindowManager(receiver, closed, 0);
    ASSERT_TRUE(started);
    auto &form = static_cast<frmQuillhavenSuite &>(*started);
    EXPECT_TRUE(testsupport::waitFor([&] { return form.frameGeometry() == shown; }))
        << text(form.frameGeometry());
    testsupport::settle(1000);
    EXPECT_EQ(text(mainwindowtest::outerRect(qEnvironmentVariable("DISPLAY"), std::uint32_t(form.winId()))),
              text(shown));
    form.close();
    started.reset();
    EXPECT_EQ(text(storedRect()), text(closed));
}

// The window manager answers the maximised start only after the start's bound: un-maximised, the
// window comes back at its stored place, not at the screen's size, and the close stores no
// screen-sized rectangle.
TEST_F(StartRect, AWindowManagerAnsweringTheMaximisedStartLateLeavesNoScreenSizedNormalRect)
{
    testsupport::SimulatedReceiver receiver;
    const QRect before(70, 50, 800, 560);
    std::unique_ptr<cMainWindowBase> started = startWithLateWindowManager(receiver, before, 2);
    ASSERT_TRUE(started);
    auto &form = static_cast<frmQuillhavenSuite &>(*started);
    ASSERT_TRUE(testsupport::waitFor([&] { return form.isMaximized(); }));
    testsupport::settle(1000);
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    const auto screenSized = [&](const QSize &outer) {
        return outer.width() >= area.width() && outer.height() >= area.height();
    };
    form.showNormal();
    testsupport::waitFor([&] { return !form.isMaximized() && !screenSized(form.frameGeometry().size()); });
    testsupport::settle(1500);
    EXPECT_FALSE(screenSized(form.frameGeometry().size())) << text(form.frameGeometry());
    EXPECT_EQ(form.frameGeometry().topLeft(), before.topLeft()) << text(form.frameGeometry());
    form.close();
    started.reset();
    EXPECT_FALSE(screenSized(storedRect().size())) << text(storedRect());
}

int main(int argc, char **argv)
{
    // Live TV draws on this process's display.
    mainwindowtest::runWithDisplayStacks(argv);
    mainwindowtest::VirtualDisplay display(QStringLiteral("openbox"), kScreen);
    if (!mainwindowtest::useForTheApplication(display))
        return 1;
    TheDisplay = &display;
    QApplication app(argc, argv);
    // The window manager answers once it has come up (it says it runs before).
    if (!testsupport::waitFor(
            [] {
                QWidget probe;
                return qhs::ui::FrameForShow(probe).has_value();
            },
            30000)) {
        std::fprintf(stderr, "openbox did not answer\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
