// The maps that read every ROI pixel's series in bulk (activation frames,
// time constants, slope maps) against a plain per-pixel computation: each
// pixel's series scanned on its own, or the canvas's point wave made at that
// pixel. Same values bit for bit, whatever the wave settings, the frame range
// and the number of threads. (Rise times likewise, against the kernel's point
// wave at the pulled-in point.)
#include "analysis/propagation/ConductionVelocity.h"
#include "analysis/propagation/RiseTimes.h"
#include "analysis/propagation/SlopeMaps.h"
#include "analysis/propagation/TimeConstants.h"

#include "canvas/CRmWave.h"
#include "kernels/PixelWave.h"
#include "data/RmRecords.h"
#include "platform/ParallelWork.h"

#include <QPoint>

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace pixelwavemapstest {

namespace {

// A 13 x 10 ROI at (2, 1) of a 16 x 12 frame, 140 frames (more than one
// block of the row kernel): a decay from a per-pixel peak frame over noise,
// a flat pixel and one pixel that holds the int16 extremes.
struct Recording {
    // Samples lie frame by frame and row by row over the whole 16 x 12 frame, not just the ROI;
    // the background is one such frame.
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;
    Recording()
    {
        g.width = 16;
        g.height = 12;
        g.roiX = 2;
        g.roiY = 1;
        g.roiWidth = 13;
        g.roiHeight = 10;
        g.frameCount = 140;
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 0.5f;
        info.inverse = 1;
        info.imageGain = 50;
        info.waveGain = 50;
        info.threshold = 20;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = 139;
        info.monitorGain = 10;
        frames.resize(std::size_t(g.width) * g.height * g.frameCount);
        for (int k = 0; k < g.frameCount; ++k)
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    // Here x and y count in the whole frame, so ROI pixel (0, 0) is x = 2, y = 1.
                    // Pixels outside the ROI get a signal too, so reading the wrong column or row
                    // gives plausible but different numbers.
                    const std::size_t i = (std::size_t(k) * g.height + y) * g.width + x;
                    // Peaks fall on frames 20 .. 79. Pixel (2, 1) has 14 + 13 = 27 and peaks at
                    // frame 47. At least 60 frames remain for the decay, whose constant is 2 .. 6
                    // frames, so it sinks into the noise before the end.
                    const int peak = 20 + (x * 7 + y * 13) % 60;
                    const double tau = 2.0 + (x + 2 * y) % 5;
                    const double amp = 3000 + 400 * ((x * y) % 11);
                    // Noise of -50 .. 50 that depends on the sample index alone, so every
                    // Recording holds the same samples and the runs can be compared exactly.
                    const int noise = int((i * 2654435761u) >> 24) % 101 - 50;
                    double v = k < peak ? 0.0 : amp * std::exp(-(k - peak) / tau);
                    // ROI pixel (4, 3) keeps only the noise added below.
                    if (x == 6 && y == 4)
                        v = 0;  // flat in the ROI: no valid signal
                    int p = int(std::lround(v)) + noise;
                    // ROI pixel (7, 6) gets -32768 at frames 3, 20, 37 and so on, and 32767 at
                    // frames 5, 34, 63, 92 and 121. The two series do not meet within 140 frames.
                    // The extremes exercise negation and differences that do not fit in 16 bits.
                    if (x == 9 && y == 7)
                        p = k % 17 == 3 ? -32768 : (k % 29 == 5 ? 32767 : p);
                    frames[i] = std::int16_t(p);
                }
        // No two pixels share a background value, and a third of them are negative, so taking the
        // background of another pixel cannot go unnoticed where the background counts.
        background.resize(std::size_t(g.width) * g.height);
        for (std::size_t i = 0; i < background.size(); ++i)
            background[i] = std::int16_t(i % 3 == 0 ? -7 - int(i) : 900 + 3 * int(i));
    }
};

// The wave settings the cores meet: the averaging made a row at a time and
// the settings computed one pixel at a time.
struct Setting {
    // One row of the settings table. The frame range is inclusive, and inverse 0 also makes Apply
    // negate the samples.
    const char* name;
    int radius, lowPass, offset;
    float averaging;
    bool circle, soft, real;
    int inverse, start, end;
};
// Rows worth keeping: averaging 1.3 with offset 3 gives a product of 3.9, which is not whole;
// radius 9 asks for a window wider than the 13 x 10 ROI; the range 60 .. 400 runs past frame 139.
const Setting kSettings[] = {
    {"raw", 0, 1, 0, 1.0f, false, false, false, 1, 0, 139},
    {"raw, low-pass, opposite sign", 0, 3, 0, 1.0f, false, false, false, 0, 0, 139},
    {"square r2, low-pass, real, offset", 2, 4, 7, 1.0f, false, false, true, 1, 0, 139},
    {"square r1, inexact offset", 1, 2, 3, 1.3f, false, false, false, 1, 0, 139},
    {"square r2, range inside", 2, 1, 0, 1.0f, false, false, false, 1, 25, 90},
    {"range beyond the last frame", 1, 1, 0, 1.0f, false, false, false, 1, 60, 400},
    {"radius past the ROI", 9, 2, 0, 1.0f, false, false, false, 1, 0, 139},
    {"disc r2", 2, 2, 0, 1.0f, true, false, false, 1, 0, 139},
    {"soft cubic", 0, 1, 3, 1.0f, false, true, true, 1, 0, 139},
};

// Returns the settings block and also changes the recording: its averaging factor and, for inverse
// 0, the sign of its samples. Call it once on a fresh Recording, before anything reads the
// geometry or frames; a second call with inverse 0 would turn the samples back.
RmInfoBlock Apply(const Setting& s, Recording& rec)
{
    RmInfoBlock b = rec.info;
    b.spatialRadius = s.radius;
    b.waveFilterTime = s.lowPass;
    b.imageOffset = s.offset;
    b.circle = s.circle;
    b.softCubic = s.soft;
    b.real = s.real;
    b.inverse = std::uint8_t(s.inverse);
    b.startFrame = std::uint16_t(s.start);
    b.endFrame = std::uint16_t(s.end);
    rec.g.averaging = s.averaging;
    // The opposite sign on the negated recording (-32768 stays -32768).
    if (!s.inverse)
        for (auto& p : rec.frames) p = std::int16_t(-p);
    return b;
}

// Runs one computation with a given thread count and puts the global OpenMP count back afterwards,
// so later tests are not affected. Callers name Result explicitly because it cannot be deduced
// from a lambda passed as std::function.
template <typename Result>
Result WithThreads(int threads, const std::function<Result()>& run)
{
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    platform::SetParallelAlways(threads > 1);
    Result r = run();
    omp_set_num_threads(before);
    // The flag is set to false rather than to an earlier value, so calls must not be nested.
    platform::SetParallelAlways(false);
    return r;
}

}  // namespace

