/*
 * Takes anonymous memory straight from the kernel, cutting larger requests out of an oversized
 * mapping so that they start on a huge page. No size is stored, so UnmapHugePages needs the same
 * length that MapHugePages was given.
 */
#include "platform/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void* MapHugePages(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (bytes < kHugePageBytes) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    // Over-map by one huge page and cut the ends so that the bytes start on
    // a 2 MiB boundary.
    const std::size_t span = bytes + kHugePageBytes;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up: a mapping at 5 MiB is used from 6 MiB, giving back 1 MiB in front and 1 MiB
    // behind.
    const std::uintptr_t aligned = (at + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    if (aligned > at)
        ::munmap(raw, aligned - at);
    const std::uintptr_t end = at + span, used = aligned + bytes;
    if (end > used)
        ::munmap(reinterpret_cast<void*>(used), end - used);
    void* p = reinterpret_cast<void*>(aligned);
    ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

void AdviseHugePages(void* p, std::size_t bytes)
{
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    // Rounds inwards: memory from 3 to 9 MiB is advised from 4 to 8 MiB, and a range without a
    // whole piece is skipped.
    const std::uintptr_t first = (at + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    const std::uintptr_t end = (at + bytes) & ~std::uintptr_t(kHugePageBytes - 1);
    if (p && end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void UnmapHugePages(void* p, std::size_t bytes)
{
    if (p && bytes)
        ::munmap(p, bytes);
}

}  // namespace platform
