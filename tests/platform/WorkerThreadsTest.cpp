// Thread pools started ahead run their tasks when no thread can be made any
// more (memory short), instead of losing a task to a thread that never
// starts and leaving whoever waits for it waiting for ever.
#include "platform/WorkerThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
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

// Caps the address space 4 MB above what the process has (a thread's stack
// takes 8 MB: no thread can be made), then hands the pool as many tasks as
// it has threads, each waiting until all have started. Ends the process with
// 0 when they all ran at once, with 2 when some never started.
[[noreturn]] void AllTasksAtOnceWithoutNewThreads(QThreadPool& pool)
{
    const rlimit cap{AddressSpace() + (std::uint64_t(4) << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &cap) != 0)
        std::_Exit(4);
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
