// Shared helpers of the benchmarks.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace benchsupport {

// True in the test suite's smoke run: benchmarks then use their smallest size.
inline bool SmokeMode()
{
    const char* s = std::getenv("QV_BENCH_SMOKE");
    return s && *s && *s != '0';
}

// The full size, or the small one in smoke mode.
inline long Size(long full, long smoke) { return SmokeMode() ? smoke : full; }

// The floor of a loader that reads with all threads: `bytes` of an open file
// from `offset` read by all threads in pieces of 2 MiB, each thread writing
// (and so first touching) its own pieces of `out`. Returns the bytes read.
inline std::size_t ParallelPread(int fd, char* out, std::size_t bytes, off_t offset = 0)
{
    constexpr std::size_t kPiece = std::size_t(2) << 20;
    const std::ptrdiff_t pieces = std::ptrdiff_t((bytes + kPiece - 1) / kPiece);
    std::size_t total = 0;
#pragma omp parallel for schedule(static) reduction(+ : total)
    for (std::ptrdiff_t i = 0; i < pieces; ++i) {
        const std::size_t at = std::size_t(i) * kPiece;
        const std::size_t n = std::min(kPiece, bytes - at);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd, out + at + done, n - done, offset + off_t(at + done));
            if (r <= 0)
                break;
            done += std::size_t(r);
        }
        total += done;
    }
    return total;
}

}  // namespace benchsupport
