// Large private memory on transparent huge pages. A buffer of hundreds of
// megabytes that is written whole right after it is made (a frame store, an
// undo copy) costs more to back with 4 KB pages on first touch than to fill;
// 2 MiB pages are backed 512 times less often. The kernel gives them only to
// memory that asks (`madvise`), aligned to 2 MiB.
#pragma once

#include <cstddef>

namespace platform {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Zero-filled private memory of `bytes` (> 0); from kHugePageBytes on
// aligned to and advised for huge pages. Null when the system gives none.
void* MapHugePages(std::size_t bytes);
// Gives back what MapHugePages(bytes) returned (nothing for null).
void UnmapHugePages(void* p, std::size_t bytes);
// Asks for huge pages for the whole 2 MiB pieces inside memory that is not
// yet written (a large allocation of the C library, for one).
void AdviseHugePages(void* p, std::size_t bytes);

// Items of `itemBytes` that fill one huge page (at least one). Threads that
// write a fresh buffer in runs of this many consecutive items each fault in
// whole pages of their own, not the same page at once (the first thread
// clears it while the others wait on it).
constexpr std::size_t ItemsPerHugePage(std::size_t itemBytes)
{
    return itemBytes == 0 || itemBytes >= kHugePageBytes
               ? 1
               : (kHugePageBytes + itemBytes - 1) / itemBytes;
}

}  // namespace platform
