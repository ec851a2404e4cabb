// The one rule for entering an OpenMP parallel region: its work must pay
// for the threads.
//
// A region costs more than its work on a small recording. Its threads are
// woken for it; a static share waits for the thread that a busy machine
// holds back; and after the region each of libgomp's threads spins before
// it sleeps (by default a few milliseconds each: on 8 cores 60 to 80 ms of
// CPU after every region that another does not follow at once, taken from
// the machine's other work). The spin is set by GOMP_SPINCOUNT and
// OMP_WAIT_POLICY, which libgomp reads only as it is loaded, before main:
// the programs cannot set it and do not depend on it (the start region of
// the threads, platform/WorkerThreads.cpp, ends with a short spin by its
// size instead). So every heavy loop
// opens its region only when its estimated work on one core reaches
// kParallelMinNs, and runs on the calling thread below that:
//
//   #pragma omp parallel for schedule(static) if (platform::ParallelPays(samples, platform::kNsPerSampleFiltered))
//
// The estimate is the items the region shares out times the work of one
// (nanoseconds of one core). Samples (a pixel of a frame) are the usual
// items, at one of the costs below; a loop of rows, tiles or pixel waves
// gives its own. A region that is one of many in a row (one per block of
// frames, or in a loop of blocks) estimates the whole row of regions: the
// threads stay awake between them.
//
// Whether a loop runs on one thread or on all never changes its result: a
// parallel loop already gives the serial loop's result. With the costs
// below a 32 x 32 x 1000 recording (1 M samples) stays on one thread
// whatever it does to a sample, a 256 x 256 x 2000 one (131 M samples)
// takes all threads from moving its samples upward.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Below this much work on one core a region costs more than it saves.
inline constexpr double kParallelMinNs = 20e6;

// Work of one sample on one core, measured on this kind of machine
// (8 cores, AVX2 and AVX-512, the release build):
// read, perhaps changed by a few operations, and written or compared
// (copies, additions, thresholds, pictures from a frame);
inline constexpr double kNsPerSampleMoved = 0.25;
// with the samples around it or converted in floating point (the median
// and box filters, derivatives, resampling, pixel waves);
inline constexpr double kNsPerSampleFiltered = 1.0;
// through a transform or a fit of its pixel's wave (FFT filters and maps,
// the phase, exponential fits, sorting).
inline constexpr double kNsPerSampleTransformed = 4.0;

// Every region of the process takes its threads whatever its work while
// this is set: a thread count given explicitly (rmcalc's --threads N with N
// above 1) asks for it, and the tests that compare the parallel loops with
// one thread set it around their parallel half.
inline std::atomic<bool> g_parallelAlways{false};
inline void SetParallelAlways(bool always) { g_parallelAlways.store(always, std::memory_order_relaxed); }
inline bool ParallelAlways() { return g_parallelAlways.load(std::memory_order_relaxed); }

// Whether `items` items of about `nsPerItem` nanoseconds each (on one core)
// pay for a parallel region (or every region is asked for).
inline bool ParallelPays(std::int64_t items, double nsPerItem)
{
    return items > 1 && (double(items) * nsPerItem >= kParallelMinNs || ParallelAlways());
}

}  // namespace platform
