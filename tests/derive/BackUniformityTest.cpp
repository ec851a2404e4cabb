// The numbers of the back-image uniformity check: grey levels, shown sizes,
// row and column statistics read as unsigned values, and the bars.
#include "derive/BackUniformity.h"

#include "DeriveFixture.h"

#include <gtest/gtest.h>

TEST(BackUniformity, GreyLevelsAndShownSizes)
{
    struct Case {
        std::int32_t b, offset, gain, scale;
        std::uint8_t grey;
    };
    const Case cases[] = {
        {2000, 0, 10, 1, 31},                             // (2000 x 10 / 64) / 10
        {-100, 0, 10, 1, 0},                              // below 0
        {2000, 0, 10, 0, 31},                             // a value scale of 0 counts as 1
        {2000, 0, 10, -3, 31},  {30000, 0, 500, 1, 255},  // above 255
        {1000, 280, 20, 2, 20},                           // (1280 x 20 / 128) / 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(derive::UniformityGrey(c.b, c.offset, c.gain, c.scale), c.grey) << c.b;
    EXPECT_EQ(derive::ShownLength(255, -2), 127);
    EXPECT_EQ(derive::ShownLength(100, 3), 300);
}

TEST(BackUniformity, RowAndColumnStatistics)
{
    derivefx::DataShape s;
    s.width = 6;
    s.height = 5;
    s.roiX = 1;
    s.roiY = 1;
    s.roiWidth = 4;
    s.roiHeight = 3;
    // Row 0 of the ROI is flat; ROI column 1 holds 1000, -1 (65535), 3000.
    s.value = [](int k, int x, int y) {
        if (k >= 0)
            return std::int16_t(0);
        if (y == 1)
            return std::int16_t(x == 2 ? 1000 : 7);
        if (x == 2)
            return std::int16_t(y == 2 ? -1 : 3000);
        return std::int16_t(100 * x + y);
    };
    auto d = derivefx::Make(s);
    const auto flat = derive::BackRowStats(*d, 0);
    ASSERT_EQ(flat.values, (std::vector<std::int32_t>{7, 1000, 7, 7}));
    const auto col = derive::BackColumnStats(*d, 1);
    ASSERT_EQ(col.values, (std::vector<std::int32_t>{1000, 65535, 3000}));
    const double mean = (1000.0 + 65535 + 3000) / 3;
    EXPECT_DOUBLE_EQ(col.mean, mean);
    const double sd = std::sqrt(((1000 - mean) * (1000 - mean) + (65535 - mean) * (65535 - mean) +
                                 (3000 - mean) * (3000 - mean)) /
                                3);
    EXPECT_NEAR(col.sd, sd, 1e-9);
    EXPECT_DOUBLE_EQ(col.largestDev, 65535 - mean);
    EXPECT_EQ(derive::ProfileBar(col, 1), 100);  // the largest deviation is 100 px
    EXPECT_EQ(derive::ProfileBar(col, 0), std::int32_t((1000 - mean) * 100 / (65535 - mean)));

    // All equal: SD 0, largest deviation taken as 1, bars of length 0.
    s.value = [](int, int, int) { return std::int16_t(500); };
    auto even = derivefx::Make(s);
    const auto e = derive::BackRowStats(*even, 2);
    EXPECT_EQ(e.sd, 0.0);
    EXPECT_EQ(e.largestDev, 1.0);
    EXPECT_EQ(derive::ProfileBar(e, 3), 0);
    EXPECT_TRUE(derive::BackRowStats(*even, 3).values.empty());  // outside the ROI
}
