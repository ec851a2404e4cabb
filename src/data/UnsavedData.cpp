/*
 * Records changed frames in one shared table keyed by measurement address: an entry means changed,
 * its bool says the history misses something. Marks, the clearing call and queries each take the
 * table's mutex.
 */
#include "data/UnsavedData.h"

#include "data/CRmData.h"

#include <mutex>
#include <unordered_map>

namespace rm {
namespace {

struct ChangedSet {
    std::mutex mutex;
    // Changed measurements, true for a change outside the history.
    std::unordered_map<const CRmData*, bool> changed;
};

ChangedSet& Changed()
{
    static ChangedSet set;
    return set;
}

}  // namespace

void MarkFramesChanged(const CRmData& data)
{
    ChangedSet& s = Changed();
    std::lock_guard lock(s.mutex);
    // try_emplace leaves an existing entry alone, so a true set by an unrecorded change survives
    // later recorded steps.
    s.changed.try_emplace(&data, false);
}

void MarkFramesChangedOutsideHistory(const CRmData& data)
{
    ChangedSet& s = Changed();
    std::lock_guard lock(s.mutex);
    s.changed[&data] = true;
}

void MarkFramesSaved(const CRmData& data)
{
    ChangedSet& s = Changed();
    std::lock_guard lock(s.mutex);
    // An entry left behind would mark a new measurement allocated at the same address as changed.
    s.changed.erase(&data);
}

bool FramesChangedSinceSave(const CRmData& data)
{
    ChangedSet& s = Changed();
    std::lock_guard lock(s.mutex);
    return s.changed.count(&data) != 0;
}

bool FramesChangedOutsideHistory(const CRmData& data)
{
    ChangedSet& s = Changed();
    std::lock_guard lock(s.mutex);
    const auto it = s.changed.find(&data);
    return it != s.changed.end() && it->second;
}

bool HoldsUnsavedData(const CRmData& data)
{
    return data.m_state == DATA_STATE_NEW || data.m_state == DATA_STATE_DERIVED ||
           FramesChangedSinceSave(data);
}

}  // namespace rm
