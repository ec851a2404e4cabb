#include "kernels/SampleBilinearRotated.h"

#include "kernels/CpuFeatures.h"

#include "data/RmRecords.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

BilinearRotatedSampler::BilinearRotatedSampler(double dx, double dy, double angle,
                                               const RmGeometry& g)
    : BilinearRotatedSampler(dx, dy, angle, 1.0, 1.0, g)
{
    m_scaled = false;
}

BilinearRotatedSampler::BilinearRotatedSampler(double dx, double dy, double angle, double scaleX,
                                               double scaleY, const RmGeometry& g, Cell cell)
    : m_dx(dx), m_dy(dy), m_scaled(true), m_cell(cell), m_scaleX(scaleX), m_scaleY(scaleY)
{
    // This value of pi, as the samplers have always used it.
    const double rad = angle * 3.141592 / 180.0;
    m_cos = float(std::cos(rad));
    m_sin = float(std::sin(rad));
    m_roiW = g.roiWidth;
    m_roiH = g.roiHeight;
    m_roiX = g.roiX;
    m_roiY = g.roiY;
    m_width = g.width;
    m_frameSize = std::ptrdiff_t(std::max(0, int(g.width))) * std::max(0, int(g.height));
    m_hw = m_roiW / 2;
    m_hh = m_roiH / 2;
}

BilinearRotatedSampler::Tap BilinearRotatedSampler::Prepare(int x, int y) const
{
    Tap tap;
    const float X = float(double(x - m_hw) - m_dx);
    const float Y = float(double(y - m_hh) - m_dy);
    float u = X * m_cos - Y * m_sin;
    float v = X * m_sin + Y * m_cos;
    if (m_scaled) {
        u = float(double(u) / m_scaleX);
        v = float(double(v) / m_scaleY);
    }
    // Integer parts: 0 and negative values go one below, or the floor.
    const bool floorCell = m_cell == Cell::Floor;
    const float uf = floorCell ? std::floor(u) : u > 0 ? u : u - 1.0f;
    const float vf = floorCell ? std::floor(v) : v > 0 ? v : v - 1.0f;
    // Far outside the ROI (or not a number): no sample.
    if (!(std::fabs(uf) < 1.0e9f) || !(std::fabs(vf) < 1.0e9f))
        return tap;
    const int ix = int(uf);
    const int iy = int(vf);
    if (m_hw + ix < 0 || m_hw + ix + 1 >= m_roiW || m_hh + iy < 0 || m_hh + iy + 1 >= m_roiH)
        return tap;
    tap.fx = u - float(ix);
    tap.fy = v - float(iy);
    tap.offset = std::ptrdiff_t(m_roiY + m_hh + iy) * m_width + (m_roiX + m_hw + ix);
    tap.valid = true;
    return tap;
}

namespace {

// The arithmetic of ApplyRow on gathered cells, in the baseline form
// (without a fused multiply-add: Blend's values). top[i] and bottom[i] hold
// a cell row's two 16-bit values as they lie in memory (little endian: the
// left one in the low half).
void BlendCells(const std::uint32_t* top, const std::uint32_t* bottom, const float* fx,
                const float* fy, int n, std::int32_t* out)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
        out[i] = BilinearRotatedSampler::Blend(
            std::int16_t(top[i] & 0xFFFFu), std::int16_t(top[i] >> 16),
            std::int16_t(bottom[i] & 0xFFFFu), std::int16_t(bottom[i] >> 16), fx[i], fy[i]);
}

}  // namespace

