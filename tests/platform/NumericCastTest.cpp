/*
 * Checks the conversions from floating point to int32 and to a 0 to 255 level at the edges of
 * their ranges. A plain cast of NaN or of a value out of range is undefined in C++, so the results
 * expected here are fixed by the functions: zero for NaN, the nearest limit otherwise.
 */
#include "platform/NumericCast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NumericCastTest, TruncFTruncatesTowardZeroAndSaturates)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Floats just below 2^31 are 128 apart, hence 2147483520 as the last one that fits.
    const struct {
        float in;
        std::int32_t out;
    } cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {-0.5f, 0},
        {0.0f, 0},
        {std::nanf(""), 0},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {3.0e9f, INT32_MAX},
        {-3.0e9f, INT32_MIN},
        {-2147483648.0f, INT32_MIN},  // the lowest int32 is a float exactly
        {2147483520.0f, 2147483520},  // the largest float below 2^31
    };
    for (const auto& c : cases) EXPECT_EQ(TruncF(c.in), c.out) << c.in;
}

TEST(NumericCastTest, TruncDTruncatesTowardZeroAndSaturates)
{
    // A double can hold fractions beyond the limits: 2147483647.9 still truncates to INT32_MAX,
    // whereas 2147483648.0 has to be saturated.
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {
        {-7.99, -7},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {std::nan(""), 0},
        {2147483647.9, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncD(c.in), c.out) << c.in;
}

TEST(NumericCastTest, Clamp255LimitsToALevel)
{
    EXPECT_EQ(Clamp255(-1), 0);
    EXPECT_EQ(Clamp255(0), 0);
    EXPECT_EQ(Clamp255(128), 128);
    EXPECT_EQ(Clamp255(255), 255);
    EXPECT_EQ(Clamp255(256), 255);
}

}  // namespace
