#include "kernels/SmoothedDerivative.h"

#include "kernels/ChainExtremes.h"
#include "kernels/CpuFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <bit>
#include <cstdint>

namespace smoothedderivative {

namespace {

// The edges of S from its inner values.
void Edges(double* S, int T)
{
    S[T - 2] = S[T - 3];
    S[T - 1] = S[T - 3];
    S[0] = S[2];
    S[1] = S[2];
}

}  // namespace

// The plain form's body, compiled for each processor level
// (kernels/CpuFeatures.h; no fused multiply-add in any: the same values).
template <kernels::CpuLevel>
inline __attribute__((always_inline)) double ComputePlainOf(const double* w, double sign, int T, double* s,
                                                            double* D, double* S, double start)
{
#pragma omp simd
    for (int t = 0; t < T; ++t)
        s[t] = sign * w[t];
#pragma omp simd
    for (int t = 1; t <= T - 2; ++t)
        D[t] = (s[t + 1] - s[t - 1]) * 0.5;
    D[0] = D[1];
    D[T - 1] = D[T - 2];
#pragma omp simd
    for (int t = 2; t <= T - 3; ++t)
        S[t] = (D[t - 1] + D[t - 2] + D[t] + D[t + 1] + D[t + 2]) / 5;
    const double least = chainextremes::Min(S + 2, T - 4, start);
    Edges(S, T);
    return least;
}

QV_CPU_FORMS(double, ComputePlain, ComputePlainOf,
             (const double* w, double sign, int T, double* s, double* D, double* S, double start),
             (w, sign, T, s, D, S, start))

#if defined(__x86_64__)

#define QV_SLOPE_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,fma")))

namespace {

// x / 5 in eight lanes by the fused form; `range` keeps what tells whether
// every x so far lies where that form gives the quotient's bits.
struct DivideByFive {
    // Each x's bits turned left by one (the sign bit last): 2 |x|bits + sign.
    // Among them the largest, and the smallest less 1 (a +0 wraps to the
    // largest number and never counts), are kept per lane.
    __m512i largest, smallestLess1;

    QV_SLOPE_AVX512 DivideByFive() : largest(_mm512_setzero_si512()), smallestLess1(_mm512_set1_epi64(-1)) {}

    QV_SLOPE_AVX512 __m512d operator()(__m512d x)
    {
        const __m512d five = _mm512_set1_pd(5.0), fifth = _mm512_set1_pd(0.2);
        const __m512d q = _mm512_mul_pd(x, fifth);
        const __m512d r = _mm512_fnmadd_pd(q, five, x);
        const __m512i turned = _mm512_rol_epi64(_mm512_castpd_si512(x), 1);
        largest = _mm512_max_epu64(largest, turned);
        smallestLess1 = _mm512_min_epu64(smallestLess1, _mm512_sub_epi64(turned, _mm512_set1_epi64(1)));
        return _mm512_fmadd_pd(r, fifth, q);
    }

    // Whether every x had 2^-1000 <= |x| <= 2^1000 or was +0 (NaN and
    // infinite values are larger than 2^1000 here; -0 and the values below
    // 2^-1000 smaller).
    QV_SLOPE_AVX512 bool Covered() const
    {
        const std::uint64_t low = 2 * std::bit_cast<std::uint64_t>(0x1p-1000) - 1;
        const std::uint64_t high = 2 * std::bit_cast<std::uint64_t>(0x1p1000) + 1;
        return !_mm512_cmpgt_epu64_mask(largest, _mm512_set1_epi64(std::int64_t(high))) &&
               !_mm512_cmplt_epu64_mask(smallestLess1, _mm512_set1_epi64(std::int64_t(low)));
    }
};

}  // namespace

QV_SLOPE_AVX512 double ComputeWide(const double* w, double sign, int T, double* s, double* D, double* S,
                                   double start)
{
    // s and D in one pass: D[t] from sign x w[t +- 1], the values s holds.
    const __m512d sg = _mm512_set1_pd(sign), half = _mm512_set1_pd(0.5);
    s[0] = sign * w[0];
    int t = 1;
    for (; t + 8 <= T - 1; t += 8) {
        _mm512_storeu_pd(s + t, _mm512_mul_pd(sg, _mm512_loadu_pd(w + t)));
        const __m512d next = _mm512_mul_pd(sg, _mm512_loadu_pd(w + t + 1));
        const __m512d last = _mm512_mul_pd(sg, _mm512_loadu_pd(w + t - 1));
        _mm512_storeu_pd(D + t, _mm512_mul_pd(_mm512_sub_pd(next, last), half));
    }
    const int made = t;
    for (; t < T; ++t)
        s[t] = sign * w[t];
    for (t = made; t <= T - 2; ++t)
        D[t] = (s[t + 1] - s[t - 1]) * 0.5;
    D[0] = D[1];
    D[T - 1] = D[T - 2];
    // S and its smallest inner value: each lane a chain of its own, joined
    // as chainextremes' lanes are.
    __m512d lanes = _mm512_set1_pd(start);
    DivideByFive divide;
    t = 2;
    for (; t + 8 <= T - 2; t += 8) {
        __m512d sum = _mm512_add_pd(_mm512_loadu_pd(D + t - 1), _mm512_loadu_pd(D + t - 2));
        sum = _mm512_add_pd(sum, _mm512_loadu_pd(D + t));
        sum = _mm512_add_pd(sum, _mm512_loadu_pd(D + t + 1));
        sum = _mm512_add_pd(sum, _mm512_loadu_pd(D + t + 2));
        const __m512d q = divide(sum);
        lanes = _mm512_min_pd(q, lanes);
        _mm512_storeu_pd(S + t, q);
    }
    const int tail = t;
    for (; t <= T - 3; ++t)
        S[t] = (D[t - 1] + D[t - 2] + D[t] + D[t + 1] + D[t + 2]) / 5;
    double least;
    if (!divide.Covered()) {
        // A value the fused form does not cover: every quotient divided.
        for (t = 2; t < tail; ++t)
            S[t] = (D[t - 1] + D[t - 2] + D[t] + D[t + 1] + D[t + 2]) / 5;
        least = chainextremes::wide::Min(S + 2, T - 4, start);
    } else {
        double held[8];
        _mm512_storeu_pd(held, lanes);
        least = chainextremes::JoinMin(held, 8, S + 2, tail - 2, T - 4, start);
    }
    Edges(S, T);
    return least;
}

#else

double ComputeWide(const double* w, double sign, int T, double* s, double* D, double* S, double start)
{
    return ComputePlain(w, sign, T, s, D, S, start);
}

#endif

double Compute(const double* w, double sign, int T, double* s, double* D, double* S, double start)
{
    return kernels::HasAvx512() ? ComputeWide(w, sign, T, s, D, S, start)
                                : ComputePlain(w, sign, T, s, D, S, start);
}

}  // namespace smoothedderivative
