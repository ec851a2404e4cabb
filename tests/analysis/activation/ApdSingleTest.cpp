// The single-beat APD computation on piecewise-linear action potentials.
#include "ActivationFixture.h"

#include "analysis/activation/ApdSingle.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace apdsingletest {

namespace {

// An upward action potential: rest 0 until `up`, a rise of 2 frames to 100,
// a plateau to `fall`, a linear fall of 10 per frame back to 0.
int Ap(int k, int up, int fall)
{
    if (k < up)
        return 0;
    if (k < up + 2)
        return 50 * (k - up + 1);
    if (k < fall)
        return 100;
    return std::max(0, 100 - 10 * (k - fall + 1));
}

std::unique_ptr<CRmData> Heart(int W, int H, int sign = 1)
{
    auto d = actfix::Make(W, H, 40, [sign](int k, int x, int y) { return sign * Ap(k, 5 + x, 20 + x + y); });
    RmInfoBlock& info = d->m_info;
    info.inverse = sign > 0 ? 1 : 0;
    info.imageGain = 32;
    info.threshold = 10;
    info.pseudoColor = 0;
    info.frameCursors[0] = 12;  // every pixel is up (x < 7)
    info.waveFilterTime = 1;
    info.spatialRadius = 0;
    info.startFrame = 0;
    info.endFrame = 39;
    return d;
}

struct Env {
    testenv::ScopedDataRoot root;
};

TEST(ApdSingle, PeakAndBaselineTable)
{
    const std::vector<double> v{5, 3, 9, 9, 1, 7, 2};
    ApdSingleSettings s;
    // Auto: the first largest and the smallest; downward the opposite.
    PeakAndBaseline up = FindPeakAndBaseline(v.data(), 7, 0, 6, true, s);
    EXPECT_EQ(up.peak, 9);
    EXPECT_EQ(up.peakFrame, 2);
    EXPECT_EQ(up.rest, 1);
    EXPECT_EQ(up.halfFrame, 1);  // h = 5: going back from 2, v[1] = 3 <= 5
    PeakAndBaseline down = FindPeakAndBaseline(v.data(), 7, 0, 6, false, s);
    EXPECT_EQ(down.peak, 1);
    EXPECT_EQ(down.peakFrame, 4);
    EXPECT_EQ(down.rest, 9);
    EXPECT_EQ(down.halfFrame, 3);  // h = 5: v[4] = 1, v[3] = 9 >= 5
    // Beyond half amplitude already at frame a: the half frame is 0.
    EXPECT_EQ(FindPeakAndBaseline(v.data(), 7, 2, 6, true, s).halfFrame, 0);
    // Manual "Min" over a swapped range, and "Mean" truncating every addition.
    s.manualBaseline = true;
    s.baselineStart = 6;
    s.baselineEnd = 4;
    EXPECT_EQ(FindPeakAndBaseline(v.data(), 7, 0, 6, true, s).rest, 1);
    EXPECT_EQ(FindPeakAndBaseline(v.data(), 7, 0, 6, false, s).rest, 7);
    const std::vector<double> w{1.6, 1.6, 1.6, 8};
    s.baselineMean = true;
    s.baselineStart = 0;
    s.baselineEnd = 2;
    EXPECT_EQ(FindPeakAndBaseline(w.data(), 4, 0, 3, true, s).rest, 1.0);
    // A range outside the frames is kept inside.
    s.baselineStart = 100;
    s.baselineEnd = 150;
    EXPECT_EQ(FindPeakAndBaseline(w.data(), 4, 0, 3, true, s).rest, 8.0);
}

TEST(ApdSingle, MapsOfTheFourRules)
{
    Env env;
    auto d = Heart(6, 4);
    ApdSingleTables t;
    t.Allocate(*d);
    BuildValidMask(*d, t);
    for (std::int16_t m : t.validMask)
        EXPECT_EQ(m, 1);
    DetectDvdtFrames(*d, t);
    // Pixel (x, y): up at 5 + x, values 50 at 5 + x, 100 at 6 + x; fall from 20 + x + y.
    // Derivative: D[4 + x] = 25, D[5 + x] = 50, D[6 + x] = 25.
    EXPECT_EQ(t.maxDvdtFrame[t.Index(0, 0)], 5);
    // Half: back from 5, D[4] = 25 is not below 25, D[3] = 0 is.
    EXPECT_EQ(t.halfDvdtFrame[t.Index(0, 0)], 3);
    struct Case {
        int rule;
        int act;  // pixel (2, 1)
    };
    ApdSingleSettings s;
    s.repolPercent = 50;
    for (Case c : {Case{kApdMaxDvdt, 7}, Case{kApdHalfAmplitude, 7}, Case{kApdMaxAmplitude, 8},
                   Case{kApdHalfDvdt, t.halfDvdtFrame[t.Index(2, 1)]}}) {
        s.activationMode = c.rule;
        ComputeApdMaps(*d, d->m_info, s, t);
        // Level 50: the fall from 23 reaches 50 at 23 + 4 = 27.
        EXPECT_EQ(t.repol[t.Index(2, 1)], 27) << c.rule;
        EXPECT_EQ(t.activation[t.Index(2, 1)], c.act) << c.rule;
        EXPECT_EQ(t.apd[t.Index(2, 1)], 27 - c.act) << c.rule;
    }
    // N = 100: the level is the resting 0, reached at fall + 9.
    s.activationMode = kApdMaxAmplitude;
    s.repolPercent = 100;
    ComputeApdMaps(*d, d->m_info, s, t);
    EXPECT_EQ(t.repol[t.Index(2, 1)], 32);
    EXPECT_EQ(t.apdRange.dataMax, t.apdRange.colorMax);
}

TEST(ApdSingle, DownwardWithInvertClearGivesTheSameMaps)
{
    Env env;
    auto up = Heart(6, 4, 1), down = Heart(6, 4, -1);
    for (int rule : {1, 2, 3, 4}) {
        ApdSingleSettings s;
        s.activationMode = rule;
        ApdSingleTables a, b;
        for (auto [d, t] : {std::pair{up.get(), &a}, std::pair{down.get(), &b}}) {
            t->Allocate(*d);
            BuildValidMask(*d, *t);
            DetectDvdtFrames(*d, *t);
            ComputeApdMaps(*d, d->m_info, s, *t);
        }
        EXPECT_EQ(a.validMask, b.validMask) << rule;
        EXPECT_EQ(a.activation, b.activation) << rule;
        EXPECT_EQ(a.repol, b.repol) << rule;
        EXPECT_EQ(a.apd, b.apd) << rule;
    }
}

TEST(ApdSingle, InnerAreaMaskAndMissingFrames)
{
    Env env;
    auto d = Heart(8, 6);
    d->m_info.spatialRadius = 2;
    ApdSingleTables t;
    t.Allocate(*d);
    BuildValidMask(*d, t);
    ApdSingleSettings s;
    ComputeApdMaps(*d, d->m_info, s, t);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inner = x >= 2 && x < 6 && y >= 2 && y < 4;
            EXPECT_EQ(t.apd[t.Index(x, y)] >= 0, inner) << x << "," << y;
        }
    // Mask 0 everywhere: nothing, ranges max 0 and min e.
    d->m_info.threshold = 1000;
    BuildValidMask(*d, t);
    ComputeApdMaps(*d, d->m_info, s, t);
    for (std::int32_t v : t.apd)
        EXPECT_EQ(v, -1);
    EXPECT_EQ(t.apdRange.dataMax, 0);
    EXPECT_EQ(t.apdRange.dataMin, 39);

