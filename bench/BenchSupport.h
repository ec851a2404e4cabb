// Shared helpers of the benchmarks.
#pragma once

#include <cstdlib>

namespace benchsupport {

// True in the test suite's smoke run: benchmarks then use their smallest size.
inline bool SmokeMode()
{
    const char* s = std::getenv("QV_BENCH_SMOKE");
    return s && *s && *s != '0';
}

// The full size, or the small one in smoke mode.
inline long Size(long full, long smoke) { return SmokeMode() ? smoke : full; }

}  // namespace benchsupport
