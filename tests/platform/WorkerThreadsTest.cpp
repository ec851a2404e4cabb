// Thread pools started ahead run their tasks when no thread can be made any
// more (memory short), instead of losing a task to a thread that never
// starts and leaving whoever waits for it waiting for ever.
#include "platform/WorkerThreads.h"
#include "support/TestEnv.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Caps the data memory 4 MB above what the process holds (a thread's stack
// takes 8 MB: no thread can be made), then hands the pool as many tasks as
// it has threads, each waiting until all have started. Ends the process with
// 0 when they all ran at once, with 2 when some never started.
[[noreturn]] void AllTasksAtOnceWithoutNewThreads(QThreadPool& pool)
{
    const testenv::ScopedDataLimit cap(testenv::ScopedDataLimit::DataInUse() +
                                       (std::uint64_t(4) << 20));
    const int count = pool.maxThreadCount();
    const auto arrived = std::make_shared<QSemaphore>();
    const auto gate = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool.start([arrived, gate] {
            arrived->release();
            gate->acquire();
        });
    const bool all = arrived->tryAcquire(count, 20000);
    gate->release(count);
    std::_Exit(all ? 0 : 2);
}

}  // namespace

TEST(WorkerThreads, APoolStartedAheadRunsItsTasksWhenNoThreadCanBeMade)
{
    // The child runs this test from its start, so the pools it uses were
    // started in it, as a program's are.
    // (A cap without limit only asks whether caps are in force.)
    if (!testenv::ScopedDataLimit(std::numeric_limits<std::uint64_t>::max()).Capped())
        GTEST_SKIP() << "no data cap in a sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        QThreadPool* (*start)();
    };
    const Case cases[] = {
        {"the global pool of Qt's image code, as programs and tools start it",
         [] {
             platform::StartWorkerThreads();
             return QThreadPool::globalInstance();
         }},
        {"a pool of the program's own",
         [] {
             static QThreadPool own;
             own.setMaxThreadCount(4);
             platform::StartPoolThreads(own);
             return &own;
         }},
    };
    for (const Case& c : cases) {
        QThreadPool* pool = c.start();
        EXPECT_EXIT(AllTasksAtOnceWithoutNewThreads(*pool), testing::ExitedWithCode(0), "")
            << c.what;
    }
}
