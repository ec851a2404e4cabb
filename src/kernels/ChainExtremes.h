// The extremes of a series of doubles exactly as the serial chains
//   lo = x < lo ? x : lo   (std::min(lo, x))
//   hi = hi < x ? x : hi   (std::max(hi, x))
// from given start values give them, computed in four lanes so that a long
// series is not one chain of dependent comparisons. A NaN value is passed
// over, as the chains pass over it. Values that compare equal have the same
// bits except the two zeros, and a chain keeps the first of equal values
// (the start value first): so only a zero result from a start that is not
// a zero can depend on the order, and then the serial chain is run to give
// its sign. The start values must not be NaN.
//
// The searches find the first index whose value is at least a level (NaN
// values never are), below a level, or not below it (NaN values are not
// below), four values at a time.
//
// chainextremes::wide holds the same functions in eight-value AVX-512 lanes
// (two vectors at a time for the extremes), with the same results, for
// processors where kernels::HasAvx512().
#pragma once

#include <emmintrin.h>

namespace chainextremes {

inline double SerialMin(const double* v, int n, double lo)
{
    for (int i = 0; i < n; ++i)
        lo = v[i] < lo ? v[i] : lo;
    return lo;
}

inline double SerialMax(const double* v, int n, double hi)
{
    for (int i = 0; i < n; ++i)
        hi = hi < v[i] ? v[i] : hi;
    return hi;
}

// The lanes' extremes joined by the serial chain from the start value, then
// the values v[i .. n) the lanes left; where that gives a zero from a start
// that is not a zero, the serial chain over all of v[0 .. n) (its sign).
inline double JoinMin(const double* lanes, int count, const double* v, int i, int n, double lo0)
{
    const double lo = SerialMin(v + i, n - i, SerialMin(lanes, count, lo0));
    return lo == 0 && lo0 != 0 ? SerialMin(v, n, lo0) : lo;
}

inline double JoinMax(const double* lanes, int count, const double* v, int i, int n, double hi0)
{
    const double hi = SerialMax(v + i, n - i, SerialMax(lanes, count, hi0));
    return hi == 0 && hi0 != 0 ? SerialMax(v, n, hi0) : hi;
}

// lo and hi hold the start values on entry and the extremes of v[0 .. n) on return.
inline void MinMax(const double* v, int n, double& lo, double& hi)
{
    const double lo0 = lo, hi0 = hi;
    // _mm_min_pd(x, m) is x < m ? x : m and _mm_max_pd(x, m) is x > m ? x : m:
    // the chains' own choices, NaN x included.
    __m128d l0 = _mm_set1_pd(lo0), l1 = l0, h0 = _mm_set1_pd(hi0), h1 = h0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128d a = _mm_loadu_pd(v + i), b = _mm_loadu_pd(v + i + 2);
        l0 = _mm_min_pd(a, l0);
        l1 = _mm_min_pd(b, l1);
        h0 = _mm_max_pd(a, h0);
        h1 = _mm_max_pd(b, h1);
    }
    double lanes[8];
    _mm_storeu_pd(lanes, l0);
    _mm_storeu_pd(lanes + 2, l1);
    _mm_storeu_pd(lanes + 4, h0);
    _mm_storeu_pd(lanes + 6, h1);
    lo = JoinMin(lanes, 4, v, i, n, lo0);
    hi = JoinMax(lanes + 4, 4, v, i, n, hi0);
}

inline double Min(const double* v, int n, double lo)
{
    const double lo0 = lo;
    __m128d l0 = _mm_set1_pd(lo0), l1 = l0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        l0 = _mm_min_pd(_mm_loadu_pd(v + i), l0);
        l1 = _mm_min_pd(_mm_loadu_pd(v + i + 2), l1);
    }
    double lanes[4];
    _mm_storeu_pd(lanes, l0);
    _mm_storeu_pd(lanes + 2, l1);
    return JoinMin(lanes, 4, v, i, n, lo0);
}

// The first i in [from, to) where `cmp` (a comparison of two values with
// the level, as lanes) holds, or -1; `holds` is the same comparison of one
// value.
template <typename Cmp, typename Holds>
inline int FirstWhere(const double* v, int from, int to, double level, Cmp cmp, Holds holds)
{
    int i = from;
    const __m128d l = _mm_set1_pd(level);
    for (; i + 4 <= to; i += 4) {
        const int m = _mm_movemask_pd(cmp(_mm_loadu_pd(v + i), l)) |
                      (_mm_movemask_pd(cmp(_mm_loadu_pd(v + i + 2), l)) << 2);
        if (m)
            return i + __builtin_ctz(unsigned(m));
    }
    for (; i < to; ++i)
        if (holds(v[i]))
            return i;
    return -1;
}

// The first i in [from, to) with v[i] >= level, or -1.
inline int FirstAtLeast(const double* v, int from, int to, double level)
{
    return FirstWhere(
        v, from, to, level, [](__m128d a, __m128d b) { return _mm_cmpge_pd(a, b); },
        [level](double x) { return x >= level; });
}

// The first i in [from, to) with v[i] < level, or -1.
inline int FirstBelow(const double* v, int from, int to, double level)
{
    return FirstWhere(
        v, from, to, level, [](__m128d a, __m128d b) { return _mm_cmplt_pd(a, b); },
        [level](double x) { return x < level; });
}

// The first i in [from, to) with !(v[i] < level), or -1.
inline int FirstNotBelow(const double* v, int from, int to, double level)
{
    return FirstWhere(
        v, from, to, level, [](__m128d a, __m128d b) { return _mm_cmpnlt_pd(a, b); },
        [level](double x) { return !(x < level); });
}

namespace wide {

// Only where kernels::HasAvx512(); the results of the functions above.
void MinMax(const double* v, int n, double& lo, double& hi);
double Min(const double* v, int n, double lo);
int FirstAtLeast(const double* v, int from, int to, double level);
int FirstBelow(const double* v, int from, int to, double level);
int FirstNotBelow(const double* v, int from, int to, double level);

}  // namespace wide

}  // namespace chainextremes
