// The transforms' planning when memory is short: std::bad_alloc (which the
// programs report with their memory message), never the end of the process
// the transform library's own allocations would give.
#include "analysis/frequency/FftRadix2.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <functional>
#include <new>

namespace {

// Runs make() with the data memory capped at what the process holds now plus
// `room` bytes; ends the process with 0 when make() throws std::bad_alloc,
// with 3 when it succeeds (so a crash or a success is a failed case).
[[noreturn]] void MakeWithRoom(std::uint64_t room, const std::function<void()>& make)
{
    const testenv::ScopedDataLimit cap(testenv::ScopedDataLimit::DataInUse() + room);
    try {
        make();
    } catch (const std::bad_alloc&) {
        std::_Exit(0);
    }
    std::_Exit(3);
}

}  // namespace

TEST(FftPlanMemory, PlanningWithoutTheMemoryItNeedsThrowsInsteadOfEndingTheProcess)
{
    // (A cap without limit only asks whether caps are in force.)
    if (!testenv::ScopedDataLimit(std::numeric_limits<std::uint64_t>::max()).Capped())
        GTEST_SKIP() << "no data cap in a sanitizer build";
    // 2^22 points: the pair of real-input plans takes about 69 MB while it is
    // made, beside its two 32 MB arrays; the room leaves the arrays 16 MB,
    // far below what the planner takes.
    constexpr int n = 1 << 22;
    constexpr std::uint64_t kArrays = 2 * (std::uint64_t(n) * sizeof(double) + (1 << 20));
    constexpr std::uint64_t kRoom = kArrays + (std::uint64_t(16) << 20);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"plans made ahead of a computation", [] { FftPrepareRealPlans(n); }},
        {"the phase map's analytic signal", [] { FftAnalyticSignal signal(n); }},
        {"the DF map's spectrum", [] { FftRealSpectrum spectrum(n); }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(MakeWithRoom(kRoom, c.make), testing::ExitedWithCode(0), "") << c.what;
}
