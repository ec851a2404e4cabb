// Where a camera recording's reader puts its images: a background and
// `count` frames of width x height values, row by row, the frames back to
// back from Frame(0). The readers know nothing of a measurement; an adapter
// implements this over its frame store (data/FrameStoreTarget.h).
#pragma once

#include <cstdint>

class CameraFrameTarget {
public:
    virtual ~CameraFrameTarget() = default;
    // The geometry handed to the read is set: allocates the background and
    // the frames; false when that fails (its message has been shown).
    virtual bool AllocateFrames(int width, int height, int count) = 0;
    virtual std::int16_t* Background() = 0;
    virtual std::int16_t* Frame(int index) = 0;
};
