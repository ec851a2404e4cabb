#include "platform/WorkerThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace platform {

void StartPoolThreads(QThreadPool& pool)
{
    pool.setExpiryTimeout(-1);
    const int count = pool.maxThreadCount();
    // Every task waits until all are handed out, so that no thread of the
    // pool is free when the next one comes and the pool makes a thread for
    // each (QThreadPool::start makes it before it returns). The semaphore
    // belongs to the tasks as much as to this call: a task may still be
    // leaving acquire() when this call returns.
    const auto gate = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool.start([gate] { gate->acquire(); });
    gate->release(count);
}

void StartWorkerThreads()
{
    // The OpenMP threads first: the runtime ends the process when it cannot
    // make them, where a pool goes on with the threads it could make. The
    // runtime keeps a region's threads for the regions after it; the region
    // does some work, so that the compiler keeps it.
    std::atomic<int> joined{0};
#pragma omp parallel
    joined.fetch_add(1, std::memory_order_relaxed);
    StartPoolThreads(*QThreadPool::globalInstance());
}

}  // namespace platform
