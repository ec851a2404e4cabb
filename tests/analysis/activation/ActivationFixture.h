// Measurements for the activation tests: a region inside a larger frame,
// with the display rule level(v) = v (invert set, gain 32, averaging 1,
// value scale 1), sampling time 1 ms and frames 0 .. F - 1.
#pragma once

#include "data/CRmData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace actfix {

// value(k, x, y) in region coordinates; every pixel outside the region holds
// `outside` (a value that would pass any threshold).
inline std::unique_ptr<CRmData> Make(int W, int H, int F,
                                     const std::function<int(int, int, int)>& value,
                                     int roiX = 2, int roiY = 1, int outside = 30000)
{
    static std::atomic<int> counter{0};
    const int FW = W + roiX + 3, FH = H + roiY + 2;
    auto d = std::make_unique<CRmData>("/tmp/act/heart.gsd");
    d->m_info.mappingName =
        "activationtest" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    d->m_info.displayName = "heart";
    RmGeometry& g = d->m_geometry;
    g.width = std::int16_t(FW);
    g.height = std::int16_t(FH);
    g.roiX = std::int16_t(roiX);
    g.roiY = std::int16_t(roiY);
    g.roiWidth = std::int16_t(W);
    g.roiHeight = std::int16_t(H);
    g.frameCount = std::uint16_t(F);
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = 1;
    EXPECT_EQ(d->AllocateFrames(FW, FH, F), 1);
    for (int k = 0; k < F; ++k)
        for (int y = 0; y < FH; ++y)
            for (int x = 0; x < FW; ++x) {
                const int rx = x - roiX, ry = y - roiY;
                const bool in = rx >= 0 && rx < W && ry >= 0 && ry < H;
                d->m_frames[(std::size_t(k) * FH + y) * FW + x] =
                    std::int16_t(in ? value(k, rx, ry) : outside);
            }
    for (int i = 0; i < FW * FH; ++i)
        d->m_background[i] = 1280;
    RmInfoBlock& info = d->m_info;
    info.inverse = 1;
    info.imageGain = 32;
    info.imageOffset = 0;
    info.monitorOffset = 0;
    info.monitorGain = 10;  // background 1280 shows grey 20
    info.startFrame = 0;
    info.endFrame = std::uint16_t(F - 1);
    info.zoom = 1;
    info.filterMode = 1;
    return d;
}

// The display record both APD windows' tests start from: threshold and
// negative-value cut on, the first frame cursor at 15, wave size 400, wave
// gain 100, wave filter 1 and zoom 2.
inline void SetApdWindowInfo(RmInfoBlock& i)
{
    i.threshold = 1;
    i.eliminateNeg = 1;
    i.frameCursors[0] = 15;
    i.waveSize = 400;
    i.waveGain = 100;
    i.waveFilterTime = 1;
    i.zoom = 2;
}

}  // namespace actfix
