#include "analysis/frequency/PhaseMap.h"

#include "analysis/frequency/FftRadix2.h"
#include "canvas/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "export/AviWriter.h"
#include "kernels/CpuFeatures.h"
#include "kernels/PixelRowWaves.h"
#include "kernels/WaveFilters.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "processing/WaveChartInfo.h"

#include <algorithm>
#include <memory>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

int PhaseMapFftSize(int startFrame, int endFrame)
{
    const std::int64_t a = std::int64_t(endFrame) - startFrame + 1;
    if (a < 1)
        return 0;
    return 1 << FftLog2Ceil(a);
}

void AnalyticSignal(const std::vector<double>& input, int log2N, std::vector<double>& re,
                    std::vector<double>& im)
{
    const int n = 1 << log2N;
    FftAnalyticSignal analytic(n);
    double* x = analytic.Input();
    const std::size_t given = std::min<std::size_t>(input.size(), std::size_t(n));
    std::copy_n(input.begin(), given, x);
    std::fill(x + given, x + n, 0.0);
    const double* h = analytic.Run();
    re.assign(x, x + n);
    im.assign(h, h + n);
}

PixelPhase ComputePixelPhase(const std::vector<double>& values, int S, int E, int n)
{
    PixelPhase out;
    if (n < 2)
        return out;
    std::vector<double> input(std::size_t(n), 0.0);
    double largest = 0, smallest = 32767;
    for (int i = 0; i < n; ++i) {
        const std::int64_t f = std::int64_t(S) + i;
        if (f < E && std::size_t(f) < values.size()) {
            input[std::size_t(i)] = values[std::size_t(f)];
            largest = std::max(largest, values[std::size_t(f)]);
            smallest = std::min(smallest, values[std::size_t(f)]);
        }
    }
    out.plotScale = std::max(largest, std::abs(smallest));
    AnalyticSignal(input, FftLog2Floor(n), out.re, out.im);
    return out;
}

RmInfoBlock PhaseBlock(const RmInfoBlock& info)
{
    RmInfoBlock b = processing::PlainWaveChartInfo(info);
    b.thresholdLine = 1;  // the phase chart shows its threshold line
    return b;
}

std::uint8_t PhaseIndex(double phase)
{
    const double v = (phase + 3.14159265) * 255 / 6.2831853 + 0.5;
    // trunc and the hold within 0..255 in one conversion (a library call
    // for trunc would cost more than the rest of the pixel's work).
    if (!(v >= 1))
        return 0;  // below 1, and not a number
    if (v >= 255)
        return 255;
    return std::uint8_t(int(v));
}

namespace {

// The palette index of atan2(y, x) as PhaseIndex gives it, or 256 where the
// library must decide: the fast angle (within 4e-8 of the library's: folded
// into [0, pi/4], t = the smaller over the larger magnitude, atan(t) the odd
// polynomial of degree 15 of Abramowitz and Stegun 4.4.49) places the
// palette position; it decides unless the position lies within 1e-5 of a
// whole number (2.5e-7 of angle, over six times the polynomial's error and
// the rounding of the position's own arithmetic) or an input is zero or not
// finite. The angle lies in -pi .. pi, so the position lies in 0.4999998 ..
// 255.5000002 and its whole part is the index, held in 0 .. 255 as
// PhaseIndex holds it. Branch-free, so a loop of them runs on vector lanes.
__attribute__((optimize("no-trapping-math"))) inline int FastPhaseIndex(double y, double x)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool swap = ay > ax;
    const double small = swap ? ax : ay, large = swap ? ay : ax;
    const double t = small / large;
    const double t2 = t * t;
    double s = -0.0040540580;
    s = 0.0218612288 + t2 * s;
    s = -0.0559098861 + t2 * s;
    s = 0.0964200441 + t2 * s;
    s = -0.1390853351 + t2 * s;
    s = 0.1994653599 + t2 * s;
    s = -0.3332985605 + t2 * s;
    s = 0.9999993329 + t2 * s;
    double a = t * s;
    a = swap ? 1.5707963267948966 - a : a;
    a = x < 0 ? 3.141592653589793 - a : a;
    a = y < 0 ? -a : a;
    const double v = (a + 3.14159265) * (255 / 6.2831853) + 0.5;
    const double whole = std::trunc(v);
    const double frac = v - whole;
    // Zero and infinite inputs fail the first two tests, not-a-number all four.
    const bool decided = (small > 0) & (large <= 1.7976931348623157e308) & (frac > 1e-5) &
                         (frac < 1 - 1e-5);
    return int(decided ? whole : 256.0);
}

