// The wave of every pixel of a 128 x 128 x 2048 measurement at averaging
// radius 0, 3 and 10, in parallel over the pixels: computed together
// (CRmWave::ComputeAllPixels, what a caller of many waves uses) and as one
// temporary wave per pixel (CRmWave::Compute). bench/canvas/wave_numpy.py
// times the same computation in numpy and runs these benchmarks for the ratio.
// The pixel-count wave of the same measurement (the display level of every
// pixel of every frame, CRmWave::CountOverThreshold).
#include "BenchSupport.h"

#include "canvas/CRmWave.h"
#include "data/RmRecords.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct WaveData {
    int n, h, w;
    RmGeometry geometry;
    std::vector<std::int16_t> frames, background;
    std::vector<double> out;

    WaveData(int n_, int h_, int w_) : n(n_), h(h_), w(w_)
    {
        geometry.width = std::int16_t(w);
        geometry.height = std::int16_t(h);
        geometry.roiWidth = std::int16_t(w);
        geometry.roiHeight = std::int16_t(h);
        geometry.frameCount = std::uint16_t(n);
        geometry.valueScale = 1;
        geometry.averaging = 1.0f;
        geometry.samplingTime = 1.0f;
        frames.resize(std::size_t(n) * h * w);
        // The formula of wave_numpy.py.
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t x = 0; x < w; ++x)
                    frames[std::size_t((k * h + y) * w + x)] =
                        std::int16_t(((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 4001 - 2000);
        background.assign(std::size_t(h) * w, 1000);
        out.resize(std::size_t(n) * h * w);
    }
};

WaveData& Data()
{
    static WaveData data(int(benchsupport::Size(2048, 16)), int(benchsupport::Size(128, 24)),
                         int(benchsupport::Size(128, 24)));
    return data;
}

RmInfoBlock Block(int radius)
{
    RmInfoBlock info;
    info.spatialRadius = radius;
    info.waveFilterTime = 1;
    info.waveGain = 50;
    info.imageGain = 50;
    info.waveSize = 400;
    return info;
}

// The waves of all pixels computed together (CRmWave::ComputeAllPixels).
void BM_WaveComputeAllPixels(benchmark::State& state)
{
    WaveData& d = Data();
    const RmInfoBlock info = Block(int(state.range(0)));
    for (auto _ : state) {
        CRmWave::ComputeAllPixels(d.frames.data(), d.background.data(), d.geometry, info, d.out);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = d.w * d.h;
    state.counters["frames"] = d.n;
}

// One temporary wave per pixel, each computed on its own (CRmWave::Compute).
void BM_WaveComputePerPixel(benchmark::State& state)
{
    WaveData& d = Data();
    const RmInfoBlock info = Block(int(state.range(0)));
    const int pixels = d.w * d.h;
    for (auto _ : state) {
#pragma omp parallel for schedule(static, 1)
        for (int i = 0; i < pixels; ++i) {
            CRmWave wave(d.frames.data(), d.background.data(), QPoint(i % d.w, i / d.w), d.n, 0,
                         false, d.geometry);
            wave.Compute(info);
            const std::vector<double>& v = wave.GetValues();
            std::copy(v.begin(), v.end(), d.out.begin() + std::ptrdiff_t(i) * d.n);
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = pixels;
    state.counters["frames"] = d.n;
}

// The pixel-count wave: the pixels of each frame beyond the display threshold.
void BM_PixelCountWave(benchmark::State& state)
{
    WaveData& d = Data();
    RmInfoBlock info = Block(0);
    info.threshold = 20;
    CRmWave wave(d.frames.data(), d.background.data(), d.n, 0, false, d.geometry);
    for (auto _ : state) {
        wave.CountOverThreshold(info);
        benchmark::DoNotOptimize(wave.GetValues().data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = d.w * d.h;
    state.counters["frames"] = d.n;
}

BENCHMARK(BM_WaveComputeAllPixels)
    ->Arg(0)
    ->Arg(3)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Each pixel's box is summed anew, so the larger radii take long: one pass.
BENCHMARK(BM_WaveComputePerPixel)
    ->Arg(0)
    ->Arg(3)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

BENCHMARK(BM_PixelCountWave)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