namespace {

// ApplyRow one cell at a time: each valid cell's two rows read as 32-bit
// pairs, then BlendCells over the gathered piece.
void ApplyRowPortable(const std::int16_t* frame, std::ptrdiff_t width, const std::int32_t* offset,
                      const float* fxs, const float* fys, const std::uint8_t* valid, int n,
                      std::int32_t* out)
{
    static_assert(std::endian::native == std::endian::little, "cells are read as 32-bit pairs");
    constexpr int kPiece = 64;  // gathered cells kept in the first-level cache
    std::uint32_t top[kPiece], bottom[kPiece];
    float fx[kPiece], fy[kPiece];
    for (int at = 0; at < n; at += kPiece) {
        const int m = std::min(kPiece, n - at);
        for (int i = 0; i < m; ++i) {
            const int t = at + i;
            if (!valid[t]) {  // a cell of zeros gives 0
                top[i] = bottom[i] = 0;
                fx[i] = fy[i] = 0.0f;
                continue;
            }
            std::memcpy(&top[i], frame + offset[t], 4);
            std::memcpy(&bottom[i], frame + offset[t] + width, 4);
            fx[i] = fxs[t];
            fy[i] = fys[t];
        }
        BlendCells(top, bottom, fx, fy, m, out + at);
    }
}

#if defined(__x86_64__)
#define QV_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

// The fractions of 16 places as Blend uses them, in doubles (8 per vector),
// and the four weights of the single-precision form.
struct Fractions16 {
    __m512 fx;                 // fx itself, for float(v01) x fx
    __m512d restXLo, restXHi;  // 1 - fx
    __m512d fyLo, fyHi;        // fy
    __m512d restYLo, restYHi;  // 1 - fy
    // (1 - fx)(1 - fy), fx (1 - fy), (1 - fx) fy, fx fy, each times 2^-16
    // (BlendFast16 reads the values 2^16 times too large); 0 for a place
    // without a cell.
    __m512 w00, w01, w10, w11;
    __mmask16 outside;  // valid places whose fractions are not within [0, 1]
};

// The fractions of the valid places m.
QV_AVX512 inline Fractions16 MakeFractions(__m512 fx, __m512 fy, __mmask16 m)
{
    const __m512d one = _mm512_set1_pd(1.0);
    Fractions16 f;
    f.fx = fx;
    f.restXLo = _mm512_sub_pd(one, _mm512_cvtps_pd(_mm512_castps512_ps256(fx)));
    f.restXHi = _mm512_sub_pd(one, _mm512_cvtps_pd(_mm512_extractf32x8_ps(fx, 1)));
    f.fyLo = _mm512_cvtps_pd(_mm512_castps512_ps256(fy));
    f.fyHi = _mm512_cvtps_pd(_mm512_extractf32x8_ps(fy, 1));
    f.restYLo = _mm512_sub_pd(one, f.fyLo);
    f.restYHi = _mm512_sub_pd(one, f.fyHi);
    const __m512 oneF = _mm512_set1_ps(1.0f), zeroF = _mm512_setzero_ps();
    const __m512 scale = _mm512_set1_ps(0x1p-16f);
    const __m512 rx = _mm512_mul_ps(_mm512_sub_ps(oneF, fx), scale);
    const __m512 fxs = _mm512_mul_ps(fx, scale);
    const __m512 ry = _mm512_sub_ps(oneF, fy);
    f.w00 = _mm512_maskz_mul_ps(m, rx, ry);
    f.w01 = _mm512_maskz_mul_ps(m, fxs, ry);
    f.w10 = _mm512_maskz_mul_ps(m, rx, fy);
    f.w11 = _mm512_maskz_mul_ps(m, fxs, fy);
    // Within [0, 1] (a NaN is not).
    const __mmask16 inside =
        _mm512_cmp_ps_mask(fx, zeroF, _CMP_GE_OQ) & _mm512_cmp_ps_mask(fx, oneF, _CMP_LE_OQ) &
        _mm512_cmp_ps_mask(fy, zeroF, _CMP_GE_OQ) & _mm512_cmp_ps_mask(fy, oneF, _CMP_LE_OQ);
    f.outside = __mmask16(m & ~inside);
    return f;
}

// One half (8 lanes) of Blend, a = float(v01) x fx and b = float(v11) x fx
// made: the rest in doubles.
QV_AVX512 inline __m256i BlendHalf(__m256 a, __m256 b, __m256i v00, __m256i v10, __m512d restX,
                                   __m512d fy, __m512d restY)
{
    const __m512d top =
        _mm512_add_pd(_mm512_cvtps_pd(a), _mm512_mul_pd(_mm512_cvtepi32_pd(v00), restX));
    const __m512d bottom =
        _mm512_add_pd(_mm512_cvtps_pd(b), _mm512_mul_pd(_mm512_cvtepi32_pd(v10), restX));
    return _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_mul_pd(top, restY), _mm512_mul_pd(bottom, fy)));
}

// Blend of 16 cells: top and bottom hold each cell row's two 16-bit values
// as they lie in memory (little endian: the left one in the low half).
QV_AVX512 inline __m512i Blend16(__m512i top, __m512i bottom, const Fractions16& f)
{
    const __m512i v00 = _mm512_srai_epi32(_mm512_slli_epi32(top, 16), 16);
    const __m512i v10 = _mm512_srai_epi32(_mm512_slli_epi32(bottom, 16), 16);
    const __m512 a = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_srai_epi32(top, 16)), f.fx);
    const __m512 b = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_srai_epi32(bottom, 16)), f.fx);
    const __m256i lo =
        BlendHalf(_mm512_castps512_ps256(a), _mm512_castps512_ps256(b), _mm512_castsi512_si256(v00),
                  _mm512_castsi512_si256(v10), f.restXLo, f.fyLo, f.restYLo);
    const __m256i hi = BlendHalf(_mm512_extractf32x8_ps(a, 1), _mm512_extractf32x8_ps(b, 1),
                                 _mm512_extracti64x4_epi64(v00, 1),
                                 _mm512_extracti64x4_epi64(v10, 1), f.restXHi, f.fyHi, f.restYHi);
    return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
}

