// A window to be shown maximised, on a virtual display with a window manager that frames it: sized
// before its show to what the window manager then gives it, it keeps that size and its state through
// the show, and un-maximised it goes back to the size it had. A window manager that answers nothing
// (stopped) or doesn't offer the question costs the start at most the bound, and the window is left
// as it was.
#include "platform/ui/MaximisedShow.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr QSize kScreen(1024, 700);
constexpr QSize kNormal(500, 360);
mainwindowtest::VirtualDisplay *TheDisplay = nullptr;

std::unique_ptr<QWidget> maximisedUnshown()
{
    auto window = std::make_unique<QWidget>();
    window->resize(kNormal);
    window->setWindowState(Qt::WindowMaximized);
    window->winId();
    return window;
}

// Stops the window manager while it lives: it answers nothing meanwhile.
class StoppedWindowManager
{
public:
    StoppedWindowManager() { ::kill(pid_t(TheDisplay->windowManagerPid()), SIGSTOP); }
    ~StoppedWindowManager() { ::kill(pid_t(TheDisplay->windowManagerPid()), SIGCONT); }
};

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply->atom;
    free(reply);
    return found;
}

QList<xcb_atom_t> rootAtoms(xcb_atom_t name)
{
    xcb_connection_t *c = connection();
    auto *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root(), name, XCB_ATOM_ATOM, 0, 1024), nullptr);
    const auto *first = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    const QList<xcb_atom_t> atoms(first, first + xcb_get_property_value_length(reply) / 4);
    free(reply);
    return atoms;
}

void setRootAtoms(xcb_atom_t name, const QList<xcb_atom_t> &atoms)
{
    xcb_connection_t *c = connection();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root(), name, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The window manager's list of what it supports without the frame question while it lives.
class QuestionNotOffered
{
public:
    QuestionNotOffered() : m_supported(atom("_NET_SUPPORTED")), m_old(rootAtoms(m_supported))
    {
        QList<xcb_atom_t> without = m_old;
        without.removeAll(atom("_NET_REQUEST_FRAME_EXTENTS"));
        setRootAtoms(m_supported, without);
    }
    ~QuestionNotOffered() { setRootAtoms(m_supported, m_old); }

private:
    xcb_atom_t m_supported;
    QList<xcb_atom_t> m_old;
};

} // namespace

TEST(MaximisedShow, TheWindowIsShownAtTheSizeItWasGivenAndComesBackToItsOwn)
{
    const std::unique_ptr<QWidget> window = maximisedUnshown();
    ASSERT_TRUE(qhs::ui::SizeForMaximisedShow(*window));
    const QSize given = window->size();
    EXPECT_EQ(window->windowState(), Qt::WindowMaximized);
    EXPECT_LT(given.width(), kScreen.width() + 1);
    EXPECT_GT(given.width(), kNormal.width());
    window->show();
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isMaximized() && window->isVisible(); }));
    testsupport::settle(500);
    // The window manager's own maximised size: nothing to lay out again.
    EXPECT_EQ(window->size(), given);
    EXPECT_EQ(window->frameGeometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    window->showNormal();
    EXPECT_TRUE(testsupport::waitFor([&] { return window->size() == kNormal; }))
        << window->size().width() << "x" << window->size().height();
}

TEST(MaximisedShow, AWindowManagerThatDoesNotAnswerCostsTheBoundAndLeavesTheWindowAsItWas)
{
    struct Case
    {
        const char *name;
        bool offered; // the window manager lists the question among what it supports
        qint64 leastMs, mostMs;
    };
    for (const Case &c : {Case{"offered, no answer", true, 200, 1500}, Case{"not offered", false, 0, 100}}) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window = maximisedUnshown();
        StoppedWindowManager stopped;
        std::optional<QuestionNotOffered> notOffered;
        if (!c.offered)
            notOffered.emplace();
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(qhs::ui::SizeForMaximisedShow(*window, 200));
        EXPECT_GE(took.elapsed(), c.leastMs);
        EXPECT_LT(took.elapsed(), c.mostMs);
        EXPECT_EQ(window->size(), kNormal);
        EXPECT_EQ(window->windowState(), Qt::WindowMaximized);
    }
}

int main(int argc, char **argv)
{
    mainwindowtest::VirtualDisplay display(QStringLiteral("openbox"), kScreen);
    if (!mainwindowtest::useForTheApplication(display))
        return 1;
    TheDisplay = &display;
    QApplication app(argc, argv);
    // The window manager answers once it has come up (it says it runs before).
    if (!testsupport::waitFor([] { return qhs::ui::SizeForMaximisedShow(*maximisedUnshown()); }, 30000)) {
        std::fprintf(stderr, "openbox did not answer\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
