// The multi-beat APD computation: cycle length, statistics, beats and
// repolarisation of one slot, the maps with mask, histograms and ranges,
// and the three CSV files; tables computed again in place.
#include "ActivationFixture.h"

#include "analysis/activation/ApdMulti.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace apdmultitest {

namespace {

TEST(ApdMulti, CycleLengthAndStatistics)
{
    struct Case {
        std::vector<std::int32_t> beats;
        std::int32_t cl;
    };
    const Case cases[] = {
        {{}, -1},
        {{40}, -1},
        {{10, 23}, 13},                      // one interval
        {{10, 20, 31}, 10},                  // (10 + 11 + 0.5) * 0.5 = 10.75
        {{0, 10, 21}, 10},                   // 10, 11 -> 10
        {{0, 10, 40, 51, 63}, 11},           // 10, 30, 11, 12 -> 11 and 12 -> 11
        {{0, 5, 10, 100, 105, 110}, 5},      // 5, 5, 90, 5, 5 -> 5, 5, 5
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApdCycleLength(c.beats), c.cl) << c.beats.size();
    EXPECT_LT(CompareBeatIntervals(10, 11), 0);
    EXPECT_EQ(CompareBeatIntervals(7, 7), 0);
    EXPECT_GT(CompareBeatIntervals(30, 12), 0);

    ApdMultiSlot s;
    s.beats = {10, 50, 90, 130};
    s.repols = {30, 72, 114, -1};  // APDs 20, 22, 24 and a beat without one
    ApdSlotStatistics(s);
    EXPECT_EQ(s.count, 3);
    EXPECT_DOUBLE_EQ(s.mean, 22.0);
    EXPECT_DOUBLE_EQ(s.sd, std::sqrt(8.0 / 3.0));
    s.repols = {-1, -1, -1, -1};
    ApdSlotStatistics(s);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.mean, -1);
    EXPECT_EQ(s.sd, -1);
}

// A train of downward beats (the signal falls at every beat): rest 0, a fall
// of 2 frames to -200, a plateau of `plateau` frames, a linear return of 20
// per frame.
std::vector<double> Train(int T, const std::vector<int>& onsets, int plateau)
{
    std::vector<double> w(static_cast<std::size_t>(T), 0.0);
    for (int on : onsets)
        for (int k = on; k < T; ++k) {
            const int d = k - on;
            double v = d < 2 ? -100.0 * (d + 1) : d < 2 + plateau ? -200 : std::min(0, -200 + 20 * (d - 1 - plateau));
            w[std::size_t(k)] = std::min(w[std::size_t(k)], v);
        }
    return w;
}

