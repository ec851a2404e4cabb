#include "kernels/SmoothDirectional16.h"

#include "kernels/CpuFeatures.h"

#include <algorithm>
#include <cstring>

// Within [-8192, 8191] every pair sum, every difference from twice the
// centre and the winning sum fit 16 bits, so the row form's rule (the
// smallest |sum - 3a| below 1000, the lowest index among equals, else the
// first sum; the sum / 3 truncated toward zero) runs in 16-bit lanes.
// The three rows are checked first; only rows that pass are computed in
// 16-bit lanes, so no lane ever overflows. One pixel per 16-bit lane of V
// at a time.
//
// Everything below is inlined into the processor forms of
// SmoothDirectional3x3Row16 (always_inline, and the per-lane distance a
// macro): no vector value is ever passed to or returned from a function
// compiled for another processor, whose calling convention for it differs
// (-Wpsabi).
namespace {

// The vectors of a form are its registers' width (16, 32 or 64 bytes): a
// wider vector would be split by the compiler into one element at a time
// wherever it selects by a comparison.
using Smooth8 = std::int16_t __attribute__((vector_size(16)));
using Smooth16 = std::int16_t __attribute__((vector_size(32)));
using Smooth32 = std::int16_t __attribute__((vector_size(64)));
using SmoothUnsigned8 = std::uint16_t __attribute__((vector_size(16)));
using SmoothUnsigned16 = std::uint16_t __attribute__((vector_size(32)));
using SmoothUnsigned32 = std::uint16_t __attribute__((vector_size(64)));

// Whether every value of the three rows lies within [-8192, 8191]: x + 8192
// in 16-bit unsigned lanes (which wrap) has neither of its two top bits set
// exactly then. U: unsigned 16-bit lanes; the last piece overlaps the one
// before it (n is at least one piece).
template <typename U>
inline __attribute__((always_inline)) bool RowsFit16(const std::int16_t* up, const std::int16_t* mid,
                                                     const std::int16_t* down, int n)
{
    constexpr int kLanes = int(sizeof(U) / 2);
    U outside = {};
    for (int k = 0;; k += kLanes) {
        k = std::min(k, n - kLanes);
        U a, b, c;
        std::memcpy(&a, up + k, sizeof a);
        std::memcpy(&b, mid + k, sizeof b);
        std::memcpy(&c, down + k, sizeof c);
        outside |= (a + std::uint16_t(0x2000)) | (b + std::uint16_t(0x2000)) | (c + std::uint16_t(0x2000));
        if (k == n - kLanes)
            break;
    }
    std::uint16_t any = 0;
    for (int l = 0; l < kLanes; ++l) any |= outside[l];
    return (any & 0xC000u) == 0;
}

// The rows' values all lie within [-8192, 8191] (RowsFit16).
template <typename V>
inline __attribute__((always_inline)) void SmoothRow16(const std::int16_t* up, const std::int16_t* mid,
                                                       const std::int16_t* down, int n, std::int16_t* out)
{
    constexpr int kLanes = int(sizeof(V) / 2);
#define QV_LOAD16(v, p) \
    V v;                \
    std::memcpy(&v, (p), sizeof v)
    out[0] = mid[0];
    out[n - 1] = mid[n - 1];
    // The last piece overlaps the one before it (it ends at column n - 2).
    for (int k = 1;; k += kLanes) {
        k = std::min(k, n - 1 - kLanes);
        QV_LOAD16(a, mid + k);
        QV_LOAD16(n00, up + k - 1);
        QV_LOAD16(n01, up + k);
        QV_LOAD16(n02, up + k + 1);
        QV_LOAD16(n10, mid + k - 1);
        QV_LOAD16(n12, mid + k + 1);
        QV_LOAD16(n20, down + k - 1);
        QV_LOAD16(n21, down + k);
        QV_LOAD16(n22, down + k + 1);
        const V a2 = a + a;
        // |pair - a2| per lane (a macro: no vector crosses a call).
#define QV_DISTANCE(pair)             \
    ({                                \
        const V d_ = (pair) - a2;     \
        d_ < 0 ? -d_ : d_;            \
    })
        // The first sum is also the one taken when none is near enough, so
        // it only sets the distance to beat; the last one needs no distance
        // kept after it.
        V chosen = n00 + n22, best = {};
        best += std::int16_t(1000);
        best = QV_DISTANCE(chosen) < best ? QV_DISTANCE(chosen) : best;
#define QV_CONSIDER(pairSum)                    \
    {                                           \
        const V pair = (pairSum);               \
        const V ad = QV_DISTANCE(pair);         \
        const V take = ad < best;               \
        best = take ? ad : best;                \
        chosen = take ? pair : chosen;          \
    }
        QV_CONSIDER(n10 + n12)
        QV_CONSIDER(n02 + n20)
        QV_CONSIDER(n01 + n21)
        QV_CONSIDER(n01 + n10)
        QV_CONSIDER(n21 + n10)
        QV_CONSIDER(n01 + n12)
#undef QV_CONSIDER
        {
            const V pair = n21 + n12;
            chosen = QV_DISTANCE(pair) < best ? pair : chosen;
        }
        const V smoothed = (chosen + a) / 3;
#undef QV_DISTANCE
        std::memcpy(out + k, &smoothed, sizeof smoothed);
        if (k == n - 1 - kLanes)
            break;
    }
#undef QV_LOAD16
}

// Rows of at least 18 columns, in vectors of at most the form's width: 8
// pixels at a time in the baseline form, 16 in the AVX2 form, 32 in the
// AVX-512 form where the row is long enough (else 16).
template <typename U, typename V>
inline __attribute__((always_inline)) bool SmoothRow16In(const std::int16_t* up, const std::int16_t* mid,
                                                         const std::int16_t* down, int n, std::int16_t* out)
{
    if (!RowsFit16<U>(up, mid, down, n))
        return false;
    SmoothRow16<V>(up, mid, down, n, out);
    return true;
}

template <kernels::CpuLevel L>
inline __attribute__((always_inline)) bool SmoothRow16Form(const std::int16_t* up, const std::int16_t* mid,
                                                           const std::int16_t* down, int n, std::int16_t* out)
{
    if (n - 2 < 16)
        return false;
    if constexpr (L == kernels::CpuLevel::Baseline)
        return SmoothRow16In<SmoothUnsigned8, Smooth8>(up, mid, down, n, out);
    if constexpr (L == kernels::CpuLevel::Avx512)
        if (n - 2 >= 32)
            return SmoothRow16In<SmoothUnsigned32, Smooth32>(up, mid, down, n, out);
    return SmoothRow16In<SmoothUnsigned16, Smooth16>(up, mid, down, n, out);
}

}  // namespace

QV_CPU_FORMS(bool, SmoothDirectional3x3Row16, SmoothRow16Form,
             (const std::int16_t* up, const std::int16_t* mid, const std::int16_t* down, int n,
              std::int16_t* out),
             (up, mid, down, n, out))
