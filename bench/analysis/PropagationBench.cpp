// The conduction velocity peak search and the decay time-constant tables on a
// 256 x 256 x 2048 int16 measurement (spatial radius 0 and 2), and the timing
// map's "Re-Calc." of a 256 x 256 region with N = 30, and a plain read of the
// frame store (the floor of any pass over the frames).
#include "BenchSupport.h"

#include "analysis/propagation/ConductionVelocity.h"
#include "analysis/propagation/TimeConstants.h"
#include "analysis/propagation/TimingMap.h"
#include "canvas/ColorTableFile.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Fixture {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;
    Fixture()
    {
        const int side = int(benchsupport::Size(256, 16)), n = int(benchsupport::Size(2048, 16));
        g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(side);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 0.5f;
        info.inverse = 1;
        info.imageGain = 50;
        info.waveGain = 50;
        info.threshold = 20;
        info.waveFilterTime = 1;
        info.filterMode = 1;
        info.monitorGain = 10;
        info.endFrame = std::uint16_t(n - 1);
        frames.resize(std::size_t(side) * side * n);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::int16_t((i * 2654435761u) >> 20);
        background.assign(std::size_t(side) * side, 6400);
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

void BM_PeakSearch(benchmark::State& state)
{
    Fixture& f = Data();
    CvTables t;
    for (auto _ : state) {
        FindActivationFrames(f.frames.data(), f.g, f.info, t);
        ComputeVectors(f.frames.data(), f.g, f.info, {0, 20, 100}, t);
        benchmark::DoNotOptimize(t.maxSpeed);
    }
}
BENCHMARK(BM_PeakSearch)->Unit(benchmark::kMillisecond);

void BM_TimeConstants(benchmark::State& state)
{
    Fixture& f = Data();
    RmInfoBlock info = f.info;
    info.spatialRadius = std::int32_t(state.range(0));
    TimeConstTables t;
    for (auto _ : state) {
        ComputeTimeConstants(f.frames.data(), f.background.data(), f.g, info, info, t);
        benchmark::DoNotOptimize(t.max[1]);
    }
}
BENCHMARK(BM_TimeConstants)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TimingRecalc(benchmark::State& state)
{
    Fixture& f = Data();
    MapPalette palette;
    LoadTimingPalette(palette, "");
    DibBuffer picture;
    for (auto _ : state) {
        auto iso = ComputeTimingMap(f.frames.data(), f.background.data(), f.g, f.info, 30, palette,
                                    picture);
        benchmark::DoNotOptimize(iso.size());
    }
}
BENCHMARK(BM_TimingRecalc)->Unit(benchmark::kMillisecond);

// The machine's floor for a pass over the frame store: every int16 of the
// 256 x 256 x 2048 frames read once (summed), parallel over frames.
void BM_FrameStoreRead(benchmark::State& state)
{
    Fixture& f = Data();
    const std::int64_t n = std::int64_t(f.frames.size());
    for (auto _ : state) {
        std::int64_t sum = 0;
#pragma omp parallel for schedule(static) reduction(+ : sum)
        for (std::int64_t i = 0; i < n; ++i)
            sum += f.frames[std::size_t(i)];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FrameStoreRead)->Unit(benchmark::kMillisecond);

}  // namespace
