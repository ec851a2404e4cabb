// The multi-beat APD maps of a 256 x 256 x 2048 int16 measurement with
// about ten beats per pixel, averaging radius 0 and 3, with all threads and
// with one. bench/analysis/apd_multi_numpy.py times the same computation in
// numpy and runs these benchmarks for the ratio.
#include "BenchSupport.h"

#include "analysis/activation/ApdMulti.h"
#include "data/CRmData.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct TrainData {
    std::vector<std::int16_t> frames, background;
    CRmData data;

    TrainData(int n, int side)
    {
        frames.resize(std::size_t(n) * side * side);
        // Upward beats every n / 10 frames (+ x % 7), a plateau of n / 40
        // frames (+ y % 5), a fall of 8 per frame, and noise.
        for (std::int64_t y = 0; y < side; ++y)
            for (std::int64_t x = 0; x < side; ++x) {
                const std::int64_t period = n / 10 + x % 7, plateau = n / 40 + y % 5;
                for (std::int64_t k = 0; k < n; ++k) {
                    const std::int64_t d = (k + x * 3) % period;
                    std::int64_t v = d < 3 ? 100 * (d + 1) : d < 3 + plateau ? 300
                                                                               : std::max<std::int64_t>(0, 300 - 8 * (d - 2 - plateau));
                    v += ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 11 - 5;
                    frames[std::size_t((k * side + y) * side + x)] = std::int16_t(100 + v);
                }
            }
        background.assign(std::size_t(side) * side, 1280);
        RmGeometry& g = data.m_geometry;
        g.width = g.roiWidth = std::int16_t(side);
        g.height = g.roiHeight = std::int16_t(side);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 1;
        data.m_frames = frames.data();
        data.m_background = background.data();
        RmInfoBlock& info = data.m_info;
        info.inverse = 1;
        info.imageGain = 32;
        info.threshold = 1;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.filterMode = 2;
    }
    ~TrainData()
    {
        data.m_frames = nullptr;
        data.m_background = nullptr;
    }
};

// args: radius, threads (0 = all)
void BM_ApdMulti(benchmark::State& state)
{
    const int n = int(benchsupport::Size(2048, 200));
    const int side = int(benchsupport::Size(256, 12));
    static std::unique_ptr<TrainData> d;
    if (!d || d->data.m_geometry.frameCount != n)
        d = std::make_unique<TrainData>(n, side);
    d->data.m_info.spatialRadius = std::int32_t(state.range(0));
    const int threads = int(state.range(1));
    const int saved = omp_get_max_threads();
    if (threads > 0)
        omp_set_num_threads(threads);
    ApdMultiSettings s;
    ApdMultiTables t;
    for (auto _ : state) {
        t.Allocate(d->data);
        BuildMultiValidMask(d->data, t);
        ComputeMultiApdMaps(d->data, d->data.m_info, s, t);
        benchmark::DoNotOptimize(t.perSlot.data());
    }
    omp_set_num_threads(saved);
    state.counters["apd_max"] = t.apdMax;
    state.counters["apd_min"] = t.apdMin;
    state.counters["mean_beats"] = t.meanBeatCount;
    state.counters["valid"] = t.validCount;
    // The process's peak resident memory so far (the frames included).
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.counters["peak_rss_mb"] = double(use.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ApdMulti)
    ->ArgNames({"radius", "threads"})
    ->Args({0, 0})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
