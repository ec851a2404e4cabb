// Decay time constants of one pixel and of a recording, the map picture's
// special values and the CSV lines.
#include "analysis/propagation/TimeConstants.h"

#include "analysis/activation/MapColourBar.h"
#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace timeconstantstest {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// An int16 decay with tau 2 ms at 0.5 ms per frame from 30000 at frame 3.
std::vector<double> Decay()
{
    std::vector<double> v(12, 0.0);
    for (int k = 3; k < 12; ++k)
        v[std::size_t(k)] = std::round(30000 * std::exp(-(k - 3) * 0.5 / 2.0));
    v[1] = 100;
    return v;
}

TEST(TimeConstants, PixelCases)
{
    struct Case {
        const char* name;
        std::vector<double> V;
        int s, start, end;
        std::int64_t tq;
        bool valid;
        int peak;
        std::array<double, 3> tau;  // NaN: compare approximately to 2
    };
    const double two = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> negated = Decay();
    for (auto& x : negated) x = -x;
    const Case cases[] = {
        {"decay", Decay(), 1, 0, 11, 0, true, 3, {two, two, two}},
        {"inverted sign", negated, -1, 0, 11, 0, true, 3, {two, two, two}},
        // The end frame is not searched; the peak of a rise is end - 1 and its
        // first constant comes from the end frame (a ratio above 1: negative).
        {"rise to the end",
         {0, 1, 2, 3, 4, 5, 6, 7},
         1,
         0,
         5,
         0,
         true,
         4,
         {-0.5 / std::log(5.0 / 4.0), -1.0 / std::log(6.0 / 4.0), -1.5 / std::log(7.0 / 4.0)}},
        // Equal values move the peak later; a ratio of 1 gives -inf.
        {"plateau", {0, 8, 8, 8, 8, 4, 0, 0}, 1, 0, 7, 0, true, 4, {0.5 / std::log(2.0), -1, -1}},
        // The third constant (2.16 ms) exceeds the range's 1 ms.
        {"ratio 1", {0, 8, 8, 8, 4, 0, 0}, 1, 0, 2, 0, true, 1, {-kInf, -kInf, -1}},
        {"sign change",
         {9, 3, -1, 2, 0},
         1,
         0,
         4,
         0,
         true,
         0,
         {0.5 / std::log(3.0), -1, 1.5 / std::log(4.5)}},
        {"beyond the last frame", {0, 0, 9, 3}, 1, 0, 3, 0, true, 2, {0.5 / std::log(3.0), -1, -1}},
        {"longer than the range", {0, 10, 9, 8, 7}, 1, 0, 2, 0, true, 1, {-1, -1, -1}},
        // Threshold level at or above G x m / 32 (G = 32 here): no valid signal.
        {"below threshold", {0, 10, 5}, 1, 0, 2, 10, false, -7, {-1, -1, -1}},
        {"never above 0", {-3, -5, -1}, 1, 0, 2, 0, false, -7, {-1, -1, -1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::array<double, 3> tau{};
        std::int32_t peak = -7;
        EXPECT_EQ(PixelTimeConstants(k.V, k.s, 32, k.tq, k.start, k.end, 0.5f, tau, peak), k.valid);
        EXPECT_EQ(peak, k.peak);
        for (int n = 0; n < 3; ++n) {
            if (std::isnan(k.tau[std::size_t(n)]))
                EXPECT_NEAR(tau[std::size_t(n)], 2.0, 5e-4) << n;
            else if (std::isinf(k.tau[std::size_t(n)]))
                EXPECT_EQ(tau[std::size_t(n)], k.tau[std::size_t(n)]) << n;
            else
                EXPECT_NEAR(tau[std::size_t(n)], k.tau[std::size_t(n)], 1e-6) << n;
        }
    }
}

// A 3 x 2 recording whose pixel (c, r) holds v(k, c, r).
struct Recording {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames;
    std::vector<std::int16_t> background;
    Recording(int F, int (*v)(int, int, int))
    {
        g.width = 3;
        g.height = 2;
        g.roiWidth = 3;
        g.roiHeight = 2;
        g.frameCount = std::uint16_t(F);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 0.5f;
        info.inverse = 1;
        info.imageGain = 32;
        info.waveGain = 32;
        info.threshold = 1;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(F - 1);
        info.monitorGain = 10;
        frames.resize(std::size_t(6 * F));
        for (int k = 0; k < F; ++k)
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    frames[std::size_t((k * 2 + r) * 3 + c)] = std::int16_t(v(k, c, r));
        background.assign(6, 640);
    }
};

TEST(TimeConstants, TablesExtremesAndNoGain)
{
    // Pixel c decays by 1/2 per frame from 64 x (c + 1) at frame 1 + r; pixel (2, 1) is flat.
    Recording rec(8, [](int k, int c, int r) -> int {
        if (c == 2 && r == 1)
            return 0;
        const int p = 1 + r;
        return k < p ? 0 : (64 * (c + 1)) >> (k - p);
    });
    TimeConstTables t;
    t.Allocate(3, 2);
    ComputeTimeConstants(rec.frames.data(), rec.background.data(), rec.g, rec.info, rec.info, t);
    const double tau1 = 0.5 / std::log(2.0);
    EXPECT_NEAR(t.tau[0][0], tau1, 1e-9);
    EXPECT_NEAR(t.tau[1][4], tau1, 1e-9);  // halving every frame: the same constant
    EXPECT_EQ(t.tau[2][5], -1);
    EXPECT_EQ(t.peak, (std::vector<std::int32_t>{1, 1, 1, 2, 2, 0}));
    EXPECT_NEAR(t.max[0], tau1, 1e-9);
    EXPECT_NEAR(t.min[0], tau1, 1e-9);
    // Without an image gain nothing is valid and nothing is divided by zero.
    rec.info.imageGain = 0;
    TimeConstTables none;
    none.Allocate(3, 2);
    ComputeTimeConstants(rec.frames.data(), rec.background.data(), rec.g, rec.info, rec.info, none);
    for (const auto& table : none.tau) EXPECT_EQ(table, std::vector<double>(6, -1.0));
    EXPECT_EQ(none.max, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(none.min, (std::array<double, 3>{65535, 65535, 65535}));
}

TEST(TimeConstants, MapPictureSpecialValuesAndCsv)
{
    RmGeometry g;
    g.width = 2;
    g.height = 2;
    g.roiWidth = 2;
    g.roiHeight = 2;
    g.valueScale = 1;
    RmInfoBlock live;
    live.monitorGain = 10;
    const std::vector<std::int16_t> bg{6400, 640, 64000 / 2, -640};
    ColorTable palette;
    for (int i = 0; i < 256; ++i) palette.SetRgb(i, std::uint8_t(i), 1, 2);
    // Top row: 0 (background) and -inf (like -1: index 0); bottom row: min and max.
    const std::vector<double> map{0, -kInf, 1.0, 3.0};
    DibBuffer pic;
    RenderTimeConstMap(map, 3.0, 1.0, bg.data(), g, live, 1, true, palette, pic);
    ASSERT_EQ(pic.Width(), 2);
    const auto px = [&](int x, int row) {
        const std::uint8_t* p = pic.Pixel(x, row);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(px(0, 1), (std::array<int, 3>{100, 100, 100}));  // 6400 x 10 / 64 / 10
    EXPECT_EQ(px(1, 1), (std::array<int, 3>{2, 1, 0}));        // entry 0, stored blue, green, red
    EXPECT_EQ(px(0, 0), (std::array<int, 3>{2, 1, 0}));
    EXPECT_EQ(px(1, 0), (std::array<int, 3>{2, 1, 255}));
    RenderTimeConstMap(map, 3.0, 1.0, bg.data(), g, live, 1, false, palette, pic);
    EXPECT_EQ(px(1, 0), (std::array<int, 3>{0, 0, 0}));  // the maximum black
    EXPECT_EQ(px(0, 0), (std::array<int, 3>{255, 255, 255}));
    // A span of 0 and a value scale of 0 saturate instead of dividing by zero.
    g.valueScale = 0;
    RenderTimeConstMap(map, 1.0, 1.0, bg.data(), g, live, 2, true, palette, pic);
    EXPECT_EQ(pic.Width(), 4);
    EXPECT_EQ(TimeConstBackgroundGrey(640, live, g), 255);
    EXPECT_EQ(TimeConstBackgroundGrey(-640, live, g), 0);

    const auto lines = TimeConstMapCsvLines(map, 2, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"0.000,-inf,", "1.000,3.000,"}));

    DibBuffer bar;
    RenderMapColourBar(false, palette, bar);
    EXPECT_EQ(bar.Width(), 20);
    EXPECT_EQ(bar.Pixel(19, 0)[0], 255);
    EXPECT_EQ(bar.Pixel(0, 255)[1], 0);
}

}  // namespace

}  // namespace timeconstantstest
