// Correlation maps: the coefficient in whole percent, the maps of every
// pixel, the winner and its bands, and the CSV layout.
#include "analysis/frequency/CorrelationMap.h"

#include "canvas/CRmWave.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

std::vector<double> Sine(int n, double period, double delay, double amp = 1000)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        v[std::size_t(k)] = amp * std::sin(2 * M_PI * (k - delay) / period);
    return v;
}

}  // namespace

TEST(CorrelationMap, PearsonPercentOfDelayedSines)
{
    const auto ref = Sine(160, 40, 0);
    struct Case {
        double delay;
        int percent;
    };
    for (const Case& c : {Case{0, 100}, Case{2, 95}, Case{5, 70}, Case{10, 0}})
        EXPECT_EQ(PearsonPercent(ref.data(), Sine(160, 40, c.delay).data(), 0, 159), c.percent)
            << c.delay;
    // Identical and negated random waves give exactly 100 and -100.
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-3000, 3000);
    for (int t = 0; t < 200; ++t) {
        std::vector<double> a(50), neg(50);
        for (int k = 0; k < 50; ++k) {
            a[std::size_t(k)] = std::trunc(u(rng)) / 7.0;
            neg[std::size_t(k)] = -a[std::size_t(k)];
        }
        ASSERT_EQ(PearsonPercent(a.data(), a.data(), 0, 49), 100) << t;
        ASSERT_EQ(PearsonPercent(a.data(), neg.data(), 0, 49), -100) << t;
    }
    // A flat wave has no coefficient: 0. The range limits the frames used.
    const std::vector<double> flat(160, 5.0);
    EXPECT_EQ(PearsonPercent(ref.data(), flat.data(), 0, 159), 0);
    auto partly = Sine(160, 40, 0);
    for (int k = 80; k < 160; ++k)
        partly[std::size_t(k)] = 0;
    EXPECT_EQ(PearsonPercent(ref.data(), partly.data(), 0, 79), 100);
}

TEST(CorrelationMap, PixelMapsWinnersBandsAndCsv)
{
    // 4 x 1 ROI, 160 frames: pixel waves delayed 0, 2, 5, 10 frames.
    RmGeometry g;
    g.width = g.roiWidth = 4;
    g.height = g.roiHeight = 1;
    g.frameCount = 160;
    g.valueScale = 1;
    g.averaging = 1.0f;
    g.samplingTime = 1.0f;
    RmInfoBlock info;
    info.waveFilterTime = 1;
    info.monitorGain = 10;
    std::vector<std::int16_t> frames(4 * 160), background{640, 1280, 0, 64};
    const double delays[4] = {0, 2, 5, 10};
    for (int x = 0; x < 4; ++x) {
        const auto v = Sine(160, 40, delays[x]);
        for (int k = 0; k < 160; ++k)
            frames[std::size_t(k) * 4 + x] = std::int16_t(std::lround(v[std::size_t(k)]));
    }
    std::vector<double> ref(160);
    for (int k = 0; k < 160; ++k)
        ref[std::size_t(k)] = frames[std::size_t(k) * 4];
    // References 1 and 2 are the same wave: ties go to reference 1.
    const auto maps = ComputeCorrelationMaps(frames.data(), background.data(), g,
                                             CorrelationBlock(info), {ref, ref, Sine(160, 40, 20)},
                                             0, 159);
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[0], (std::vector<std::int32_t>{100, 95, 70, 0}));
    EXPECT_EQ(maps[1], maps[0]);
    EXPECT_EQ(maps[2], (std::vector<std::int32_t>{-99, -95, -70, 0}));

    const CorrelColors colors = DefaultCorrelColors();
    struct Case {
        bool gradation;
        int thresSingle, thresGradiant;
        std::array<std::int32_t, 3> ref1;  // band counts of reference 1
    };
    for (const Case& c : {Case{false, 80, 60, {2, 0, 0}}, Case{false, 70, 60, {3, 0, 0}},
                          Case{true, 80, 60, {2, 1, 0}}, Case{true, 80, 70, {2, 1, 0}},
                          Case{true, 80, 90, {2, 0, 0}}, Case{true, 80, 20, {2, 1, 0}}}) {
        CorrelRenderSettings s;
        s.gradation = c.gradation;
        s.thresSingle = c.thresSingle;
        s.thresGradiant = c.thresGradiant;
        DibBuffer img;
        CorrelBandCounts counts;
        RenderCorrelationMap(maps, background.data(), g, info, s, colors, img, counts);
        EXPECT_EQ(counts[0], c.ref1) << c.gradation << " " << c.thresGradiant;
        EXPECT_EQ(counts[1], (std::array<std::int32_t, 3>{0, 0, 0}));
        // Pixel 0 is reference 1's colour 0 (red); pixel 3 has no winner: grey of 64 = 1.
        const std::uint8_t* p0 = img.Pixel(0, 0);
        EXPECT_EQ((std::array<int, 3>{p0[0], p0[1], p0[2]}), (std::array<int, 3>{0, 0, 255}));
        const std::uint8_t* p3 = img.Pixel(3, 0);
        EXPECT_EQ((std::array<int, 3>{p3[0], p3[1], p3[2]}), (std::array<int, 3>{1, 1, 1}));
    }
    // Gradation: 90 and above colour 0, 70 and above colour 1, transparent over the grey.
    CorrelRenderSettings grad;
    grad.gradation = true;
    grad.transparent = true;
    DibBuffer img;
    CorrelBandCounts counts;
    RenderCorrelationMap(maps, background.data(), g, info, grad, colors, img, counts);
    const std::uint8_t* p2 = img.Pixel(2, 0);  // 70: colour (0, 1) = (255, 0, 255) over grey 0
    EXPECT_EQ((std::array<int, 3>{p2[0], p2[1], p2[2]}), (std::array<int, 3>{127, 0, 127}));
    const auto lines = CorrelationCsvLines(maps, 4, 1, grad, counts);
    const std::vector<std::string> expect = {
        "[REF1]", "100-90%,     2pix", " 90-70%,     1pix", " 70-60%,     0pix", "total, 3pix",
        "[REF2]", "100-90%,     0pix", " 90-70%,     0pix", " 70-60%,     0pix", "total, 0pix",
        "[REF3]", "100-90%,     0pix", " 90-70%,     0pix", " 70-60%,     0pix", "total, 0pix",
        "", "", "Correlation coefficient",
        "[REF 1]", "100,95,70,0,", "", "",
        "[REF 2]", "100,95,70,0,", "", "",
        "[REF 3]", "-99,-95,-70,0,", "", ""};
    EXPECT_EQ(lines, expect);
    grad.gradation = false;
    grad.waveNum = 1;
    const auto single = CorrelationCsvLines(maps, 4, 1, grad, counts);
    EXPECT_EQ(single[0], "[REF1]");
    EXPECT_EQ(single[1], " 100-80%,     2pix");
    EXPECT_EQ(single.size(), 2u + 3u + 4u);
}

