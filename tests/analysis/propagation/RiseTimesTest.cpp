// Multi-beat rise times: the worked beat trains, cycle lengths, the search
// window's edge cases, the recording-wide statistics, histogram, limits,
// valid flags, the CSV lines and the map picture's special pixels.
#include "analysis/propagation/RiseTimes.h"

#include "analysis/propagation/MapSampling.h"

#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"
#include "platform/ParallelWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>

#include <omp.h>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace risetimestest {

namespace {

// Beats every `period` frames from `first`: a linear rise to `top` over
// rises[n % size] frames, 10 frames at the top, a linear fall to 0 over 20.
std::vector<double> Train(int F, std::vector<int> rises, int first = 20, int period = 50,
                          double top = 1000)
{
    std::vector<double> w(std::size_t(F), 0.0);
    int n = 0;
    for (int b = first; b < F; b += period, ++n) {
        const int r = rises[std::size_t(n) % rises.size()];
        const auto set = [&](int k, double v) {
            if (k < F)
                w[std::size_t(k)] = v;
        };
        for (int k = 0; k <= r; ++k) set(b + k, top * k / r);
        for (int k = 1; k <= 10; ++k) set(b + r + k, top);
        for (int k = 1; k <= 20; ++k) set(b + r + 10 + k, top * (1 - k / 20.0));
    }
    return w;
}

RiseBeats Beats(const std::vector<double>& w, bool invert, int percent, int start, int end)
{
    std::vector<double> s(w.size(), 0.0);
    const double mn = RiseSmoothedDerivative(w.data(), int(w.size()), invert, s.data());
    RiseBeats b;
    RisePixelBeats(w.data(), s.data(), int(w.size()), percent * mn / 100, start, end, invert, b);
    return b;
}

std::vector<int> Rises(const RiseBeats& b)
{
    std::vector<int> r;
    for (std::size_t k = 0; k < b.beats.size(); ++k)
        if (b.frame10[k] >= 0 && b.frame90[k] >= 0 && b.frame90[k] > b.frame10[k])
            r.push_back(b.frame90[k] - b.frame10[k]);
    return r;
}

TEST(RiseTimes, WorkedTrainsAndNegation)
{
    for (const auto& [sign, invert] : {std::pair{1.0, true}, std::pair{-1.0, false}}) {
        SCOPED_TRACE(invert);
        std::vector<double> w = Train(300, {8});
        for (auto& v : w) v *= sign;
        const RiseBeats b = Beats(w, invert, 50, 0, 299);
        EXPECT_EQ(b.beats, (std::vector<std::int32_t>{27, 77, 127, 177, 227, 277}));
        EXPECT_EQ(b.cycle, 50);
        EXPECT_EQ(b.frame10, (std::vector<std::int32_t>{21, 71, 121, 171, 221, 271}));
        EXPECT_EQ(b.frame90, (std::vector<std::int32_t>{28, 78, 128, 178, 228, 278}));
        EXPECT_EQ(Rises(b), std::vector<int>(6, 7));
        std::vector<double> alt = Train(300, {4, 8});
        for (auto& v : alt) v *= sign;
        EXPECT_EQ(Rises(Beats(alt, invert, 50, 0, 299)), (std::vector<int>{3, 7, 3, 7, 3, 7}));
    }
}

TEST(RiseTimes, CycleLengths)
{
    // Beats are placed by hand through a smoothed derivative that dips below
    // the threshold for one frame at each beat.
    struct Case {
        const char* name;
        std::vector<int> beats;
        int cycle;
    } const cases[] = {
        {"none: the whole range", {}, 90},
        {"one", {30}, 90},
        {"two", {30, 60}, 90},
        {"three: mean of two", {10, 30, 51}, 20},               // (20 + 21 + 0.5) / 2
        {"four: outer intervals dropped", {10, 20, 50, 55}, 10},  // 10, 30, 5 -> 10
        {"six", {6, 15, 27, 40, 52, 90}, 12},                   // 9 12 13 12 38 -> 12 12 13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> s(100, 1.0), w(100, 0.0);
        for (int b : c.beats) s[std::size_t(b)] = -10;
        RiseBeats out;
        RisePixelBeats(w.data(), s.data(), 100, -5, 5, 95, true, out);
        EXPECT_EQ(out.beats, std::vector<std::int32_t>(c.beats.begin(), c.beats.end()));
        EXPECT_EQ(out.cycle, c.cycle);
        EXPECT_EQ(out.frame10.size(), c.beats.size());
    }
}

TEST(RiseTimes, SearchWindowEdges)
{
    // w rises from frame 10 to 20; s is the hand-made derivative.
    std::vector<double> w(40, 0.0);
    for (int k = 10; k < 40; ++k) w[std::size_t(k)] = std::min(k - 10, 10) * 100.0;
    const auto run = [&](std::function<void(std::vector<double>&)> shape, int end) {
        std::vector<double> s(40, 1.0);
        for (int k = 10; k <= 15; ++k) s[std::size_t(k)] = -10;  // the beat: frame 15
        shape(s);
        RiseBeats b;
        RisePixelBeats(w.data(), s.data(), 40, -5, 0, end, true, b);
        return b;
    };
    // One beat: the cycle is the range (30), half 15; peak at 16, foot at 9.
    RiseBeats b = run([](auto&) {}, 30);
    ASSERT_EQ(b.beats, (std::vector<std::int32_t>{15}));
    EXPECT_EQ(b.frame10[0], 11);
    EXPECT_EQ(b.frame90[0], 16);
    // A run still open at the end frame gives no beat.
    b = run([](auto& s) { std::fill(s.begin() + 10, s.end(), -10); }, 30);
    EXPECT_TRUE(b.beats.empty());
    // No frame with s >= 0 up to the window's end: the end is the peak (w = 1000).
    b = run([](auto& s) { std::fill(s.begin() + 16, s.end(), -0.1); }, 30);
    ASSERT_EQ(b.beats.size(), 1u);
    EXPECT_EQ(b.frame10[0], 11);
    EXPECT_EQ(b.frame90[0], 19);
    // Peak search finds s >= 0 exactly at z = b + half: -1 in both lists.
    b = run([](auto& s) { std::fill(s.begin() + 16, s.begin() + 30, -0.1); }, 30);
    ASSERT_EQ(b.beats.size(), 1u);  // range 30, half 15: z = 30 where s turns >= 0
    EXPECT_EQ(b.frame10[0], -1);
    EXPECT_EQ(b.frame90[0], -1);
    // Foot search finds s >= 0 exactly at a = b - half.
    b = run([](auto& s) { std::fill(s.begin() + 1, s.begin() + 10, -0.1); }, 30);
    ASSERT_EQ(b.beats.size(), 1u);
    EXPECT_EQ(b.frame10[0], -1);
    // No frame with s >= 0 before the beat down to a: the foot is a, a rise is found.
    b = run([](auto& s) { std::fill(s.begin(), s.begin() + 10, -0.1); }, 30);
    ASSERT_EQ(b.beats.size(), 1u);
    EXPECT_GE(b.frame10[0], 0);
    // Fewer than 5 frames: no beats.
    std::vector<double> tiny = {0, 100, 200, 300};
    EXPECT_TRUE(Beats(tiny, true, 50, 0, 3).beats.empty());
}

// A W x H recording of F frames whose pixel (c, r) holds v(k, c, r).
struct Recording {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;
    Recording(int W, int H, int F, std::function<double(int, int, int)> v)
    {
        g.width = g.roiWidth = W;
        g.height = g.roiHeight = H;
        g.frameCount = std::uint16_t(F);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 0.5f;
        info.inverse = 1;
        info.imageGain = 32;
        info.waveGain = 32;
        info.threshold = 10;
        info.filterMode = 1;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(F - 1);
        info.monitorGain = 10;
        info.frameCursors[0] = 30;
        frames.resize(std::size_t(W * H * F));
        for (int k = 0; k < F; ++k)
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c)
                    frames[std::size_t((k * H + r) * W + c)] = std::int16_t(std::lround(v(k, c, r)));
        background.assign(std::size_t(W * H), 6400);
    }
};

