#include "analysis/frequency/PhaseMap.h"

#include "analysis/frequency/FftRadix2.h"
#include "canvas/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "export/AviWriter.h"
#include "kernels/PixelRowWaves.h"
#include "kernels/WaveFilters.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"
#include "processing/WaveChartInfo.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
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

}  // namespace

// Compiled for the baseline processor, AVX2 and AVX-512, the processor
// choosing when the program loads: the lanes' angles may differ in their last
// bits (a fused multiply-add in the wider forms), far inside the margin that
// sends a position near a whole number to the library, so every form gives
// the same indices.
__attribute__((optimize("no-trapping-math"),
               target_clones("arch=x86-64-v4", "avx2", "default"))) void
PhaseIndexRow(const double* re, const double* im, int n, std::uint8_t* index, std::size_t step)
{
    // Whole vectors of fast indices, narrowed to bytes in a second vector
    // loop; the rare ones the library decides are mended after.
    constexpr int kChunk = 256;
    alignas(64) std::int32_t fast[kChunk];
    alignas(64) std::uint8_t chunk[kChunk];
    for (int k0 = 0; k0 < n; k0 += kChunk) {
        const int m = std::min(kChunk, n - k0);
        const double* y = re + k0;
        const double* x = im + k0;
        std::uint8_t* out = step == 1 ? index + k0 : chunk;
#pragma omp simd
        for (int i = 0; i < m; ++i)
            fast[i] = FastPhaseIndex(y[i], x[i]);
        int library = 0;
#pragma omp simd reduction(| : library)
        for (int i = 0; i < m; ++i) {
            out[i] = std::uint8_t(fast[i]);
            library |= fast[i];
        }
        if (library & 256)
            for (int i = 0; i < m; ++i)
                if (fast[i] == 256)
                    out[i] = PhaseIndex(std::atan2(y[i], x[i]));
        if (step != 1)
            for (int i = 0; i < m; ++i)
                index[std::size_t(k0 + i) * step] = chunk[i];
    }
}

namespace {

// Eight rows of n bytes (row i at block + i x n) as n rows of eight:
// out[k x stride + i] = block[i x n + k].
void TransposeEight(const std::uint8_t* block, int n, std::uint8_t* out, std::size_t stride)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= n; k += 8) {
        __m128i r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + std::size_t(i) * std::size_t(n) + std::size_t(k)));
        // Bytes of rows 0-1, 2-3, 4-5, 6-7 in pairs, then fours, then eights.
        const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpacklo_epi8(r[2], r[3]);
        const __m128i a2 = _mm_unpacklo_epi8(r[4], r[5]), a3 = _mm_unpacklo_epi8(r[6], r[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
        const __m128i c[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2),
                              _mm_unpacklo_epi32(b1, b3), _mm_unpackhi_epi32(b1, b3)};
        std::uint8_t* o = out + std::size_t(k) * stride;
        for (int q = 0; q < 4; ++q) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + std::size_t(2 * q) * stride), c[q]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + std::size_t(2 * q + 1) * stride),
                             _mm_unpackhi_epi64(c[q], c[q]));
        }
    }
#endif
    for (; k < n; ++k)
        for (int i = 0; i < 8; ++i)
            out[std::size_t(k) * stride + std::size_t(i)] = block[std::size_t(i) * std::size_t(n) + std::size_t(k)];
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
    const std::int32_t c = wavefilters::TruncD(info.threshold * G / info.imageGain);
    std::int32_t f = wavefilters::TruncD(G);
    if (!info.inverse)
        f = -f;
    const int n = cube.n;
    // The waves are made a part of a row at a time (kPart pixels, 512 KiB
    // at 2048 frames) and used while they are in the cache, instead of a
    // whole row (4 MiB) that each thread writes out and reads back.
    constexpr int kPart = 32;
    const PixelRowWaves rows(frames, background, g, block, cube.waves);
#pragma omp parallel
    {
        PixelRowWaves::Reader reader(rows);
        FftAnalyticSignal analytic(n);
        double* const input = analytic.Input();
        // A row's indices frame by frame, copied to the cube a frame row at a
        // time; made eight pixels at a time, each pixel's indices in a row of
        // `block` first.
        std::vector<std::uint8_t, rm::DefaultInitAllocator<std::uint8_t>> rowIndex(
            std::size_t(n) * std::size_t(W));  // every entry written before it is read
        std::vector<std::uint8_t> block(std::size_t(n) * 8);
        // Rows in runs share their averaging sums: long runs first, single
        // rows at the end, where a run of four would leave the other threads
        // waiting (a row takes about 3 ms of one core here).
#pragma omp for schedule(guided)
        for (int y = 0; y < H; ++y) {
            const std::size_t j0 = std::size_t(y) * std::size_t(W);
            const double* partWaves = nullptr;
            for (int x0 = 0; x0 < W; x0 += 8) {
                const int x1 = std::min(W, x0 + 8);
                const int part0 = x0 - x0 % kPart;
                if (x0 == part0)
                    partWaves = reader.Pixels(y, part0, std::min(W, part0 + kPart));
                const double* blockWaves = partWaves + std::size_t(x0 - part0) * std::size_t(F);
                for (int x = x0; x < x1; ++x) {
                    std::uint8_t* pixelIndex = block.data() + std::size_t(x - x0) * std::size_t(n);
                    const std::size_t j = j0 + std::size_t(x);
                    const double* v = blockWaves + std::size_t(x - x0) * std::size_t(F);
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
                    const double* hilbert = analytic.Run();
                    PhaseIndexRow(input, hilbert, n, pixelIndex, 1);
                    if (wantCsv)
                        cube.framePhases[j] = std::atan2(input[csvFrame], hilbert[csvFrame]);
                }
                if (x1 - x0 == 8) {
                    TransposeEight(block.data(), n, rowIndex.data() + x0, std::size_t(W));
                } else {
                    for (int k = 0; k < n; ++k)
                        for (int x = x0; x < x1; ++x)
                            rowIndex[std::size_t(k) * std::size_t(W) + std::size_t(x)] =
                                block[std::size_t(x - x0) * std::size_t(n) + std::size_t(k)];
                }
            }
            for (int k = 0; k < n; ++k)
                std::copy_n(rowIndex.data() + std::size_t(k) * std::size_t(W), W,
                            cube.index.data() + std::size_t(k) * P + j0);
        }
    }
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