TEST(ApdMulti, BeatsCycleAndRepolarisationOfOneSlot)
{
    RmInfoBlock info;
    info.inverse = 0;
    info.startFrame = 0;
    info.endFrame = 199;
    ApdMultiSettings s;
    s.manualBaseline = false;
    // Beats every 40 frames from 5; the last onset at 197 is still falling
    // at the end frame (an open run: no beat).
    const std::vector<double> w = Train(200, {5, 45, 85, 125, 165, 197}, 10);
    ApdMultiSlotDetail detail;
    const ApdMultiSlot slot = ComputeApdSlot(w.data(), 200, info, s, &detail);
    ASSERT_EQ(slot.beats.size(), 5u);
    // The beat is the last frame of the run below the threshold.
    for (std::size_t k = 0; k < 5; ++k) {
        const int b = slot.beats[k];
        EXPECT_LT(detail.smoothedDeriv[std::size_t(b)], 0.5 * slot.minDeriv);
        EXPECT_GE(detail.smoothedDeriv[std::size_t(b) + 1], 0.5 * slot.minDeriv);
    }
    EXPECT_EQ(slot.beats[0], 7);  // the run of the fall ends 2 frames after the onset
    EXPECT_EQ(slot.cycleLength, 40);
    // The first beat's window would start 12 frames before it: skipped, but
    // it counts in the beats and in the cycle length.
    EXPECT_EQ(slot.repols[0], -1);
    EXPECT_EQ(slot.count, 4);
    // Auto baseline 0 (the beat window's largest value), 90 %: level -20,
    // reached 10 frames after the plateau's end.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(slot.repols[std::size_t(k)], 5 + 40 * k + 10 + 10) << k;
    EXPECT_DOUBLE_EQ(slot.sd, 0.0);
    // The invert switch turns the signal over: an upward train gives the same.
    std::vector<double> up(w);
    for (double& v : up) v = -v;
    info.inverse = 1;
    const ApdMultiSlot slot2 = ComputeApdSlot(up.data(), 200, info, s);
    EXPECT_EQ(slot2.beats, slot.beats);
    EXPECT_EQ(slot2.repols, slot.repols);
    // Min and Mean baselines over 10 % .. 20 % of the cycle, and a fixed
    // length, give other levels and frames; an empty Mean window gives none.
    info.inverse = 0;
    const std::vector<double> w2 = Train(200, {5, 45, 85, 125, 165}, 10);
    s.manualBaseline = true;
    s.baselineMean = false;
    const ApdMultiSlot minSlot = ComputeApdSlot(w2.data(), 200, info, s);
    s.baselineMean = true;
    const ApdMultiSlot meanSlot = ComputeApdSlot(w2.data(), 200, info, s);
    s.fixTime = true;
    s.fixTimeFrames = 200;
    const ApdMultiSlot fixSlot = ComputeApdSlot(w2.data(), 200, info, s);
    s.fixTime = false;
    s.baselineEndFraction = 0.1;
    const ApdMultiSlot emptySlot = ComputeApdSlot(w2.data(), 200, info, s);
    EXPECT_EQ(minSlot.count, 4);
    EXPECT_EQ(meanSlot.count, 4);
    EXPECT_NE(fixSlot.repols, meanSlot.repols);
    EXPECT_EQ(emptySlot.count, 0);
    EXPECT_EQ(emptySlot.mean, -1);
}

struct Env {
    testenv::ScopedDataRoot root;
};

