// Sampling a 256 x 256 x 2048 int16 measurement along a three-curve stripe
// across the ROI (L about 350) for every frame, serial and parallel over
// frames, and the 3D view's level buffer and relief arrays of a 256 x 256
// ROI. bench/analysis/stripe_numpy.py times the vectorised numpy sampling
// on the same data.
#include "BenchSupport.h"

#include "analysis/spatial/StripeMap.h"
#include "analysis/spatial/Surface3D.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

namespace {

struct StripeFixture {
    int side = 0, n = 0;
    std::vector<std::int16_t> frames, background;
    RmGeometry g;
    RmInfoBlock info;
    StripePath path;

    StripeFixture()
    {
        side = int(benchsupport::Size(256, 32));
        n = int(benchsupport::Size(2048, 16));
        frames.resize(std::size_t(side) * side * n);
        // The values of stripe_numpy.py.
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::int16_t((std::uint64_t(i) * 2654435761u) >> 20);
        background.assign(std::size_t(side) * side, 1000);
        g.width = g.roiWidth = std::int16_t(side);
        g.height = g.roiHeight = std::int16_t(side);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1;
        info.imageGain = 50;
        info.displayBase = 128;
        info.monitorGain = 50;
        info.threshold = 20;
        // 61 points of a wavy diagonal (as three 20-piece curves give).
        std::vector<QPoint> pts;
        for (int i = 0; i < 61; ++i) {
            const double t = i / 60.0;
            pts.emplace_back(int(side * (0.04 + 0.92 * t)),
                             int(side * (0.04 + 0.92 * t + 0.08 * std::sin(t * 6.283))));
        }
        path = MakeStripePath(2, pts);
    }
};

StripeFixture& Fixture()
{
    static StripeFixture f;
    return f;
}

void StripeSampling(benchmark::State& state, bool parallel)
{
    StripeFixture& f = Fixture();
    StripeMapSamples s;
    for (auto _ : state) {
        SampleStripeMap(f.frames.data(), f.background.data(), f.g, f.info, f.path, 0, f.n, s, parallel);
        benchmark::DoNotOptimize(s.map.data());
    }
    state.counters["L"] = f.path.length;
    state.counters["threads"] = parallel ? omp_get_max_threads() : 1;
}

void BM_SampleStripeMapSerial(benchmark::State& state)
{
    StripeSampling(state, false);
}
BENCHMARK(BM_SampleStripeMapSerial)->Unit(benchmark::kMillisecond);

void BM_SampleStripeMapParallel(benchmark::State& state)
{
    StripeSampling(state, true);
}
BENCHMARK(BM_SampleStripeMapParallel)->Unit(benchmark::kMillisecond);

void BM_BuildSurfaceArrays(benchmark::State& state)
{
    StripeFixture& f = Fixture();
    std::vector<std::int16_t> levels;
    std::vector<std::uint8_t> grey;
    ColorTable table;
    MakeSurfaceGrey(f.background.data(), f.g, f.info, grey);
    SurfaceArrays a;
    for (auto _ : state) {
        ComputeSurfaceLevels(f.frames.data(), f.g, f.info, 1, levels);
        BuildSurfaceArrays(levels, grey, f.side, f.side, f.info, table, a);
        benchmark::DoNotOptimize(a.xyz.data());
    }
}
BENCHMARK(BM_BuildSurfaceArrays)->Unit(benchmark::kMillisecond);

}  // namespace
