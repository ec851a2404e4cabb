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

// atan2(y, x) for finite, nonzero x and y, within 4e-8 of the library's
// value: the angle is folded into [0, pi/4] (t = the smaller over the larger
// magnitude) and atan(t) is the odd polynomial of degree 15 of Abramowitz and
// Stegun 4.4.49. Branch-free, so a loop of them runs on vector lanes.
__attribute__((optimize("no-trapping-math"))) inline double FoldedAtan2(double y,
                                                                          double x)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool swap = ay > ax;
    const double t = (swap ? ax : ay) / (swap ? ay : ax);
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
    return y < 0 ? -a : a;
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
    // The index is decided by the fast angle unless its palette position lies
    // within 1e-5 of a whole number (2.5e-7 of angle, over six times the
    // polynomial's error and the rounding of the position's own arithmetic)
    // or an input is zero or not finite; those take the library's atan2.
    // Either way the index equals PhaseIndex(atan2(re, im)).
    constexpr int kChunk = 256;
    double fast[kChunk];
    double fastIndex[kChunk];
    for (int k0 = 0; k0 < n; k0 += kChunk) {
        const int m = std::min(kChunk, n - k0);
        const double* y = re + k0;
        const double* x = im + k0;
#pragma omp simd
        for (int i = 0; i < m; ++i)
            fast[i] = FoldedAtan2(y[i], x[i]);
        // Each test a select of its own: the lanes stay whole vectors.
#pragma omp simd
        for (int i = 0; i < m; ++i) {
            // PhaseIndex's position, in 0.5 .. 255.5 for a usable pair.
            const double a = y[i], b = x[i];
            const double v = (fast[i] + 3.14159265) * (255 / 6.2831853) + 0.5;
            const bool inRange = (v >= 0.5) & (v <= 256.0);  // not a number: 0
            const double held = inRange ? v : 0.0;
            const double whole = std::trunc(held);
            const double frac = held - whole;
            const double top = whole >= 255 ? 255.0 : whole;
            // The index, or 256 where the library decides: a position within
            // 1e-5 of a whole number, an input that is zero or not finite.
            double r = top >= 1 ? top : 0.0;
            r = frac > 1e-5 ? r : 256.0;
            r = frac < 1 - 1e-5 ? r : 256.0;
            r = std::fabs(a) <= 1.7976931348623157e308 ? r : 256.0;
            r = std::fabs(b) <= 1.7976931348623157e308 ? r : 256.0;
            r = a != 0 ? r : 256.0;
            r = b != 0 ? r : 256.0;
            fastIndex[i] = r;
        }
        for (int i = 0; i < m; ++i)
            index[std::size_t(k0 + i) * step] = fastIndex[i] < 256.0
                                                    ? std::uint8_t(fastIndex[i])
                                                    : PhaseIndex(std::atan2(y[i], x[i]));
    }
}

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
    // The waves are made a pixel row at a time and used while in the cache.
    const PixelRowWaves rows(frames, background, g, block, cube.waves);
#pragma omp parallel
    {
        PixelRowWaves::Reader reader(rows);
        FftAnalyticSignal analytic(n);
        double* const input = analytic.Input();
        // A row's indices frame by frame, copied to the cube a frame row at a time.
        std::vector<std::uint8_t> rowIndex(std::size_t(n) * std::size_t(W));
        // Rows in runs of four share their averaging sums.
#pragma omp for schedule(dynamic, 4)
        for (int y = 0; y < H; ++y) {
            const double* rowWaves = reader.Row(y);
            const std::size_t j0 = std::size_t(y) * std::size_t(W);
            for (int x = 0; x < W; ++x) {
                const std::size_t j = j0 + std::size_t(x);
                const double* v = rowWaves + std::size_t(x) * std::size_t(F);
                bool active = false;
                for (int k = std::max(S, 0); k < E && k < F && !active; ++k) {
                    const std::int32_t level = wavefilters::TruncD(f * v[k] / 32);
                    active = level >= c || level <= -c;
                }
                if (!active) {
                    for (int k = 0; k < n; ++k)
                        rowIndex[std::size_t(k) * std::size_t(W) + std::size_t(x)] = 0;
                    continue;
                }
                cube.active[j] = 1;
                // The input (the analytic signal's real part): v[k] below E, then zeros.
                const int given = std::min({E, F, n});
                std::copy_n(v, std::max(given, 0), input);
                std::fill(input + std::max(given, 0), input + n, 0.0);
                const double* hilbert = analytic.Run();
                PhaseIndexRow(input, hilbert, n, rowIndex.data() + x, std::size_t(W));
                if (wantCsv)
                    cube.framePhases[j] = std::atan2(input[csvFrame], hilbert[csvFrame]);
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
