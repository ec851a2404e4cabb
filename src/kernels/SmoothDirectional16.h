// The directional 3 x 3 smoothing of one image row (SmoothDirectional3x3.h)
// in 16-bit lanes, for the display's rows of small values.
#pragma once

#include <cstdint>

// For rows whose three rows' values all lie within [-8192, 8191] and that
// have at least 18 columns: writes out[k] = SmoothDirectional3x3At(up, mid,
// down, k) for 0 < k < n - 1 and the value itself in the first and last
// column, and returns true. Otherwise returns false, and what `out` then
// holds is not the smoothing (the caller takes SmoothDirectional3x3Row).
// Eight, sixteen or thirty-two pixels at a time in the baseline, AVX2 and
// AVX-512 forms (kernels/CpuFeatures.h; the same values in each).
bool SmoothDirectional3x3Row16(const std::int16_t* up, const std::int16_t* mid, const std::int16_t* down,
                               int n, std::int16_t* out);
