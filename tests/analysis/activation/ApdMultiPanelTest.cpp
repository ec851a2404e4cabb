// The multi-beat APD wave panel's rules: rate values against their
// formulas, histogram bar grouping, the overlap's beats, the derivative
// plot's y, the start-frame scroll bar and the marker fractions.
#include "analysis/activation/ApdMultiPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using processing::ScrollCode;

TEST(ApdMultiPanel, RateValuesFollowTheirFormulas)
{
    struct Case {
        double mean, sd;
        int L;
        float dt;
    };
    for (const Case& c : {Case{150, 4, 400, 2.0f}, Case{75.5, 0.5, 333, 1.5f}, Case{20, 0, 1000, 1.0f}}) {
        const ApdRateValues r = ApdMultiRates(c.mean, c.sd, c.L, c.dt);
        const double RR = double(float(c.L) * c.dt), M = double(c.dt) * c.mean;
        EXPECT_DOUBLE_EQ(r.mean, M);
        EXPECT_DOUBLE_EQ(r.sd, double(c.dt) * c.sd);
        EXPECT_DOUBLE_EQ(r.bpm, 60000.0 / RR);
        EXPECT_DOUBLE_EQ(r.bazett, M / std::sqrt(RR / 1000.0));
        // Fridericia divides by the cube root of RR in seconds.
        EXPECT_NEAR(r.fridericia, M / std::pow(RR / 1000.0, 1.0 / 3.0), 1e-9);
        EXPECT_DOUBLE_EQ(r.framingham, double(1000.0f - float(RR)) * 0.154 + M);
    }
    // RR of one second: every correction gives the mean itself; Framingham adds nothing.
    const ApdRateValues one = ApdMultiRates(250, 10, 500, 2.0f);
    EXPECT_DOUBLE_EQ(one.bazett, 500);
    EXPECT_DOUBLE_EQ(one.fridericia, 500);
    EXPECT_DOUBLE_EQ(one.framingham, 500);
    EXPECT_DOUBLE_EQ(one.bpm, 60);
}

TEST(ApdMultiPanel, HistogramBarsGroupValues)
{
    struct Case {
        const char* what;
        int lo, hi, px, perBin, width;
    };
    for (const Case& c : {Case{"range 0: one value of 250 px", 20, 20, 250, 1, 250},
                          Case{"range 9: 25 px a value", 20, 29, 25, 1, 250},
                          Case{"range 249: 1 px a value", 0, 249, 1, 1, 250},
                          Case{"range 250: 1 value a bar", 0, 250, 1, 1, 251},
                          Case{"range 1000: 4 values a bar, 250 px", 100, 1100, 1, 4, 250}}) {
        std::vector<std::int32_t> counts(std::size_t(c.hi - c.lo + 1), 0);
        const ApdHistogramLayout h = ApdMultiHistogramBars(counts.data(), c.lo, c.hi, 4);
        EXPECT_EQ(h.px, c.px) << c.what;
        EXPECT_EQ(h.perBin, c.perBin) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_TRUE(h.bars.empty()) << c.what;
    }
    // Range 9, mean beat count 4: counts 1, 4, 0 and 8 give heights 25, 100
    // (full) and 200 (full); an empty bin has no bar.
    std::vector<std::int32_t> counts(10, 0);
    counts[0] = 1;
    counts[1] = 4;
    counts[3] = 8;
    const ApdHistogramLayout h = ApdMultiHistogramBars(counts.data(), 20, 29, 4);
    EXPECT_EQ(h.bars, (std::vector<ApdHistogramBar>{{70, 95, 755}, {95, 120, 680}, {145, 170, 680}}));
    // Range 1000: a bar takes the largest count of its four values; a small
    // count below 1 % shows one pixel, 100 / 4 = 25 % fills the plot.
    std::vector<std::int32_t> wide(1001, 0);
    wide[4] = 1;
    wide[6] = 3;   // bin 4 .. 7: 3 of 400 beats -> height 0 -> 779
    wide[8] = 96;  // 24 % of 400: 24 * 4 < 100 -> 780 - 24
    wide[12] = 100;  // 25 %: 25 * 4 = 100 -> 680
    const ApdHistogramLayout w = ApdMultiHistogramBars(wide.data(), 100, 1100, 400);
    EXPECT_EQ(w.bars, (std::vector<ApdHistogramBar>{{71, 72, 779}, {72, 73, 756}, {73, 74, 680}}));
}

TEST(ApdMultiPanel, OverlapLeavesTheLastBeatOutAndKeepsWindowsInside)
{
    // L 20: off 6; beat 3 starts below 0, beat 90 reaches e = 100 (84 + 20 = 104).
    EXPECT_TRUE(ApdOverlapBeats({50}, 20, 100).empty());
    EXPECT_TRUE(ApdOverlapBeats({30, 50, 70}, 0, 100).empty());
    const std::vector<ApdOverlapBeat> b = ApdOverlapBeats({3, 30, 50, 90, 95}, 20, 100);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].index, 1);
    EXPECT_EQ(b[0].start, 24);
    EXPECT_EQ(b[1].index, 2);
    // Beat 83 (77 + 20 = 97 < 100) is drawn; the last beat never is.
    EXPECT_EQ(ApdOverlapBeats({30, 83, 90}, 20, 100).size(), 2u);
    EXPECT_EQ(ApdOverlapBeats({30, 83}, 20, 100).size(), 1u);
}

TEST(ApdMultiPanel, DerivativeYScrollAndMarkers)
{
    EXPECT_EQ(ApdDerivY(470, -100, -2.0), 470 - 6);     // 200 / 32 = 6.25
    EXPECT_EQ(ApdDerivY(470, -100, 2.0), 470 + 6);
    EXPECT_EQ(ApdDerivY(520, -1000, std::numeric_limits<double>::quiet_NaN()), 520);
    EXPECT_EQ(ApdDerivY(470, -1000, 1e300), 100000);  // saturates, never overflows

    struct Case {
        int pos;
        ScrollCode code;
        int want;
    };
    const int T = 100;
    for (const Case& c : {Case{0, ScrollCode::LineUp, 0}, Case{5, ScrollCode::LineUp, 4},
                          Case{97, ScrollCode::LineDown, 98}, Case{98, ScrollCode::LineDown, 98},
                          Case{10, ScrollCode::PageUp, 10}, Case{11, ScrollCode::PageUp, 1},
                          Case{88, ScrollCode::PageDown, 98}, Case{89, ScrollCode::PageDown, 89},
                          Case{40, ScrollCode::ThumbTrack, 70}, Case{40, ScrollCode::Other, 40}})
        EXPECT_EQ(StepStartFrameScroll(c.pos, c.code, 70, T), c.want) << c.pos;
    EXPECT_EQ(StepStartFrameScroll(5, ScrollCode::ThumbPosition, 500, T), 99);

    EXPECT_DOUBLE_EQ(ApdMarkerFraction(50, 300, 0.5), 0.1);
    EXPECT_DOUBLE_EQ(ApdMarkerFraction(20, 300, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(ApdMarkerFraction(80, 0, 0.5), 0.5);
}

}  // namespace