// Whole vectors of fast indices, fast[i] = FastPhaseIndex(y[i], x[i]) for
// i = 0 .. m - 1, narrowed to bytes out[i] in a second vector loop; the
// returned bits hold 256 where the library must decide an index.
// Compiled for the baseline processor, AVX2 and AVX-512, the processor
// choosing when the program loads: the lanes' angles may differ in their last
// bits (a fused multiply-add in the wider forms), far inside the margin that
// sends a position near a whole number to the library, so every form gives
// the same indices.
__attribute__((optimize("no-trapping-math"), target_clones("arch=x86-64-v4", "avx2", "default"))) int
FastPhaseIndices(const double* y, const double* x, int m, std::int32_t* fast, std::uint8_t* out)
{
#pragma omp simd
    for (int i = 0; i < m; ++i)
        fast[i] = FastPhaseIndex(y[i], x[i]);
    int library = 0;
#pragma omp simd reduction(| : library)
    for (int i = 0; i < m; ++i) {
        out[i] = std::uint8_t(fast[i]);
        library |= fast[i];
    }
    return library;
}

#if defined(__x86_64__)
// GCC 12 takes the intrinsics' deliberately undefined pass-through operands
// for uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define QV_PHASE_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

// Sixteen samples' values as floats (round to nearest).
QV_PHASE_AVX512 inline __m512 SixteenAsFloat(const double* p)
{
    const __m256 lo = _mm512_cvtpd_ps(_mm512_loadu_pd(p));
    const __m256 hi = _mm512_cvtpd_ps(_mm512_loadu_pd(p + 8));
    return _mm512_insertf32x8(_mm512_castps256_ps512(lo), hi, 1);
}

