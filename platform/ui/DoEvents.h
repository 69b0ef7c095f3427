#pragma once
// The yield to the message loop ("DoEvents") that a handler may use between steps of its work.
#include <QCoreApplication>
#include <QEventLoop>

namespace qhs::ui {

// Lets pending events run once. False when the program is ending: the main window closed and the
// thread's loops were told to end (Qt then returns from every new loop at once, which no other call
// shows). A handler that yielded goes on only while this is true; what the close released (a
// server, a window) is gone for it.
[[nodiscard]] inline bool DoEvents()
{
    if (QCoreApplication::instance() == nullptr)
        return true;
    // One pass of a loop of its own instead of processEvents, which runs on after the quit. A quit
    // that came before its own end in the pass has ended it already: that answer stands.
    QEventLoop pass;
    QMetaObject::invokeMethod(
        &pass,
        [&pass] {
            if (pass.isRunning())
                pass.exit(1);
        },
        Qt::QueuedConnection);
    return pass.exec() == 1;
}

// DoEvents for a wait on what only an event brings (a connection coming up, a timer): when nothing
// is pending it sleeps until the next event instead of spinning. False when the program is ending,
// also when the end came with that event.
[[nodiscard]] inline bool WaitForEvents()
{
    if (!DoEvents())
        return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return DoEvents();
}

} // namespace qhs::ui
