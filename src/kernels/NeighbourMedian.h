// The 3 x 3 neighbour median of an image row: each pixel becomes the middle
// value of its neighbours (the window without its centre).
#pragma once

#include <cstdint>

// Writes out[x] for 0 <= x < w: the value at index c / 2 of the c
// neighbours of column x sorted ascending, the neighbours being the columns
// x - 1 .. x + 1 of `up`, `mid` and `down` that exist, without mid[x]. `up`
// or `down` is nullptr where the image has no row there (its first or last
// row). A pixel without neighbours (a 1 x 1 image) keeps mid[x]. Inner
// pixels have all eight neighbours (the fifth smallest), edges five, corners
// three. `out` must not overlap the three rows. Eight, sixteen or thirty-two
// pixels at a time in the baseline, AVX2 and AVX-512 forms
// (kernels/CpuFeatures.h; the same values in each: only comparisons).
void NeighbourMedian3x3Row(const std::int16_t* up, const std::int16_t* mid,
                           const std::int16_t* down, std::int16_t* out, int w);
