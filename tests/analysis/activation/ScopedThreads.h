// The OpenMP thread count set for a scope and restored after it, so that a
// parallel test compares one thread with many and leaves the count as it
// found it, a failed assertion included. With more than one thread every
// parallel loop takes them, however small the test's recording.
#pragma once

#include "platform/ParallelWork.h"

#include <omp.h>

#include <algorithm>

namespace actfix {

class ScopedThreads {
public:
    explicit ScopedThreads(int threads) : m_saved(omp_get_max_threads()), m_always(platform::ParallelAlways())
    {
        omp_set_num_threads(threads);
        platform::SetParallelAlways(threads > 1);
    }
    ~ScopedThreads()
    {
        omp_set_num_threads(m_saved);
        platform::SetParallelAlways(m_always);
    }
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    int m_saved;
    bool m_always;
};

// Four threads, or more where the machine runs more.
inline int ManyThreads() { return std::max(4, omp_get_max_threads()); }

}  // namespace actfix