// Blend of 16 cells as Blend16 gives it (0 for a place without a cell),
// computed in single precision where that is sure to truncate to the same
// integer and with Blend16 where not.
//
// The single-precision value is the bilinear sum in the other order,
// F = v00 w00 + v01 w01 + v10 w10 + v11 w11 with rounded weights, by fused
// multiply-adds. Why F truncates as Blend's double value D does when
// trunc(F - b) = trunc(F + b), b = 2^-20 M (M the largest |v| of the cell's
// four values; 0 <= fx, fy <= 1, else the place always goes to Blend16).
// Let e = 2^-24, the relative error of a single-precision rounding, and
// Y = the exact bilinear value (weights W00 = (1 - fx)(1 - fy) ..., which
// add up to 1).
//  - Each weight w is rounded three times (1 - fx, 1 - fy, the product):
//    |w - W| <= 3.01 e W, so |sum v w - Y| <= 3.01 e M. The four roundings
//    of the sum (each partial sum at most 1.0001 M) add 4.01 e M: |F - Y| <=
//    7.02 e M.
//  - Blend rounds a = v01 fx to single precision (and b' = v11 fx): its exact
//    continuation X = a (1 - fy) + b' fy + (1 - fx)(v00 (1 - fy) + v10 fy)
//    is within e M of Y, and its double arithmetic within 6.1 x 2^-53 M of X
//    (each of its 7 roundings is relative to at most 1.0001 M).
// So |F - D| < 8.1 e M. The sums F - b and F + b are rounded by at most
// 1.01 e M, so fl(F - b) <= F - 16 e M + 1.01 e M < D < fl(F + b), and
// truncation being monotonic, trunc(fl(F - b)) <= trunc(D) <= trunc(fl(F +
// b)): where the two ends agree, D truncates to them.
// The values are read 2^16 times too large (a 16-bit value in the upper half
// of a 32-bit lane converts exactly) and the weights are 2^-16 times theirs:
// the products are the same. A weight below 2^-110 loses its last bits in
// that scaling, at most 2^-150 x 2^31 in a product, far inside the margin
// for any M >= 1 (M = 0: all values 0, F = D = 0).
QV_AVX512 __attribute__((always_inline)) inline __m512i BlendFast16(__m512i top, __m512i bottom,
                                                                    const Fractions16& f)
{
    const __m512i high = _mm512_set1_epi32(std::int32_t(0xFFFF0000u));
    const __m512 v00 = _mm512_cvtepi32_ps(_mm512_slli_epi32(top, 16));
    const __m512 v01 = _mm512_cvtepi32_ps(_mm512_and_si512(top, high));
    const __m512 v10 = _mm512_cvtepi32_ps(_mm512_slli_epi32(bottom, 16));
    const __m512 v11 = _mm512_cvtepi32_ps(_mm512_and_si512(bottom, high));
    const __m512 F = _mm512_fmadd_ps(
        v00, f.w00,
        _mm512_fmadd_ps(v01, f.w01, _mm512_fmadd_ps(v10, f.w10, _mm512_mul_ps(v11, f.w11))));
    // 2^16 M, by the largest magnitude of each pair (range 0xB: the larger
    // |x|, its sign cleared), then b.
    const __m512 M =
        _mm512_range_ps(_mm512_range_ps(v00, v01, 0xB), _mm512_range_ps(v10, v11, 0xB), 0xB);
    const __m512 bound = _mm512_mul_ps(M, _mm512_set1_ps(0x1p-36f));
    const __m512i low = _mm512_cvttps_epi32(_mm512_sub_ps(F, bound));
    const __m512i up = _mm512_cvttps_epi32(_mm512_add_ps(F, bound));
    const __mmask16 exact = _mm512_cmpneq_epi32_mask(low, up) | f.outside;
    if (exact == 0)
        return low;
    return _mm512_mask_mov_epi32(low, exact, Blend16(top, bottom, f));
}

// The 16 places of a window for each frame: its 5 rows from `start` (whole,
// or masked by rows[r]), the cells picked out by `index` (from the second
// pair of rows where `second`), blended, stored at out[k] + i over `part`.
template <bool kWhole>
QV_AVX512 __attribute__((always_inline)) inline void WindowFrames(
    const std::int16_t* const* frames, int count, std::ptrdiff_t start, std::ptrdiff_t width,
    std::ptrdiff_t ahead, const __mmask32* rows, __m512i index, __mmask16 second,
    const Fractions16& f, __mmask16 part, std::int32_t* const* out, int i)
{
    for (int k = 0; k < count; ++k) {
        const std::int16_t* p = frames[k] + start;
        // The window's row that the row of places after the next one reaches
        // first (`ahead` values from the window, below or above it as the
        // cells drift from one row of places to the next): its lines are
        // fetched ahead, the frames being too many streams for the
        // processor's own prefetching.
        _mm_prefetch(reinterpret_cast<const char*>(p + ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(p + ahead + 31), _MM_HINT_T0);
        auto row = [&](int j) QV_AVX512 {
            return kWhole ? _mm512_loadu_si512(p + j * width)
                          : _mm512_maskz_loadu_epi16(rows[j], p + j * width);
        };
        const __m512i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3), r4 = row(4);
        const __m512i top =
            _mm512_mask_blend_epi32(second, _mm512_permutex2var_epi16(r0, index, r1),
                                    _mm512_permutex2var_epi16(r2, index, r3));
        const __m512i bottom =
            _mm512_mask_blend_epi32(second, _mm512_permutex2var_epi16(r1, index, r2),
                                    _mm512_permutex2var_epi16(r3, index, r4));
        _mm512_mask_storeu_epi32(out[k] + i, part, BlendFast16(top, bottom, f));
    }
}

