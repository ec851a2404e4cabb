// Nothing thrown inside an OpenMP parallel region leaves it. An exception
// cannot cross the end of a region: the runtime ends the process
// (std::terminate, signal 6) instead. So every piece of work inside a region
// that may throw (an allocation above all) runs through a RegionGuard: the
// first exception any thread meets is kept, the region's remaining work is
// skipped, and Rethrow after the region hands it to the caller, which reports
// it as it reports the same failure on one thread (its memory message).
//
// Every thread still reaches each worksharing loop and barrier of the region
// (Run never throws), so a thread whose set-up failed does not leave the
// others waiting; it only skips its share. The guarded work is the work as
// it was, so a region that does not fail gives the serial loop's results.
//
//   platform::RegionGuard guard;
//   #pragma omp parallel
//   {
//       std::vector<double> buffer;
//       guard.Run([&] { buffer.resize(n); });  // the thread's own set-up
//   #pragma omp for
//       for (int i = 0; i < count; ++i)
//           guard.Run([&] { Work(i, buffer); });
//   }
//   guard.Rethrow();
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

namespace platform {

class RegionGuard {
public:
    RegionGuard() = default;
    RegionGuard(const RegionGuard&) = delete;
    RegionGuard& operator=(const RegionGuard&) = delete;

    // Runs work() unless some work of the region has failed already; keeps
    // what it throws. A thread sees its own failure at once, so the work
    // after its failed set-up is always skipped.
    template <class Work>
    void Run(Work&& work) noexcept
    {
        if (m_failed.load(std::memory_order_acquire))
            return;
        try {
            work();
        } catch (...) {
            Keep(std::current_exception());
        }
    }

    // Whether some work of the region failed.
    bool Failed() const noexcept { return m_failed.load(std::memory_order_acquire); }

    // After the region: throws the first exception met inside it, if any.
    void Rethrow()
    {
        if (m_failed.load(std::memory_order_acquire))
            std::rethrow_exception(m_error);
    }

private:
    void Keep(std::exception_ptr error) noexcept
    {
        std::lock_guard lock(m_mutex);
        if (!m_failed.load(std::memory_order_relaxed)) {
            m_error = std::move(error);
            m_failed.store(true, std::memory_order_release);
        }
    }

    std::mutex m_mutex;
    std::exception_ptr m_error;
    std::atomic<bool> m_failed{false};
};

}  // namespace platform