// The reference is a direct scan of the raw samples: first maximum, minimum, then the first frame
// above half amplitude. It shares no code with the function under test.
TEST(PixelWaveMaps, ActivationFramesEqualTheScanOfEachPixel)
{
    Recording rec;
    struct Range {
        int inverse, start, end;
    };
    // Whole recording both signs, a range inside, one frame, an end past the last frame.
    const Range ranges[] = {{1, 0, 139}, {0, 0, 139}, {1, 31, 97}, {0, 50, 50}, {1, 120, 900}};
    // Distance between two samples of the same pixel in successive frames: 16 x 12 = 192.
    const std::size_t plane = std::size_t(rec.g.width) * rec.g.height;
    for (const Range& range : ranges) {
        RmInfoBlock b = rec.info;
        b.inverse = std::uint8_t(range.inverse);
        b.startFrame = std::uint16_t(range.start);
        b.endFrame = std::uint16_t(range.end);
        const int s = range.inverse ? 1 : -1;
        // The range 120 .. 900 is cut to 139 here for the reference, while the function under test
        // gets 900 and has to cut it itself.
        const int end = std::min(range.end, int(rec.g.frameCount) - 1);
        std::vector<std::int32_t> peak, half;
        for (int y = 0; y < rec.g.roiHeight; ++y)
            for (int x = 0; x < rec.g.roiWidth; ++x) {
                const std::int16_t* p = rec.frames.data() +
                                        std::size_t(rec.g.roiY + y) * rec.g.width + rec.g.roiX + x;
                // The cast back to 16 bits is part of the expected result: negating -32768 wraps
                // to -32768, so with the opposite sign it stays the minimum instead of becoming
                // the maximum.
                auto v = [&](int k) { return std::int16_t(s * p[std::size_t(k) * plane]); };
                int mx = v(range.start), mn = mx, pk = range.start;
                for (int k = range.start + 1; k <= end; ++k) {
                    // The strict comparison keeps the first of several equal maxima.
                    if (v(k) > mx)
                        mx = v(k), pk = k;
                    mn = std::min<int>(mn, v(k));
                }
                // Frame 0 is the answer when no sample exceeds the level, even if the range starts
                // later. In the one-frame range 50 .. 50 maximum and minimum agree, so the peak is
                // 50 but the half frame is 0.
                int hf = 0;
                // The level is computed in int, since the amplitude may reach 65535. For -32768
                // and 32767 it is -32768 + 32767 = -1, the half being truncated.
                for (int k = range.start; k <= end; ++k)
                    if (v(k) > mn + (mx - mn) / 2) {
                        hf = k;
                        break;
                    }
                peak.push_back(pk);
                half.push_back(hf);
            }
        for (const int threads : {1, 3}) {
            SCOPED_TRACE(testing::Message() << range.start << ".." << range.end << " sign " << s
                                            << ", threads " << threads);
            // The tables are handed over without being allocated, so the comparison with 130
            // entries also requires the function to size them.
            const CvTables t = WithThreads<CvTables>(threads, [&] {
                CvTables out;
                FindActivationFrames(rec.frames.data(), rec.g, b, out);
                return out;
            });
            EXPECT_EQ(t.peak, peak);
            EXPECT_EQ(t.half, half);
        }
    }
}

