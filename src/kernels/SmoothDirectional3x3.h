// Directional 3 x 3 smoothing of images and maps before display.
//
// Eight candidate sums, each the centre a plus two neighbours, are tested in
// this order (n[r][c], row 0 the one nearer the top of the image):
//   0 n00+n22+a  1 n10+n12+a  2 n02+n20+a  3 n01+n21+a
//   4 n01+n10+a  5 n21+n10+a  6 n01+n12+a  7 n21+n12+a
// The sum with the smallest (sum - 3a)^2 below 1,000,000 wins (the lowest
// index among equals); when none is below, sum 0 is taken. The result is the
// winning sum / 3, truncated toward zero. The squared differences are formed
// in 64 bits, so extreme values never wrap into a small difference.
//
// Callers smooth every pixel that is not on the image border, with the
// neighbourhood taken from the unsmoothed image, and only when the display
// filter mode is not 1 ("No Filter").
#pragma once

#include <cstdint>

namespace smoothing_detail {

inline void Try(std::int64_t sum, std::int64_t a3, std::int64_t& best, std::int64_t& chosen)
{
    const std::int64_t d = sum - a3;
    const std::int64_t sq = d * d;
    if (sq < best) {
        best = sq;
        chosen = sum;
    }
}

}  // namespace smoothing_detail

// The smoothed centre of the neighbourhood given row by row (top row first).
inline int SmoothDirectional3x3(int n00, int n01, int n02, int n10, int a, int n12, int n20,
                                int n21, int n22)
{
    using smoothing_detail::Try;
    const std::int64_t a3 = 3 * std::int64_t(a);
    std::int64_t best = 1000000;
    std::int64_t chosen = std::int64_t(n00) + n22 + a;
    Try(std::int64_t(n00) + n22 + a, a3, best, chosen);
    Try(std::int64_t(n10) + n12 + a, a3, best, chosen);
    Try(std::int64_t(n02) + n20 + a, a3, best, chosen);
    Try(std::int64_t(n01) + n21 + a, a3, best, chosen);
    Try(std::int64_t(n01) + n10 + a, a3, best, chosen);
    Try(std::int64_t(n21) + n10 + a, a3, best, chosen);
    Try(std::int64_t(n01) + n12 + a, a3, best, chosen);
    Try(std::int64_t(n21) + n12 + a, a3, best, chosen);
    return int(chosen / 3);
}

// The same for n[r][c].
inline int SmoothDirectional3x3(const int (&n)[3][3])
{
    return SmoothDirectional3x3(n[0][0], n[0][1], n[0][2], n[1][0], n[1][1], n[1][2], n[2][0],
                                n[2][1], n[2][2]);
}

// The same at column x of three consecutive image rows (up = the row above).
template <typename T>
inline int SmoothDirectional3x3At(const T* up, const T* mid, const T* down, int x)
{
    return SmoothDirectional3x3(up[x - 1], up[x], up[x + 1], mid[x - 1], mid[x], mid[x + 1],
                                down[x - 1], down[x], down[x + 1]);
}

// x / 3 truncated toward zero for |x| < 2^20, by a single-precision multiply
// (exact there: the product never crosses an integer), so that row loops
// vectorize.
inline int DivideBy3(int x)
{
    return int(float(x) * (1.0f / 3.0f));
}

// One image row: out[k] = the smoothed value of column k for 0 < k < n - 1,
// the value itself in the first and last column. The rows hold 16-bit
// values, so every difference fits 32 bits and comparing |sum - 3a| < 1000
// is the same as comparing squares below 1,000,000.
inline void SmoothDirectional3x3Row(const std::int16_t* up, const std::int16_t* mid,
                                    const std::int16_t* down, int n, std::int32_t* out)
{
    if (n <= 0)
        return;
    out[0] = mid[0];
    out[n - 1] = mid[n - 1];
#pragma omp simd
    for (int k = 1; k < n - 1; ++k) {
        const int a = mid[k], a3 = 3 * a;
        const int n00 = up[k - 1], n01 = up[k], n02 = up[k + 1];
        const int n10 = mid[k - 1], n12 = mid[k + 1];
        const int n20 = down[k - 1], n21 = down[k], n22 = down[k + 1];
        const int s0 = n00 + n22 + a;
        int chosen = s0, best = 1000;
#define QV_SMOOTH_TRY(sum)                 \
    {                                      \
        const int s_ = (sum);              \
        const int d_ = s_ - a3;            \
        const int ad_ = d_ < 0 ? -d_ : d_; \
        const bool take_ = ad_ < best;     \
        best = take_ ? ad_ : best;         \
        chosen = take_ ? s_ : chosen;      \
    }
        QV_SMOOTH_TRY(s0)
        QV_SMOOTH_TRY(n10 + n12 + a)
        QV_SMOOTH_TRY(n02 + n20 + a)
        QV_SMOOTH_TRY(n01 + n21 + a)
        QV_SMOOTH_TRY(n01 + n10 + a)
        QV_SMOOTH_TRY(n21 + n10 + a)
        QV_SMOOTH_TRY(n01 + n12 + a)
        QV_SMOOTH_TRY(n21 + n12 + a)
#undef QV_SMOOTH_TRY
        out[k] = DivideBy3(chosen);
    }
}
