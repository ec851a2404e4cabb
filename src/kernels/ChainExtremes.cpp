#include "kernels/ChainExtremes.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace chainextremes::wide {

#define QV_CHAINS_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl")))

// _mm512_min_pd(x, m) is x < m ? x : m and _mm512_max_pd(x, m) is
// x > m ? x : m, as in the two-lane form: each lane is a chain of its own,
// and the lanes are joined by the serial chain (see the header's argument).
QV_CHAINS_AVX512 void MinMax(const double* v, int n, double& lo, double& hi)
{
    const double lo0 = lo, hi0 = hi;
    __m512d l0 = _mm512_set1_pd(lo0), l1 = l0, h0 = _mm512_set1_pd(hi0), h1 = h0;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512d a = _mm512_loadu_pd(v + i), b = _mm512_loadu_pd(v + i + 8);
        l0 = _mm512_min_pd(a, l0);
        l1 = _mm512_min_pd(b, l1);
        h0 = _mm512_max_pd(a, h0);
        h1 = _mm512_max_pd(b, h1);
    }
    if (i + 8 <= n) {
        const __m512d a = _mm512_loadu_pd(v + i);
        l0 = _mm512_min_pd(a, l0);
        h0 = _mm512_max_pd(a, h0);
        i += 8;
    }
    double lanes[32];
    _mm512_storeu_pd(lanes, l0);
    _mm512_storeu_pd(lanes + 8, l1);
    _mm512_storeu_pd(lanes + 16, h0);
    _mm512_storeu_pd(lanes + 24, h1);
    lo = JoinMin(lanes, 16, v, i, n, lo0);
    hi = JoinMax(lanes + 16, 16, v, i, n, hi0);
}

QV_CHAINS_AVX512 double Min(const double* v, int n, double lo)
{
    const double lo0 = lo;
    __m512d l0 = _mm512_set1_pd(lo0), l1 = l0;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        l0 = _mm512_min_pd(_mm512_loadu_pd(v + i), l0);
        l1 = _mm512_min_pd(_mm512_loadu_pd(v + i + 8), l1);
    }
    if (i + 8 <= n) {
        l0 = _mm512_min_pd(_mm512_loadu_pd(v + i), l0);
        i += 8;
    }
    double lanes[16];
    _mm512_storeu_pd(lanes, l0);
    _mm512_storeu_pd(lanes + 8, l1);
    return JoinMin(lanes, 16, v, i, n, lo0);
}

namespace {

// The first i in [from, to) where the comparison `Pred` of v[i] with the
// level holds (the predicates below are those of the two-lane form: ordered
// for >= and <, unordered for "not <"), or -1.
template <int Pred>
QV_CHAINS_AVX512 inline int FirstWhere(const double* v, int from, int to, double level)
{
    const __m512d l = _mm512_set1_pd(level);
    int i = from;
    for (; i + 8 <= to; i += 8) {
        const __mmask8 m = _mm512_cmp_pd_mask(_mm512_loadu_pd(v + i), l, Pred);
        if (m)
            return i + __builtin_ctz(unsigned(m));
    }
    if (i < to) {
        const __mmask8 inside = __mmask8((1u << (to - i)) - 1u);
        const __mmask8 m = _mm512_mask_cmp_pd_mask(inside, _mm512_maskz_loadu_pd(inside, v + i), l, Pred);
        if (m)
            return i + __builtin_ctz(unsigned(m));
    }
    return -1;
}

}  // namespace

QV_CHAINS_AVX512 int FirstAtLeast(const double* v, int from, int to, double level)
{
    return FirstWhere<_CMP_GE_OQ>(v, from, to, level);
}

QV_CHAINS_AVX512 int FirstBelow(const double* v, int from, int to, double level)
{
    return FirstWhere<_CMP_LT_OQ>(v, from, to, level);
}

QV_CHAINS_AVX512 int FirstNotBelow(const double* v, int from, int to, double level)
{
    return FirstWhere<_CMP_NLT_UQ>(v, from, to, level);
}

}  // namespace chainextremes::wide

#else

namespace chainextremes::wide {

void MinMax(const double* v, int n, double& lo, double& hi) { chainextremes::MinMax(v, n, lo, hi); }
double Min(const double* v, int n, double lo) { return chainextremes::Min(v, n, lo); }
int FirstAtLeast(const double* v, int from, int to, double level)
{
    return chainextremes::FirstAtLeast(v, from, to, level);
}
int FirstBelow(const double* v, int from, int to, double level) { return chainextremes::FirstBelow(v, from, to, level); }
int FirstNotBelow(const double* v, int from, int to, double level)
{
    return chainextremes::FirstNotBelow(v, from, to, level);
}

}  // namespace chainextremes::wide

#endif
