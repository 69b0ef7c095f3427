#pragma once
// A main window on a fresh data folder: built as start-up builds it (first activation pending),
// shown at a known size, and activated once when a test asks for it.
#include "core/settings/ProgramState.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/PictureBox.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace mainwindowtest {

class MainWindowTest : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        coretest::CoreTest::SetUp();
        makeDataFolder(); // start-up makes it; closing saves into it
        qhs::FirstActivatePending = true;
    }
    void TearDown() override
    {
        if (m_window) {
            m_window->hide();
            m_window.reset();
        }
        qhs::FirstActivatePending = false;
    }
    // The window as loaded, not yet shown.
    qhs::frmQuillhavenSuite &load()
    {
        m_window = std::make_unique<qhs::frmQuillhavenSuite>();
        return *m_window;
    }
    // Loaded, shown at a size and activated once.
    qhs::frmQuillhavenSuite &open(int width = 1000, int height = 700)
    {
        qhs::frmQuillhavenSuite &window = m_window ? *m_window : load();
        window.resize(width, height);
        window.show();
        window.Form_Activate();
        testsupport::waitFor([] { return !qhs::FirstActivatePending; });
        QCoreApplication::processEvents();
        return window;
    }
    qhs::frmQuillhavenSuite &window() { return *m_window; }
    // Runs `act` in the program's event loop and closes the window from a zero-delay timer once
    // `inside` holds, as a user's click while a handler waits would; returns once the loop ended
    // (at the latest after `giveUpMs`), true when the close was made.
    bool closeWhen(const std::function<bool()> &inside, const std::function<void()> &act,
                   int giveUpMs = 60000)
    {
        bool closed = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!closed && inside()) {
                closed = true;
                m_window->close();
            }
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::quit(); });
        guard.start(giveUpMs);
        QTimer::singleShot(0, [&] {
            watch.start();
            act();
        });
        QCoreApplication::exec();
        // The automatic quit after the last window closed is still posted: handled by a later
        // test's wait, it would end every loop of that test.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
        return closed;
    }
    // Shows one view's container (the others hidden) and lays the window out.
    void showView(qint32 view)
    {
        for (qint32 v = 1; v <= 5; ++v)
            m_window->ViewContainer(v)->setVisible(v == view);
        m_window->CurrentView = view;
        m_window->Form_Resize();
    }

    std::unique_ptr<qhs::frmQuillhavenSuite> m_window;
};

} // namespace mainwindowtest
