// Sampling of a W x H map magnified z times about its centre, as the slope
// and rise-time map pictures draw it at zoom 2 .. 4, and the colour index of
// a map value.
//
// Picture column x and row y (counted from the bottom) of a picture of
// w = W z by h = H z pixels give the centred source coordinates
// sx = (x - w/2) / z and sy = (y - h/2) / z (single precision) with their
// centred integer parts fx, fy and fractions rx, ry (kernels/CentredSampling.h).
// Source column fx is map column fx + W/2, source row fy map row
// H - 1 - (fy + H/2) (map row 0 the top row). Then:
//   - fx in [-W/2, W/2 - 1) and fy in [-H/2, H/2 - 1): bilinear of the source
//     pixels (fx, fy), (fx + 1, fy), (fx, fy + 1), (fx + 1, fy + 1) with the
//     weights (1 - rx)(1 - ry), rx (1 - ry), (1 - rx) ry, rx ry;
//   - else fx in [-W/2, W/2) and fy in [-H/2, H/2): the pixel (fx, fy);
//   - else fy = -H/2 - 1: the pixel (fx, -H/2), fx raised to -W/2 when smaller
//     (so the bottom-left corner never reads outside the map);
//   - else fx = -W/2 - 1: the pixel (-W/2, fy);
//   - else no source (value 0, background 0).
#pragma once

#include "kernels/CentredSampling.h"
#include "platform/NumericCast.h"

#include <algorithm>
#include <cstdint>

struct CentredSample {
    enum Kind { None, Single, Bilinear } kind = None;
    int row[4]{}, col[4]{};  // map rows (0 = top) and columns
    double weight[4]{};

    // The sampled value of `get(row, column)` (a double).
    template <typename Get>
    double Mix(Get&& get) const
    {
        if (kind == None)
            return 0.0;
        if (kind == Single)
            return get(row[0], col[0]);
        return weight[0] * get(row[0], col[0]) + weight[1] * get(row[1], col[1]) +
               weight[2] * get(row[2], col[2]) + weight[3] * get(row[3], col[3]);
    }
};

inline CentredSample SampleCentred(int x, int y, int W, int H, int z)
{
    CentredSample s;
    const int W2 = W / 2, H2 = H / 2;
    const float sx = float(x - (W * z) / 2) / float(z);
    const float sy = float(y - (H * z) / 2) / float(z);
    int fx = CentredIntPart(sx);
    int fy = CentredIntPart(sy);
    const float rx = sx - float(fx), ry = sy - float(fy);
    // Map row and column of a source pixel, kept inside the map.
    const auto mapRow = [&](int f) { return std::clamp(H - 1 - (f + H2), 0, H - 1); };
    const auto mapCol = [&](int f) { return std::clamp(f + W2, 0, W - 1); };
    const auto single = [&](int cx, int cy) {
        s.kind = CentredSample::Single;
        s.row[0] = mapRow(cy);
        s.col[0] = mapCol(cx);
    };
    if (fx >= -W2 && fx < W2 - 1 && fy >= -H2 && fy < H2 - 1) {
        s.kind = CentredSample::Bilinear;
        const double ax = double(rx), ay = double(ry);
        const int r0 = mapRow(fy), r1 = mapRow(fy + 1);
        const int c0 = mapCol(fx), c1 = mapCol(fx + 1);
        s.row[0] = r0, s.col[0] = c0, s.weight[0] = (1 - ax) * (1 - ay);
        s.row[1] = r0, s.col[1] = c1, s.weight[1] = ax * (1 - ay);
        s.row[2] = r1, s.col[2] = c0, s.weight[2] = (1 - ax) * ay;
        s.row[3] = r1, s.col[3] = c1, s.weight[3] = ax * ay;
    } else if (fx >= -W2 && fx < W2 && fy >= -H2 && fy < H2) {
        single(fx, fy);
    } else if (fy == -H2 - 1) {
        single(std::max(fx, -W2), -H2);
    } else if (fx == -W2 - 1) {
        single(-W2, fy);
    }
    return s;
}

// The colour index of value v: trunc((v - lo) / step) limited to 0 .. 255;
// an index that cannot be represented (step 0: NaN or infinite) is 0.
inline int MapColourIndex(double v, double lo, double step)
{
    const double q = (v - lo) / step;
    if (!(q > -2147483649.0 && q < 2147483648.0))
        return 0;
    const int k = TruncD(q);
    return k < 0 ? 0 : (k > 255 ? 255 : k);
}
