// The steps of a small recording (32 x 32 x 1000) run on the calling
// thread: their loops open no parallel region that asks for threads. A step
// whose work reaches the rule's floor (platform/ParallelWork.h) takes all
// threads, with the same frames as on one thread.
#include "ProcessingTestData.h"

#include "data/CRmData.h"
#include "platform/ParallelWork.h"
#include "processing/FilterSteps.h"
#include "support/ThreadedRegions.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace parallelregionstest {

int Value(int k, int x, int y) { return (x * 73 + y * 151 + k * 199) % 401 - 200; }

TEST(ParallelRegions, ASmallRecordingsStepsRunOnTheCallingThread)
{
    const std::vector<std::pair<std::string, std::function<void(CRmData&)>>> steps = {
        {"median 3", [](CRmData& d) { EXPECT_EQ(processing::MedianFilter(d, 3.0f), 1); }},
        {"cubic 3", [](CRmData& d) { EXPECT_EQ(processing::CubicFilter(d, 3.0f), 1); }},
        {"spatial 5", [](CRmData& d) { d.SpatialFilter(5.0f); }},
        {"inverse", [](CRmData& d) { d.InvertFrames(); }},
        {"high pass", [](CRmData& d) { EXPECT_EQ(d.HighPassFilter(0.5f), 1); }},
        {"low pass", [](CRmData& d) { EXPECT_EQ(d.LowPassFilter(0.5f), 1); }},
    };
    auto d = proctest::MakeData(32, 32, 1000, Value);
    ASSERT_TRUE(d);
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        const std::int64_t before = testenv::ThreadedRegions();
        step(*d);
        EXPECT_EQ(testenv::ThreadedRegions() - before, 0);
    }
}

TEST(ParallelRegions, AMedianThatReachesTheFloorTakesTheThreadsWithTheSameFrames)
{
    // 256 x 256 pixels, one frame more than the floor's samples.
    const int side = 256;
    const int frames = int(std::ceil(platform::kParallelMinNs / (double(side) * side *
                                                                  platform::kNsPerSampleFiltered))) + 2;
    auto one = proctest::MakeData(side, side, frames, Value);
    auto all = proctest::MakeData(side, side, frames, Value);
    ASSERT_TRUE(one && all);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    EXPECT_EQ(processing::MedianFilter(*one, 3.0f), 1);
    omp_set_num_threads(threads);
    const std::int64_t before = testenv::ThreadedRegions();
    EXPECT_EQ(processing::MedianFilter(*all, 3.0f), 1);
    EXPECT_GE(testenv::ThreadedRegions() - before, 1);
    const std::size_t samples = std::size_t(side) * side * std::size_t(frames);
    EXPECT_TRUE(std::equal(one->m_frames, one->m_frames + samples, all->m_frames));
}

}  // namespace parallelregionstest
