// The monitor image's edge filter against its definition: every inner pixel
// becomes a level from nine times itself less the sum of its 3 x 3
// neighbourhood, all read before any pixel changes.
#include "acquisition/MonitorImage.h"
#include "acquisition/AcqRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

std::vector<std::int32_t> EdgesByDefinition(const std::vector<std::int32_t>& before, int w, int h, int g)
{
    std::vector<std::int32_t> v = before;
    if (w < 5 || h < 5)
        return v;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            long long sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += before[std::size_t((y + dy) * w + x + dx)];
            const long long e = std::llabs((9LL * before[std::size_t(y * w + x)] - sum) / 64 * g / 10);
            const int level = e >= 256 ? 254 : e == 0 ? 10 : int(e);
            v[std::size_t(y * w + x)] = g / 10 != 0 ? level * 64 / (g / 10) : 0;
        }
    return v;
}

TEST(MonitorImage, EdgesMatchTheNeighbourhoodDefinition)
{
    struct Case {
        int w, h, gain, range;
    };
    // Smallest filtered size, odd sizes, a flat image (every level 10), a gain
    // below 10 (no level) and the full int16 range.
    const Case cases[] = {{5, 5, 40, 9000}, {7, 6, 25, 300}, {48, 32, 10, 0},
                          {13, 9, 5, 9000}, {96, 64, 400, 32767}, {384, 256, 40, 9000}};
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        AqsSetup s = DefaultAqsSetup();
        s.setWidth(std::int16_t(c.w));
        s.setHeight(std::int16_t(c.h));
        std::vector<std::int32_t> v(std::size_t(c.w) * std::size_t(c.h));
        std::uniform_int_distribution<int> value(-c.range, c.range);
        for (auto& x : v) x = value(rng);
        const auto expected = EdgesByDefinition(v, c.w, c.h, c.gain);
        MonitorImage::DetectEdges(v.data(), s, c.gain);
        EXPECT_EQ(v, expected) << c.w << " x " << c.h << " gain " << c.gain;
    }
}

}  // namespace
