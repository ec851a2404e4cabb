// The single-beat APD maps with every thread equal the maps of one thread,
// and detection with maps in one pass equals the two steps apart.
#include "ActivationFixture.h"
#include "ScopedThreads.h"

#include "analysis/activation/ApdSingle.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(ApdSingleParallel, AllThreadsEqualOneThread)
{
    testenv::ScopedDataRoot root;
    // Noisy beats of varying onset and length, radius 1 (inner area).
    auto d = actfix::Make(37, 23, 70, [](int k, int x, int y) {
        const int onset = 5 + (x * 3 + y) % 20, fall = onset + 15 + (x + 2 * y) % 9;
        int v = k < onset ? 0 : k < fall ? 300 : std::max(0, 300 - 20 * (k - fall + 1));
        return 20 + v + ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 21 - 10;
    });
    d->m_info.threshold = 1;
    d->m_info.frameCursors[0] = 40;
    d->m_info.spatialRadius = 1;
    d->m_info.waveFilterTime = 1;
    for (int rule : {kApdMaxDvdt, kApdHalfAmplitude, kApdHalfDvdt}) {
        ApdSingleSettings s;
        s.activationMode = rule;
        s.manualBaseline = rule == kApdHalfDvdt;
        s.baselineMean = true;
        s.baselineStart = 60;
        s.baselineEnd = 66;
        // a with one thread, b with many.
        ApdSingleTables a, b;
        for (ApdSingleTables* t : {&a, &b}) {
            const actfix::ScopedThreads threads(t == &a ? 1 : actfix::ManyThreads());
            t->Allocate(*d);
            BuildValidMask(*d, *t);
            DetectDvdtFrames(*d, *t);
            ComputeApdMaps(*d, d->m_info, s, *t);
        }
        EXPECT_EQ(a.maxDvdtFrame, b.maxDvdtFrame);
        EXPECT_EQ(a.halfDvdtFrame, b.halfDvdtFrame);
        EXPECT_EQ(a.activation, b.activation);
        EXPECT_EQ(a.repol, b.repol);
        EXPECT_EQ(a.apd, b.apd);
        EXPECT_EQ(a.apdRange.dataMax, b.apdRange.dataMax);
        EXPECT_GT(a.apdRange.dataMax, 0);
        // Detection and maps in one pass give the same tables.
        ApdSingleTables c;
        c.Allocate(*d);
        BuildValidMask(*d, c);
        DetectDvdtAndComputeApdMaps(*d, d->m_info, s, c);
        EXPECT_EQ(a.maxDvdtFrame, c.maxDvdtFrame);
        EXPECT_EQ(a.halfDvdtFrame, c.halfDvdtFrame);
        EXPECT_EQ(a.activation, c.activation);
        EXPECT_EQ(a.repol, c.repol);
        EXPECT_EQ(a.apd, c.apd);
        EXPECT_EQ(a.apdRange, c.apdRange);
        EXPECT_EQ(a.activationRange, c.activationRange);
        EXPECT_EQ(a.repolRange, c.repolRange);
    }
}

}  // namespace
