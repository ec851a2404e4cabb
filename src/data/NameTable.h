// Names of numbered settings in header texts.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace nametable {

// The name of a table entry; an index outside the table shows as its number.
template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& table, long long index)
{
    if (index >= 0 && index < static_cast<long long>(N))
        return table[std::size_t(index)];
    return std::to_string(index);
}

}  // namespace nametable
