// How many OpenMP parallel regions asked for more than one thread. The test
// program's own entry points of libgomp's regions (GOMP_parallel and the
// combined parallel loops) count each region whose thread count is not one
// (no if clause, or one that held) and hand it on to libgomp. A test program
// that uses it compiles tests/support/ThreadedRegions.cpp among its sources
// (tests/CMakeLists.txt); its regions run as before.
#pragma once

#include <cstdint>

namespace testenv {

// Regions entered with more than one thread asked for since the program
// started (a region whose if clause was false asks for one).
std::int64_t ThreadedRegions();

}  // namespace testenv
