// The part of a TIFF stack or AVI movie that is read when the whole does not
// fit the memory limit: a start frame, an end frame and a step chosen in the
// "Set Range of AVI/TIFF File" dialog (through DataDialogs).
#pragma once

#include <functional>
#include <string>

struct FrameRangeSelection {
    int start = 0;
    int end = 0;
    int step = 1;
    int count = 0;  // frames the measurement holds: (end - start + 1) / step

    // Whether frame n (counted like start and end) is one of the selection.
    bool Takes(int n) const { return n >= start && n <= end && (n - start) % step == 0; }
};

// Allocates storage for `count` frames; false when that fails (its message
// has been shown).
using FrameAllocator = std::function<bool(int count)>;

// Selects all `frames` frames and allocates them; while the allocation fails
// (or more than 65535 frames are asked), asks for a range with the dialog
// (maximum `maximum`, the previous answer as its start) and allocates again.
// The answer is bounded: the step is at least 1, start and end lie within
// 0 ... frames - 1, the end not before the start, and at least one frame is
// taken. False when the dialog is cancelled or missing.
bool SelectAndAllocateFrames(int frames, int maximum, const std::string& path, float samplingTime,
                             const FrameAllocator& allocate, FrameRangeSelection& selection);
