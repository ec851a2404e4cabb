// The activation map of 256 x 256 x 2048 and 128 x 128 x 1000 int16
// measurements, Peak mode, 100 steps, picture zoom 2, spatial filter 1 and 5,
// with all threads and with one. bench/analysis/activation_numpy.py times the
// same computation in numpy and runs these benchmarks for the ratio.
#include "BenchSupport.h"

#include "analysis/activation/ActivationMap.h"
#include "data/CRmData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

// A measurement whose frames live in a plain buffer: the benchmark sizes
// are beyond the default memory limit of a frame store.
struct BenchData {
    std::vector<std::int16_t> frames, background;
    CRmData data;

    BenchData(int n, int h, int w)
    {
        frames.resize(std::size_t(n) * h * w);
        // The formula of activation_numpy.py: a wave front from the left
        // with noise, a rise of 40 frames.
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t x = 0; x < w; ++x) {
                    const std::int64_t onset = 10 + (x * 3 + y) % (n / 2);
                    const std::int64_t rise = k < onset ? 0 : (k - onset < 40 ? (k - onset) * 5 : 200);
                    const std::int64_t noise = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 21 - 10;
                    frames[std::size_t((k * h + y) * w + x)] = std::int16_t(rise + noise);
                }
        background.assign(std::size_t(h) * w, 1280);
        RmGeometry& g = data.m_geometry;
        g.width = g.roiWidth = std::int16_t(w);
        g.height = g.roiHeight = std::int16_t(h);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 1;
        data.m_frames = frames.data();
        data.m_background = background.data();
        RmInfoBlock& info = data.m_info;
        info.inverse = 1;
        info.imageGain = 32;
        info.monitorGain = 10;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.zoom = 1;
        info.filterMode = 0;
    }
    ~BenchData()
    {
        data.m_frames = nullptr;
        data.m_background = nullptr;
    }
};

BenchData& Data(int n, int side)
{
    static std::map<std::pair<int, int>, std::unique_ptr<BenchData>> cache;
    auto& p = cache[{n, side}];
    if (!p)
        p = std::make_unique<BenchData>(n, side, side);
    return *p;
}

// args: frames, side, filter size, threads (0 = all)
void BM_ActivationMap(benchmark::State& state)
{
    const int n = int(benchsupport::Size(state.range(0), 24));
    const int side = int(benchsupport::Size(state.range(1), 16));
    BenchData& d = Data(n, side);
    ActivationSettings s;
    s.filterSize = int(state.range(2));
    s.thresholdMode = kActivationPeak;
    s.threshold = 100;
    s.windowZoom = 2;
    // 100 steps: the step is (n - 1) / 99 frames and the end frame 99 steps on.
    const int step = std::max(1, (n - 1) / 99);
    s.intervalMs = float(step);
    d.data.m_info.endFrame = std::uint16_t(std::min(n - 1, 99 * step));
    ActivationResult r;
    for (auto _ : state) {
        ComputeActivationMap(d.data, s, r, int(state.range(3)));
        benchmark::DoNotOptimize(r.picture.Data());
    }
    state.counters["steps"] = r.N;
}

BENCHMARK(BM_ActivationMap)
    ->ArgNames({"frames", "side", "filter", "threads"})
    ->Args({2048, 256, 1, 0})
    ->Args({2048, 256, 5, 0})
    ->Args({1000, 128, 1, 0})
    ->Args({1000, 128, 5, 0})
    ->Args({1000, 128, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
