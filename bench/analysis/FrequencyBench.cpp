// The FFT of the suite against a measured FFTW plan on the same arrays, and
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

void BM_FftRadix2(benchmark::State& state)
{
    const int log2N = int(state.range(0));
    const int n = 1 << log2N;
    std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
    FftScratch scratch(n);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(re.data(), im.data(), n);
        state.ResumeTiming();
        FftRadix2(scratch, re.data(), im.data(), log2N, FFT_FORWARD);
        benchmark::DoNotOptimize(re.data());
    }
}

// A measured split-array plan made on the very arrays it transforms (the
// fastest FFTW offers for this layout), scaled by 1/sqrt(N) as FftRadix2 is.
void BM_FftwMeasuredPlan(benchmark::State& state)
{
    const int log2N = int(state.range(0));
    const int n = 1 << log2N;
    auto* re = static_cast<double*>(fftw_malloc(sizeof(double) * std::size_t(n)));
    auto* im = static_cast<double*>(fftw_malloc(sizeof(double) * std::size_t(n)));
    fftw_iodim dim{n, 1, 1};
    fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_MEASURE);
    const double scale = 1.0 / std::sqrt(double(n));
    for (auto _ : state) {
        state.PauseTiming();
        Fill(re, im, n);
        state.ResumeTiming();
        fftw_execute(plan);
        for (int k = 0; k < n; ++k) {
            re[k] *= scale;
            im[k] *= scale;
        }
        benchmark::DoNotOptimize(re);
    }
    fftw_destroy_plan(plan);
    fftw_free(re);
    fftw_free(im);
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
BENCHMARK(BM_FftwMeasuredPlan)->DenseRange(kMinLog2, MaxLog2())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftFilteredFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 3);
