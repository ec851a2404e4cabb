// The dominant-frequency map (averaging radius 0 and 5), the phase map and
// the correlation map (3 references) of a 256 x 256 x 2048 measurement, in
// parallel; bench/analysis/maps_numpy.py times the numpy and scipy
// equivalents in the same run. Each benchmark also checks that its result
// is the one of a single thread.
#include "BenchSupport.h"

#include "analysis/frequency/CorrelationMap.h"
#include "analysis/frequency/DfMap.h"
#include "analysis/frequency/FftRadix2.h"
#include "analysis/frequency/PhaseMap.h"
#include "data/RmRecords.h"
#include "kernels/PixelRowWaves.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct MapData {
    int n, h, w;
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;

    MapData(int n_, int h_, int w_) : n(n_), h(h_), w(w_)
    {
        g.width = g.roiWidth = std::int16_t(w);
        g.height = g.roiHeight = std::int16_t(h);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1.0f;
        g.samplingTime = 1.0f;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.imageGain = 32;
        info.inverse = 1;
        info.displayBase = 0;
        info.threshold = 1;
        info.filterMode = 1;
        info.waveGain = 32;
        info.monitorGain = 10;
        frames.resize(std::size_t(n) * h * w);
        // The formula of maps_numpy.py: a sine of 1 + (x + y) % 7 cycles plus noise.
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t x = 0; x < w; ++x)
                    frames[std::size_t((k * h + y) * w + x)] = std::int16_t(
                        std::lround(500 * std::sin(2 * M_PI * double((1 + (x + y) % 7) * k) / n)) +
                        ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 201 - 100);
        background.assign(std::size_t(h) * w, 1000);
    }
};

MapData& Data()
{
    static MapData data(int(benchsupport::Size(2048, 16)), int(benchsupport::Size(256, 12)),
                        int(benchsupport::Size(256, 12)));
    return data;
}

template <typename Run, typename Result>
void CheckSerial(benchmark::State& state, Run run, const Result& parallel)
{
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const Result serial = run();
    omp_set_num_threads(threads);
    state.counters["same_as_serial"] = serial == parallel ? 1 : 0;
    state.counters["threads"] = threads;
}

void BM_DfRiMap(benchmark::State& state)
{
    MapData& d = Data();
    RmInfoBlock info = d.info;
    info.spatialRadius = std::int32_t(state.range(0));
    // The window keeps its maps (and their work buffer) between runs.
    DfRiMaps m;
    auto run = [&] {
        ComputeDfRiMaps(d.frames.data(), d.background.data(), d.g, info, m);
        return std::make_pair(m.df, m.ri);
    };
    std::pair<std::vector<double>, std::vector<double>> last;
    for (auto _ : state)
        last = run();
    CheckSerial(state, run, last);
}

void BM_PhaseMap(benchmark::State& state)
{
    MapData& d = Data();
    const RmInfoBlock block = PhaseBlock(d.info);
    PhaseCube cube;
    auto run = [&] {
        ComputePhaseCube(d.frames.data(), d.background.data(), d.g, block, d.info, 32.0, cube);
        return std::vector<std::uint8_t>(cube.index.begin(), cube.index.end());
    };
    // Only the map is timed: the cube's indices (n x H x W bytes) are copied
    // for the serial check after the timing.
    for (auto _ : state) {
        ComputePhaseCube(d.frames.data(), d.background.data(), d.g, block, d.info, 32.0, cube);
        benchmark::DoNotOptimize(cube.index.data());
    }
    const std::vector<std::uint8_t> last(cube.index.begin(), cube.index.end());
    CheckSerial(state, run, last);
}

// The map as the phase window makes it: a new cube every time (the pixels'
// waves' buffer kept), so the cube's 134 MB are fresh memory in every run.
void BM_PhaseMapNewCube(benchmark::State& state)
{
    MapData& d = Data();
    const RmInfoBlock block = PhaseBlock(d.info);
    std::vector<double> waves;
    for (auto _ : state) {
        PhaseCube cube;
        cube.waves.swap(waves);
        ComputePhaseCube(d.frames.data(), d.background.data(), d.g, block, d.info, 32.0, cube);
        benchmark::DoNotOptimize(cube.index.data());
        waves.swap(cube.waves);
        state.PauseTiming();  // the old cube's memory given back untimed
        cube = PhaseCube();
        state.ResumeTiming();
    }
}

void BM_CorrelationMap(benchmark::State& state)
{
    MapData& d = Data();
    const RmInfoBlock block = CorrelationBlock(d.info);
    std::vector<std::vector<double>> refs;
    for (auto [x, y] : {std::pair{d.w / 2, d.h / 2}, std::pair{1, 1}, std::pair{d.w - 2, d.h - 2}}) {
        std::vector<double> v(static_cast<std::size_t>(d.n));
        for (int k = 0; k < d.n; ++k)
            v[std::size_t(k)] = d.frames[(std::size_t(k) * d.h + y) * d.w + x];
        refs.push_back(v);
    }
    std::vector<double> work;
    auto run = [&] {
        return ComputeCorrelationMaps(d.frames.data(), d.background.data(), d.g, block, refs, 0,
                                      d.n - 1, &work);
    };
    std::vector<std::vector<std::int32_t>> last;
    for (auto _ : state)
        last = run();
    CheckSerial(state, run, last);
}

