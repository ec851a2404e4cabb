// The frequency maps of a small recording (32 x 32 x 1000) run on the
// calling thread: no parallel region of theirs asks for threads. A phase
// map whose transforms reach the rule's floor (platform/ParallelWork.h)
// takes all threads, with the same cube as on one thread.
#include "analysis/frequency/CorrelationMap.h"
#include "analysis/frequency/DfMap.h"
#include "analysis/frequency/FftFilteredData.h"
#include "analysis/frequency/PhaseMap.h"
#include "data/RmRecords.h"
#include "support/ThreadedRegions.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace parallelregionstest {

// Beats every 200 frames, a front across the frame, with noise.
struct Recording {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;

    // Fills a side x side recording of n frames whose display range is the whole of it: endFrame
    // is inclusive, so it is n - 1.
    Recording(int side, int n)
    {
        g.width = g.roiWidth = std::int16_t(side);
        g.height = g.roiHeight = std::int16_t(side);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1.0f;
        g.samplingTime = 1.0f;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.imageGain = 32;
        info.inverse = 1;
        info.threshold = 1;
        info.filterMode = 1;
        info.waveGain = 32;
        info.monitorGain = 10;
        frames.resize(std::size_t(n) * side * side);
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    // The beat reaches a pixel one frame later per column and per two rows. The
                    // second + 200 and % 200 keep t within 0..199 where k is smaller than the
                    // delay: k = 0, x = 31, y = 31 gives -46, then 154.
                    const int t = ((k - x - y / 2) % 200 + 200) % 200;
                    // The upstroke climbs 40 a frame to 360 at t = 9, then the value falls from
                    // 400 by 3 a frame and stays 0 from t = 144. The repeatable noise adds 0..20,
                    // so 420 at most fits int16.
                    frames[(std::size_t(k) * side + y) * side + x] =
                        std::int16_t((t < 10 ? t * 40 : std::max(0, 400 - (t - 10) * 3)) + (x * 73 + k * 31) % 21);
                }
        background.assign(std::size_t(side) * side, 1000);
    }
};

TEST(ParallelRegions, ASmallRecordingsMapsRunOnTheCallingThread)
{
    Recording r(32, 1000);
    // Only the difference from this count is tested, so regions counted earlier in the same
    // process don't matter.
    const std::int64_t before = testenv::ThreadedRegions();
    DfRiMaps df;
    EXPECT_TRUE(ComputeDfRiMaps(r.frames.data(), r.background.data(), r.g, r.info, df));
    PhaseCube cube;
    // Frames 0..999 are transformed at length 1024, about 1 M samples for the 32 x 32 pixels, an
    // eighth of the next test's work.
    ComputePhaseCube(r.frames.data(), r.background.data(), r.g, PhaseBlock(r.info), r.info, 32.0, cube);
    const std::vector<std::vector<double>> refs(1, std::vector<double>(1000, 0.0));
    ComputeCorrelationMaps(r.frames.data(), r.background.data(), r.g, CorrelationBlock(r.info), refs, 0, 999);
    std::vector<std::int16_t> filtered(r.frames.size());
    const std::vector<std::int16_t> mask(1024, 1);
    FilterPixelsByMask(r.frames.data(), filtered.data(), 32, 32, {0, 0, 32, 32}, 1024, 1000, 1000,
                       nullptr, mask.data());
    EXPECT_EQ(testenv::ThreadedRegions() - before, 0);
}

TEST(ParallelRegions, APhaseMapThatReachesTheFloorTakesTheThreadsWithTheSameCube)
{
    // 64 x 64 pixels of 2048 transformed samples: 8 M samples.
    Recording r(64, 2048);
    const RmInfoBlock block = PhaseBlock(r.info);
    // The limit is process-wide, so it is saved here and put back before the second cube; left at
    // 1, that run could not use several threads.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    PhaseCube one;
    ComputePhaseCube(r.frames.data(), r.background.data(), r.g, block, r.info, 32.0, one);
    omp_set_num_threads(threads);
    const std::int64_t before = testenv::ThreadedRegions();
    PhaseCube all;
    ComputePhaseCube(r.frames.data(), r.background.data(), r.g, block, r.info, 32.0, all);
    EXPECT_GE(testenv::ThreadedRegions() - before, 1);
    // The four-iterator form also compares lengths, and the indices must match exactly, without
    // tolerance.
    EXPECT_TRUE(std::equal(one.index.begin(), one.index.end(), all.index.begin(), all.index.end()));
    EXPECT_EQ(one.active, all.active);
}

}  // namespace parallelregionstest
