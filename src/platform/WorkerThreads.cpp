#include "platform/WorkerThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace platform {

namespace {

// How long the threads have to start. A thread starts in well under a
// millisecond, and in seconds on a machine busy beyond its cores; one that
// has not started by then never will (the system refused it).
constexpr int kStartMs = 10000;

}  // namespace

bool StartPoolThreads(QThreadPool& pool)
{
    pool.setExpiryTimeout(-1);
    const int count = pool.maxThreadCount();
    // Each task holds its thread until all have started, so that the pool
    // makes a thread for every task instead of reusing one that is done. The
    // semaphores belong to the tasks as much as to this call: a task may
    // still be leaving acquire() when this call returns.
    const auto started = std::make_shared<QSemaphore>();
    const auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool.start([started, go] {
            started->release();
            go->acquire();
        });
    const bool all = started->tryAcquire(count, kStartMs);
    go->release(count);
    return all;
}

void StartWorkerThreads()
{
    StartPoolThreads(*QThreadPool::globalInstance());
    // The runtime keeps a region's threads for the regions after it. The
    // region does some work, so that the compiler keeps it.
    std::atomic<int> joined{0};
#pragma omp parallel
    joined.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace platform
