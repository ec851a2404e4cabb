// The scroll steps, labels, display record and preview of the point-picking
// dialogs.
#include "processing/PointPickRules.h"

#include <gtest/gtest.h>

using namespace processing;

TEST(PointPickRules, ScrollStepsStopAtTheirEdges)
{
    // A page step of 10 that would land on an end of the line range is refused, not cut short:
    // gain 11 - 10 = 1 passes, but 10 - 10 = 0 stays at 10, and weight 89 + 10 = 99 stays at 89.
    // The ends are 0 and 46 for the gain, 1 and 99 for the weight.
    struct Case {
        bool weight;
        int from;
        ScrollCode code;
        int expect;
    } cases[] = {
        {false, 10, ScrollCode::PageUp, 10},   {false, 11, ScrollCode::PageUp, 1},
        {false, 36, ScrollCode::PageDown, 36}, {false, 35, ScrollCode::PageDown, 45},
        {false, 0, ScrollCode::LineUp, 0},     {false, 46, ScrollCode::LineDown, 46},
        {false, 5, ScrollCode::ThumbTrack, 30}, {false, 5, ScrollCode::Other, 5},
        {true, 11, ScrollCode::PageUp, 11},    {true, 12, ScrollCode::PageUp, 2},
        {true, 89, ScrollCode::PageDown, 89},  {true, 88, ScrollCode::PageDown, 98},
        {true, 1, ScrollCode::LineUp, 1},      {true, 99, ScrollCode::LineDown, 99},
        {true, 50, ScrollCode::ThumbPosition, 30},
    };
    for (const Case& c : cases) {
        // The last argument is the thumb position; among the codes tested, just the two thumb
        // codes take it over.
        const int got = c.weight ? StepLpfWeightScroll(c.from, c.code, 30) : StepGainScroll(c.from, c.code, 30);
        EXPECT_EQ(got, c.expect) << c.weight << " " << c.from << " " << int(c.code);
    }
}

TEST(PointPickRules, WeightTextsAndPreview)
{
    // The cut-off follows from the time constant: 1 / (2 x pi x 0.002 s) = 79.577 Hz.
    const LpfWeightTexts t = LpfTexts(50, 1.0f);
    EXPECT_EQ(t.ratio, "0.500");
    EXPECT_EQ(t.timeConstant, "2.00ms");
    EXPECT_EQ(t.cutOff, "79.577 Hz");

    // The last low-pass value is (50 x 200 + 50 x 25) / 100 = 112.5, cut to 112, which leaves 200
    // - 112 = 88 for the high pass.
    const std::vector<std::int16_t> series = {100, 0, 0, 200};
    // Low pass: (50 x value + 50 x previous filtered) / 100, truncated.
    EXPECT_EQ(LpfPreview(series, 50, 0), (std::vector<std::int16_t>{100, 50, 25, 112}));
    // High pass: the series minus its low pass; frame 0 keeps its value.
    EXPECT_EQ(LpfPreview(series, 50, 1), (std::vector<std::int16_t>{100, -50, -25, 88}));
    // 32767 - (32767 - 99 x 32768) / 100 = 64879 wraps to -657 in 16 bits.
    EXPECT_EQ(LpfPreview({-32768, 32767}, 1, 1)[1], std::int16_t(-657));

    // The switches start non-zero, so a zero afterwards must come from ReferenceDisplay.
    RmInfoBlock b;
    b.xScale = b.zero = b.softCubic = b.frameLine = b.yScale = b.thresholdLine = b.pointerLine = 1;
    b.circle = 1;
    b.divFlags = 3;
    b.waveFilterTime = 7;
    b.spatialRadius = 4;
    b.waveGain = 300;
    const RmInfoBlock r = ReferenceDisplay(b);
    EXPECT_EQ(r.xScale + r.zero + r.softCubic + r.frameLine + r.yScale + r.thresholdLine + r.pointerLine, 0);
    EXPECT_EQ(r.divFlags, 0);
    // The filter time is reset to 1, not to 0 like the spatial radius.
    EXPECT_EQ(r.waveFilterTime, 1);
    EXPECT_EQ(r.spatialRadius, 0);
    EXPECT_EQ(r.circle, 1);  // not a decoration
    EXPECT_EQ(r.waveGain, 300);
}
