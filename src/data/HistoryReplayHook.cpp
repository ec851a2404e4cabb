/*
 * Holds two process-wide function pointers, null until installed; each setter swaps in the new one
 * and hands back the old, so a caller can restore it.
 */
#include "data/HistoryReplayHook.h"

#include <utility>

namespace {
HistoryReplayFn g_replay = nullptr;
HistoryRestoresFn g_restores = nullptr;
}

HistoryReplayFn SetHistoryReplay(HistoryReplayFn replay)
{
    return std::exchange(g_replay, replay);
}

void ReplayStoredHistory(CRmData& data)
{
    if (g_replay)
        g_replay(data);
}

HistoryRestoresFn SetHistoryRestores(HistoryRestoresFn restores)
{
    return std::exchange(g_restores, restores);
}

bool CanvasReplayRestores(const CRmData& data)
{
    return g_restores && g_restores(data);
}
