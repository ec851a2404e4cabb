// The display level of a stored value: the colour-table index a pixel shows,
//   L = trunc((p + trunc(image offset x a x s)) x G / (a x 32 x s) + base),
// with G the image gain (negated when "inverse" is off), a the averaging and
// s the value scale of the geometry. One computation for every caller: the
// pixel-count wave, the DF map's pixel mask and the tile panel's renderers.
//
// The offset term is a whole number that may lie far beyond int32 (averaging
// 40000 x image offset 65535 is 2.6e9): it is kept in double precision, and
// the sum with the value, the product with the gain and the quotient are
// taken in double precision, exact for every value a term of int32 or the
// offset term can take, so no step overflows; the level saturates at int32.
#pragma once

#include "platform/NumericCast.h"

#include <cstdint>

struct RmGeometry;
struct RmInfoBlock;

struct DisplayLevel {
    std::int32_t G = 0;      // image gain, negated when "inverse" is 0
    std::int32_t base = 0;   // display base
    double offset = 0;       // image offset x a x s, not truncated
    double offsetTrunc = 0;  // trunc(offset): a whole number (0 for NaN)
    double denom = 32;       // a x 32 x s

    static DisplayLevel Make(const RmInfoBlock& info, const RmGeometry& geometry);

    // The level of a stored (or smoothed) value.
    std::int32_t Level(std::int32_t p) const { return TruncD((double(p) + offsetTrunc) * G / denom + base); }
    // The level of a value in floating point throughout, the offset not
    // truncated (the tile panel's enlarged renderers).
    std::int32_t LevelF(double w) const { return TruncD((w + offset) * G / denom + base); }
};
