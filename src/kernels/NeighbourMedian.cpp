#include "kernels/NeighbourMedian.h"

#include "kernels/CpuFeatures.h"

#include <algorithm>
#include <cstring>

// Every median here is a sorting network of compare-exchanges: the same
// instructions for every pixel, so the inner pixels of a row run as lanes of
// 16-bit vectors, and the scalar form (short rows, edges) gives the same
// values by the same rule.
// The helpers below take and give vectors; each is inlined into the clones
// of the one entry point, so no vector crosses a call and the note about
// their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using Lanes8 = std::int16_t __attribute__((vector_size(16)));
using Lanes16 = std::int16_t __attribute__((vector_size(32)));
using Lanes32 = std::int16_t __attribute__((vector_size(64)));

template <typename T>
inline __attribute__((always_inline)) T Lo(T a, T b)
{
    return a < b ? a : b;
}

template <typename T>
inline __attribute__((always_inline)) T Hi(T a, T b)
{
    return a < b ? b : a;
}

template <typename T>
inline __attribute__((always_inline)) void Order(T& a, T& b)
{
    const T lo = Lo(a, b);
    b = Hi(a, b);
    a = lo;
}

template <typename T>
inline __attribute__((always_inline)) T Load(const std::int16_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The middle (index 1) of three values.
template <typename T>
inline __attribute__((always_inline)) T Median3(T a, T b, T c)
{
    return Hi(Lo(a, b), Lo(Hi(a, b), c));
}

// The middle (index 2) of five values: a sorting network of five.
template <typename T>
inline __attribute__((always_inline)) T Median5(T a0, T a1, T a2, T a3, T a4)
{
    Order(a0, a1), Order(a3, a4), Order(a2, a4);
    Order(a2, a3), Order(a0, a3), Order(a0, a2);
    Order(a1, a4), Order(a1, a3), Order(a1, a2);
    return a2;
}

// The fifth smallest of eight values (index 4 of the sorted eight).
template <typename T>
inline __attribute__((always_inline)) T Median8(T a0, T a1, T a2, T a3, T a4, T a5, T a6, T a7)
{
    Order(a0, a2), Order(a1, a3), Order(a4, a6), Order(a5, a7);
    Order(a0, a4), Order(a1, a5), Order(a2, a6), Order(a3, a7);
    Order(a0, a1), Order(a2, a3), Order(a4, a5), Order(a6, a7);
    Order(a2, a4), Order(a3, a5);
    Order(a1, a4), Order(a3, a6);
    Order(a1, a2), Order(a3, a4), Order(a5, a6);
    return a4;
}

// Which rows beside the middle one exist: both, one (`a`), none.
enum class Rows { Both, One, None };

// The median of an inner column x (0 < x < w - 1), one value or a vector of
// columns from x on.
template <Rows R, typename T>
inline __attribute__((always_inline)) T Inner(const std::int16_t* a, const std::int16_t* mid,
                                              const std::int16_t* b, int x)
{
    if constexpr (R == Rows::Both)
        return Median8(Load<T>(a + x - 1), Load<T>(a + x), Load<T>(a + x + 1), Load<T>(mid + x - 1),
                       Load<T>(mid + x + 1), Load<T>(b + x - 1), Load<T>(b + x),
                       Load<T>(b + x + 1));
    else if constexpr (R == Rows::One)
        return Median5(Load<T>(mid + x - 1), Load<T>(mid + x + 1), Load<T>(a + x - 1),
                       Load<T>(a + x), Load<T>(a + x + 1));
    else
        return Hi(Load<T>(mid + x - 1), Load<T>(mid + x + 1));
}

// The first (x = 0, beside column 1) or last (x = w - 1, beside w - 2)
// column of a row at least two wide.
template <Rows R>
inline __attribute__((always_inline)) std::int16_t Edge(const std::int16_t* a,
                                                        const std::int16_t* mid,
                                                        const std::int16_t* b, int x, int beside)
{
    if constexpr (R == Rows::Both)
        return Median5(a[x], a[beside], mid[beside], b[x], b[beside]);
    else if constexpr (R == Rows::One)
        return Median3(mid[beside], a[x], a[beside]);
    else
        return mid[beside];
}

// Columns 1 .. w - 2 in pieces of V's lanes; the last piece overlaps the one
// before it (it ends at column w - 2). Needs w - 2 >= the lanes.
template <Rows R, typename V>
inline void InnerPieces(const std::int16_t* a, const std::int16_t* mid, const std::int16_t* b,
                        std::int16_t* out, int w)
{
    constexpr int kLanes = int(sizeof(V) / 2);
    for (int x = 1;; x += kLanes) {
        x = std::min(x, w - 1 - kLanes);
        const V m = Inner<R, V>(a, mid, b, x);
        std::memcpy(out + x, &m, sizeof m);
        if (x == w - 1 - kLanes)
            break;
    }
}

// One row in vectors of at most the form's registers' width (16, 32 or 64
// bytes: a wider vector would be split into one element at a time).
template <Rows R, kernels::CpuLevel L>
inline void MedianRow(const std::int16_t* a, const std::int16_t* mid, const std::int16_t* b,
                      std::int16_t* out, int w)
{
    if (w == 1) {
        out[0] = R == Rows::Both ? Hi(a[0], b[0]) : R == Rows::One ? a[0] : mid[0];
        return;
    }
    out[0] = Edge<R>(a, mid, b, 0, 1);
    out[w - 1] = Edge<R>(a, mid, b, w - 1, w - 2);
    const int inner = w - 2;
    if (L == kernels::CpuLevel::Avx512 && inner >= 32)
        InnerPieces<R, Lanes32>(a, mid, b, out, w);
    else if (L != kernels::CpuLevel::Baseline && inner >= 16)
        InnerPieces<R, Lanes16>(a, mid, b, out, w);
    else if (inner >= 8)
        InnerPieces<R, Lanes8>(a, mid, b, out, w);
    else
        for (int x = 1; x < w - 1; ++x) out[x] = Inner<R, std::int16_t>(a, mid, b, x);
}

template <kernels::CpuLevel L>
inline __attribute__((always_inline)) void MedianRowForm(const std::int16_t* up, const std::int16_t* mid,
                                                         const std::int16_t* down, std::int16_t* out, int w)
{
    if (w <= 0)
        return;
    if (up && down)
        MedianRow<Rows::Both, L>(up, mid, down, out, w);
    else if (up || down)
        MedianRow<Rows::One, L>(up ? up : down, mid, nullptr, out, w);
    else
        MedianRow<Rows::None, L>(nullptr, mid, nullptr, out, w);
}

}  // namespace

QV_CPU_FORMS(void, NeighbourMedian3x3Row, MedianRowForm,
             (const std::int16_t* up, const std::int16_t* mid, const std::int16_t* down, std::int16_t* out,
              int w),
             (up, mid, down, out, w))