// How a window's cells are read: none valid (zeros), 5 whole rows, 5 rows
// masked at the frame's end, or gathered (cells far apart).
enum WindowRead : std::uint8_t { kNoCells, kWholeRows, kMaskedRows, kGathered };

// The window of 16 places whose valid cells m start at `off`: the read, the
// window's first value, each cell's 16-bit index of its left value in its
// pair of window rows ((dy & 1) x 32 + column, as an int32 per place) and the
// cells from the second pair (rows 2 and 3).
struct FoundWindow {
    WindowRead read;
    std::int32_t start;
    __m512i column;
    __mmask16 second;
};

QV_AVX512 inline FoundWindow FindWindow(__m512i off, __mmask16 m, std::ptrdiff_t width,
                                        std::ptrdiff_t frameSize)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i W = _mm512_set1_epi32(std::int32_t(width));
    if (m == 0)
        return {kNoCells, 0, zero, 0};
    // Each valid cell's row below the first cell's (dy, 0 .. 3) and its
    // column x; the window is rows y0 .. y0 + 4 (the cells' lower rows
    // included), columns c0 .. c0 + 31.
    const std::int32_t first = _mm512_mask_reduce_min_epi32(m, off);
    const std::ptrdiff_t y0 = first / width;
    __m512i x = _mm512_sub_epi32(off, _mm512_set1_epi32(std::int32_t(y0 * width)));
    __m512i dy = zero;
    for (int r = 0; r < 3; ++r) {
        const __mmask16 below = _mm512_cmpge_epi32_mask(x, W);
        dy = _mm512_mask_add_epi32(dy, below, dy, one);
        x = _mm512_mask_sub_epi32(x, below, x, W);
    }
    const bool rowsFit = _mm512_mask_cmpge_epi32_mask(m, x, W) == 0;
    const std::int32_t c0 = _mm512_mask_reduce_min_epi32(m, x);
    if (!rowsFit || _mm512_mask_reduce_max_epi32(m, x) + 1 - c0 >= 32)
        return {kGathered, 0, zero, 0};
    const __m512i column =
        _mm512_maskz_add_epi32(m, _mm512_slli_epi32(_mm512_and_si512(dy, one), 5),
                               _mm512_sub_epi32(x, _mm512_set1_epi32(c0)));
    const __mmask16 second = _mm512_mask_cmpge_epi32_mask(m, dy, _mm512_set1_epi32(2));
    // The window's rows, none read past the frame's end: whole rows where
    // the window lies inside the frame (nearly always).
    const std::ptrdiff_t start = y0 * width + c0;
    return {start + 4 * width + 32 <= frameSize ? kWholeRows : kMaskedRows, std::int32_t(start),
            column, second};
}

// The cells' valid places among the first `part` of 16 from valid[0].
QV_AVX512 inline __mmask16 ValidCells(const std::uint8_t* valid, __mmask16 part)
{
    const __m128i vb = _mm_maskz_loadu_epi8(part, valid);
    return _mm_mask_test_epi8_mask(part, vb, vb);
}

