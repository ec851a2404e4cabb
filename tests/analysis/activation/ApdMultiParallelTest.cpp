// The multi-beat APD maps with every thread equal the maps of one thread,
// and every slot equals the slot of that pixel's own wave.
#include "ActivationFixture.h"
#include "ScopedThreads.h"

#include "analysis/activation/ApdMulti.h"
#include "canvas/CRmWave.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Equality is exact, without a tolerance, because neither the thread count nor the way a slot is
// reached may change a value. A NaN in a floating-point field would make even identical slots
// unequal.
bool SameSlot(const ApdMultiSlot& a, const ApdMultiSlot& b)
{
    return a.beats == b.beats && a.repols == b.repols && a.cycleLength == b.cycleLength && a.mean == b.mean &&
           a.sd == b.sd && a.count == b.count;
}

TEST(ApdMultiParallel, AllThreadsEqualOneThreadAndEachPixelsWave)
{
    testenv::ScopedDataRoot root;
    // Upward beats every 19 + x % 4 frames, plateaus by row, noise; the
    // first column never rises (mask 0).
    auto d = actfix::Make(29, 17, 160, [](int k, int x, int y) {
        if (x == 0)
            return -400;
        // Period and phase vary by column and the plateau by row, so neighbouring pixels have
        // different beats and a slot stored at the wrong index would show.
        const int period = 19 + x % 4, plateau = 4 + y % 3, p = (k + 3 * x) % period;
        // With plateau 4 the wave is 150, then 300 up to p = 5, 260 at p = 6, and 0 from p = 13,
        // well before the shortest period of 19 ends.
        const int v = p < 2 ? 150 * (p + 1) : p < 2 + plateau ? 300 : std::max(0, 300 - 40 * (p - 1 - plateau));
        // The remainder is 0 .. 10, so the noise adds -5 .. 5 to a baseline of 20 and is the same
        // on each run.
        return 20 + v + ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 11 - 5;
    });
    d->m_info.threshold = 1;
    d->m_info.frameCursors[0] = 40;
    d->m_info.waveFilterTime = 1;
    struct Case {
        int radius;
        bool circle, roiMode;
    };
    for (const Case& c : {Case{0, false, false}, Case{2, false, false}, Case{1, true, false}, Case{1, false, true}}) {
        d->m_info.spatialRadius = c.radius;
        d->m_info.circle = c.circle ? 1 : 0;
        ApdMultiSettings s;
        s.roiMode = c.roiMode;
        // a with one thread, b with many.
        ApdMultiTables a, b;
        for (ApdMultiTables* t : {&a, &b}) {
            // The guard lives for one pass of the loop, so each table is filled entirely under its
            // own thread setting.
            const actfix::ScopedThreads threads(t == &a ? 1 : actfix::ManyThreads());
            ASSERT_TRUE(t->Allocate(*d));
            // The mask is built after the tables are allocated and before the maps, which are
            // computed from it.
            BuildMultiValidMask(*d, *t);
            ASSERT_TRUE(ComputeMultiApdMaps(*d, d->m_info, s, *t));
        }
        SCOPED_TRACE(c.radius);
        ASSERT_GT(a.validCount, 0);
        // Some pixels must be valid and some not, so that both branches of the pixel loop below
        // are reached.
        EXPECT_LT(a.validCount, 29 * 17);
        EXPECT_EQ(a.apdMin, b.apdMin);
        EXPECT_EQ(a.apdMax, b.apdMax);
        EXPECT_GT(a.apdMax, 0);
        EXPECT_EQ(a.meanBeatCount, b.meanBeatCount);
        EXPECT_EQ(a.histograms, b.histograms);
        EXPECT_EQ(a.meanRangeMax, b.meanRangeMax);
        EXPECT_EQ(a.meanRangeMin, b.meanRangeMin);
        EXPECT_EQ(a.sdRangeMax, b.sdRangeMax);
        EXPECT_EQ(a.sdRangeMin, b.sdRangeMin);
        // Each slot is that of the pixel's own wave (computed points only).
        int computed = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 29; ++x) {
                const std::size_t i = a.Index(x, y);
                ASSERT_TRUE(SameSlot(a.perSlot[i], b.perSlot[i])) << x << "," << y;
                // Outside ROI mode a masked pixel is skipped and its slot stays empty; in ROI mode
                // the mask does not matter.
                if (!a.validMask[i] && !c.roiMode) {
                    EXPECT_TRUE(a.perSlot[i].beats.empty());
                    continue;
                }
                // The reference takes the single-wave path with the same settings, so it does not
                // depend on how the maps share out their work.
                CRmWave wave(d->m_frames, d->m_background, QPoint(x, y), 160, 0, false, d->m_geometry);
                wave.Compute(d->m_info);
                const ApdMultiSlot own =
                    ComputeApdSlot(wave.GetValues().data(), 160, d->m_info, s);
                ASSERT_TRUE(SameSlot(a.perSlot[i], own)) << x << "," << y;
                ++computed;
            }
        // This guards against a loop that skipped pixels: 29 * 17 = 493 slots in ROI mode,
        // otherwise as many as the mask counts.
        EXPECT_EQ(computed, c.roiMode ? 29 * 17 : a.validCount);
    }
}

}  // namespace
