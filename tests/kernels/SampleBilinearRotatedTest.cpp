// The sampler's row form: a row of prepared places gives, place by place,
// what Apply and Sample give (0 for a place without a cell).
#include "kernels/SampleBilinearRotated.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(BilinearRotatedSampler, RowOfPlacesGivesEachPlacesSample)
{
    struct Case {
        int w, h, roiX, roiY, roiW, roiH;
        double dx, dy, angle, scaleX, scaleY;
        BilinearRotatedSampler::Cell cell;
    };
    using Cell = BilinearRotatedSampler::Cell;
    // Rows longer than the sampler's gathering pieces, cells on the ROI's
    // last row and column, places leaving the ROI, both cell rules.
    const Case cases[] = {
        {160, 40, 3, 2, 150, 30, 0.0, 0.0, 0.0, 1.0, 1.0, Cell::BelowNonPositive},
        {160, 40, 3, 2, 150, 30, -1.5, 0.25, 10.0, 1.0, 1.0, Cell::Floor},
        {160, 40, 0, 0, 160, 40, 2.75, -3.5, -33.0, 1.2, 0.9, Cell::Floor},
        {70, 70, 1, 1, 67, 66, 0.5, 0.5, 90.0, 0.7, 1.3, Cell::BelowNonPositive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " angle " << c.angle);
        RmGeometry g;
        g.width = std::int16_t(c.w);
        g.height = std::int16_t(c.h);
        g.roiX = std::int16_t(c.roiX);
        g.roiY = std::int16_t(c.roiY);
        g.roiWidth = std::int16_t(c.roiW);
        g.roiHeight = std::int16_t(c.roiH);
        // Values over the whole 16-bit range, neighbours of both signs.
        std::vector<std::int16_t> frame(std::size_t(c.w) * std::size_t(c.h));
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = std::int16_t(std::uint16_t((i * 40503u) ^ (i >> 3)));
        const BilinearRotatedSampler s(c.dx, c.dy, c.angle, c.scaleX, c.scaleY, g, c.cell);
        int valid = 0;
        for (int y = 0; y < c.roiH; ++y) {
            std::vector<BilinearRotatedSampler::Tap> taps;
            for (int x = 0; x < c.roiW; ++x) taps.push_back(s.Prepare(x, y));
            std::vector<std::int32_t> row(taps.size(), 12345);
            s.ApplyRow(frame.data(), taps.data(), c.roiW, row.data());
            for (int x = 0; x < c.roiW; ++x) {
                bool inside = false;
                const int want = s.Sample(frame.data(), x, y, inside);
                valid += inside;
                ASSERT_EQ(row[std::size_t(x)], want) << x << "," << y;
                if (inside)
                    ASSERT_EQ(want, s.Apply(frame.data(), taps[std::size_t(x)]));
            }
        }
        EXPECT_GT(valid, c.roiW * c.roiH / 4);
    }
}
