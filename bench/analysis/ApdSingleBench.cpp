// The single-beat APD maps of a 256 x 256 x 2048 int16 measurement (one
// beat per pixel): averaging radius 0 and 3, with and without the maximal
// dV/dt detection, with all threads and with one; and the composed picture
// of the three maps at zoom 2. bench/analysis/apd_single_numpy.py times the
// same computation in numpy and runs these benchmarks for the ratio.
#include "BenchApplication.h"
#include "BenchSupport.h"

#include "analysis/activation/ApdSingle.h"
#include "analysis/activation/ApdSinglePicture.h"
#include "data/CRmData.h"


#include <benchmark/benchmark.h>

#include <omp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

// A measurement whose frames live in a plain buffer (beyond the default
// memory limit of a frame store).
struct BenchData {
    std::vector<std::int16_t> frames, background;
    CRmData data;

    BenchData(int n, int h, int w)
    {
        frames.resize(std::size_t(n) * h * w);
        // The formula of apd_single_numpy.py: onset, a rise of 5 frames to
        // 400, a plateau, a fall of 4 per frame, and noise.
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t x = 0; x < w; ++x) {
                    const std::int64_t onset = 20 + (x * 3 + y) % (n / 8);
                    const std::int64_t fall = onset + 5 + n / 16 + (x + y) % 50;
                    std::int64_t v = 0;
                    if (k >= onset && k < onset + 5)
                        v = 80 * (k - onset + 1);
                    else if (k >= onset + 5 && k < fall)
                        v = 400;
                    else if (k >= fall)
                        v = std::max<std::int64_t>(0, 400 - 4 * (k - fall + 1));
                    const std::int64_t noise = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 21 - 10;
                    frames[std::size_t((k * h + y) * w + x)] = std::int16_t(100 + v + noise);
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
        info.threshold = 1;
        info.frameCursors[0] = n / 4;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.zoom = 1;
        info.filterMode = 2;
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

// args: frames, side, radius, dV/dt detection, threads (0 = all)
void BM_ApdSingle(benchmark::State& state)
{
    const int n = int(benchsupport::Size(state.range(0), 64));
    const int side = int(benchsupport::Size(state.range(1), 16));
    BenchData& d = Data(n, side);
    d.data.m_info.spatialRadius = std::int32_t(state.range(2));
    const bool dvdt = state.range(3) != 0;
    const int threads = int(state.range(4));
    const int saved = omp_get_max_threads();
    if (threads > 0)
        omp_set_num_threads(threads);
    ApdSingleSettings s;
    s.activationMode = dvdt ? kApdMaxDvdt : kApdMaxAmplitude;
    ApdSingleTables t;
    for (auto _ : state) {
        t.Allocate(d.data);
        BuildValidMask(d.data, t);
        if (dvdt)
            DetectDvdtAndComputeApdMaps(d.data, d.data.m_info, s, t);
        else
            ComputeApdMaps(d.data, d.data.m_info, s, t);
        benchmark::DoNotOptimize(t.apd.data());
    }
    omp_set_num_threads(saved);
    state.counters["apd_max"] = t.apdRange.dataMax;
}
BENCHMARK(BM_ApdSingle)
    ->ArgNames({"frames", "side", "radius", "dvdt", "threads"})
    ->Args({2048, 256, 0, 0, 0})
    ->Args({2048, 256, 0, 1, 0})
    ->Args({2048, 256, 3, 0, 0})
    ->Args({2048, 256, 3, 1, 0})
    ->Args({2048, 256, 0, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);


// The three maps rendered and composed with bars, labels, contour lines and
// the conduction velocity at zoom 2 (what the map window shows on opening).
void BM_ApdPicture(benchmark::State& state)
{
    if (!benchsupport::EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    const int n = int(benchsupport::Size(2048, 64));
    const int side = int(benchsupport::Size(256, 16));
    BenchData& d = Data(n, side);
    d.data.m_info.spatialRadius = 0;
    ApdSingleSettings s;
    ApdSingleTables t;
    t.Allocate(d.data);
    BuildValidMask(d.data, t);
    ComputeApdMaps(d.data, d.data.m_info, s, t);
    ColorTable palette;
    ApdPictureSettings ps;
    ps.zoom = 2;
    ps.fovX = float(side);
    ps.fovY = float(side);
    ps.p0 = QPoint(side / 2 - 10, side / 2 - 10);
    ps.p1 = QPoint(side / 2 - 10, side / 2 + 10);
    for (auto _ : state) {
        ApdPicture pic = ComposeApdPicture(d.data, t, palette, ps);
        benchmark::DoNotOptimize(pic.image.constBits());
    }
}
BENCHMARK(BM_ApdPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