    // Maximal dV/dt on an upward recording whose derivative is never positive.
    auto flat = actfix::Make(3, 3, 20, [](int k, int, int) { return 200 - k; });
    flat->m_info = d->m_info;
    flat->m_info.threshold = 10;
    flat->m_info.spatialRadius = 0;
    flat->m_info.endFrame = 19;
    ApdSingleTables f;
    f.Allocate(*flat);
    BuildValidMask(*flat, f);
    DetectDvdtFrames(*flat, f);
    s.activationMode = kApdMaxDvdt;
    ComputeApdMaps(*flat, flat->m_info, s, f);
    EXPECT_EQ(f.maxDvdtFrame[f.Index(1, 1)], -1);
    EXPECT_EQ(f.apd[f.Index(1, 1)], -1);

    // No repolarisation before the snapshot end.
    RmInfoBlock snap = d->m_info;
    d->m_info.threshold = 10;
    d->m_info.spatialRadius = 0;
    BuildValidMask(*d, t);
    snap.endFrame = 22;
    s.activationMode = kApdMaxAmplitude;
    ComputeApdMaps(*d, snap, s, t);
    EXPECT_EQ(t.apd[t.Index(3, 3)], -1);
}

// An offset term beyond int32 (averaging 40000 x image offset 65535 =
// 2.6e9): the level of a value v is 65535 + v / 40000 at gain 32, so the
// threshold 65535 passes the values from 0 up and none below.
TEST(ApdSingle, TheMaskTakesAnOffsetTermBeyondInt32Whole)
{
    Env env;
    const int values[4] = {-20000, -1, 0, 20000};
    auto d = actfix::Make(4, 1, 40, [&](int, int x, int) { return values[x]; });
    d->m_geometry.averaging = 40000;
    d->m_info.inverse = 1;
    d->m_info.imageGain = 32;
    d->m_info.imageOffset = 65535;
    d->m_info.threshold = 65535;
    d->m_info.filterMode = 1;
    ApdSingleTables t;
    t.Allocate(*d);
    BuildValidMask(*d, t);
    EXPECT_EQ(t.validMask, (std::vector<std::int16_t>{0, 0, 1, 1}));
}

