// The hold of the first picture as the engine reports a start, its picture outputs and stops: the
// outputs of a start or a channel change are held until its first picture, never one made again
// mid-stream.
#include "platform/player/FirstPictureHold.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>

using qhs::player::FirstPictureHold;

namespace {

struct Case
{
    const char *what;
    // 'A' a start or channel change opens, a digit the engine reports that many outputs, 'S' a stop
    // begins, 'R' the next play follows it, 'W' the stream plays on for a while.
    const char *events;
    // For each digit: 'h' held, '-' not.
    const char *held;
};

TEST(FirstPictureHold, TheOutputsOfAStartOrChannelChangeAreHeldUntilItPlays)
{
    const Case cases[] = {
        {"a start's first output", "A1", "h"},
        {"an output made again mid-stream (a format change)", "A1W01", "h--"},
        {"the output opened again at once, for pictures in another format (a hardware decoder that "
         "failed)",
         "A11", "hh"},
        {"the output opened again at once, then a format change mid-stream", "A11W1", "hh-"},
        {"a second output beside the first", "A12", "hh"},
        {"a channel change", "A1W1A1", "h-h"},
        {"an output that failed to open, then one that opened", "A01", "-h"},
        {"the old media's output while stopping, then the new one's", "AS1R1", "-h"},
        {"an output before any start", "1", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::chrono::steady_clock::time_point now{};
        FirstPictureHold hold(std::chrono::milliseconds(1), [&] { return now; });
        std::string held;
        for (const char *event = c.events; *event; ++event) {
            if (*event == 'W')
                now += FirstPictureHold::AgainWithin + std::chrono::milliseconds(1);
            else if (*event == 'A')
                hold.Arm();
            else if (*event == 'S')
                hold.SetStopping(true);
            else if (*event == 'R')
                hold.SetStopping(false);
            else
                held += hold.OutputsReported(*event - '0') ? 'h' : '-';
        }
        EXPECT_EQ(held, c.held);
    }
}

TEST(FirstPictureHold, AStopEndsAHoldAtOnce)
{
    FirstPictureHold hold(std::chrono::hours(1));
    hold.Arm();
    auto held = std::async(std::launch::async, [&] { return hold.OutputsReported(1); });
    // Whether the stop comes before the hold begins or during it, the engine's thread goes on.
    hold.SetStopping(true);
    ASSERT_EQ(held.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

} // namespace