// The palette indices of sixteen samples in single precision, the lanes the
// library must decide cleared in `decided`. The angle is FastPhaseIndex's
// (the same fold and polynomial) on the values rounded to float, so it is
// further from the library's; its error bound, with u = 2^-24:
// - the values rounded to float (both within the normal float range, as
//   `decided` asks) and the ratio t of the smaller magnitude to the larger
//   rounded: t within 3u t <= 1.8e-7 of the exact ratio, and atan's slope is
//   at most 1;
// - the polynomial's own error (under 4e-8 on [0, 1], and on the ratios up
//   to 1 + 2u that rounding leaves where the magnitudes are nearly equal),
//   its coefficients rounded to float (at most u x the sum of their sizes,
//   1.85u), t^2 rounded (at most 2u: the sum of k |c_k|), and eight rounded
//   Horner steps and the last product (each at most u x the partial sum,
//   below 1.85: at most 16u): together below 20u + 4e-8 = 1.3e-6;
// - pi/2 - a and pi - a with pi/2 and pi rounded to float: at most
//   4.4e-8 + 6e-8 and 8.8e-8 + 1.2e-7;
// so the angle is within 1.6e-6 of the exact one, 6.5e-5 of palette
// position (255 / 6.2831853 = 40.6 positions a radian); the position's own
// arithmetic (its factor and offset rounded, one rounded fused
// multiply-add, each at most 7.7e-6 below 256) adds 2.3e-5, and the
// library's angle and PhaseIndex's double arithmetic differ from the exact
// values by under 1e-12. A position farther than 1/4096 (2.4e-4, over 2.5
// times the 8.8e-5) from a whole number thus has the library's index as
// its whole part; nearer ones, zeros, values outside the normal float range
// and NaN go to the library.
QV_PHASE_AVX512 inline __m128i SixteenIndices(__m512 y, __m512 x, __mmask16& decided)
{
    const __m512 magnitude = _mm512_castsi512_ps(_mm512_set1_epi32(0x7fffffff));
    const __m512 ax = _mm512_and_ps(x, magnitude), ay = _mm512_and_ps(y, magnitude);
    const __mmask16 swap = _mm512_cmp_ps_mask(ay, ax, _CMP_GT_OQ);
    const __m512 small = _mm512_min_ps(ax, ay), large = _mm512_max_ps(ax, ay);
    const __m512 t = _mm512_div_ps(small, large);
    const __m512 t2 = _mm512_mul_ps(t, t);
    __m512 s = _mm512_set1_ps(-0.0040540580f);
    s = _mm512_fmadd_ps(t2, s, _mm512_set1_ps(0.0218612288f));
    s = _mm512_fmadd_ps(t2, s, _mm512_set1_ps(-0.0559098861f));
    s = _mm512_fmadd_ps(t2, s, _mm512_set1_ps(0.0964200441f));
    s = _mm512_fmadd_ps(t2, s, _mm512_set1_ps(-0.1390853351f));
    s = _mm512_fmadd_ps(t2, s, _mm512_set1_ps(0.1994653599f));
    s = _mm512_fmadd_ps(t2, s, _mm512_set1_ps(-0.3332985605f));
    s = _mm512_fmadd_ps(t2, s, _mm512_set1_ps(0.9999993329f));
    __m512 a = _mm512_mul_ps(t, s);
    a = _mm512_mask_sub_ps(a, swap, _mm512_set1_ps(1.5707963267948966f), a);
    const __mmask16 xNegative = _mm512_cmp_ps_mask(x, _mm512_setzero_ps(), _CMP_LT_OQ);
    a = _mm512_mask_sub_ps(a, xNegative, _mm512_set1_ps(3.141592653589793f), a);
    const __mmask16 yNegative = _mm512_cmp_ps_mask(y, _mm512_setzero_ps(), _CMP_LT_OQ);
    a = _mm512_mask_sub_ps(a, yNegative, _mm512_setzero_ps(), a);
    const __m512 v = _mm512_fmadd_ps(a, _mm512_set1_ps(float(255 / 6.2831853)),
                                     _mm512_set1_ps(float(3.14159265 * (255 / 6.2831853) + 0.5)));
    const __m512 whole = _mm512_roundscale_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512 frac = _mm512_sub_ps(v, whole);
    constexpr float kMargin = 1.0f / 4096;
    // Both magnitudes finite (not NaN either: the minimum and maximum would
    // pass a NaN over), the smaller at least the least normal float (neither
    // zero nor subnormal), the position not near a whole number.
    const __m512 largest = _mm512_set1_ps(3.40282347e38f);
    __mmask16 ok = _mm512_cmp_ps_mask(ax, largest, _CMP_LE_OQ);
    ok = _mm512_mask_cmp_ps_mask(ok, ay, largest, _CMP_LE_OQ);
    ok = _mm512_mask_cmp_ps_mask(ok, small, _mm512_set1_ps(1.17549435e-38f), _CMP_GE_OQ);
    ok = _mm512_mask_cmp_ps_mask(ok, frac, _mm512_set1_ps(kMargin), _CMP_GT_OQ);
    ok = _mm512_mask_cmp_ps_mask(ok, frac, _mm512_set1_ps(1 - kMargin), _CMP_LT_OQ);
    decided = ok;
    return _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(whole));
}