TEST(ApdSingle, ManualMergeAndRangeSteps)
{
    Env env;
    auto d = Heart(6, 4);
    ApdSingleTables t;
    t.Allocate(*d);
    BuildValidMask(*d, t);
    ApdSingleSettings s;
    ComputeApdMaps(*d, d->m_info, s, t);
    const std::size_t i = t.Index(1, 1);
    ASSERT_GE(t.apd[i], 0);
    t.apdRange.colorMax = t.apdRange.dataMax;
    // A manual repolarisation before the activation: negative APD kept, time maps -1.
    t.manualRepol[i] = 2;
    ApplyManualCorrections(*d, t);
    EXPECT_EQ(t.apd[i], 2 - 7);
    EXPECT_EQ(t.activation[i], -1);
    EXPECT_EQ(t.repol[i], -1);
    // A recomputation drops the corrections.
    ComputeApdMaps(*d, d->m_info, s, t);
    EXPECT_GE(t.apd[i], 0);
    EXPECT_EQ(t.manualRepol[i], -1);

    // Step G clamps.
    const ApdRange a = t.activationRange;
    AdjustApdColorRange(t, ApdRangeEnd::ActivationMax, +5);
    EXPECT_EQ(t.activationRange.colorMax, a.dataMax);
    AdjustApdColorRange(t, ApdRangeEnd::ActivationMax, -1000);
    EXPECT_EQ(t.activationRange.colorMax, t.activationRange.colorMin);
    AdjustApdColorRange(t, ApdRangeEnd::ActivationMin, -1000);
    EXPECT_EQ(t.activationRange.colorMin, a.dataMin);
    const int apdMax = t.apdRange.colorMax;
    AdjustApdColorRange(t, ApdRangeEnd::ApdMax, +7);  // may pass the data max
    EXPECT_EQ(t.apdRange.colorMax, apdMax + 7);
    AdjustApdColorRange(t, ApdRangeEnd::ApdMin, +1000);
    EXPECT_EQ(t.apdRange.colorMin, t.apdRange.colorMax);
}

TEST(ApdSingle, ConductionVelocityTexts)
{
    ApdSingleTables t;
    t.W = 10;
    t.H = 5;
    t.activation.assign(50, 4);
    t.activation[t.Index(6, 0)] = 9;
    t.activation[t.Index(9, 4)] = -1;
    // 6 pixels at 2 mm over 10 pixels: 1.2 mm in 5 frames of 0.5 ms.
    ConductionVelocity cv = ComputeConductionVelocity(t, 0, 0, 6, 0, 2, 5, 0.5f);
    EXPECT_EQ(cv.velocity, "= 0.48mm/ms");
    EXPECT_EQ(cv.time, "time = 2.50 ms");
    cv = ComputeConductionVelocity(t, 6, 0, 0, 0, 2, 5, 0.5f);
    EXPECT_EQ(cv.velocity, "= -0.48mm/ms");
    cv = ComputeConductionVelocity(t, 0, 0, 3, 3, 2, 5, 0.5f);
    EXPECT_EQ(cv.velocity, "ERR: divided by zero");
    EXPECT_EQ(cv.time, "time = 0.00 ms");
    cv = ComputeConductionVelocity(t, 0, 0, 9, 4, 10, 5, 0.5f);
    EXPECT_EQ(cv.velocity, "ERR: Invalid value");
    EXPECT_EQ(cv.time, "");
}

}  // namespace

}  // namespace apdsingletest
