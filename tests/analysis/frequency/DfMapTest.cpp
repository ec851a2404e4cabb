// Dominant-frequency and regularity maps: transform sizes, the analysed-pixel
// mask, DF and RI of constructed waves, the CSV layout and the rendering rules.
#include "analysis/frequency/DfMap.h"

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// W x H pixels, ROI the whole frame, n frames; raw values are the waves.
struct Planes {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;

    Planes(int w, int h, int n, float t = 1.0f)
    {
        g.width = g.roiWidth = std::int16_t(w);
        g.height = g.roiHeight = std::int16_t(h);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1.0f;
        g.samplingTime = t;
        info.imageGain = 32;
        info.inverse = 1;
        info.displayBase = 0;
        info.threshold = 1;
        info.filterMode = 1;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.monitorGain = 10;
        frames.assign(std::size_t(w) * h * n, 0);
        background.assign(std::size_t(w) * h, 0);
    }
    std::int16_t& At(int k, int x, int y)
    {
        return frames[(std::size_t(k) * g.height + y) * g.width + x];
    }
    void Sines(int x, int y, std::vector<std::pair<int, double>> bins)
    {
        const int n = g.frameCount;
        for (int k = 0; k < n; ++k) {
            double v = 0;
            for (auto [bin, amp] : bins)
                v += amp * std::sin(2 * M_PI * bin * k / n + 0.3 * bin);
            At(k, x, y) = std::int16_t(std::lround(v));
        }
    }
};

}  // namespace

TEST(DfMap, TransformSizeOfTheDisplayRange)
{
    struct Case {
        int s, e, n;
    };
    for (const Case& c : {Case{0, 4, 4}, Case{10, 15, 4}, Case{0, 6, 4}, Case{3, 10, 8},
                          Case{0, 0, 1}, Case{5, 4, 0}, Case{0, 40000, 32768}})
        EXPECT_EQ(DfMapFftSize(c.s, c.e), c.n) << c.s << ".." << c.e;
}

TEST(DfMap, DominantFrequencyAndRegularityOfSines)
{
    // T = 0.8 ms, 256 frames: bin k is k x 1000 / 204.8 Hz.
    Planes p(4, 2, 256, 0.8f);
    p.Sines(0, 0, {{3, 1000}});
    p.Sines(1, 0, {{10, 1000}});
    p.Sines(2, 0, {{25, 1000}});
    p.Sines(3, 0, {{5, 800}, {40, 800}});  // equal powers: RI 0.5
    p.Sines(0, 1, {{7, 300}, {30, 900}});  // the larger one wins
    // (1, 1) stays zero in every frame: not analysed.
    p.Sines(2, 1, {{9, 500}});
    p.Sines(3, 1, {{12, 500}});
    // (3, 1) is flat in the range but active in the cursor frame.
    for (int k = 0; k < 256; ++k)
        p.At(k, 3, 1) = 50;
    p.info.frameCursors[0] = 1;
    p.At(1, 2, 1) = 0;  // (2, 1) inactive in the cursor frame although it varies
    DfRiMaps m;
    msg::ScopedMessageCapture cap;
    ASSERT_TRUE(ComputeDfRiMaps(p.frames.data(), p.background.data(), p.g, p.info, m, 3));
    EXPECT_TRUE(cap.Messages().empty());
    EXPECT_EQ(m.n, 256);
    // Pixel 3's two powers are equal up to the rounding of the samples: either may win.
    const std::vector<std::string> expectDf = {"14.648", "48.828", "122.070", "",
                                               "146.484", "-1.000", "-1.000", "-1.000"};
    const std::vector<std::string> expectRi = {"1.000", "1.000", "1.000", "0.500",
                                               "0.900", "-1.000", "-1.000", "0.000"};
    for (std::size_t j = 0; j < 8; ++j) {
        if (!expectDf[j].empty()) {
            EXPECT_EQ(text::FormatC("%.3f", m.df[j]), expectDf[j]) << j;
        }
        EXPECT_EQ(text::FormatC("%.3f", m.ri[j]), expectRi[j]) << j;
    }
    EXPECT_TRUE(text::FormatC("%.3f", m.df[3]) == "24.414" ||
                text::FormatC("%.3f", m.df[3]) == "195.312");
    EXPECT_EQ(m.mask, (std::vector<std::int16_t>{1, 1, 1, 1, 1, 0, 0, 1}));
    // The same maps in parallel as in one thread.
    DfRiMaps one;
    ComputeDfRiMaps(p.frames.data(), p.background.data(), p.g, p.info, one, 1);
    EXPECT_EQ(one.df, m.df);
    EXPECT_EQ(one.ri, m.ri);
}

