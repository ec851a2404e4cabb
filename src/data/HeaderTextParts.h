// Small pieces of the readers' header texts.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <string>

namespace headertext {

// The name of a table entry; an index outside the table shows as its number.
template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& table, long long index)
{
    if (index >= 0 && index < static_cast<long long>(N))
        return table[std::size_t(index)];
    return std::to_string(index);
}

// 2 to the power e, truncated to an integer (0 for a negative e), saturated.
inline int PowerOfTwo(int e)
{
    if (e < 0)
        return 0;
    if (e > 30)
        return INT_MAX;
    return 1 << e;
}

}  // namespace headertext
