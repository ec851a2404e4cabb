// Region wave sums of a 5,000-pixel polygon on a 256 x 256 x 2048 int16
// measurement (serial and parallel over frames) and the labelling of a
// 512 x 512 picture with about 500 cells. bench/analysis/spatial_numpy.py
// times the numpy fancy-index sum and scipy.ndimage.label on the same data.
#include "BenchSupport.h"

#include "analysis/spatial/CellCount.h"
#include "analysis/spatial/RoiWaves.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

// The frames live in a plain buffer: the full size is beyond the default
// memory limit of a frame store.
struct RoiFixture {
    std::vector<std::int16_t> frames;
    std::unique_ptr<CRmData> data;
    std::vector<QPoint> pixels;

    RoiFixture()
    {
        const int side = int(benchsupport::Size(256, 32)), n = int(benchsupport::Size(2048, 16));
        frames.resize(std::size_t(side) * side * n);
        // The values of spatial_numpy.py.
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::int16_t((std::uint64_t(i) * 2654435761u) >> 20);
        data = std::make_unique<CRmData>("bench.gsd");
        auto& g = data->m_geometry;
        g.width = g.roiWidth = std::int16_t(side);
        g.height = g.roiHeight = std::int16_t(side);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1;
        data->m_frames = frames.data();
        // An octagon of about 5,000 pixels (smaller in the smoke run).
        const double r = side * 0.156, c = side / 2.0;
        RoiOutline roi{ROI_SHAPE_POLYGON, {}};
        for (int k = 0; k <= 8; ++k)
            roi.vertices.emplace_back(int(c + r * std::cos(k * M_PI / 4)), int(c + r * std::sin(k * M_PI / 4)));
        pixels = *RoiPixelSet(roi, side, side);
    }
    ~RoiFixture() { data->m_frames = nullptr; }
};

void RoiWave(benchmark::State& state, int threads)
{
    static RoiFixture f;
    const int old = omp_get_max_threads();
    omp_set_num_threads(threads > 0 ? threads : old);
    std::vector<double> sum;
    std::int16_t back = 0;
    for (auto _ : state) {
        ComputeRoiWave(*f.data, f.pixels, sum, back);
        benchmark::DoNotOptimize(sum.data());
    }
    omp_set_num_threads(old);
    state.counters["pixels"] = double(f.pixels.size());
}

void BM_RoiWaveSerial(benchmark::State& state) { RoiWave(state, 1); }
void BM_RoiWaveParallel(benchmark::State& state) { RoiWave(state, 0); }

void BM_CellLabelling(benchmark::State& state)
{
    const int side = int(benchsupport::Size(512, 64)), cells = int(benchsupport::Size(500, 10));
    std::vector<std::uint8_t> rgb(std::size_t(side) * side * 3, 230);
    std::mt19937 rng(5);
    for (int n = 0; n < cells; ++n) {
        const int cx = int(rng() % unsigned(side)), cy = int(rng() % unsigned(side)), rad = 2 + int(rng() % 5);
        for (int y = std::max(cy - rad, 0); y < std::min(cy + rad, side); ++y)
            for (int x = std::max(cx - rad, 0); x < std::min(cx + rad, side); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad)
                    rgb[(std::size_t(y) * side + x) * 3] = 20;
    }
    CellCounter c;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.SetPicture(rgb, side, side);
        c.Binarize(127);
        state.ResumeTiming();
        count = c.Label();
        benchmark::DoNotOptimize(count);
    }
    state.counters["regions"] = count;
}

}  // namespace

BENCHMARK(BM_RoiWaveSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoiWaveParallel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellLabelling)->Unit(benchmark::kMillisecond);