// out[i] for i = 0 .. m - 1 (m <= 256) in whole groups of sixteen, two
// groups at a time where they are there, for the processor to overlap;
// returns how many it made. The lanes the library decides are noted and
// mended after the vector loop, which so calls nothing and keeps its
// constants in registers.
QV_PHASE_AVX512 int PhaseIndicesAvx512(const double* y, const double* x, int m, std::uint8_t* out)
{
    std::uint16_t undecided[16];
    std::uint16_t any = 0;
    int i = 0;
    for (; i + 32 <= m; i += 32) {
        __mmask16 d0, d1;
        const __m128i a = SixteenIndices(SixteenAsFloat(y + i), SixteenAsFloat(x + i), d0);
        const __m128i b = SixteenIndices(SixteenAsFloat(y + i + 16), SixteenAsFloat(x + i + 16), d1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), b);
        undecided[i / 16] = std::uint16_t(~d0);
        undecided[i / 16 + 1] = std::uint16_t(~d1);
        any |= std::uint16_t(~d0 | ~d1);
    }
    for (; i + 16 <= m; i += 16) {
        __mmask16 d;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         SixteenIndices(SixteenAsFloat(y + i), SixteenAsFloat(x + i), d));
        undecided[i / 16] = std::uint16_t(~d);
        any |= std::uint16_t(~d);
    }
    if (any != 0)
        for (int g = 0; g < i / 16; ++g)
            for (std::uint32_t left = undecided[g]; left != 0; left &= left - 1) {
                const int j = g * 16 + __builtin_ctz(left);
                out[j] = PhaseIndex(std::atan2(y[j], x[j]));
            }
    return i;
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void PhaseIndexRow(const double* re, const double* im, int n, std::uint8_t* index, std::size_t step)
{
#if defined(__x86_64__)
    const bool avx512 = kernels::HasAvx512();
#else
    const bool avx512 = false;
#endif
    constexpr int kChunk = 256;
    alignas(64) std::int32_t fast[kChunk];
    alignas(64) std::uint8_t chunk[kChunk];
    for (int k0 = 0; k0 < n; k0 += kChunk) {
        const int m = std::min(kChunk, n - k0);
        const double* y = re + k0;
        const double* x = im + k0;
        std::uint8_t* out = step == 1 ? index + k0 : chunk;
        int done = 0;
#if defined(__x86_64__)
        if (avx512)
            done = PhaseIndicesAvx512(y, x, m, out);
#endif
        // The rest (all of it without AVX-512) in double precision; the
        // rare ones the library decides are mended after.
        if (done < m) {
            const int library = FastPhaseIndices(y + done, x + done, m - done, fast, out + done);
            if (library & 256)
                for (int i = 0; i < m - done; ++i)
                    if (fast[i] == 256)
                        out[done + i] = PhaseIndex(std::atan2(y[done + i], x[done + i]));
        }
        if (step != 1)
            for (int i = 0; i < m; ++i)
                index[std::size_t(k0 + i) * step] = chunk[i];
    }
}

namespace {

#if defined(__SSE2__)
// Eight rows of eight bytes (row i at in + i x rowStride) turned: c[q] holds
// out row 2q in its low half, out row 2q + 1 in its high half.
inline void TurnEightByEight(const std::uint8_t* in, std::size_t rowStride, __m128i c[4])
{
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + std::size_t(i) * rowStride));
    // Bytes of rows 0-1, 2-3, 4-5, 6-7 in pairs, then fours, then eights.
    const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i a2 = _mm_unpacklo_epi8(r[4], r[5]), a3 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    c[0] = _mm_unpacklo_epi32(b0, b2);
    c[1] = _mm_unpackhi_epi32(b0, b2);
    c[2] = _mm_unpacklo_epi32(b1, b3);
    c[3] = _mm_unpackhi_epi32(b1, b3);
}
#endif

// `width` rows of n bytes (row i at block + i x n) as n rows of `width`:
// out[k x stride + i] = block[i x n + k]. Eight k at a time, for all rows:
// sixteen rows at a time into one 16-byte store per out row, then eight,
// then one by one.
void TransposePart(const std::uint8_t* block, int n, int width, std::uint8_t* out,
                   std::size_t stride)
{
    const std::size_t N = std::size_t(n);
    int k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= n; k += 8) {
        std::uint8_t* o = out + std::size_t(k) * stride;
        int i0 = 0;
        for (; i0 + 16 <= width; i0 += 16) {
            __m128i lo[4], hi[4];
            TurnEightByEight(block + std::size_t(i0) * N + std::size_t(k), N, lo);
            TurnEightByEight(block + std::size_t(i0 + 8) * N + std::size_t(k), N, hi);
            for (int q = 0; q < 4; ++q) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + std::size_t(2 * q) * stride + std::size_t(i0)),
                                 _mm_unpacklo_epi64(lo[q], hi[q]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + std::size_t(2 * q + 1) * stride + std::size_t(i0)),
                                 _mm_unpackhi_epi64(lo[q], hi[q]));
            }
        }
        for (; i0 + 8 <= width; i0 += 8) {
            __m128i c[4];
            TurnEightByEight(block + std::size_t(i0) * N + std::size_t(k), N, c);
            for (int q = 0; q < 4; ++q) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + std::size_t(2 * q) * stride + std::size_t(i0)), c[q]);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + std::size_t(2 * q + 1) * stride + std::size_t(i0)),
                                 _mm_unpackhi_epi64(c[q], c[q]));
            }
        }
        for (int q = 0; q < 8; ++q)
            for (int i = i0; i < width; ++i)
                o[std::size_t(q) * stride + std::size_t(i)] = block[std::size_t(i) * N + std::size_t(k + q)];
    }
