// What the creators of new measurements share: the allocation of the frame
// store and analog buffer with the creator's two messages, the ROI held
// inside the image, and the plain analog copy.
#pragma once

#include "data/CRmData.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace derive::detail {

struct MemoryTexts {
    const char* frames;
    const char* analog;
};

inline std::size_t ImageSize(const RmGeometry& g)
{
    return std::size_t(std::max<std::int32_t>(0, g.width)) *
           std::size_t(std::max<std::int32_t>(0, g.height));
}

// Allocates the frame store at the made measurement's geometry and an analog
// buffer of channel count x `analogFrames` x samples per frame values.
inline bool Allocate(CRmData& made, std::int32_t frames, std::int32_t analogFrames,
                     const MemoryTexts& texts)
{
    const RmGeometry& g = made.m_geometry;
    if (frames <= 0 || made.AllocateFrames(g.width, g.height, frames) == 0) {
        msg::Report(texts.frames);
        return false;
    }
    const RmAnalogLayout& a = made.m_analogLayout;
    try {
        made.m_analogData.assign(std::size_t(std::max<std::int32_t>(0, a.channelCount)) *
                                     std::size_t(std::max<std::int32_t>(0, analogFrames)) *
                                     std::size_t(std::max<std::int32_t>(0, a.samplesPerFrame)),
                                 0);
    } catch (const std::bad_alloc&) {
        msg::Report(texts.analog);
        return false;
    }
    return true;
}

inline void CopyAllAnalog(CRmData& made, const CRmData& source)
{
    const std::size_t n = std::min(made.m_analogData.size(), source.m_analogData.size());
    std::copy_n(source.m_analogData.begin(), n, made.m_analogData.begin());
}

struct RoiBox {
    std::int32_t x0, y0, x1, y1;  // x1, y1 exclusive, held inside the image
};

inline RoiBox RoiOf(const RmGeometry& g)
{
    RoiBox r;
    r.x0 = std::clamp<std::int32_t>(g.roiX, 0, g.width);
    r.y0 = std::clamp<std::int32_t>(g.roiY, 0, g.height);
    r.x1 = std::clamp<std::int32_t>(g.roiX + g.roiWidth, r.x0, g.width);
    r.y1 = std::clamp<std::int32_t>(g.roiY + g.roiHeight, r.y0, g.height);
    return r;
}

// Frames of `image` pixels that fill one huge page of a new store.
inline std::int64_t FramesPerHugePage(std::size_t image)
{
    return std::int64_t(platform::ItemsPerHugePage(2 * image));
}

inline bool HasStore(const CRmData& d)
{
    return d.m_frames && d.m_background;
}

}  // namespace derive::detail
