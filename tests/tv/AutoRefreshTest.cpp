// The refresh count: which minute ticks fetch the zap page.
#include "tv/AutoRefresh.h"

#include <gtest/gtest.h>
#include <vector>

using namespace qhs::tv;

namespace {
// The ticks (1-based) among the first `count` that refresh.
std::vector<int> refreshingTicks(AutoRefreshState &state, int count)
{
    // Each tick is counted with no list request pending, so only the interval decides which ticks
    // refresh.
    std::vector<int> ticks;
    for (int t = 1; t <= count; ++t) {
        if (CountRefreshTick(state, false) == RefreshTick::Refresh)
            ticks.push_back(t);
    }
    return ticks;
}
} // namespace

TEST(AutoRefresh, IntervalChoicesGiveTheirMinutes)
{
    struct Case
    {
        qint16 choice;
        std::vector<int> ticks;
    };
    // Within six ticks, choice 0 refreshes on every tick, choice 1 on every second tick and choice
    // 2 on the fifth; choices 3 and 4 refresh on none.
    const Case cases[] = {{0, {1, 2, 3, 4, 5, 6}}, {1, {2, 4, 6}}, {2, {5}}, {3, {}}, {4, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        AutoRefreshState state;
        ApplyAutoRefresh(state, 1, c.choice);
        EXPECT_TRUE(state.enabled);
        EXPECT_EQ(refreshingTicks(state, 6), c.ticks);
    }
    AutoRefreshState thirty;
    ApplyAutoRefresh(thirty, 1, 4);
    // Over 61 ticks, choice 4 refreshes at ticks 30 and 60. That gives a period of thirty ticks,
    // which six ticks never reach.
    EXPECT_EQ(refreshingTicks(thirty, 61), (std::vector<int>{30, 60}));
}

TEST(AutoRefresh, OffAndInvalidSettings)
{
    AutoRefreshState state;
    // A first argument of 0 disables refreshing even when the choice is valid.
    ApplyAutoRefresh(state, 0, 1);
    EXPECT_FALSE(state.enabled);

    // A choice outside 0..4 keeps the interval applied before.
    ApplyAutoRefresh(state, 1, 2);
    // Choice 2 sets 5 minutes. The invalid choice 7 keeps those 5 minutes but still resets the
    // tick count to 0.
    ApplyAutoRefresh(state, 1, 7);
    EXPECT_EQ(state.minutes, 5);
    EXPECT_EQ(state.ticks, 0);

    // Without any valid choice ever applied no tick refreshes.
    AutoRefreshState never;
    // The choice -1 is invalid, so `never` keeps its default interval, and that default never
    // refreshes.
    ApplyAutoRefresh(never, 1, -1);
    EXPECT_TRUE(refreshingTicks(never, 100).empty());
}

TEST(AutoRefresh, TickWhileAListRequestIsPendingIsSkippedAndTheNextTriesAgain)
{
    AutoRefreshState state;
    ApplyAutoRefresh(state, 1, 1);
    // Choice 1 refreshes every second tick. The second tick is due but a request is pending, and
    // the third stays due, so both are Skipped. The fourth has no pending request, so it
    // refreshes, and counting starts again from there.
    EXPECT_EQ(CountRefreshTick(state, true), RefreshTick::Wait);
    EXPECT_EQ(CountRefreshTick(state, true), RefreshTick::Skipped);
    EXPECT_EQ(CountRefreshTick(state, true), RefreshTick::Skipped);
    EXPECT_EQ(CountRefreshTick(state, false), RefreshTick::Refresh);
    EXPECT_EQ(CountRefreshTick(state, false), RefreshTick::Wait);
    EXPECT_EQ(CountRefreshTick(state, false), RefreshTick::Refresh);
}