// An offset term beyond int32 (averaging 40000 x image offset 65535 =
// 2.6e9): the level of a value v is 65535 + v / 40000 at gain 32, so the
// threshold 65535 passes the values from 0 up and none below.
TEST(RiseTimes, ThePixelMaskTakesAnOffsetTermBeyondInt32Whole)
{
    Recording rec(4, 1, 40, [](int, int c, int) { return std::vector<double>{-20000, -1, 0, 20000}[std::size_t(c)]; });
    rec.g.averaging = 40000;
    rec.info.imageOffset = 65535;
    rec.info.threshold = 65535;
    RiseTimeState st;
    st.Allocate(4, 1, 40);
    MakeRisePixelMask(rec.frames.data(), rec.g, rec.info, st);
    EXPECT_EQ(st.valid, (std::vector<std::int16_t>{0, 0, 1, 1}));
    EXPECT_EQ(st.validCount, 2);
}

TEST(RiseTimes, RecordingStatisticsHistogramAndLimits)
{
    const std::vector<double> a = Train(300, {8}), b = Train(300, {4, 8});
    // Pixel 0: rise 7 each; pixel 1: 3 and 7; pixel 2: flat (not valid).
    Recording rec(3, 1, 300, [&](int k, int c, int) {
        return c == 0 ? a[std::size_t(k)] : (c == 1 ? b[std::size_t(k)] : 0.0);
    });
    RiseTimeState st;
    st.Allocate(3, 1, 300);
    MakeRisePixelMask(rec.frames.data(), rec.g, rec.info, st);
    EXPECT_EQ(st.valid, (std::vector<std::int16_t>{1, 1, 0}));
    EXPECT_EQ(st.validCount, 2);
    ComputeRiseTimes(rec.frames.data(), rec.background.data(), rec.g, RiseDisplayCopy(rec.info),
                     50, st);
    EXPECT_DOUBLE_EQ(st.mean[0], 7.0);
    EXPECT_DOUBLE_EQ(st.sd[0], 0.0);
    EXPECT_DOUBLE_EQ(st.mean[1], 5.0);
    EXPECT_DOUBLE_EQ(st.sd[1], 2.0);
    EXPECT_EQ(st.mean[2], -1.0);
    EXPECT_EQ(st.count[1], 6);
    EXPECT_EQ(st.smallest, 3);
    EXPECT_EQ(st.largest, 7);
    EXPECT_EQ(st.averageBeats, 6);
    ASSERT_EQ(st.histBins, 5);
    const std::int32_t* h1 = st.HistogramOf(1);
    EXPECT_EQ(std::vector<std::int32_t>(h1, h1 + 5), (std::vector<std::int32_t>{3, 0, 0, 0, 3}));
    const std::int32_t* h0 = st.HistogramOf(0);
    EXPECT_EQ(h0[4], 6);
    EXPECT_DOUBLE_EQ(st.meanUpper, 7.0);
    EXPECT_DOUBLE_EQ(st.meanLower, 5.0);
    EXPECT_DOUBLE_EQ(st.sdUpper, 2.0);
    EXPECT_DOUBLE_EQ(st.sdLower, 0.0);

    const auto lines = RiseTimeCsvLines(st, "beats", 0.5f, 0, 299);
    const std::vector<std::string> want = {
        "beats", "sampling time, 0.50(msec)", "start frm, 0, 0.00(msec) ",
        "end frm, 299, 149.50(msec) ", "TRise Mean(frm)", "7.00,5.00,-1,",
        "TRise Standard Deviation(frm)", "0.00,2.00,-1,", "TRise Mean(msec)", "3.50,2.50,-1,",
        "TRise Standard Deviation(msec)", "0.00,1.00,-1,"};
    EXPECT_EQ(lines, want);

    // A single valid pixel: the average beat count is 1 whatever its beats.
    st.valid = {1, 0, 0};
    st.validCount = 1;
    ComputeRiseTimes(rec.frames.data(), rec.background.data(), rec.g, RiseDisplayCopy(rec.info),
                     50, st);
    EXPECT_EQ(st.averageBeats, 1);
    EXPECT_EQ(st.mean[1], -1.0);
    // No valid pixel: limits 0, no histogram.
    st.valid = {0, 0, 0};
    st.validCount = 0;
    ComputeRiseTimes(rec.frames.data(), rec.background.data(), rec.g, RiseDisplayCopy(rec.info),
                     50, st);
    EXPECT_EQ(st.meanUpper, 0);
    EXPECT_EQ(st.meanLower, 0);
    EXPECT_EQ(st.histBins, 0);
    EXPECT_EQ(st.mean[0], -1.0);
    // Means all -1: automatic limits keep their starting values.
    AutoRiseLimits(st);
    EXPECT_EQ(st.meanUpper, 0);
    EXPECT_EQ(st.meanLower, 2147483647.0);
}