TEST(ApdMulti, MapsMaskHistogramsRangesAndFiles)
{
    Env env;
    msg::ScopedMessageCapture messages;
    // Pixels of column x beat upward every 40 frames from 5 + x with a
    // plateau of 8 + x % 3 frames; the last column never beats; the last row
    // is dark (mask 0).
    const int W = 5, H = 4, T = 200;
    auto d = actfix::Make(W, H, T, [](int k, int x, int y) {
        if (y == 3)
            return -900;
        if (x == 4)
            return 400;
        std::vector<int> on;
        for (int b = 5 + x; b < 180; b += 40) on.push_back(b);
        const std::vector<double> w = Train(T, on, 8 + x % 3);
        return int(400 - w[std::size_t(k)]);
    });
    d->m_info.inverse = 1;
    d->m_info.threshold = 1;
    d->m_info.frameCursors[0] = 30;
    d->m_info.waveFilterTime = 1;
    d->m_info.startFrame = 0;
    d->m_info.endFrame = 199;
    d->m_info.displayName = "train";
    ApdMultiTables t;
    ASSERT_TRUE(t.Allocate(*d));
    EXPECT_EQ(t.perSlot.size(), std::size_t(W * H + 2));
    BuildMultiValidMask(*d, t);
    EXPECT_EQ(t.validCount, W * (H - 1));
    // Min baseline: the rest before each beat.
    ApdMultiSettings s;
    s.baselineMean = false;
    ASSERT_TRUE(ComputeMultiApdMaps(*d, d->m_info, s, t));
    const ApdMultiSlot& p = t.perSlot[1];
    EXPECT_EQ(p.cycleLength, 40);
    EXPECT_EQ(p.count, 4);
    EXPECT_DOUBLE_EQ(p.mean, 9 + 8);
    EXPECT_EQ(t.perSlot[4].count, 0);  // no beat
    EXPECT_EQ(t.perSlot[4].mean, -1);
    EXPECT_EQ(t.perSlot[3 * W].beats.size(), 0u);  // mask 0: not computed
    EXPECT_EQ(t.apdMin, 16);
    EXPECT_EQ(t.apdMax, 18);
    EXPECT_EQ(t.binCount, 3);
    EXPECT_EQ(t.histograms[std::size_t(1) * 3 + 1], 4);
    EXPECT_EQ(t.histograms[std::size_t(1) * 3 + 0], 0);
    EXPECT_EQ(t.meanBeatCount, 48 / 15);
    EXPECT_DOUBLE_EQ(t.meanRangeMax, 18.0);
    EXPECT_DOUBLE_EQ(t.meanRangeMin, 16.0);
    EXPECT_DOUBLE_EQ(t.sdRangeMin, 0.0);
    // Auto: the largest value of the beat window starts from 0, above this
    // signal (rest -400 after the invert switch): no beat reaches its level.
    ApdMultiTables autoT = t;
    ApdMultiSettings a = s;
    a.manualBaseline = false;
    ASSERT_TRUE(ComputeMultiApdMaps(*d, d->m_info, a, autoT));
    EXPECT_EQ(autoT.perSlot[1].count, 0);
    EXPECT_EQ(autoT.meanBeatCount, 1);
    EXPECT_EQ(autoT.binCount, 0);

    std::vector<std::string> csv = ApdMultiMapCsvLines(*d, t, s);
    ASSERT_EQ(csv.size(), 6u + 4u * (1u + H));
    EXPECT_EQ(csv[1], "sampling time, 1.00(msec)");
    EXPECT_EQ(csv[4], "BaseLine setting, Range(10.00%-20.00%)Min");
    EXPECT_EQ(csv[6], "APD Mean(frm)");
    EXPECT_EQ(csv[7], "16.00,17.00,18.00,16.00,-1,");
    EXPECT_EQ(csv[10], "-1,-1,-1,-1,-1,");
    EXPECT_EQ(csv[11], "APD Standard Deviation(frm)");
    EXPECT_EQ(csv[12], "0.00,0.00,0.00,0.00,-1,");
    EXPECT_EQ(ApdMultiMapCsvLines(*d, t, a)[4], "BaseLine setting, Auto");

    const std::vector<std::string> values = ApdValuesCsvLines("train", p, false, 1, 0, 90, 0.5f);
    EXPECT_EQ(values, (std::vector<std::string>{"train", "1, 0", "90%", "", "", "1, 8.50", "2, 8.50",
                                                "3, 8.50", "4, 8.50"}));
    // Overlap: every beat, the last included; "---" outside the frames.
    std::vector<double> wave(static_cast<std::size_t>(T));
    for (int k = 0; k < T; ++k) wave[std::size_t(k)] = k;
    const std::vector<std::string> ov = ApdOverlapCsvLines("Back, 1280", p, wave, 199);
    ASSERT_EQ(ov.size(), 2u + 40u);
    EXPECT_EQ(ov[1], "Frame,1,2,3,4,5,,Average");
    // Beat 1 at frame 8, off 12: line 4 starts at frame 0, line 3 before it.
    ASSERT_EQ(p.beats[0], 8);
    EXPECT_EQ(ov[2 + 4].rfind("4,0.00,40.00,80.00,120.00,160.00,,80.00,", 0), 0u);
    EXPECT_EQ(ov[2 + 3], "3,---,39.00,79.00,119.00,159.00,,99.00,");
    ApdMultiSlot one;
    one.beats = {20};
    EXPECT_EQ(ApdOverlapCsvLines("Back, 7", one, wave, 199).size(), 2u);
}

// Every field of two slots, the smallest derivative by its bits.
bool SameSlotBits(const ApdMultiSlot& a, const ApdMultiSlot& b)
{
    return a.beats == b.beats && a.repols == b.repols && a.cycleLength == b.cycleLength &&
           std::bit_cast<std::uint64_t>(a.mean) == std::bit_cast<std::uint64_t>(b.mean) &&
           std::bit_cast<std::uint64_t>(a.sd) == std::bit_cast<std::uint64_t>(b.sd) && a.count == b.count &&
           std::bit_cast<std::uint64_t>(a.minDeriv) == std::bit_cast<std::uint64_t>(b.minDeriv);
}

