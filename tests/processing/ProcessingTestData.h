// Small in-memory measurements for the processing tests.
#pragma once

#include "data/CRmData.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace proctest {

inline std::string UniqueName(const std::string& what)
{
    static int counter = 0;
    return "qvtest_proc_" + std::to_string(::getpid()) + "_" + what + "_" + std::to_string(++counter);
}

// A measurement of w x h x n frames whose frame k holds value(k, x, y); the
// region is the whole frame and the state is DATA_STATE_NEW.
template <typename F>
std::unique_ptr<CRmData> MakeData(int w, int h, int n, F value, const std::string& path = "/d/new.gsd")
{
    auto d = std::make_unique<CRmData>(path);
    d->m_info.mappingName = UniqueName("m");
    if (d->AllocateFrames(w, h, n) != 1)
        return nullptr;
    RmGeometry& g = d->m_geometry;
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(w);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(h);
    g.frameCount = g.origFrameCount = std::uint16_t(n);
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = g.origSamplingTime = 1;
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d->m_frames[(k * h + y) * w + x] = std::int16_t(value(k, x, y));
    return d;
}

inline std::int16_t At(const CRmData& d, int k, int x, int y)
{
    const RmGeometry& g = d.m_geometry;
    return d.m_frames[(k * g.height + y) * g.width + x];
}

}  // namespace proctest