// Every map value is PearsonPercent(reference, the pixel's wave) over the
// frame range, whatever the number of references (the pixels' sums are
// shared between up to three at a time), for a ROI width that is not a
// multiple of the pixel groups, with square averaging (waves taken a row at
// a time, frame-major, a range across blocks of frames) and with disc
// averaging (waves held per pixel).
TEST(CorrelationMap, MapsArePearsonOfEachPixelWave)
{
    const int F = 300, S = 10, E = 270;
    RmGeometry g;
    g.width = g.roiWidth = 7;
    g.height = g.roiHeight = 5;
    g.frameCount = F;
    g.valueScale = 1;
    g.averaging = 1.0f;
    std::vector<std::int16_t> frames(std::size_t(7 * 5 * F)), background(35, 100);
    for (int k = 0; k < F; ++k)
        for (int p = 0; p < 35; ++p)
            frames[std::size_t(k * 35 + p)] = std::int16_t(
                std::lround(800 * std::sin(2 * M_PI * (k - p % 9) / 30.0)) + (k * 37 + p * 101) % 151);
    std::vector<std::vector<double>> refs;
    for (int r = 0; r < 5; ++r)
        refs.push_back(Sine(F, 30, 3 * r, 500 + 100 * r));
    refs[4].assign(F, 7.0);  // flat: 0 everywhere
    for (const bool disc : {false, true}) {
        RmInfoBlock info;
        info.waveFilterTime = 2;
        info.spatialRadius = 1;
        info.circle = disc;
        const RmInfoBlock block = CorrelationBlock(info);
        std::vector<double> waves;
        CRmWave::ComputeAllPixels(frames.data(), background.data(), g, block, waves);
        for (const std::size_t count : {1u, 2u, 4u, 5u}) {
            const std::vector<std::vector<double>> used(refs.begin(),
                                                        refs.begin() + std::ptrdiff_t(count));
            const auto maps =
                ComputeCorrelationMaps(frames.data(), background.data(), g, block, used, S, E);
            ASSERT_EQ(maps.size(), count);
            for (std::size_t l = 0; l < count; ++l)
                for (int j = 0; j < 35; ++j)
                    ASSERT_EQ(maps[l][std::size_t(j)],
                              PearsonPercent(used[l].data(), waves.data() + std::size_t(j) * F, S,
                                             E))
                        << (disc ? "disc, " : "square, ") << count << " references, reference "
                        << l << ", pixel " << j;
        }
    }
}
