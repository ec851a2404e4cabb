// The transforms' planning when memory is short: std::bad_alloc (which the
// programs report with their memory message), never the end of the process
// the transform library's own allocations would give.
#include "analysis/frequency/FftRadix2.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

namespace {

// The process's address space now, in bytes (VmSize).
std::uint64_t AddressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::uint64_t kb = 0;
        if (key == "VmSize:" && status >> kb)
            return kb * 1024;
        std::getline(status, key);
    }
    return 0;
}

// Runs make() with the address space capped at what the process has now plus
// `room` bytes; ends the process with 0 when make() throws std::bad_alloc,
// with 3 when it succeeds (so a crash or a success is a failed case).
[[noreturn]] void MakeWithRoom(std::uint64_t room, const std::function<void()>& make)
{
    const rlimit cap{AddressSpace() + room, RLIM_INFINITY};
    if (cap.rlim_cur == room || setrlimit(RLIMIT_AS, &cap) != 0)
        std::_Exit(4);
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
