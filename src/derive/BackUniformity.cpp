/*
 * Reads one ROI row or column of a recording's background as unsigned values and reduces it to a
 * mean, a deviation and a largest deviation. The row and column readers share one path: check the
 * ROI and the index, collect the values, hand them to Stats. ProfileBar later scales a single
 * value against the mean and largest deviation kept in that result, while the grey level and shown
 * length work on plain numbers and need no recording.
 */
#include "derive/BackUniformity.h"

#include "data/ImageZoom.h"
#include "data/CRmData.h"

#include <algorithm>
#include <cmath>

namespace derive {
namespace {

ProfileStats Stats(std::vector<std::int32_t> values)
{
    ProfileStats s;
    s.values = std::move(values);
    if (s.values.empty())
        return s;
    double sum = 0;
    for (std::int32_t v : s.values) sum += v;
    s.mean = sum / double(s.values.size());
    double sq = 0, largest = 0;
    for (std::int32_t v : s.values) {
        const double d = v - s.mean;
        sq += d * d;
        largest = std::max(largest, std::fabs(d));
    }
    s.sd = std::sqrt(sq / double(s.values.size()));
    s.largestDev = largest == 0 ? 1 : largest;
    return s;
}

// A ROI that leaves the image is refused as a whole instead of being cut, so the readers then
// return no values.
bool RoiUsable(const RmGeometry& g)
{
    return g.roiWidth > 0 && g.roiHeight > 0 && g.roiX >= 0 && g.roiY >= 0 &&
           g.roiX + g.roiWidth <= g.width && g.roiY + g.roiHeight <= g.height;
}

}  // namespace

ProfileStats BackRowStats(const CRmData& d, std::int32_t y)
{
    const RmGeometry& g = d.m_geometry;
    std::vector<std::int32_t> v;
    if (d.m_background && RoiUsable(g) && y >= 0 && y < g.roiHeight) {
        const std::int16_t* row = d.m_background + std::size_t(g.roiY + y) * g.width + g.roiX;
        for (std::int32_t i = 0; i < g.roiWidth; ++i) v.push_back(std::uint16_t(row[i]));
    }
    return Stats(std::move(v));
}

ProfileStats BackColumnStats(const CRmData& d, std::int32_t x)
{
    const RmGeometry& g = d.m_geometry;
    std::vector<std::int32_t> v;
    if (d.m_background && RoiUsable(g) && x >= 0 && x < g.roiWidth) {
        for (std::int32_t j = 0; j < g.roiHeight; ++j)
            v.push_back(std::uint16_t(
                d.m_background[std::size_t(g.roiY + j) * g.width + std::size_t(g.roiX + x)]));
    }
    return Stats(std::move(v));
}

std::uint8_t UniformityGrey(std::int32_t b, std::int32_t monitorOffset, std::int32_t monitorGain,
                            std::int32_t valueScale)
{
    const std::int64_t scale = valueScale <= 0 ? 1 : valueScale;
    // The product is taken in 64 bits. With b 1000, offset 24, gain 100 and scale 1: 102400 / 64 =
    // 1600, then / 10 = 160.
    const std::int64_t g = (std::int64_t(b + monitorOffset) * monitorGain / (scale * 64)) / 10;
    return std::uint8_t(std::clamp<std::int64_t>(g, 0, 255));
}

std::int32_t ShownLength(std::int32_t n, std::int32_t zoom)
{
    return imagezoom::ToScreen(n, zoom);
}

std::int32_t ProfileBar(const ProfileStats& s, std::size_t i)
{
    if (i >= s.values.size())
        return 0;
    // Values 90, 100 and 110 have mean 100 and largest deviation 10, so their bars are -100, 0 and
    // 100.
    return std::int32_t((s.values[i] - s.mean) * 100 / s.largestDev);
}

}  // namespace derive
