#include "platform/WorkerThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <omp.h>

#include <atomic>
#include <memory>

namespace platform {

namespace {

// The threads of the start region: the default team, and one more when that
// team takes every processor.
int StartTeam()
{
    const int team = omp_get_max_threads();
    return team >= omp_get_num_procs() ? team + 1 : team;
}

}  // namespace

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
    // does some work, so that the compiler keeps it. Its team is one thread
    // larger than the processors: libgomp's threads then wait at its end
    // with a short spin (100 turns, its documented rule for more threads
    // than processors) and sleep, instead of spinning a few milliseconds
    // each beside the program's start. The first region of the default size
    // ends the one thread too many; none is made after this one.
    std::atomic<int> joined{0};
#pragma omp parallel num_threads(StartTeam())
    joined.fetch_add(1, std::memory_order_relaxed);
    StartPoolThreads(*QThreadPool::globalInstance());
}

}  // namespace platform
