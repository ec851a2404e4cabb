#include "support/ThreadedRegions.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

// A namespace of its own: the file is compiled in the test programs' unity
// batches.
namespace threadedregions {

std::atomic<std::int64_t> g_threaded{0};

void Count(unsigned threads)
{
    if (threads != 1)
        g_threaded.fetch_add(1, std::memory_order_relaxed);
}

// libgomp's own entry point of the same name.
template <class F>
F Next(const char* name)
{
    void* f = ::dlsym(RTLD_NEXT, name);
    if (!f)
        std::abort();
    return reinterpret_cast<F>(f);
}

using Body = void (*)(void*);

}  // namespace threadedregions

namespace testenv {

std::int64_t ThreadedRegions() { return threadedregions::g_threaded.load(std::memory_order_relaxed); }

}  // namespace testenv

// The compiler calls these for `#pragma omp parallel` (GOMP_parallel) and
// for some combined `parallel for` loops; `threads` is 1 when the if clause
// was false, 0 for the default team.
extern "C" {

void GOMP_parallel(threadedregions::Body fn, void* data, unsigned threads, unsigned flags)
{
    using threadedregions::Body;
    static const auto next =
        threadedregions::Next<void (*)(Body, void*, unsigned, unsigned)>("GOMP_parallel");
    threadedregions::Count(threads);
    next(fn, data, threads, flags);
}

#define QV_COUNTED_LOOP(name)                                                                   \
    void name(threadedregions::Body fn, void* data, unsigned threads, long start, long end,      \
              long incr, long chunk, unsigned flags)                                            \
    {                                                                                           \
        using threadedregions::Body;                                                            \
        static const auto next = threadedregions::Next<                                         \
            void (*)(Body, void*, unsigned, long, long, long, long, unsigned)>(#name);          \
        threadedregions::Count(threads);                                                        \
        next(fn, data, threads, start, end, incr, chunk, flags);                                \
    }

QV_COUNTED_LOOP(GOMP_parallel_loop_static)
QV_COUNTED_LOOP(GOMP_parallel_loop_dynamic)
QV_COUNTED_LOOP(GOMP_parallel_loop_guided)
QV_COUNTED_LOOP(GOMP_parallel_loop_nonmonotonic_dynamic)
QV_COUNTED_LOOP(GOMP_parallel_loop_nonmonotonic_guided)

#undef QV_COUNTED_LOOP

}  // extern "C"
