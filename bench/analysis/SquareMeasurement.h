// A square measurement in memory for the map window benchmarks: the whole
// frame is the region, sampling time 1 ms, and the display rule of the
// activation tests (invert set, image gain 32, monitor gain 10, zoom 1,
// frames 0 .. frames - 1).
#pragma once

#include "data/CRmData.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

namespace benchsupport {

// value(k, x, y) at frame k and pixel (x, y); the mapping name is `name`
// with the process id; null when the frame store cannot be had.
template <class Value>
std::unique_ptr<CRmData> MakeSquareMeasurement(const std::string& name, int side, int frames, Value value)
{
    auto d = std::make_unique<CRmData>("/tmp/bench/heart.gsd");
    d->m_info.mappingName = name + std::to_string(::getpid());
    d->m_info.displayName = "heart";
    RmGeometry& g = d->m_geometry;
    g.width = g.roiWidth = std::int16_t(side);
    g.height = g.roiHeight = std::int16_t(side);
    g.frameCount = std::uint16_t(frames);
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = 1;
    if (d->AllocateFrames(side, side, frames) != 1)
        return nullptr;
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                d->m_frames[(std::size_t(k) * side + y) * side + x] = std::int16_t(value(k, x, y));
    RmInfoBlock& info = d->m_info;
    info.inverse = 1;
    info.imageGain = 32;
    info.monitorGain = 10;
    info.startFrame = 0;
    info.endFrame = std::uint16_t(frames - 1);
    info.zoom = 1;
    return d;
}

}  // namespace benchsupport
