// The one rule by which a computed value is stored into a signed 16-bit frame
// sample: a value that is not finite or lies outside the 32-bit range stores
// 0; any other value is truncated toward zero and its low 16 bits are kept
// (so 40000 stores -25536, as the 16-bit arithmetic of the frames wraps).
#pragma once

#include <cmath>
#include <cstdint>

namespace rm {

// Written without branches (NaN and infinities fail the range test) so that
// loops storing through it vectorise.
inline std::int16_t StoreInt16(double v)
{
    const bool inside = v >= -2147483648.0 && v < 2147483648.0;
    const auto i = static_cast<std::int32_t>(inside ? v : 0.0);  // truncates toward zero
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(i)));
}

inline std::int16_t StoreInt16(float v)
{
    return StoreInt16(static_cast<double>(v));
}

// The low 16 bits of an integer (the wrapping store of integer sums; a sum
// taken in 64 bits, whose term may be a conversion saturated at the end of
// int32, wraps as the same sum in exact arithmetic would).
inline std::int16_t Wrap16(std::int64_t v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace rm
