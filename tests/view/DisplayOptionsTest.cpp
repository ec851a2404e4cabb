// The display option window's rules: the percentage rows of normalised data,
// the "set" limits and the display-flag masks.
#include "view/DisplayOptions.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace displayoptionstest {

namespace {

using namespace view::options;

RmInfoBlock Normalised()
{
    RmInfoBlock r;
    r.fmax = 1000;
    r.imageGain = 50;
    r.waveGain = 50;
    r.threshold = 20;
    r.divValue = 0.25f;
    r.divTime = 3.5f;
    return r;
}

TEST(DisplayOptions, PercentRowsOfNormalisedData)
{
    RmInfoBlock r = Normalised();
    EXPECT_DOUBLE_EQ(PercentScale(r), 1.6);
    OptionTexts t = ShowOptions(r);
    EXPECT_TRUE(t.percentRows);
    EXPECT_FALSE(t.tableRow);
    EXPECT_EQ(t.threshold, "1.28");
    EXPECT_EQ(t.tableTop, "8.19");
    EXPECT_EQ(t.yUnit, "0.250");
    EXPECT_EQ(t.timeSpan, "3.50");

    struct Threshold {
        const char* text;
        std::int32_t stored;
    };
    const Threshold thresholds[] = {{"2.5", 39}, {"1000", 128}, {"-4", 0}, {"8.192", 128}};
    for (const Threshold& c : thresholds) {
        ASSERT_TRUE(SetThresholdPercent(r, c.text)) << c.text;
        EXPECT_EQ(r.threshold, c.stored) << c.text;
    }
    EXPECT_FALSE(SetThresholdPercent(r, "abc"));
    EXPECT_EQ(r.threshold, 128);

    ASSERT_TRUE(SetTableTopPercent(r, "10"));
    EXPECT_EQ(r.imageGain, 41);
    EXPECT_EQ(r.waveGain, 32);
    // A top of 0 or less, or no number, does nothing.
    EXPECT_FALSE(SetTableTopPercent(r, "0"));
    EXPECT_FALSE(SetTableTopPercent(r, "-5"));
    EXPECT_FALSE(SetTableTopPercent(r, "x"));
    EXPECT_EQ(r.imageGain, 41);
    // A top of 0.0000002 % of Fmax 1000: the gain 2,048,000,000 (below
    // int32's end, taken) and its wave gain x 100 / 128 without overflow.
    {
        RmInfoBlock big = r;
        ASSERT_TRUE(SetTableTopPercent(big, "0.0000002"));
        const std::int32_t g = std::int32_t(4096.0 / (double(big.fmax) * 0.0000002 / 100.0) + 0.5);
        EXPECT_EQ(g, 2048000000);
        EXPECT_EQ(big.imageGain, g);
        EXPECT_EQ(big.waveGain, std::int32_t(std::int64_t(g) * 100 / 128));
    }

    // Fmax 0, or an image gain of 0: the rows are off and nothing is set.
    for (auto mend : {+[](RmInfoBlock& b) { b.fmax = 0; }, +[](RmInfoBlock& b) { b.imageGain = 0; }}) {
        RmInfoBlock z = Normalised();
        mend(z);
        EXPECT_EQ(PercentScale(z), 0.0);
        EXPECT_FALSE(ShowOptions(z).percentRows);
        EXPECT_FALSE(SetThresholdPercent(z, "2.5"));
        EXPECT_EQ(z.threshold, 20);
    }
}

TEST(DisplayOptions, AxisLimitsAndMasks)
{
    RmInfoBlock r = Normalised();
    RmGeometry g;
    g.frameCount = 100;
    g.samplingTime = 2.0f;
    ASSERT_TRUE(SetTimeSpan(r, g, "0"));
    EXPECT_FLOAT_EQ(r.divTime, 2.0f);
    ASSERT_TRUE(SetTimeSpan(r, g, "1e9"));
    EXPECT_FLOAT_EQ(r.divTime, 200.0f);
    EXPECT_FALSE(SetTimeSpan(r, g, "--"));
    EXPECT_FLOAT_EQ(r.divTime, 200.0f);
    ASSERT_TRUE(SetYUnit(r, "150"));
    EXPECT_FLOAT_EQ(r.divValue, 99.999f);
    ASSERT_TRUE(SetYUnit(r, "-3"));
    EXPECT_FLOAT_EQ(r.divValue, 0.001f);

    r.divFlags = std::int16_t(0x7FE1);
    SetDisplayFlag(r, kFixedYUnit, false);  // also clears bits 5 to 15
    EXPECT_EQ(r.divFlags, 0);
    SetDisplayFlag(r, kFixedTimeSpan, true);
    SetDisplayFlag(r, kFixedTable, true);
    EXPECT_EQ(r.divFlags, 0x12);
    EXPECT_TRUE(ShowOptions(r).tableRow);
    SetDisplayFlag(r, kFixedTable, false);
    EXPECT_EQ(r.divFlags, 0x02);
    r.dispVal = std::int16_t(0x43);
    SetValueBit(r, 1, false);
    EXPECT_EQ(r.dispVal, 0x01);
    SetZeroAtBottom(r, true);
    EXPECT_EQ(r.unsignedDisplay, 1);
    EXPECT_EQ(r.displayBase, 0);
    SetZeroAtBottom(r, false);
    EXPECT_EQ(r.displayBase, 128);
}

}  // namespace

}  // namespace displayoptionstest
