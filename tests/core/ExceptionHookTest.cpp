// The unhandled-exception hook: what the event reports, installing and removing, and that a
// crash or an end request never continues.
#include "core/errors/CExceptionHandler.h"
#include "core/errors/modException.h"

#include <csignal>
#include <gtest/gtest.h>

using namespace qhs;

namespace {

struct Recorder
{
    Recorder() : handler(CExceptionHandler::create())
    {
        QObject::connect(handler.get(), &CExceptionHandler::ExceptionOccured,
                         [this](CExceptionInfo &info) { events.push_back(info); });
    }
    std::shared_ptr<CExceptionHandler> handler;
    std::vector<CExceptionInfo> events;
};

void onTestSignal(int) {}

void (*currentSegvHandler())(int)
{
    struct sigaction action
    {
    };
    sigaction(SIGSEGV, nullptr, &action);
    return action.sa_handler;
}

} // namespace

TEST(ExceptionHook, FilterDescribesTheLastRecordOfTheChain)
{
    Recorder recorder;
    ExceptionRecord cause;
    cause.ExceptionCode = 12;
    cause.ExceptionFlags = 0;
    cause.ExceptionAddress = 0x401000;
    ExceptionRecord outer;
    outer.ExceptionCode = modException::kAccessViolation;
    outer.ExceptionFlags = modException::kNonContinuable;
    outer.AssociatedRecord = &cause;

    EXPECT_EQ(modException::ExceptionFilter(outer), modException::kContinueExecution);
    EXPECT_EQ(modException::ExceptionFilter(ExceptionRecord{modException::kAccessViolation, 1, nullptr, 7}),
              -1);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].code, 12);
    EXPECT_TRUE(recorder.events[0].Continuable);
    EXPECT_EQ(recorder.events[0].Address, 0x401000u);
    EXPECT_EQ(recorder.events[1].code, modException::kAccessViolation);
    EXPECT_FALSE(recorder.events[1].Continuable);
}

TEST(ExceptionHook, OnThenOffRestoresThePreviousHandling)
{
    Recorder recorder;
    recorder.handler->setEnabled(false); // never on: default handling, nothing kept
    EXPECT_EQ(currentSegvHandler(), SIG_DFL);
    EXPECT_FALSE(modException::isInstalled());

    std::signal(SIGSEGV, onTestSignal);
    recorder.handler->setEnabled(true);
    EXPECT_TRUE(recorder.handler->Enabled());
    EXPECT_NE(currentSegvHandler(), onTestSignal);
    recorder.handler->setEnabled(false);
    EXPECT_EQ(currentSegvHandler(), onTestSignal);
    EXPECT_FALSE(recorder.handler->Enabled());
    std::signal(SIGSEGV, SIG_DFL);
}

TEST(ExceptionHookDeathTest, CrashRaisesTheEventAndNeverContinues)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The event handler returns: the process must still end (with the crash signal).
    EXPECT_EXIT(
        {
            Recorder recorder;
            QObject::connect(
                recorder.handler.get(), &CExceptionHandler::ExceptionOccured,
                [](CExceptionInfo &info) { std::fprintf(stderr, "event code=%x\n", info.code); });
            recorder.handler->setEnabled(true);
            std::raise(SIGSEGV);
            std::fprintf(stderr, "continued\n");
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "event code=c0000005");
}

TEST(ExceptionHookDeathTest, EndRequestWithoutHookEndsInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(modException::RaiseException(12, 0), ::testing::ExitedWithCode(EXIT_FAILURE), "exception 12");
}