// The phase map's pixel waves alone (its settings, every ROI row in
// parallel, rows handed out as the map hands them out): arg 0 a whole row
// pixel-major at a time (PixelRowWaves::Reader::Row, 4 MiB a row here),
// otherwise parts of that many pixels (Reader::Pixels; the map reads 32).
void BM_PhaseRowWaves(benchmark::State& state)
{
    MapData& d = Data();
    const RmInfoBlock block = PhaseBlock(d.info);
    const int part = int(state.range(0));
    std::vector<double> store;
    const PixelRowWaves rows(d.frames.data(), d.background.data(), d.g, block, store);
    for (auto _ : state) {
#pragma omp parallel
        {
            PixelRowWaves::Reader reader(rows);
#pragma omp for schedule(guided)
            for (int y = 0; y < d.h; ++y) {
                if (part == 0) {
                    benchmark::DoNotOptimize(reader.Row(y)[0]);
                    continue;
                }
                for (int x0 = 0; x0 < d.w; x0 += part)
                    benchmark::DoNotOptimize(reader.Pixels(y, x0, std::min(d.w, x0 + part))[0]);
            }
        }
    }
}

// The transforms inside the phase map alone: per pixel of the 256 x 256 ROI
// the analytic signal of N = 2048 real samples (a real forward transform,
// the spectrum times -i, a real inverse transform), in parallel, through the
// suite's FftAnalyticSignal (arg 0: FFTW's estimated plans, what the map
// runs) and through FFTW_PATIENT plans for the same job (arg 1: the fastest
// plans FFTW finds on this machine, whose choice may change from run to run),
// for the transforms' share of the phase map and their floor.
void BM_PhaseTransforms(benchmark::State& state)
{
    MapData& d = Data();
    const bool measured = state.range(0) == 1;
    const int n = d.n;
    const int pixels = d.w * d.h;
    // The transforms take the same time whatever the values: one wave for all.
    std::vector<double> wave(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) wave[std::size_t(k)] = d.frames[std::size_t(k) * std::size_t(pixels)];
    // The measured plans, made once before the timing and run on each
    // thread's arrays (of the planning arrays' alignment).
    fftw_plan forward = nullptr, inverse = nullptr;
    if (measured) {
        double* real = fftw_alloc_real(std::size_t(n));
        double* out = fftw_alloc_real(std::size_t(n));
        fftw_complex* half = fftw_alloc_complex(std::size_t(n / 2 + 1));
        forward = fftw_plan_dft_r2c_1d(n, real, half, FFTW_PATIENT);
        inverse = fftw_plan_dft_c2r_1d(n, half, out, FFTW_PATIENT);
        fftw_free(real);
        fftw_free(out);
        fftw_free(half);
    }
    const double scale = 1.0 / double(n);
    for (auto _ : state) {
#pragma omp parallel
        {
            if (measured) {
                double* real = fftw_alloc_real(std::size_t(n));
                double* out = fftw_alloc_real(std::size_t(n));
                fftw_complex* half = fftw_alloc_complex(std::size_t(n / 2 + 1));
#pragma omp for schedule(dynamic, 256)
                for (int p = 0; p < pixels; ++p) {
                    std::copy(wave.begin(), wave.end(), real);
                    fftw_execute_dft_r2c(forward, real, half);
                    half[0][0] = half[0][1] = half[n / 2][0] = half[n / 2][1] = 0.0;
                    for (int k = 1; k < n / 2; ++k) {
                        const double a = half[k][0], b = half[k][1];
                        half[k][0] = b * scale;
                        half[k][1] = -a * scale;
                    }
                    fftw_execute_dft_c2r(inverse, half, out);
                    benchmark::DoNotOptimize(out[1]);
                }
                fftw_free(real);
                fftw_free(out);
                fftw_free(half);
            } else {
                FftAnalyticSignal analytic(n);
#pragma omp for schedule(dynamic, 256)
                for (int p = 0; p < pixels; ++p) {
                    std::copy(wave.begin(), wave.end(), analytic.Input());
                    benchmark::DoNotOptimize(analytic.Run()[1]);
                }
            }
        }
    }
    if (measured) {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(inverse);
    }
}

// The palette indices of one pixel's 2048 analytic-signal values on one
// thread: the phase map's share after the transforms.
void BM_PhaseIndexRow(benchmark::State& state)
{
    const int n = 2048;
    std::vector<double> re(static_cast<std::size_t>(n)), im(re.size());
    for (int k = 0; k < n; ++k) {
        re[std::size_t(k)] = 500 * std::sin(k * 0.01) + 3;
        im[std::size_t(k)] = 500 * std::cos(k * 0.01) - 2;
    }
    std::vector<std::uint8_t> index(re.size());
    for (auto _ : state) {
        PhaseIndexRow(re.data(), im.data(), n, index.data(), 1);
        benchmark::DoNotOptimize(index.data());
    }
}

}  // namespace

BENCHMARK(BM_DfRiMap)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 3);
BENCHMARK(BM_PhaseMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 3);
BENCHMARK(BM_PhaseMapNewCube)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 3);
BENCHMARK(BM_CorrelationMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 3);
BENCHMARK(BM_PhaseRowWaves)->Arg(0)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 5);
BENCHMARK(BM_PhaseTransforms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::SmokeMode() ? 1 : 3);
BENCHMARK(BM_PhaseIndexRow)->Unit(benchmark::kMicrosecond);
