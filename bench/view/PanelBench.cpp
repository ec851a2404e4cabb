// The side panels' cores: the recompute of the background level correction
// after a marker release (histogram, interpolated preview, ramp) on a
// 256 x 256 background, and listing a folder of 20,000 entries (5,000 data
// files of kind "All") by date. bench/view/panels_numpy.py times the numpy
// and os.scandir equivalents.
#include "BenchSupport.h"
#include "data/RmRecords.h"
#include "support/TestEnv.h"
#include "view/BackgroundLevel.h"
#include "view/FileListRules.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

void BM_BackgroundMarkerRelease(benchmark::State& state)
{
    const int side = int(benchsupport::Size(256, 32));
    RmGeometry g;
    g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(side);
    g.valueScale = 1;
    std::vector<std::int16_t> bg(std::size_t(side) * side);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> v(0, 16000);
    for (auto& x : bg) x = std::int16_t(v(rng));
    for (auto _ : state) {
        const auto go = view::background::FromMarkers(10, 59);
        const auto h = view::background::ComputeHistogram(bg.data(), g);
        const QImage p = view::background::Preview(bg.data(), g, go.gainTenths, go.offset, 1, true);
        const auto r = view::background::ComputeRamp(go.gainTenths, go.offset);
        benchmark::DoNotOptimize(h.highest);
        benchmark::DoNotOptimize(p.constBits());
        benchmark::DoNotOptimize(r.width);
    }
}
BENCHMARK(BM_BackgroundMarkerRelease)->Unit(benchmark::kMicrosecond);

void BM_FileListByDate(benchmark::State& state)
{
    testenv::TempDir dir;
    const long total = benchsupport::Size(20000, 200);
    static const char* kExt[] = {".rsh", ".gsd", ".tif", ".avi", ".txt", ".dat", ".log", ".csv"};
    for (long i = 0; i < total; ++i) {
        const std::string ext = kExt[i % 8];
        std::ofstream(dir / ("f" + std::to_string(i) + ext));
    }
    for (auto _ : state) {
        const auto names = view::filelist::ListDataFiles(dir.Path().string(), 7, true);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_FileListByDate)->Unit(benchmark::kMillisecond);

}  // namespace
