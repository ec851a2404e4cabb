// A copy of a measurement's frames (the undo copy, the original copy): a
// vector whose new elements are left unset instead of zeroed. Every copy is
// written whole right after it is sized, by a parallel copy or by a step's
// own parallel pass, so zeroing hundreds of megabytes on one thread first
// would only double the work and keep the other cores idle.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace rm {

template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() noexcept = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }

    // Resizing without a value leaves the new elements as they are.
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this),
                                                             p, std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const DefaultInitAllocator<T>&, const DefaultInitAllocator<U>&) noexcept
{
    return true;
}

using FrameCopy = std::vector<std::int16_t, DefaultInitAllocator<std::int16_t>>;

}  // namespace rm
