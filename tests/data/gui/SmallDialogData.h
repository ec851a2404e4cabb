// A measurement with frames in its own shared sections for the tests of
// the small data dialogs: frame k (x, y) = 1000 k + 10 y + x, background
// (x, y) = -(W y + x).
#pragma once

#include "data/CRmData.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace smalldialogs {

inline std::string UniqueName()
{
    static int counter = 0;
    return "qvtest_sd_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

inline std::unique_ptr<CRmData> MakeData(const std::string& path, int width, int height, int frames)
{
    auto d = std::make_unique<CRmData>(path);
    d->m_info.mappingName = UniqueName();
    d->m_info.displayName = "sample";
    RmGeometry& g = d->m_geometry;
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(width);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(height);
    g.frameCount = g.origFrameCount = std::uint16_t(frames);
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = g.origSamplingTime = 0.5f;
    d->m_info.endFrame = std::uint16_t(frames - 1);
    d->m_state = DATA_STATE_FILE;
    d->m_extension = ".tif";
    if (d->AllocateFrames(width, height, frames) != 1)
        return nullptr;
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                d->m_frames[(std::size_t(k) * height + y) * width + x] =
                    std::int16_t(k * 1000 + y * 10 + x);
    for (int i = 0; i < width * height; ++i) d->m_background[i] = std::int16_t(-i);
    return d;
}

}  // namespace smalldialogs