// The expected tables come from one CRmWave that is moved over the ROI, with PixelTimeConstants
// applied to its values. The slope test constructs a new wave at each pixel instead.
TEST(PixelWaveMaps, TimeConstantsEqualThePointWaveOfEachPixel)
{
    for (const Setting& setting : kSettings) {
        Recording rec;
        const RmInfoBlock b = Apply(setting, rec);
        const int W = rec.g.roiWidth, H = rec.g.roiHeight;
        // One point wave, made at the ROI centre first and moved pixel by
        // pixel: its point is pulled in by the averaging radius.
        TimeConstTables want;
        want.Allocate(W, H);
        CRmWave wave(rec.frames.data(), rec.background.data(), QPoint(W / 2, H / 2),
                     rec.g.frameCount, 0, false, rec.g);
        wave.Compute(b);
        // The threshold is brought to the wave's scale in 64 bits, multiplying before the
        // truncating division: 20 x 50 / 50 = 20.
        const std::int64_t tq = std::int64_t(b.threshold) * b.waveGain / b.imageGain;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = std::size_t(y) * W + x;
                // The wave must be computed again after each move, before its values are read.
                wave.SetPoint(QPoint(x, y));
                wave.Compute(b);
                std::array<double, 3> tau;
                PixelTimeConstants(wave.GetValues(), b.inverse ? 1 : -1, b.waveGain, tq,
                                   b.startFrame, b.endFrame, rec.g.samplingTime, tau,
                                   want.peak[i]);
                // The result is three constants per pixel, but the tables hold one W x H array per
                // constant.
                for (int n = 0; n < 3; ++n) want.tau[std::size_t(n)][i] = tau[std::size_t(n)];
            }
        // Counts pixels with a positive first constant. More than 130 / 4 = 32 are demanded below,
        // so that two tables without results cannot pass as equal.
        int valid = 0;
        for (double v : want.tau[0]) valid += v > 0;
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << setting.name << ", threads " << threads);
            const TimeConstTables got = WithThreads<TimeConstTables>(threads, [&] {
                TimeConstTables t;
                ComputeTimeConstants(rec.frames.data(), rec.background.data(), rec.g, b, b, t);
                return t;
            });
            // Doubles are compared without tolerance, so a changed order of summation in only one
            // of the two paths can fail here. A NaN would fail as well, as it equals nothing.
            EXPECT_EQ(got.tau, want.tau);
            EXPECT_EQ(got.peak, want.peak);
        }
        // The fixture gives many pixels a time constant.
        EXPECT_GT(valid, W * H / 4) << setting.name;
    }
}

