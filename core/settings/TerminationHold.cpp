/*
 * Begin puts in handlers that only record the first terminating signal and start an alarm; End
 * puts the earlier handlers back and raises the recorded signal again. A depth counter under a
 * mutex lets holds nest, so only the outermost Begin and End touch the handlers. If the alarm
 * fires first, its handler puts back that signal's earlier handler and raises it, ending the
 * program before the files are done.
 */
#include "core/settings/TerminationHold.h"

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace qhs::TerminationHold {

namespace {

constexpr std::array<int, 4> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

std::array<struct sigaction, kSignals.size()> previous{};
std::array<bool, kSignals.size()> held{};
struct sigaction previousAlarm
{
};
std::atomic<int> received{0};
// The holds begun and not yet ended; the handlers are set by the first and restored by the last.
std::mutex depthMutex;
int depth = 0;

void restore(int signal)
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == signal && held[i])
            ::sigaction(signal, &previous[i], nullptr);
}

// The bound passed: the signal acts without the files.
void boundPassed(int)
{
    const int signal = received.load();
    restore(signal);
    ::raise(signal);
}

void hold(int signal)
{
    int none = 0;
    // Only the first signal is kept and starts the bound; any that come after it during the hold
    // are dropped.
    if (received.compare_exchange_strong(none, signal))
        ::alarm(kBoundSeconds);
}

struct sigaction handler(void (*function)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = function;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return action;
}

} // namespace

void Begin()
{
    const std::lock_guard<std::mutex> guard(depthMutex);
    if (depth++ > 0)
        return;
    received = 0;
    const struct sigaction alarm = handler(boundPassed);
    ::sigaction(SIGALRM, &alarm, &previousAlarm);
    const struct sigaction action = handler(hold);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &previous[i]);
        // A signal the program ignores keeps its handler and is never put back or raised by End.
        held[i] = previous[i].sa_handler != SIG_IGN;
        if (held[i])
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

void End()
{
    const std::lock_guard<std::mutex> guard(depthMutex);
    if (depth == 0 || --depth > 0)
        return;
    for (const int signal : kSignals)
        restore(signal);
    // The alarm is cancelled before the signal is raised again, which now meets its restored
    // handler.
    if (const int signal = received.exchange(0)) {
        ::alarm(0);
        ::raise(signal);
    }
    ::sigaction(SIGALRM, &previousAlarm, nullptr);
    held.fill(false);
}

} // namespace qhs::TerminationHold
