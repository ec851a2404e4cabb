// The OpenMP thread count set for a scope and restored after it, so that a
// parallel test compares one thread with many and leaves the count as it
// found it, a failed assertion included.
#pragma once

#include <omp.h>

#include <algorithm>

namespace actfix {

class ScopedThreads {
public:
    explicit ScopedThreads(int threads) : m_saved(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ScopedThreads() { omp_set_num_threads(m_saved); }
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    int m_saved;
};

// Four threads, or more where the machine runs more.
inline int ManyThreads() { return std::max(4, omp_get_max_threads()); }

}  // namespace actfix