TEST(PixelWaveMaps, SlopeMapsEqualThePointWaveOfEachPixel)
{
    for (const Setting& setting : kSettings) {
        Recording rec;
        const RmInfoBlock b = Apply(setting, rec);
        const int W = rec.g.roiWidth, H = rec.g.roiHeight, N = rec.g.frameCount;
        const int threshold = 30;
        // PixelSlope takes the threshold already scaled, 50 x 30 / 50 = 30, whereas
        // ComputeSlopeMaps below gets the plain 30. This threshold is separate from the 20 in the
        // settings block.
        const std::int64_t level = std::int64_t(b.waveGain) * threshold / b.imageGain;
        SlopeMaps want;
        want.Allocate(W, H);
        // One double per frame, allocated once and lent to PixelSlope for each pixel; the test
        // does not read it.
        std::vector<double> D(static_cast<std::size_t>(N));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                CRmWave wave(rec.frames.data(), rec.background.data(), QPoint(x, y), N, 0, false,
                             rec.g);
                wave.Compute(b);
                SlopePixel p;
                PixelSlope(wave.GetValues().data(), N, b.inverse ? 1 : -1, level, b.waveGain,
                           b.startFrame, b.endFrame, rec.g.samplingTime, D.data(), p);
                const std::size_t i = want.Index(y, x);
                want.timeAtMax[i] = p.timeAtMax;
                want.frame10[i] = p.frame10;
                want.frame90[i] = p.frame90;
                // A negative timeAtMax marks a pixel without a result. Its speed is then 0 and its
                // rise time -1, whatever PixelSlope left in those members.
                want.maxSpeed[i] = p.timeAtMax >= 0 ? p.maxSpeed : 0.0f;
                want.riseTime[i] = p.timeAtMax >= 0 ? p.riseTime : -1;
                // Without a result the two values stay as Allocate left them, and the maps under
                // test must hold the same there.
                if (p.timeAtMax >= 0) {
                    want.valueAfter[i] = p.valueAfter;
                    want.valueBefore[i] = p.valueBefore;
                }
            }
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << setting.name << ", threads " << threads);
            const SlopeMaps got = WithThreads<SlopeMaps>(threads, [&] {
                SlopeMaps m;
                ComputeSlopeMaps(rec.frames.data(), rec.background.data(), rec.g, b, threshold,
                                 m);
                return m;
            });
            EXPECT_EQ(got.timeAtMax, want.timeAtMax);
            EXPECT_EQ(got.maxSpeed, want.maxSpeed);
            EXPECT_EQ(got.valueAfter, want.valueAfter);
            EXPECT_EQ(got.valueBefore, want.valueBefore);
            EXPECT_EQ(got.frame10, want.frame10);
            EXPECT_EQ(got.frame90, want.frame90);
            EXPECT_EQ(got.riseTime, want.riseTime);
        }
        EXPECT_GT(std::count_if(want.timeAtMax.begin(), want.timeAtMax.end(),
                                [](std::int32_t t) { return t >= 0; }),
                  W * H / 4)
            << setting.name;
    }
}

TEST(PixelWaveMaps, RiseTimesEqualThePointWaveOfEachPixel)
{
    for (const Setting& setting : kSettings) {
        Recording rec;
        // Apply has to run before the wave settings are made from rec.g below, because it changes
        // the averaging factor.
        const RmInfoBlock b = RiseDisplayCopy(Apply(setting, rec));
        const int W = rec.g.roiWidth, H = rec.g.roiHeight, N = rec.g.frameCount;
        const int percent = 40;
        const bool invert = b.inverse != 0;
        const pixelwave::PixelWaveSettings ws = pixelwave::PixelWaveSettings::From(b, rec.g);
        std::vector<double> derivMin;
        std::vector<RiseBeats> want;
        std::vector<double> sm(static_cast<std::size_t>(N));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::vector<double> w =
                    pixelwave::PointWave(rec.frames.data(), rec.background.data(), rec.g, ws,
                                         pixelwave::MovedPoint(ws, W, H, QPoint(x, y)));
                // Fills sm with this pixel's smoothed derivative and returns its minimum. The
                // buffer is reused, so the beats must be found before the next pixel.
                derivMin.push_back(RiseSmoothedDerivative(w.data(), N, invert, sm.data()));
                RiseBeats beats;
                // The beat threshold is 40 % of this pixel's own minimum, just appended: a minimum
                // of -200 gives -80.
                RisePixelBeats(w.data(), sm.data(), N, percent * derivMin.back() / 100,
                               b.startFrame, b.endFrame, invert, beats);
                want.push_back(beats);
            }
        int withBeats = 0;
        for (const RiseBeats& beats : want) withBeats += !beats.beats.empty();
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << setting.name << ", threads " << threads);
            const RiseTimeState st = WithThreads<RiseTimeState>(threads, [&] {
                RiseTimeState t;
                t.Allocate(W, H, N);
                // All pixels are marked valid by hand instead of through MakeRisePixelMask, so the
                // nearly signal-free pixel is compared too. The count must agree with the flags.
                std::fill(t.valid.begin(), t.valid.end(), std::int16_t(1));
                t.validCount = W * H;
                ComputeRiseTimes(rec.frames.data(), rec.background.data(), rec.g, b, percent, t);
                return t;
            });
            EXPECT_EQ(st.derivMin, derivMin);
            for (std::size_t i = 0; i < want.size(); ++i) {
                // Stops the test at the first differing pixel and prints its index, row x 13 +
                // column: 45 is column 6 of row 3.
                ASSERT_EQ(st.beats[i], want[i].beats) << i;
                ASSERT_EQ(st.frame10[i], want[i].frame10) << i;
                ASSERT_EQ(st.frame90[i], want[i].frame90) << i;
                ASSERT_EQ(st.cycle[i], want[i].cycle) << i;
            }
        }
        EXPECT_GT(withBeats, W * H / 4) << setting.name;
    }
}

}  // namespace pixelwavemapstest