TEST(RiseTimes, MapPictureSpecialPixels)
{
    RmGeometry g;
    g.width = g.roiWidth = 3;
    g.height = g.roiHeight = 3;
    g.valueScale = 1;
    RmInfoBlock info;
    info.monitorGain = 10;
    std::vector<std::int16_t> bg(9, 6400);  // grey 100
    ColorTable palette{};
    std::vector<std::int16_t> valid = {1, 1, 1, 1, 1, 1, 1, 0, 1};
    // Row 0: a value below the lower limit, one above the upper, no value.
    std::vector<double> values = {4.0, 12.0, -1.0, 6.0, 8.0, 10.0, 6.0, 6.0, 6.0};
    RiseRenderInput in;
    in.background = bg.data();
    in.geometry = &g;
    in.info = &info;
    in.palette = &palette;
    in.valid = valid.data();
    in.colour = false;
    in.contour = false;
    DibBuffer out;
    std::vector<std::int32_t> level;
    RenderRiseMap(values, 3, 3, 10.0, 5.0, in, out, level);
    EXPECT_EQ(out.Pixel(0, 2)[0], 255);  // below the lower limit: level 0 at zoom 1
    EXPECT_EQ(out.Pixel(1, 2)[0], 0);    // above the upper limit: level 255
    EXPECT_EQ(out.Pixel(2, 2)[0], 100);  // no rise time: background
    EXPECT_EQ(out.Pixel(1, 0)[0], 100);  // not valid: background
    // A spatial radius of 1 leaves a one-pixel background frame.
    info.spatialRadius = 1;
    RenderRiseMap(values, 3, 3, 10.0, 5.0, in, out, level);
    EXPECT_EQ(out.Pixel(1, 2)[0], 100);
    EXPECT_EQ(out.Pixel(1, 1)[0], 255 - 153);  // 8: (8 - 5) / (5 / 256) = 153.6
    // Equal limits: every coloured pixel takes level 0.
    info.spatialRadius = 0;
    RenderRiseMap(values, 3, 3, 6.0, 6.0, in, out, level);
    EXPECT_EQ(out.Pixel(1, 1)[0], 255);
    EXPECT_EQ(out.Pixel(0, 1)[0], 255);
    // At zoom 2 a value below the lower limit is background; with an odd size
    // the picture pixels without a source show the background value 0.
    in.zoom = 2;
    std::vector<double> low(9, 4.0);
    RenderRiseMap(low, 3, 3, 10.0, 5.0, in, out, level);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out.Pixel(x, y)[0],
                      SampleCentred(x, y, 3, 3, 2).kind == CentredSample::None ? 0 : 100);
}

}  // namespace

