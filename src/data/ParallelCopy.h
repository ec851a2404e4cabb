// One copy of a large block of memory by all threads: a frame store is
// hundreds of megabytes, more than one core can move at memory speed.
#pragma once

#include "platform/ParallelWork.h"

#include <cstddef>
#include <cstring>

namespace rm {

inline void ParallelCopy(void* to, const void* from, std::size_t bytes)
{
    constexpr std::size_t kPiece = std::size_t(1) << 17;
    if (bytes < 8 * kPiece) {
        if (bytes)
            std::memcpy(to, from, bytes);
        return;
    }
    const std::ptrdiff_t pieces = std::ptrdiff_t((bytes + kPiece - 1) / kPiece);
    char* out = static_cast<char*>(to);
    const char* in = static_cast<const char*>(from);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(pieces, kPiece / 2 * platform::kNsPerSampleMoved))
    for (std::ptrdiff_t i = 0; i < pieces; ++i) {
        const std::size_t at = std::size_t(i) * kPiece;
        std::memcpy(out + at, in + at, bytes - at < kPiece ? bytes - at : kPiece);
    }
}

}  // namespace rm