// ApplyRows with AVX-512, 16 places per step, Blend's arithmetic in the same
// order and precision, the windows found here or (`windows` not null) read
// from the prepared ones. The library is compiled without contraction
// (-ffp-contract=off), so no multiply is fused with an add.
QV_AVX512 void ApplyRowsAvx512(const std::int16_t* const* frames, int count, std::ptrdiff_t width,
                               std::ptrdiff_t frameSize, std::ptrdiff_t ahead,
                               const std::int32_t* offset, const float* fxs, const float* fys,
                               const std::uint8_t* valid, int n,
                               const BilinearRotatedSampler::Window* windows,
                               std::int32_t* const* out)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    for (int i = 0; i < n; i += 16) {
        const __mmask16 part = n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
        __mmask16 m;
        FoundWindow w;
        if (windows) {
            const BilinearRotatedSampler::Window& p = windows[i / 16];
            m = p.cells;
            w = {WindowRead(p.read), p.start,
                 _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.column))),
                 p.second};
        } else {
            m = ValidCells(valid + i, part);
            w = FindWindow(_mm512_maskz_loadu_epi32(m, offset + i), m, width, frameSize);
        }
        if (w.read == kNoCells) {
            for (int k = 0; k < count; ++k) _mm512_mask_storeu_epi32(out[k] + i, part, zero);
            continue;
        }
        const Fractions16 f =
            MakeFractions(_mm512_maskz_loadu_ps(m, fxs + i), _mm512_maskz_loadu_ps(m, fys + i), m);
        if (w.read == kGathered) {
            // Cells far apart: gathered, masked to the valid taps.
            const __m512i off = _mm512_maskz_loadu_epi32(m, offset + i);
            for (int k = 0; k < count; ++k) {
                const __m512i top = _mm512_mask_i32gather_epi32(zero, m, off, frames[k], 2);
                const __m512i bottom =
                    _mm512_mask_i32gather_epi32(zero, m, off, frames[k] + width, 2);
                _mm512_mask_storeu_epi32(out[k] + i, part, BlendFast16(top, bottom, f));
            }
            continue;
        }
        // The right value's index next to the left one's.
        const __m512i index =
            _mm512_or_si512(w.column, _mm512_slli_epi32(_mm512_add_epi32(w.column, one), 16));
        if (w.read == kWholeRows) {
            WindowFrames<true>(frames, count, w.start, width, ahead, nullptr, index, w.second, f,
                               part, out, i);
            continue;
        }
        __mmask32 rows[5];
        for (int r = 0; r < 5; ++r) {
            const std::ptrdiff_t left = frameSize - (w.start + r * width);
            rows[r] = left >= 32  ? __mmask32(0xFFFFFFFFu)
                      : left <= 0 ? __mmask32(0)
                                  : __mmask32((1u << left) - 1);
        }
        WindowFrames<false>(frames, count, w.start, width, ahead, rows, index, w.second, f, part,
                            out, i);
    }
}

// PrepareWindows with AVX-512: FindWindow of each window of each row.
QV_AVX512 void PrepareWindowsAvx512(std::ptrdiff_t width, std::ptrdiff_t frameSize,
                                    const std::int32_t* offset, const std::uint8_t* valid,
                                    std::size_t rows, int rowLength,
                                    BilinearRotatedSampler::Window* out)
{
    for (std::size_t r = 0; r < rows; ++r)
        for (int i = 0; i < rowLength; i += 16) {
            const std::size_t at = r * std::size_t(rowLength) + std::size_t(i);
            const __mmask16 part =
                rowLength - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (rowLength - i)) - 1);
            const __mmask16 m = ValidCells(valid + at, part);
            const FoundWindow w =
                FindWindow(_mm512_maskz_loadu_epi32(m, offset + at), m, width, frameSize);
            BilinearRotatedSampler::Window& p = *out++;
            p.start = w.start;
            p.cells = m;
            p.second = w.second;
            p.read = w.read;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p.column), _mm512_cvtepi32_epi8(w.column));
        }
}

// ---------------------------------------------------------------------------
// ApplyRows with AVX2 and FMA: 8 places per step, their fractions and
// weights made once for all the frames, each frame's cells read as 32-bit
// pairs into two vectors (AVX2's gather was a quarter slower here; a place
// without a cell reads the frame's first pair, masked to 0), blended by the
// single-precision form of
// BlendFast16 where it is sure to truncate as Blend does, by Blend's own
// arithmetic in doubles where not: Blend's values, as in the AVX-512 form.
#define QV_AVX2 __attribute__((target("avx2,fma")))

// The fractions of 8 places (as Fractions16, 4 doubles per vector).
struct Fractions8 {
    __m256 fx;
    __m256d restXLo, restXHi, fyLo, fyHi, restYLo, restYHi;
    __m256 w00, w01, w10, w11;  // 2^-16 times the weights; 0 without a cell
    __m256i outside;            // all ones: a valid place whose fractions are not within [0, 1]
};

// The fractions of the places whose lanes of `valid` are all ones.
QV_AVX2 inline __attribute__((always_inline)) Fractions8 MakeFractions8(__m256 fx, __m256 fy, __m256i valid)
{
    const __m256 m = _mm256_castsi256_ps(valid);
    fx = _mm256_and_ps(fx, m);
    fy = _mm256_and_ps(fy, m);
    const __m256d one = _mm256_set1_pd(1.0);
    Fractions8 f;
    f.fx = fx;
    f.restXLo = _mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_castps256_ps128(fx)));
    f.restXHi = _mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_extractf128_ps(fx, 1)));
    f.fyLo = _mm256_cvtps_pd(_mm256_castps256_ps128(fy));
    f.fyHi = _mm256_cvtps_pd(_mm256_extractf128_ps(fy, 1));
    f.restYLo = _mm256_sub_pd(one, f.fyLo);
    f.restYHi = _mm256_sub_pd(one, f.fyHi);
    const __m256 oneF = _mm256_set1_ps(1.0f), zeroF = _mm256_setzero_ps();
    const __m256 scale = _mm256_set1_ps(0x1p-16f);
    const __m256 rx = _mm256_mul_ps(_mm256_sub_ps(oneF, fx), scale);
    const __m256 fxs = _mm256_mul_ps(fx, scale);
    const __m256 ry = _mm256_sub_ps(oneF, fy);
    f.w00 = _mm256_and_ps(_mm256_mul_ps(rx, ry), m);
    f.w01 = _mm256_and_ps(_mm256_mul_ps(fxs, ry), m);
    f.w10 = _mm256_and_ps(_mm256_mul_ps(rx, fy), m);
    f.w11 = _mm256_and_ps(_mm256_mul_ps(fxs, fy), m);
    // Within [0, 1] (a NaN is not).
    const __m256 inside = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(fx, zeroF, _CMP_GE_OQ), _mm256_cmp_ps(fx, oneF, _CMP_LE_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(fy, zeroF, _CMP_GE_OQ), _mm256_cmp_ps(fy, oneF, _CMP_LE_OQ)));
    f.outside = _mm256_castps_si256(_mm256_andnot_ps(inside, m));
    return f;
}

