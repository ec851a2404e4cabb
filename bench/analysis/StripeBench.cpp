// Sampling a 256 x 256 x 2048 int16 measurement along a three-curve stripe
// across the ROI (L about 350) for every frame, serial and parallel over
// frames, and the 3D view's level buffer and relief arrays of a 256 x 256
// ROI, and one read of the cache lines the sampling touches (its memory
// floor). bench/analysis/stripe_numpy.py times the vectorised numpy sampling
// on the same data.
#include "BenchSupport.h"

#include "analysis/spatial/StripeMap.h"
#include "analysis/spatial/Surface3D.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The machine's floor of the sampling: one read of every cache line the
// stripe's bilinear taps touch, in every frame, parallel over frames (the
// memory traffic of the sampling without its arithmetic).
void BM_StripeLinesRead(benchmark::State& state)
{
    StripeFixture& f = Fixture();
    std::vector<std::size_t> lines;
    for (auto [x, y] : StripeWalk(f.path)) {
        x = std::clamp(x, 0.0, double(f.side - 1));
        y = std::clamp(y, 0.0, double(f.side - 1));
        const int ix = int(x), iy = int(y);
        const int ix1 = std::min(ix + 1, f.side - 1), iy1 = std::min(iy + 1, f.side - 1);
        for (const int r : {iy, iy1})
            for (const int c : {ix, ix1}) lines.push_back((std::size_t(r) * f.side + c) / 32);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    const std::size_t plane = std::size_t(f.side) * std::size_t(f.side);
    for (auto _ : state) {
        std::int64_t sum = 0;
#pragma omp parallel for schedule(static) reduction(+ : sum)
        for (int k = 0; k < f.n; ++k) {
            // Fetched two frames ahead, as the sampling does.
            if (k + 2 < f.n)
                for (const std::size_t line : lines)
                    __builtin_prefetch(f.frames.data() + std::size_t(k + 2) * plane + line * 32);
            const std::int16_t* frame = f.frames.data() + std::size_t(k) * plane;
            for (const std::size_t line : lines) sum += frame[line * 32];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lines_per_frame"] = double(lines.size());
}
BENCHMARK(BM_StripeLinesRead)->Unit(benchmark::kMillisecond);

}  // namespace