TEST(DfMap, TooFewFramesReportAndLeaveNoValues)
{
    for (int end : {3, 4}) {  // E < S and one frame
        Planes p(3, 2, 8);
        p.info.startFrame = 4;
        p.info.endFrame = std::uint16_t(end);
        DfRiMaps m;
        msg::ScopedMessageCapture cap;
        EXPECT_FALSE(ComputeDfRiMaps(p.frames.data(), p.background.data(), p.g, p.info, m));
        EXPECT_EQ(cap.Messages(),
                  std::vector<std::string>{"Error[DLG(DFMap) 0651]: The calculation of FFT "
                                           "failed.\n The number of frame is too little."});
        EXPECT_EQ(m.df, std::vector<double>(6, -1.0));
        EXPECT_EQ(m.ri, std::vector<double>(6, -1.0));
    }
}

TEST(DfMap, MaskFollowsTheDisplayThreshold)
{
    // L = trunc(g (A + o) / (a 32 s) + base); beyond base +- threshold.
    Planes p(5, 1, 2);
    p.info.inverse = 0;  // gains applied negated
    p.info.imageGain = 64;
    p.info.displayBase = 128;
    p.info.threshold = 10;
    const std::int16_t values[5] = {-5, -4, 0, 5, 6};  // L = 138, 136, 128, 118, 116
    for (int x = 0; x < 5; ++x)
        p.At(0, x, 0) = values[x];
    EXPECT_EQ(MakeDfPixelMask(p.frames.data(), p.g, p.info),
              (std::vector<std::int16_t>{1, 0, 0, 1, 1}));
    p.info.eliminateNeg = 1;  // only the upper side
    EXPECT_EQ(MakeDfPixelMask(p.frames.data(), p.g, p.info),
              (std::vector<std::int16_t>{1, 0, 0, 0, 0}));
}

TEST(DfMap, CsvBlocks)
{
    DfRiMaps m;
    m.width = 2;
    m.height = 2;
    m.df = {1.25, -1, 3, 4.0005};
    m.ri = {0.5, -1, 1, 0};
    const std::vector<std::string> expect = {
        "DF( Dominant Frequency) Value", "1.250,-1.000,", "3.000,4.000,", "", "",
        "RI( Regularity Index) Value",   "0.500,-1.000,", "1.000,0.000,", "", ""};
    EXPECT_EQ(DfMapCsvLines(m), expect);
}

TEST(DfMap, RenderingRules)
{
    // 3 x 2 ROI, zoom 1: rows bottom-up, values outside the range grey.
    Planes p(3, 2, 1);
    p.background = {640, 1280, 0, 6400, -640, 1696};
    ColorTable pal;
    for (int i = 0; i < 256; ++i)
        pal.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), 7);
    const std::vector<double> map = {-1, 0, 2.5, 4.99, 5, 5.01};
    DibBuffer img;
    std::vector<std::int32_t> levels;
    RenderDfMap(map, p.background.data(), p.g, p.info, 1, 0.0, 5.0, pal, false, false, img, levels);
    ASSERT_EQ(img.Width(), 3);
    ASSERT_EQ(img.Height(), 2);
    // Grey of 640: 10 x 640 / 64 / 10 = 10.
    auto px = [&](int x, int r) {
        const std::uint8_t* q = img.Pixel(x, r);
        return std::vector<int>{q[0], q[1], q[2]};
    };
    EXPECT_EQ(px(0, 1), (std::vector<int>{10, 10, 10}));        // ROI row 0 at the top: -1
    EXPECT_EQ(px(1, 1), (std::vector<int>{7, 255, 0}));         // 0 -> entry 0 (B, G, R)
    EXPECT_EQ(px(2, 1), (std::vector<int>{7, 127, 128}));       // 2.5 -> entry 128
    EXPECT_EQ(px(0, 0), (std::vector<int>{7, 0, 255}));         // 4.99 -> 255 (limited)
    EXPECT_EQ(px(1, 0), (std::vector<int>{7, 0, 255}));         // 5 = max -> 256 limited to 255
    EXPECT_EQ(px(2, 0), (std::vector<int>{26, 26, 26}));        // above max: grey of 1696
    EXPECT_EQ(levels, (std::vector<std::int32_t>{5, 5, 0, 0, 0, 2}));
    // Transparent halves both; max below min draws everything grey.
    RenderDfMap(map, p.background.data(), p.g, p.info, 1, 0.0, 5.0, pal, true, false, img, levels);
    EXPECT_EQ(px(2, 1), (std::vector<int>{3, 63 + 0, 64}));
    RenderDfMap(map, p.background.data(), p.g, p.info, 2, 5.0, 0.0, pal, false, true, img, levels);
    EXPECT_EQ(img.Width(), 6);
    EXPECT_EQ(levels, std::vector<std::int32_t>(6 * 4, 0));
}
