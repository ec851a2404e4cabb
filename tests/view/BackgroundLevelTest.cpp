// The background level correction's arithmetic: levels, ramp and markers,
// typed gain and offset, histogram bins and the preview's sizes.
#include "view/BackgroundLevel.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using namespace view::background;

TEST(BackgroundLevel, LevelsClampAndSurviveZeroScales)
{
    EXPECT_EQ(Level(640, -640, 51, 1), 0);
    EXPECT_EQ(Level(1280, -640, 51, 1), 51);   // (640 x 51 / 64) / 10
    EXPECT_EQ(Level(30000, 0, 500, 1), 255);    // above the range: white
    EXPECT_EQ(Level(-100, 0, 10, 1), 0);        // below: black
    EXPECT_EQ(Level(-700, 0, 10, 1), 0);        // negative quotients truncate toward 0
    EXPECT_EQ(Level(6400, 0, 10, 2), 50);       // the value scale divides
    EXPECT_EQ(Level(6400, 0, 0, 0), Level(6400, 0, 1, 1));  // 0 counts as 1
}

TEST(BackgroundLevel, MarkersAndRamp)
{
    struct Case {
        int low, high;
        int gain, offset;
        int rampWidth, placedLow, placedHigh;
    };
    const Case cases[] = {
        {0, 255, 10, 0, 256, 0, 255},
        {10, 59, 51, -640, 48, 10, 58},  // 256 / 50 = 5.12; the ramp a multiple of 4
        {0, 0, 2560, 0, 0, 0, 0},  // a ramp narrower than 4 is not drawn
        {250, 255, 426, -16000, 4, 250, 254},
    };
    for (const Case& c : cases) {
        const GainOffset g = FromMarkers(c.low, c.high);
        EXPECT_EQ(g.gainTenths, c.gain) << c.low << " " << c.high;
        EXPECT_EQ(g.offset, c.offset) << c.low;
        const Ramp r = ComputeRamp(g.gainTenths, g.offset);
        EXPECT_EQ(r.width, c.rampWidth) << c.low;
        EXPECT_EQ(r.low, c.placedLow) << c.low;
        EXPECT_EQ(r.high, c.placedHigh) << c.low;
    }
    EXPECT_EQ(RampGrey(0, 48), 0);
    EXPECT_EQ(RampGrey(47, 48), 249);
    // A gain of 0 does not divide by zero.
    EXPECT_EQ(ComputeRamp(0, 0).width, ComputeRamp(1, 0).width);

    // Dragging keeps five bins between the markers.
    int low = 10, high = 58;
    DragLow(400, low, high);
    EXPECT_EQ(low, 250);
    EXPECT_EQ(high, 255);
    DragHigh(0, low, high);
    EXPECT_EQ(high, 5);
    EXPECT_EQ(low, 0);
    EXPECT_TRUE(HitsLow(55, 10));
    EXPECT_FALSE(HitsLow(67, 10));
    EXPECT_TRUE(HitsHigh(101, 58));
    EXPECT_FALSE(HitsHigh(100, 58));
}

TEST(BackgroundLevel, TypedGainAndOffset)
{
    struct Gain {
        const char* text;
        bool ok;
        int tenths;
    };
    const Gain gains[] = {{"0.5", true, 10},  {"5.1", true, 51},     {"3276.7", true, 32767},
                          {"9999", true, 32767}, {"abc", false, 77}, {"", false, 77},
                          {"nan", false, 77}};
    for (const Gain& g : gains) {
        int tenths = 77;
        EXPECT_EQ(ParseGain(g.text, tenths), g.ok) << g.text;
        EXPECT_EQ(tenths, g.tenths) << g.text;
    }
    struct Offset {
        const char* text;
        int value;
    };
    const Offset offsets[] = {{"500", 0},     {"-20000", -16000}, {"-640", -640},
                              {"x", 0},       {"-99999999999999999999", -16000}};
    for (const Offset& o : offsets) EXPECT_EQ(ParseOffset(o.text), o.value) << o.text;
}

TEST(BackgroundLevel, HistogramOfTheRegionAndPreviewSizes)
{
    RmGeometry g;
    g.width = 6;
    g.height = 4;
    g.roiX = 1;
    g.roiY = 1;
    g.roiWidth = 4;
    g.roiHeight = 2;
    g.valueScale = 1;
    std::vector<std::int16_t> bg(24, 30000);  // outside the region: never counted
    const std::int16_t region[8] = {-5, 63, 64, 128, 16383, 16384, 32767, 200};
    for (int i = 0; i < 8; ++i) bg[std::size_t((1 + i / 4) * 6 + 1 + i % 4)] = region[i];
    const Histogram h = ComputeHistogram(bg.data(), g);
    EXPECT_EQ(h.counts[0], 2);  // -5 and 63
    EXPECT_EQ(h.counts[1], 1);
    EXPECT_EQ(h.counts[2], 1);
    EXPECT_EQ(h.counts[3], 1);
    EXPECT_EQ(h.counts[255], 3);  // 16383 / 64 = 255, 16384 and 32767 beyond
    EXPECT_EQ(h.highest, 3);

    EXPECT_EQ(Preview(bg.data(), g, 10, 0, 2, false).size(), QSize(4, 2));
    EXPECT_EQ(Preview(bg.data(), g, 10, 0, 2, true).size(), QSize(8, 4));
    EXPECT_EQ(Preview(bg.data(), g, 10, 0, -2, true).size(), QSize(2, 1));
    EXPECT_TRUE(Preview(nullptr, g, 10, 0, 2, true).isNull());
}

// A 256 x 256 region holding every 16-bit value once: the preview shows each
// pixel at Level of its value and the histogram counts each value in its
// bin, for gains, offsets and value scales across their ranges.
TEST(BackgroundLevel, EveryValueTakesItsLevelAndBin)
{
    RmGeometry g;
    g.width = g.height = g.roiWidth = g.roiHeight = 256;
    std::vector<std::int16_t> bg(65536);
    for (int i = 0; i < 65536; ++i) bg[std::size_t(i)] = std::int16_t(i - 32768);
    struct Case {
        int gain, offset, scale;
    };
    for (const Case c : {Case{10, 0, 1}, Case{51, -640, 1}, Case{3, 500, 1}, Case{32767, -16000, 1},
                         Case{426, -16000, 3}, Case{0, 0, 0}, Case{17, 12345, 7}, Case{1, -32768, 2}}) {
        SCOPED_TRACE(std::to_string(c.gain) + " " + std::to_string(c.offset) + " " +
                     std::to_string(c.scale));
        g.valueScale = std::int16_t(c.scale);
        const QImage p = Preview(bg.data(), g, c.gain, c.offset, 1, false);
        ASSERT_EQ(p.size(), QSize(256, 256));
        int wrong = 0;
        for (int i = 0; i < 65536; ++i)
            wrong += p.constScanLine(i / 256)[i % 256] != Level(i - 32768, c.offset, c.gain, c.scale);
        EXPECT_EQ(wrong, 0);
        std::array<std::int32_t, 256> expected{};
        const int s64 = (c.scale > 0 ? c.scale : 1) * 64;
        for (int i = 0; i < 65536; ++i) ++expected[std::size_t(std::clamp((i - 32768) / s64, 0, 255))];
        const Histogram h = ComputeHistogram(bg.data(), g);
        EXPECT_EQ(h.counts, expected);
        EXPECT_EQ(h.highest, *std::max_element(expected.begin(), expected.end()));
    }
}

}  // namespace