// One half (4 lanes) of Blend, a = float(v01) x fx and b = float(v11) x fx
// made: the rest in doubles.
QV_AVX2 inline __attribute__((always_inline)) __m128i BlendQuarter(__m128 a, __m128 b, __m128i v00, __m128i v10,
                                                                   __m256d restX, __m256d fy, __m256d restY)
{
    const __m256d top = _mm256_add_pd(_mm256_cvtps_pd(a), _mm256_mul_pd(_mm256_cvtepi32_pd(v00), restX));
    const __m256d bottom = _mm256_add_pd(_mm256_cvtps_pd(b), _mm256_mul_pd(_mm256_cvtepi32_pd(v10), restX));
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(top, restY), _mm256_mul_pd(bottom, fy)));
}

// Blend of 8 cells, top and bottom as in Blend16.
QV_AVX2 inline __attribute__((always_inline)) __m256i Blend8(__m256i top, __m256i bottom, const Fractions8& f)
{
    const __m256i v00 = _mm256_srai_epi32(_mm256_slli_epi32(top, 16), 16);
    const __m256i v10 = _mm256_srai_epi32(_mm256_slli_epi32(bottom, 16), 16);
    const __m256 a = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(top, 16)), f.fx);
    const __m256 b = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(bottom, 16)), f.fx);
    const __m128i lo = BlendQuarter(_mm256_castps256_ps128(a), _mm256_castps256_ps128(b),
                                    _mm256_castsi256_si128(v00), _mm256_castsi256_si128(v10), f.restXLo,
                                    f.fyLo, f.restYLo);
    const __m128i hi = BlendQuarter(_mm256_extractf128_ps(a, 1), _mm256_extractf128_ps(b, 1),
                                    _mm256_extracti128_si256(v00, 1), _mm256_extracti128_si256(v10, 1),
                                    f.restXHi, f.fyHi, f.restYHi);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// BlendFast16's rule on 8 cells (see there why it gives Blend's values):
// the same fused sums and bound, M the largest magnitude of the four.
QV_AVX2 inline __attribute__((always_inline)) __m256i BlendFast8(__m256i top, __m256i bottom, const Fractions8& f)
{
    const __m256i high = _mm256_set1_epi32(std::int32_t(0xFFFF0000u));
    const __m256 v00 = _mm256_cvtepi32_ps(_mm256_slli_epi32(top, 16));
    const __m256 v01 = _mm256_cvtepi32_ps(_mm256_and_si256(top, high));
    const __m256 v10 = _mm256_cvtepi32_ps(_mm256_slli_epi32(bottom, 16));
    const __m256 v11 = _mm256_cvtepi32_ps(_mm256_and_si256(bottom, high));
    const __m256 F =
        _mm256_fmadd_ps(v00, f.w00, _mm256_fmadd_ps(v01, f.w01, _mm256_fmadd_ps(v10, f.w10, _mm256_mul_ps(v11, f.w11))));
    // 2^16 M: the larger magnitude of the largest and the smallest value.
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 largest = _mm256_max_ps(_mm256_max_ps(v00, v01), _mm256_max_ps(v10, v11));
    const __m256 smallest = _mm256_min_ps(_mm256_min_ps(v00, v01), _mm256_min_ps(v10, v11));
    const __m256 M = _mm256_max_ps(_mm256_and_ps(largest, magnitude), _mm256_and_ps(smallest, magnitude));
    const __m256 bound = _mm256_mul_ps(M, _mm256_set1_ps(0x1p-36f));
    const __m256i low = _mm256_cvttps_epi32(_mm256_sub_ps(F, bound));
    const __m256i up = _mm256_cvttps_epi32(_mm256_add_ps(F, bound));
    const __m256i exact = _mm256_or_si256(_mm256_xor_si256(_mm256_cmpeq_epi32(low, up), _mm256_set1_epi32(-1)),
                                          f.outside);
    if (_mm256_testz_si256(exact, exact))
        return low;
    return _mm256_blendv_epi8(low, Blend8(top, bottom, f), exact);
}

