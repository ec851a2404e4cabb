// The FFT of the suite against FFTW's measured plans for the same input, and
// the filtered copy of a 256 x 256 x 2048 measurement (two transforms per
// pixel) serial and parallel. bench/analysis/fft_numpy.py times the numpy
// equivalent (rfft, mask, irfft, trunc along the frames) in the same run.
#include "BenchSupport.h"

#include "analysis/frequency/FftBandMask.h"
#include "analysis/frequency/FftFilteredData.h"
#include "analysis/frequency/FftRadix2.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Fill(double* re, double* im, int n)
{
    for (int i = 0; i < n; ++i) {
        re[i] = std::sin(i * 0.37) * 1000 + i % 13;
        im[i] = 0;
    }
}

// Every transform is timed back to back on the same arrays, with no pause
// per iteration: pausing and resuming the timer costs more than a short
// transform. Both transforms are scaled by 1/sqrt(N), so repeating one keeps
// the values in range.
void BM_FftRadix2(benchmark::State& state)
{
    const int log2N = int(state.range(0));
    const int n = 1 << log2N;
    std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
    FftScratch scratch(n);
    Fill(re.data(), im.data(), n);
    for (auto _ : state) {
        FftRadix2(scratch, re.data(), im.data(), log2N, FFT_FORWARD);
        benchmark::DoNotOptimize(re.data());
    }
}

// The suite's transform of a real wave (the pixel waves are real): the
// analytic signal, a forward and an inverse transform of the real input.
void BM_FftAnalyticOfReal(benchmark::State& state)
{
    const int log2N = int(state.range(0));
    const int n = 1 << log2N;
    std::vector<double> x(static_cast<std::size_t>(n)), zero(x.size());
    Fill(x.data(), zero.data(), n);
    FftAnalyticSignal analytic(n);
    std::copy(x.begin(), x.end(), analytic.Input());
    for (auto _ : state)
        benchmark::DoNotOptimize(analytic.Run());
}

void ScaleBy(double* v, int count, double scale)
{
    for (int k = 0; k < count; ++k) v[k] *= scale;
}

// FFTW's measured plans for the same transform, scaled as FftRadix2 is: the
// split-array plan on the suite's own layout (0), the interleaved complex
// plan (1), and the real-input plan (2, out of place: n/2 + 1 outputs),
// FFTW's fastest for a real wave.
void BM_FftwMeasuredPlan(benchmark::State& state)
{
    const int log2N = int(state.range(0));
    const int kind = int(state.range(1));
    const int n = 1 << log2N;
    const double scale = 1.0 / std::sqrt(double(n));
    auto* re = static_cast<double*>(fftw_malloc(sizeof(double) * std::size_t(n)));
    auto* im = static_cast<double*>(fftw_malloc(sizeof(double) * std::size_t(n)));
    auto* z = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * std::size_t(n)));
    fftw_plan plan = nullptr;
    if (kind == 0) {
        fftw_iodim dim{n, 1, 1};
        plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_MEASURE);
    } else if (kind == 1) {
        plan = fftw_plan_dft_1d(n, z, z, FFTW_FORWARD, FFTW_MEASURE);
    } else {
        plan = fftw_plan_dft_r2c_1d(n, re, z, FFTW_MEASURE);
    }
    Fill(re, im, n);  // after planning: measuring overwrites the arrays
    for (int k = 0; k < n; ++k) {
        z[k][0] = re[k];
        z[k][1] = 0;
    }
    for (auto _ : state) {
        fftw_execute(plan);
        if (kind == 0) {
            ScaleBy(re, n, scale);
            ScaleBy(im, n, scale);
        } else {
            ScaleBy(&z[0][0], kind == 1 ? 2 * n : n + 2, scale);
        }
        benchmark::DoNotOptimize(re);
        benchmark::DoNotOptimize(z);
    }
    fftw_destroy_plan(plan);
    fftw_free(re);
    fftw_free(im);
    fftw_free(z);
}

const int kMinLog2 = 8;
int MaxLog2() { return benchsupport::SmokeMode() ? 8 : 13; }

struct Frames {
    int n, h, w;
    std::vector<std::int16_t> src, dst;
    std::vector<double> window;
    std::vector<std::int16_t> mask;

    Frames(int n_, int h_, int w_) : n(n_), h(h_), w(w_)
    {
        src.resize(std::size_t(n) * h * w);
        // The formula of fft_numpy.py.
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t x = 0; x < w; ++x)
                    src[std::size_t((k * h + y) * w + x)] =
                        std::int16_t(((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 4001 - 2000);
        dst = src;
        window.resize(std::size_t(n));
        MakeWindowFunction(FFT_WINDOW_HANNING, n, window.data());
        mask.resize(std::size_t(n));
        BuildBandMask(n, 1.0, {{0.0f, 100.0f}}, false, mask.data());
    }
};

Frames& Data()
{
    static Frames data(int(benchsupport::Size(2048, 16)), int(benchsupport::Size(256, 8)),
                       int(benchsupport::Size(256, 8)));
    return data;
}

// threads 0: every core OpenMP offers.
void BM_FftFilteredFrames(benchmark::State& state)
{
    Frames& d = Data();
    const int threads = int(state.range(0));
    for (auto _ : state) {
        FilterPixelsByMask(d.src.data(), d.dst.data(), d.w, d.h, {0, 0, d.w, d.h}, d.n, d.n, d.n,
                           d.window.data(), d.mask.data(), threads);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads ? threads : omp_get_max_threads();
    // The parallel frames must be those of the serial run.
    static std::vector<std::int16_t> serial;
    if (serial.empty()) {
        serial = d.src;
        FilterPixelsByMask(d.src.data(), serial.data(), d.w, d.h, {0, 0, d.w, d.h}, d.n, d.n, d.n,
                           d.window.data(), d.mask.data(), 1);
    }
    state.counters["same_as_serial"] = serial == d.dst ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_FftRadix2)->DenseRange(kMinLog2, MaxLog2())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftAnalyticOfReal)->DenseRange(kMinLog2, MaxLog2())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwMeasuredPlan)
    ->ArgsProduct({benchmark::CreateDenseRange(kMinLog2, MaxLog2(), 1), {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftFilteredFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 3);
