#pragma once
// The arithmetic of the channel-data auto refresh: the interval settings and the minute ticks.
#include <QtGlobal>

namespace qhs::tv {

struct AutoRefreshState
{
    qint32 minutes = 0; // ticks between two refreshes; 0 until a valid interval was applied
    qint32 ticks = 0;   // ticks since the last refresh
    bool enabled = false;
};

// Applies the settings AutoRefresh (1 = on) and AutoRefreshTime (0..4 = 1, 2, 5, 10, 30 minutes).
// An interval choice outside 0..4 keeps the previous interval. The count restarts.
void ApplyAutoRefresh(AutoRefreshState &state, qint16 autoRefresh, qint16 autoRefreshTime);

enum class RefreshTick { Wait, Refresh, Skipped };

// One minute tick. Refresh when the interval is reached (the count restarts); Skipped when it is
// reached while a list request is still pending (the count stays, so the next tick tries again).
RefreshTick CountRefreshTick(AutoRefreshState &state, bool listRequestPending);

} // namespace qhs::tv