QV_AVX2 void ApplyRowsAvx2(const std::int16_t* const* frames, int count, std::ptrdiff_t width, std::ptrdiff_t,
                           std::ptrdiff_t, const std::int32_t* offset, const float* fxs, const float* fys,
                           const std::uint8_t* valid, int n, const BilinearRotatedSampler::Window*,
                           std::int32_t* const* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < n; i += 8) {
        const int m = std::min(8, n - i);
        // The places of this step; the last, shorter step through copies.
        alignas(32) std::int32_t off[8] = {};
        alignas(32) float fx[8] = {}, fy[8] = {};
        std::uint8_t has[8] = {};
        std::memcpy(off, offset + i, std::size_t(m) * 4);
        std::memcpy(fx, fxs + i, std::size_t(m) * 4);
        std::memcpy(fy, fys + i, std::size_t(m) * 4);
        std::memcpy(has, valid + i, std::size_t(m));
        const __m256i part = _mm256_cmpgt_epi32(_mm256_set1_epi32(m), lanes);
        const __m256i cells = _mm256_cmpgt_epi32(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(has))), zero);
        if (_mm256_testz_si256(cells, cells)) {
            for (int k = 0; k < count; ++k) _mm256_maskstore_epi32(out[k] + i, part, zero);
            continue;
        }
        const Fractions8 f = MakeFractions8(_mm256_load_ps(fx), _mm256_load_ps(fy), cells);
        const __m256i at = _mm256_and_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(off)), cells);
        alignas(32) std::int32_t where[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(where), at);
        for (int k = 0; k < count; ++k) {
            const std::int16_t* frame = frames[k];
            auto pair = [&](std::ptrdiff_t at) {
                std::int32_t v;
                std::memcpy(&v, frame + at, 4);
                return v;
            };
#define QV_ROW8(d)                                                                                      \
    _mm256_setr_epi32(pair(where[0] + d), pair(where[1] + d), pair(where[2] + d), pair(where[3] + d), \
                      pair(where[4] + d), pair(where[5] + d), pair(where[6] + d), pair(where[7] + d))
            const __m256i top = _mm256_and_si256(QV_ROW8(0), cells);
            const __m256i bottom = _mm256_and_si256(QV_ROW8(width), cells);
#undef QV_ROW8
            const __m256i v = BlendFast8(top, bottom, f);
            if (m == 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[k] + i), v);
            else
                _mm256_maskstore_epi32(out[k] + i, part, v);
        }
    }
}
#undef QV_AVX2
#endif

using ApplyRowsFn = void (*)(const std::int16_t* const*, int, std::ptrdiff_t, std::ptrdiff_t,
                             std::ptrdiff_t, const std::int32_t*, const float*, const float*,
                             const std::uint8_t*, int, const BilinearRotatedSampler::Window*,
                             std::int32_t* const*);

// One cell at a time (the baseline form; prepared windows, if any, are not
// used: the taps say the same).
void ApplyRowsPortable(const std::int16_t* const* frames, int count, std::ptrdiff_t width,
                       std::ptrdiff_t, std::ptrdiff_t, const std::int32_t* offset, const float* fx,
                       const float* fy, const std::uint8_t* valid, int n,
                       const BilinearRotatedSampler::Window*, std::int32_t* const* out)
{
    for (int k = 0; k < count; ++k)
        ApplyRowPortable(frames[k], width, offset, fx, fy, valid, n, out[k]);
}

// The form of the active processor level (kernels/CpuFeatures.h).
ApplyRowsFn ChooseApplyRows()
{
#if defined(__x86_64__)
    switch (kernels::ActiveCpuLevel()) {
    case kernels::CpuLevel::Avx512: return ApplyRowsAvx512;
    case kernels::CpuLevel::Avx2: return ApplyRowsAvx2;
    default: break;
    }
#endif
    return ApplyRowsPortable;
}

}  // namespace

std::ptrdiff_t BilinearRotatedSampler::Ahead() const
{
    // Rows of places drift down the frame (about cos / scale y rows per row)
    // or up it: two rows on, a window reaches 6 rows below its first one, or
    // 2 above.
    return (float(m_cos) / float(m_scaleY) >= 0.0f ? 6 : -2) * m_width;
}

void BilinearRotatedSampler::ApplyRows(const std::int16_t* const* frames, int count,
                                       const Taps& taps, std::size_t at, int n,
                                       std::int32_t* const* out) const
{
    const ApplyRowsFn apply = ChooseApplyRows();
    apply(frames, count, m_width, m_frameSize, Ahead(), taps.offset.data() + at,
          taps.fx.data() + at, taps.fy.data() + at, taps.valid.data() + at, n, nullptr, out);
}

