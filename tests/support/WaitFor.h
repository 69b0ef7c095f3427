#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testsupport {

// Runs the event loop until the condition holds; false if the time ran out first.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the event loop run for a while (to see that nothing more arrives).
inline void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace testsupport
