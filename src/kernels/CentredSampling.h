// Centred sampling: the integer part and fraction of a source coordinate
// measured from the centre of a region, as the resampling and the map
// pictures that magnify a region about its centre use them.
//
// ipart(c) = c truncated toward zero when c > 0, and that minus 1 when
// c <= 0; so 0 and negative whole numbers get the integer part one below and
// the fraction 1 (ipart(0) = -1, ipart(-2) = -3, ipart(-0.5) = -1,
// ipart(1.5) = 1). frac(c) = c - ipart(c), in single precision.
#pragma once

#include "platform/NumericCast.h"

#include <climits>
#include <cstdint>

constexpr std::int32_t CentredIntPart(float c)
{
    const std::int32_t t = TruncF(c);
    return (c > 0 || t == INT32_MIN) ? t : t - 1;
}

constexpr float CentredFraction(float c)
{
    return c - float(CentredIntPart(c));
}
