// The suite's checked conversions of computed values to integers. Every
// place that turns a float or double into an int goes through these, so a
// NaN, an infinity or a value beyond int32 gives the same answer everywhere.
#pragma once

#include <climits>
#include <cstdint>

// Truncation toward zero; NaN gives 0; infinities and values beyond int32
// saturate at INT32_MIN / INT32_MAX.
constexpr std::int32_t TruncF(float v)
{
    if (v != v)
        return 0;
    if (!(v > -2147483648.0f))
        return INT32_MIN;
    if (!(v < 2147483648.0f))
        return INT32_MAX;
    return std::int32_t(v);
}

// The same for a double.
constexpr std::int32_t TruncD(double v)
{
    if (v != v)
        return 0;
    if (!(v > -2147483649.0))
        return INT32_MIN;
    if (!(v < 2147483648.0))
        return INT32_MAX;
    return std::int32_t(v);
}

// The same for a double into 64 bits: values beyond int64 saturate at
// INT64_MIN / INT64_MAX (2^63 is the first double beyond INT64_MAX).
constexpr std::int64_t TruncD64(double v)
{
    if (v != v)
        return 0;
    if (!(v > -9223372036854775808.0))
        return INT64_MIN;
    if (!(v < 9223372036854775808.0))
        return INT64_MAX;
    return std::int64_t(v);
}

// Sums and differences with a converted value. A conversion above saturates
// at the ends of int32, so adding a base to its result, or negating it, could
// wrap in int32: these take the operation in 64 bits, where int32 operands
// cannot wrap, and limit the result to int32 (INT32_MAX + 128 stays
// INT32_MAX). Where a result is kept in 16 bits, the 64-bit sum itself is
// wrapped instead (rm::Wrap16).
constexpr std::int32_t ClampInt32(std::int64_t v)
{
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : std::int32_t(v));
}
constexpr std::int32_t AddSat(std::int32_t a, std::int32_t b)
{
    return ClampInt32(std::int64_t(a) + b);
}
constexpr std::int32_t SubSat(std::int32_t a, std::int32_t b)
{
    return ClampInt32(std::int64_t(a) - b);
}

// A level limited to 0..255.
constexpr int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