#endif
    for (; k < n; ++k)
        for (int i = 0; i < width; ++i)
            out[std::size_t(k) * stride + std::size_t(i)] = block[std::size_t(i) * N + std::size_t(k)];
}

}  // namespace

void ComputePhaseCube(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& g, const RmInfoBlock& block, const RmInfoBlock& info,
                      double G, PhaseCube& cube, int csvFrame)
{
    const int W = std::max<int>(0, g.roiWidth), H = std::max<int>(0, g.roiHeight);
    const int F = g.frameCount;
    const int S = block.startFrame, E = block.endFrame;
    cube.n = PhaseMapFftSize(S, E);
    cube.width = W;
    cube.height = H;
    const std::size_t P = std::size_t(W) * std::size_t(H);
    const std::size_t cubeSize = std::size_t(std::max(cube.n, 0)) * P;
    // With transforms every index is written below (zeros for the pixels
    // that are not active): a cube of the right size is reused as it is.
    const bool transformed = cube.n >= 2 && info.imageGain != 0;
    // The transforms' plans first, while the cube does not take the memory.
    if (transformed)
        FftPrepareRealPlans(cube.n);
    if (!transformed) {
        cube.index.assign(cubeSize, 0);
    } else if (cube.index.size() != cubeSize) {
        decltype(cube.index)().swap(cube.index);  // nothing old is copied
        cube.index.resize(cubeSize);
        platform::AdviseHugePages(cube.index.data(), cubeSize);
    }
    cube.active.assign(P, 0);
    cube.framePhases.clear();
    const bool wantCsv = csvFrame >= 0 && csvFrame < cube.n;
    if (wantCsv)
        cube.framePhases.assign(P, 0.0);
    // One frame (N = 1) or no gain: nothing is transformed, every pixel stays black.
    if (!transformed)
        return;
    // Held in 64 bits: a scale at the end of the range saturates at
    // INT32_MIN, whose opposite int32 has not.
    const std::int64_t c = wavefilters::TruncD(info.threshold * G / info.imageGain);
    std::int64_t f = wavefilters::TruncD(G);
    if (!info.inverse)
        f = -f;
    const int n = cube.n;
    // The waves are made a part of a row at a time (kPart pixels, 512 KiB
    // at 2048 frames) and used while they are in the cache, instead of a
    // whole row (4 MiB) that each thread writes out and reads back.
    constexpr int kPart = 32;
    const PixelRowWaves rows(frames, background, g, block, cube.waves);
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(P), double(n) * platform::kNsPerSampleTransformed))
    {
        std::unique_ptr<PixelRowWaves::Reader> reader;
        std::unique_ptr<FftAnalyticSignal> analytic;
        double* input = nullptr;
        // A part's indices, pixel by pixel (`n` bytes each), turned into the
        // row's indices frame by frame, which go into the cube a whole frame
        // row at a time (written straight into the cube, each part's bytes
        // of a frame row cost a read of its cache line from memory first).
        std::vector<std::uint8_t> block;
        std::vector<std::uint8_t, rm::DefaultInitAllocator<std::uint8_t>> rowIndex;
        guard.Run([&] {
            reader = std::make_unique<PixelRowWaves::Reader>(rows);
            analytic = std::make_unique<FftAnalyticSignal>(n);
            input = analytic->Input();
            block.resize(std::size_t(n) * kPart);
            rowIndex.resize(std::size_t(n) * std::size_t(W));  // every entry written before it is read
        });
        const auto row = [&](int y) {
            const std::size_t j0 = std::size_t(y) * std::size_t(W);
            for (int part0 = 0; part0 < W; part0 += kPart) {
                const int part1 = std::min(W, part0 + kPart);
                const double* partWaves = reader->Pixels(y, part0, part1);
                for (int x = part0; x < part1; ++x) {
                    std::uint8_t* pixelIndex = block.data() + std::size_t(x - part0) * std::size_t(n);
                    const std::size_t j = j0 + std::size_t(x);
                    const double* v = partWaves + std::size_t(x - part0) * std::size_t(F);
                    bool active = false;
                    for (int k = std::max(S, 0); k < E && k < F && !active; ++k) {
                        const std::int32_t level = wavefilters::TruncD(f * v[k] / 32);
                        active = level >= c || level <= -c;
                    }
                    if (!active) {
                        std::fill_n(pixelIndex, n, std::uint8_t(0));
                        continue;
                    }
                    cube.active[j] = 1;
                    // The input (the analytic signal's real part): v[k] below E, then zeros.
                    const int given = std::max(std::min({E, F, n}), 0);
                    std::copy_n(v, given, input);
                    std::fill(input + given, input + n, 0.0);
                    const double* hilbert = analytic->Run();
                    PhaseIndexRow(input, hilbert, n, pixelIndex, 1);
                    if (wantCsv)
                        cube.framePhases[j] = std::atan2(input[csvFrame], hilbert[csvFrame]);
                }
                TransposePart(block.data(), n, part1 - part0, rowIndex.data() + part0, std::size_t(W));
            }
            for (int k = 0; k < n; ++k)
                std::copy_n(rowIndex.data() + std::size_t(k) * std::size_t(W), W,
                            cube.index.data() + std::size_t(k) * P + j0);
        };
        // Rows that share nothing (no averaging, or waves kept whole) are
        // handed out one at a time: a thread held up (by the system, or
        // starting late) keeps at most one row back. With averaging, rows
        // in runs share their column sums: long runs first, single rows at
        // the end (a row takes about 3 ms of one core here).
        if (!rows.RowWise() || rows.Radius() == 0) {
#pragma omp for schedule(dynamic, 1)
            for (int y = 0; y < H; ++y)
                guard.Run([&] { row(y); });
        } else {
#pragma omp for schedule(guided)
            for (int y = 0; y < H; ++y)
                guard.Run([&] { row(y); });
        }
    }
    guard.Rethrow();
}

