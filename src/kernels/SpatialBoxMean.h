// The box mean of the spatial filter: every region pixel becomes the mean of
// the region pixels in the (2r + 1) x (2r + 1) window around it, the window
// cut at the region's edge (a corner pixel of a 3 x 3 filter is the mean of
// 4 values), the sum divided by the count in integer arithmetic truncated
// toward zero. Every result is computed from the values before the filter.
#pragma once

#include <cstdint>

// Kernel size (3, 5, 7 or 9) to half-width (1 .. 4); 0 for any other size,
// which filters nothing.
int SpatialFilterHalfWidth(int kernelSize);

// Filters one region of roiW x roiH values. `in` is row-major with `inStride`
// values per row; `out` receives roiW x roiH values, row-major, `outStride`
// per row. `in` and `out` may be the same buffer with the same stride.
// r = 0 copies.
void SpatialBoxMean(const std::int16_t* in, int inStride, int roiW, int roiH, int r,
                    std::int16_t* out, int outStride);
