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

// A level limited to 0..255.
constexpr int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