namespace {

// The windows of 16 places that cover a row of `rowLength` places.
std::size_t WindowsPerRow(int rowLength)
{
    return std::size_t((rowLength + 15) / 16);
}

}  // namespace

void BilinearRotatedSampler::SizeWindows(std::size_t rows, int rowLength, RowWindows& windows) const
{
    windows.rowLength = 0;
#if defined(__x86_64__)
    if (!kernels::HasAvx512() || rowLength <= 0)
        return;
    windows.windows.resize(rows * WindowsPerRow(rowLength));
    windows.rowLength = rowLength;
#else
    (void)rows;
#endif
}

void BilinearRotatedSampler::PrepareWindows(const Taps& taps, RowWindows& windows,
                                            std::size_t first, std::size_t end) const
{
#if defined(__x86_64__)
    const int n = windows.rowLength;
    if (n <= 0 || end <= first)
        return;
    const std::size_t at = first * std::size_t(n);
    PrepareWindowsAvx512(m_width, m_frameSize, taps.offset.data() + at, taps.valid.data() + at,
                         end - first, n,
                         windows.windows.data() + first * WindowsPerRow(n));
#else
    (void)taps;
    (void)windows;
    (void)first;
    (void)end;
#endif
}

void BilinearRotatedSampler::ApplyRows(const std::int16_t* const* frames, int count,
                                       const Taps& taps, const RowWindows& windows, std::size_t row,
                                       std::int32_t* const* out) const
{
    const ApplyRowsFn apply = ChooseApplyRows();
    const int n = windows.rowLength;
    if (n <= 0)
        return;
    const std::size_t at = row * std::size_t(n);
    apply(frames, count, m_width, m_frameSize, Ahead(), taps.offset.data() + at,
          taps.fx.data() + at, taps.fy.data() + at, taps.valid.data() + at, n,
          windows.windows.data() + row * WindowsPerRow(n), out);
}

void BilinearRotatedSampler::ApplyRow(const std::int16_t* frame, const Taps& taps, std::size_t at,
                                      int n, std::int32_t* out) const
{
    ApplyRows(&frame, 1, taps, at, n, &out);
}

int BilinearRotatedSampler::Sample(const std::int16_t* frame, int x, int y, bool& valid) const
{
    const Tap tap = Prepare(x, y);
    valid = tap.valid;
    return tap.valid ? Apply(frame, tap) : 0;
}

int SampleBilinearRotated(const std::int16_t* frame, double dx, double dy, double angle, int x,
                          int y, const RmGeometry& geometry, bool& valid)
{
    return BilinearRotatedSampler(dx, dy, angle, geometry).Sample(frame, x, y, valid);
}

int SampleBilinearRotatedScaled(const std::int16_t* frame, double dx, double dy, double angle,
                                double scaleX, double scaleY, int x, int y,
                                const RmGeometry& geometry, bool& valid)
{
    return BilinearRotatedSampler(dx, dy, angle, scaleX, scaleY, geometry)
        .Sample(frame, x, y, valid);
}

AlignedSampler::AlignedSampler(double shiftX, double shiftY, double rotation, double zoomX,
                               double zoomY, const RmGeometry& g)
    : m_roiW(g.roiWidth), m_roiH(g.roiHeight)
{
    if (!(std::fabs(shiftX) < 1.0e8) || !(std::fabs(shiftY) < 1.0e8))
        return;
    // A ROI that does not lie inside the frame is never read.
    if (g.roiX < 0 || g.roiY < 0 || m_roiW <= 0 || m_roiH <= 0 || g.roiX + m_roiW > g.width ||
        g.roiY + m_roiH > g.height)
        return;
    const double wholeX = std::floor(shiftX), wholeY = std::floor(shiftY);
    m_ix = int(wholeX);
    m_iy = int(wholeY);
    // The sampler's place is (x - dx, y - dy) from the whole-pixel point:
    // the fraction enters with its sign turned.
    m_cells.emplace(-(shiftX - wholeX), -(shiftY - wholeY), rotation, zoomX, zoomY, g,
                    BilinearRotatedSampler::Cell::Floor);
}

bool AlignedSampler::InsideBorder(int c, int r) const
{
    if (!m_cells)
        return false;
    const std::int64_t x = std::int64_t(c) + m_ix, y = std::int64_t(r) + m_iy;
    return x >= 1 && x <= m_roiW - 2 && y >= 1 && y <= m_roiH - 2;
}

BilinearRotatedSampler::Tap AlignedSampler::Prepare(int c, int r) const
{
    if (!m_cells)
        return {};
    return m_cells->Prepare(c + m_ix, r + m_iy);
}

int AlignedSampler::Sample(const std::int16_t* frame, int c, int r, bool& valid) const
{
    const BilinearRotatedSampler::Tap tap = Prepare(c, r);
    valid = tap.valid;
    return tap.valid ? m_cells->Apply(frame, tap) : 0;
}
