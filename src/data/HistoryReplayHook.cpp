#include "data/HistoryReplayHook.h"

#include <utility>

namespace {
HistoryReplayFn g_replay = nullptr;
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
