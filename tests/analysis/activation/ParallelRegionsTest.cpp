// The activation map of a small recording (32 x 32 x 1000, 100 steps, the
// picture at zoom 2) runs on the calling thread: no parallel region of its
// asks for threads (platform/ParallelWork.h), with the spatial filter or
// without, in each threshold mode.
#include "ActivationFixture.h"

#include "analysis/activation/ActivationMap.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "support/ThreadedRegions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace parallelregionstest {

// Beats every 200 frames, a front from the left with a rise of 10 frames.
int Beats(int k, int x, int y)
{
    const int t = ((k - x - y / 4) % 200 + 200) % 200;
    return (t < 10 ? t * 40 : std::max(0, 400 - (t - 10) * 3)) + (x * 73 + k * 31) % 21;
}

TEST(ParallelRegions, ASmallRecordingsActivationMapRunsOnTheCallingThread)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    auto d = actfix::Make(32, 32, 1000, Beats);
    d->m_info.endFrame = 990;
    for (const int filter : {1, 5})
        for (const int mode : {kActivationPeak, kActivationHalf, kActivationNone}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << ", mode " << mode);
            ActivationSettings s;
            s.filterSize = filter;
            s.thresholdMode = mode;
            s.threshold = 100;
            s.windowZoom = 2;
            s.intervalMs = 10;
            ActivationResult r;
            const std::int64_t before = testenv::ThreadedRegions();
            ASSERT_TRUE(ComputeActivationMap(*d, s, r));
            EXPECT_EQ(testenv::ThreadedRegions() - before, 0);
        }
}

}  // namespace parallelregionstest
