/*
 * Installs process-wide handlers for five crash signals and for std::terminate, keeping the
 * handlers they replace so RemoveExceptionFilter can restore them. Each route builds an
 * ExceptionRecord and passes it to ExceptionFilter. The filter reports the last record of the
 * chain to the registered CExceptionHandler, and the process then ends through endProcess.
 * RaiseException gives the error reporter the same route for a software code. The handler, the
 * kept filter and the installed flag live in function-local statics.
 */
#include "core/errors/modException.h"

#include "core/errors/CExceptionHandler.h"
#include "core/errors/CExceptionInfo.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <pthread.h>

namespace qhs::modException {

namespace {

constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct KeptFilter
{
    bool present = false;
    // One saved sigaction per entry of kSignals, in the same order, so index i restores
    // kSignals[i].
    std::array<struct sigaction, kSignals.size()> actions{};
    std::terminate_handler terminate = nullptr;
};

std::shared_ptr<CExceptionHandler> &registered()
{
    static std::shared_ptr<CExceptionHandler> handler;
    return handler;
}

KeptFilter &kept()
{
    static KeptFilter filter;
    return filter;
}

bool &installed()
{
    static bool value = false;
    return value;
}

// SIGSEGV and SIGBUS both give the access-violation code; SIGABRT and any other signal fall to
// kAbort.
qint32 codeForSignal(int sig)
{
    switch (sig) {
    case SIGSEGV:
    case SIGBUS:
        return kAccessViolation;
    case SIGFPE:
        return kIntegerDivideByZero;
    case SIGILL:
        return kIllegalInstruction;
    default:
        return kAbort;
    }
}

// Ends the process the way the platform does when nobody handles the exception.
[[noreturn]] void endProcess(int sig)
{
    std::fflush(nullptr);
    // Zero means no signal to re-raise: the process just ends with EXIT_FAILURE.
    if (sig != 0) {
        // Inside the handler the signal is blocked: unblock it so the default action ends us.
        std::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        // With the default action restored, the re-raised signal ends the process; if raise
        // returns, _Exit still ends it.
        std::raise(sig);
    }
    std::_Exit(EXIT_FAILURE);
}

void onSignal(int sig, siginfo_t *info, void *)
{
    ExceptionRecord record;
    record.ExceptionCode = codeForSignal(sig);
    record.ExceptionFlags = kNonContinuable;
    // The address from siginfo, or 0 when no info is passed.
    record.ExceptionAddress = info ? reinterpret_cast<quintptr>(info->si_addr) : 0;
    ExceptionFilter(record);
    // A handler of the event ends the process; should it return, never resume after a crash.
    endProcess(sig);
}

void onTerminate()
{
    ExceptionRecord record;
    record.ExceptionCode = kUnhandledCppException;
    record.ExceptionFlags = kNonContinuable;
    ExceptionFilter(record);
    endProcess(SIGABRT);
}

} // namespace

void registerHandler(std::shared_ptr<CExceptionHandler> handler)
{
    registered() = std::move(handler);
}

void InstallExceptionFilter()
{
    // Filled as each sigaction call swaps in the new handler, so it holds what was in force just
    // before.
    KeptFilter previous;
    struct sigaction action
    {
    };
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO;
    // The empty mask blocks no extra signals while the handler runs; only the signal being handled
    // is blocked, and endProcess unblocks it.
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &previous.actions[i]);
    previous.terminate = std::set_terminate(onTerminate);
    previous.present = true;
    kept() = previous;
    installed() = true;
}

void RemoveExceptionFilter()
{
    KeptFilter &filter = kept();
    if (filter.present) {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &filter.actions[i], nullptr);
        std::set_terminate(filter.terminate);
    } else {
        for (int sig : kSignals)
            std::signal(sig, SIG_DFL);
        std::set_terminate(nullptr);
    }
    // The kept handlers are dropped, so a second removal takes the default branch.
    filter = KeptFilter();
    installed() = false;
}

bool isInstalled()
{
    return installed();
}

int ExceptionFilter(const ExceptionRecord &first)
{
    const ExceptionRecord *record = &first;
    // Follows AssociatedRecord to the end of the chain, so the innermost cause is reported rather
    // than the outer record.
    while (record->AssociatedRecord)
        record = record->AssociatedRecord;
    CExceptionInfo info;
    info.Address = record->ExceptionAddress;
    info.code = record->ExceptionCode;
    // Continuable only when no flag bit is set; kNonContinuable or any other bit makes it false.
    info.Continuable = record->ExceptionFlags == 0;
    if (auto handler = registered())
        handler->OnExceptionOccured(info);
    // The same answer whatever the handler did; the callers end the process regardless.
    return kContinueExecution;
}

void RaiseException(qint32 code, quint32 flags)
{
    // Without the hook, no handler hears of the code; only one line goes to standard error.
    if (installed()) {
        ExceptionRecord record;
        record.ExceptionCode = code;
        record.ExceptionFlags = flags;
        // The address recorded is RaiseException's own return address, the point it was called
        // from.
        record.ExceptionAddress = reinterpret_cast<quintptr>(__builtin_return_address(0));
        ExceptionFilter(record);
    } else {
        std::fprintf(stderr, "QuillhavenSuite: ended by exception %d\n", code);
    }
    // Nothing may run after an end request or an unhandled exception.
    endProcess(0);
}

} // namespace qhs::modException