void RenderPhaseFrame(const PhaseCube& cube, int k, const ColorTable& palette, DibBuffer& image)
{
    const int W = cube.width, H = cube.height;
    image.Resize(W, H);
    if (k < 0 || k >= cube.n)
        return;
    const std::size_t P = std::size_t(W) * std::size_t(H);
    for (int i = 0; i < H; ++i) {
        std::uint8_t* row = image.Row(H - 1 - i);
        for (int x = 0; x < W; ++x) {
            const std::size_t j = std::size_t(i) * W + x;
            std::uint8_t* px = row + std::size_t(x) * 3;
            if (!cube.active[j]) {
                px[0] = px[1] = px[2] = 0;
                continue;
            }
            const std::uint8_t* e = palette.Entry(cube.index[std::size_t(k) * P + j]);
            px[0] = e[0];
            px[1] = e[1];
            px[2] = e[2];
        }
    }
}

bool WritePhaseAvi(const PhaseCube& cube, const ColorTable& palette, const std::string& path,
                   const std::string& encoder)
{
    exporting::AviCompression compression;
    compression.encoder = encoder;
    return WritePhaseAvi(cube, palette, path, compression);
}

bool WritePhaseAvi(const PhaseCube& cube, const ColorTable& palette, const std::string& path,
                   const exporting::AviCompression& compression)
{
    static constexpr const char* kMessages[5] = {
        "Error[VIEW 160]: AVI(24bpp) file open Error!",
        "Error[VIEW 161]: AVI(24bpp) file create stream Error!",
        "Error[VIEW 162]: AVI(24bpp) make compress stream Error!",
        "Error[VIEW 163]: AVI(24bpp) stream set format Error!",
        "Error[VIEW 164]: AVI(24bpp) stream write Error!"};
    using exporting::AviWriter;
    auto fail = [](AviWriter::Stage s) {
        const int i = s == AviWriter::Stage::Open             ? 0
                      : s == AviWriter::Stage::CreateStream   ? 1
                      : s == AviWriter::Stage::MakeCompressed ? 2
                      : s == AviWriter::Stage::SetFormat      ? 3
                                                              : 4;
        msg::Report(kMessages[i]);
        return false;
    };
    AviWriter writer;
    if (!writer.Open(path, cube.width, cube.height, 24, 10, compression))
        return fail(writer.Failed());
    DibBuffer image;
    for (int k = 0; k < cube.n; ++k) {
        RenderPhaseFrame(cube, k, palette, image);
        if (!writer.WriteFrame(image.Data()))
            return fail(writer.Failed());
    }
    return writer.Close() || fail(AviWriter::Stage::Write);
}
