/*
 * Settles which frames of a stack or movie are read, by alternating between the caller's allocator
 * and the range dialog until an allocation succeeds or the user gives up.
 */
#include "data/FrameRangeSelection.h"

#include "data/DataDialogs.h"

#include <algorithm>

namespace {
// Frame counts are stored as 16-bit unsigned numbers.
constexpr int kMaxFrames = 65535;
}  // namespace

bool SelectAndAllocateFrames(int frames, int maximum, const std::string& path, float samplingTime,
                             const FrameAllocator& allocate, FrameRangeSelection& selection)
{
    selection = FrameRangeSelection{0, std::max(frames - 1, 0), 1, frames};
    // The limit is tested first, so the allocator is not called with a count that 16 bits cannot
    // hold.
    while (selection.count > kMaxFrames || !allocate(selection.count)) {
        DataDialogs* dialogs = GetDataDialogs();
        if (!dialogs)
            return false;
        FrameRangeRequest request;
        request.path = path;
        request.frameCount = maximum;
        request.startFrame = selection.start;
        request.endFrame = selection.end;
        request.step = selection.step;
        request.samplingTime = samplingTime;
        if (!dialogs->AskFrameRange(request))
            return false;
        const int last = std::max(frames - 1, 0);
        selection.step = std::max(request.step, 1);
        selection.start = std::clamp(request.startFrame, 0, last);
        selection.end = std::clamp(request.endFrame, selection.start, last);
        // Start 0, end 99 and step 10 give 100 / 10 = 10 frames; a step longer than the range
        // would give 0 and is raised to 1.
        selection.count = std::max((selection.end - selection.start + 1) / selection.step, 1);
    }
    return true;
}
