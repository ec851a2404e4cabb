// One parallel loop over many equal items (frames, rows) that reports its
// progress. All items run in one parallel region with a dynamic schedule, so
// a thread the system holds back delays only its own item, not a barrier
// after every block; the calling thread reports between its own items.
#pragma once

#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "processing/Progress.h"

#include <omp.h>

#include <cstdint>

namespace processing {

// Runs fn(i) for i = 0 .. count - 1 on all threads when the items pay for
// them (`nsPerItem`: the work of one item on one core, platform/ParallelWork.h),
// else on the calling thread. `progress` gets
// scale x (items done) / count, at most about 64 times, always from the
// calling thread (nothing is reported when the loop is itself called inside
// a parallel region). A thread takes `grain` consecutive items at a time:
// items that write the same stretch of fresh memory (a huge page of a new
// store) go to one thread, so the threads do not fault in the same pages at
// once. What fn throws is thrown here after the loop, the items not yet begun
// skipped (an exception cannot leave the parallel region).
template <class Fn>
void ParallelForWithProgress(std::int64_t count, ScopedProgress& progress, std::int64_t scale,
                             double nsPerItem, Fn fn, std::int64_t grain = 1)
{
    if (count <= 0)
        return;
    const bool reports = !omp_in_parallel();
    std::int64_t done = 0, shown = 0;
    grain = grain < 1 ? 1 : grain;
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(count, nsPerItem))
    {
#pragma omp for schedule(dynamic, grain) nowait
        for (std::int64_t i = 0; i < count; ++i) {
            guard.Run([&] { fn(i); });
#pragma omp atomic
            ++done;
            if (reports && omp_get_thread_num() == 0) {
                std::int64_t now;
#pragma omp atomic read
                now = done;
                if ((now - shown) * 64 >= count) {
                    shown = now;
                    guard.Run([&] { progress.Set(scale * now / count); });
                }
            }
        }
    }
    guard.Rethrow();
    progress.Set(scale);
}

}  // namespace processing
