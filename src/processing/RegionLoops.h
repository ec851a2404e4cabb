// The region of interest of a measurement as the in-place steps walk it, and
// the 16-bit store rule they share.
#pragma once

#include "data/CRmData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace processing {

struct Region {
    std::int16_t* frames = nullptr;
    const std::int16_t* background = nullptr;
    std::size_t frameSize = 0;  // W x H values
    int width = 0;              // full frame width W
    int x0 = 0, y0 = 0;         // roiX, roiY
    int w = 0, h = 0;           // roiWidth, roiHeight (0 when the region is empty)
    int n = 0;                  // frame count

    explicit Region(CRmData& d)
        : frames(d.m_frames),
          background(d.m_background),
          frameSize(std::size_t(std::max(0, int(d.m_geometry.width))) *
                    std::size_t(std::max(0, int(d.m_geometry.height)))),
          width(d.m_geometry.width),
          x0(d.m_geometry.roiX),
          y0(d.m_geometry.roiY),
          w(std::max(0, int(d.m_geometry.roiWidth))),
          h(std::max(0, int(d.m_geometry.roiHeight))),
          n(d.GetFrameCount())
    {
        // A region that does not lie inside the frame is walked only where it does.
        if (x0 < 0 || y0 < 0 || x0 + w > width ||
            std::size_t(y0 + h) * std::size_t(std::max(width, 1)) > frameSize)
            w = h = 0;
        if (!frames)
            w = h = n = 0;
    }
    // The first region value of row `row` in frame k.
    std::int16_t* Row(int k, int row) const
    {
        return frames + std::size_t(k) * frameSize + std::size_t(y0 + row) * std::size_t(width) +
               std::size_t(x0);
    }
    const std::int16_t* BackgroundRow(int row) const
    {
        return background + std::size_t(y0 + row) * std::size_t(width) + std::size_t(x0);
    }
    std::size_t Pixels() const { return std::size_t(w) * std::size_t(h); }
};

// The low 16 bits of an integer result, without saturation.
inline std::int16_t Low16(std::int64_t v)
{
    return std::int16_t(std::uint16_t(std::uint64_t(v) & 0xffffu));
}

// A floating result truncated toward zero into int64 (NaN 0, out of range
// saturated), then kept to its low 16 bits.
inline std::int16_t TruncLow16(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return Low16(INT64_MAX);
    if (v <= -9.2233720368547758e18)
        return Low16(INT64_MIN);
    return Low16(std::int64_t(v));
}

}  // namespace processing