namespace {

TEST(RiseTimes, BorderPixelsTakeThePulledInWaveWhateverTheThreads)
{
    // Rise 4 + (x + y) % 5 frames per pixel; radius 1 averages 3 x 3.
    std::vector<std::vector<double>> trains;
    for (int r = 4; r <= 8; ++r) trains.push_back(Train(300, {r}));
    Recording rec(5, 4, 300, [&](int k, int c, int r) {
        return trains[std::size_t((c + r) % 5)][std::size_t(k)];
    });
    rec.info.spatialRadius = 1;
    const auto run = [&](int threads) {
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        platform::SetParallelAlways(threads > 1);
        RiseTimeState st;
        st.Allocate(5, 4, 300);
        MakeRisePixelMask(rec.frames.data(), rec.g, rec.info, st);
        ComputeRiseTimes(rec.frames.data(), rec.background.data(), rec.g,
                         RiseDisplayCopy(rec.info), 50, st);
        omp_set_num_threads(before);
        platform::SetParallelAlways(false);
        return st;
    };
    const RiseTimeState serial = run(1), parallel = run(4);
    EXPECT_EQ(serial.mean, parallel.mean);
    EXPECT_EQ(serial.sd, parallel.sd);
    ASSERT_GT(serial.mean[serial.Index(1, 1)], 0);
    // (0, 0) is pulled in to (1, 1), (4, 3) to (3, 2).
    EXPECT_EQ(serial.mean[serial.Index(0, 0)], serial.mean[serial.Index(1, 1)]);
    EXPECT_EQ(serial.mean[serial.Index(3, 4)], serial.mean[serial.Index(2, 3)]);
}

TEST(RiseTimes, HistogramBarsBelowAndAbove250)
{
    // R = 4: 50 pixels per value, one value per bar.
    const std::vector<std::int32_t> few = {3, 0, 0, 0, 3};
    RiseHistogramLayout l = RiseHistogramBars(few.data(), 3, 7, 6);
    EXPECT_EQ(l.step, 50);
    EXPECT_EQ(l.bin, 1);
    EXPECT_EQ(l.width, 250);
    ASSERT_EQ(l.bars.size(), 2u);
    EXPECT_EQ((std::array<int, 3>{l.bars[0].x1, l.bars[0].x2, l.bars[0].top}),
              (std::array<int, 3>{70, 120, 730}));
    EXPECT_EQ((std::array<int, 3>{l.bars[1].x1, l.bars[1].x2, l.bars[1].top}),
              (std::array<int, 3>{270, 320, 730}));
    // R = 499: one pixel per bar of two values, the larger count of the pair.
    std::vector<std::int32_t> many(500, 0);
    many[0] = 1, many[1] = 5, many[499] = 1, many[250] = 0;
    many[300] = 1;
    l = RiseHistogramBars(many.data(), 1, 500, 10);
    EXPECT_EQ(l.step, 1);
    EXPECT_EQ(l.bin, 2);
    EXPECT_EQ(l.width, 250);
    ASSERT_EQ(l.bars.size(), 3u);
    EXPECT_EQ((std::array<int, 3>{l.bars[0].x1, l.bars[0].x2, l.bars[0].top}),
              (std::array<int, 3>{70, 71, 680}));  // 2 x 50 >= 100: full height
    EXPECT_EQ((std::array<int, 3>{l.bars[1].x1, l.bars[1].x2, l.bars[1].top}),
              (std::array<int, 3>{220, 221, 770}));
    EXPECT_EQ((std::array<int, 3>{l.bars[2].x1, l.bars[2].x2, l.bars[2].top}),
              (std::array<int, 3>{319, 320, 770}));
    // A count below 1 % of the beats: one pixel high.
    const std::vector<std::int32_t> one = {1};
    l = RiseHistogramBars(one.data(), 5, 5, 200);
    ASSERT_EQ(l.bars.size(), 1u);
    EXPECT_EQ(l.bars[0].top, 779);
}

}  // namespace

}  // namespace risetimestest