TEST(ApdMulti, TablesComputedAgainInPlaceEqualNewTables)
{
    Env env;
    msg::ScopedMessageCapture messages;
    // Beats every 23 + x % 3 frames; the first column is dark (mask 0) and
    // the last never beats.
    const int W = 6, H = 3, T = 180;
    auto d = actfix::Make(W, H, T, [](int k, int x, int y) {
        if (x == 0)
            return -900;
        if (x == W - 1)
            return 300 + (k * 7 + y) % 5;
        const int period = 23 + x % 3, p = (k + 5 * x + 2 * y) % period;
        return p < 2 ? 250 * (p + 1) : p < 7 ? 500 : std::max(20, 500 - 45 * (p - 6));
    });
    d->m_info.threshold = 1;
    d->m_info.frameCursors[0] = 30;
    d->m_info.waveFilterTime = 1;
    d->m_info.startFrame = 0;
    d->m_info.endFrame = T - 1;
    ApdMultiSettings region;  // every point computed, the dark column too
    region.roiMode = true;
    region.derivThresholdPercent = 10;
    ApdMultiSettings fewer;  // fewer beats, another baseline
    fewer.derivThresholdPercent = 90;
    fewer.baselineMean = false;
    RmInfoBlock late = d->m_info;  // no frames left for a cycle in some points
    late.startFrame = T - 40;
    struct Case {
        const char* name;
        ApdMultiSettings first, then;
        const RmInfoBlock* firstInfo;
        const RmInfoBlock* thenInfo;
    };
    const Case cases[] = {
        {"region points, then masked points", region, ApdMultiSettings{}, &d->m_info, &d->m_info},
        {"many beats, then fewer", ApdMultiSettings{}, fewer, &d->m_info, &d->m_info},
        {"beats, then hardly any frames", ApdMultiSettings{}, ApdMultiSettings{}, &d->m_info, &late},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Computed once with the first settings (and a region slot), then
        // again on the same tables; against tables made for the second.
        ApdMultiTables again, fresh;
        for (ApdMultiTables* t : {&again, &fresh}) {
            ASSERT_TRUE(t->Allocate(*d));
            BuildMultiValidMask(*d, *t);
        }
        ASSERT_TRUE(ComputeMultiApdMaps(*d, *c.firstInfo, c.first, again));
        std::vector<double> roiWave(T);
        for (int k = 0; k < T; ++k)
            roiWave[std::size_t(k)] = k % 30 < 3 ? 400 : 10;
        ComputeRoiApd(roiWave, *c.firstInfo, c.first, again);
        const ApdMultiSlot roi = again.perSlot[again.RoiSlot()];
        ASSERT_TRUE(ComputeMultiApdMaps(*d, *c.thenInfo, c.then, again));
        ASSERT_TRUE(ComputeMultiApdMaps(*d, *c.thenInfo, c.then, fresh));
        ASSERT_EQ(again.perSlot.size(), fresh.perSlot.size());
        for (std::size_t i = 0; i < std::size_t(W * H) + 1; ++i)
            EXPECT_TRUE(SameSlotBits(again.perSlot[i], fresh.perSlot[i])) << "slot " << i;
        // The region slot is kept as it was.
        EXPECT_TRUE(SameSlotBits(again.perSlot[again.RoiSlot()], roi));
        EXPECT_EQ(again.apdMin, fresh.apdMin);
        EXPECT_EQ(again.apdMax, fresh.apdMax);
        EXPECT_EQ(again.meanBeatCount, fresh.meanBeatCount);
        EXPECT_EQ(again.histograms, fresh.histograms);
        EXPECT_EQ(again.meanRangeMax, fresh.meanRangeMax);
        EXPECT_EQ(again.sdRangeMin, fresh.sdRangeMin);
    }
}

}  // namespace

}  // namespace apdmultitest
