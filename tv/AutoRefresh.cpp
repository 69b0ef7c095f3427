#include "tv/AutoRefresh.h"

namespace qhs::tv {

void ApplyAutoRefresh(AutoRefreshState &state, qint16 autoRefresh, qint16 autoRefreshTime)
{
    state.ticks = 0;
    if (autoRefresh != 1) {
        state.enabled = false;
        return;
    }
    static constexpr qint32 Minutes[] = {1, 2, 5, 10, 30};
    if (autoRefreshTime >= 0 && autoRefreshTime <= 4)
        state.minutes = Minutes[autoRefreshTime];
    state.enabled = true;
}

RefreshTick CountRefreshTick(AutoRefreshState &state, bool listRequestPending)
{
    ++state.ticks;
    // Reaching the interval counts, not meeting it exactly: a skipped tick must not push the count
    // past it for good.
    if (state.minutes <= 0 || state.ticks < state.minutes)
        return RefreshTick::Wait;
    if (listRequestPending)
        return RefreshTick::Skipped;
    state.ticks = 0;
    return RefreshTick::Refresh;
}

} // namespace qhs::tv
