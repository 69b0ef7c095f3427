#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testsupport {

// How long a test waits for work of another process or thread: long enough for a busy machine
// (hundreds of processes, every core busy), and a wait ends as soon as the work is done.
constexpr int WaitMs = 30000;
// The most that work which must end at once, instead of at a connection's limit of a minute, may
// take on a busy machine.
constexpr int AtOnceMs = 10000;

// Runs the event loop until the condition holds; false if the time ran out first.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = WaitMs)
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
