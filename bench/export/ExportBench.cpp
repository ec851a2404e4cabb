// The raw and CSV exports of a measurement: raw CSV and ASCII text, the .dhb
// binary file, the wave CSV of 20 disc-filtered waves and the analog import.
// The whole-measurement exports also report the machine's floor for writing a
// file of their size (FileFloor.h); like that floor, each timed export
// replaces a file of its size already on the disk (an untimed first export
// writes it).
// bench/export/export_numpy.py times the numpy equivalents on the same sizes.
#include "BenchSupport.h"
#include "export/FileFloor.h"
#include "data/DataSettings.h"
#include "canvas/CRmWave.h"
#include "data/CanvasDataFixture.h"
#include "export/DataCsvExport.h"
#include "export/SimpleExport.h"
#include "export/WaveCsvExport.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

std::unique_ptr<CRmData> Measurement(int side, int frames)
{
    SetMaxMemSizeMb(2048);  // the 256 x 256 x 2048 store is above the default limit
    canvasdata::DataShape s;
    s.width = s.height = side;
    s.frames = frames;
    s.store = true;
    s.value = [](int k, int x, int y) { return std::int16_t(k < 0 ? 3000 + x : (x * 7 + y * 3 + k) % 900 - 450); };
    auto d = canvasdata::Make(s);
    d->m_title = "bench";
    d->m_info.movieStep = 1;
    return d;
}

// Arguments: side, frames.
void Sizes(benchmark::internal::Benchmark* b)
{
    if (benchsupport::SmokeMode()) {
        b->Args({16, 4});
        return;
    }
    b->Args({128, 1000})->Args({256, 2048});
    b->Unit(benchmark::kMillisecond)->Iterations(2);
}

void BM_ExportRawCsv(benchmark::State& state)
{
    testenv::TempDir dir;
    auto d = Measurement(int(state.range(0)), int(state.range(1)));
    exporting::ExportSimpleCsv(*d, (dir / "a.csv").string());  // each timed export replaces one
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportSimpleCsv(*d, (dir / "a.csv").string()));
    benchfloor::ReportFileFloor(state, dir / "a.csv");
}
BENCHMARK(BM_ExportRawCsv)->Apply(Sizes);

void BM_ExportAscii(benchmark::State& state)
{
    testenv::TempDir dir;
    auto d = Measurement(int(state.range(0)), int(state.range(1)));
    exporting::SimpleExportOptions o;
    o.header = true;
    exporting::ExportSimpleAscii(*d, (dir / "a.dha").string(), o);  // each timed export replaces one
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportSimpleAscii(*d, (dir / "a.dha").string(), o));
    benchfloor::ReportFileFloor(state, dir / "a.dha");
}
BENCHMARK(BM_ExportAscii)->Apply(Sizes);

void BM_ExportDhb(benchmark::State& state)
{
    testenv::TempDir dir;
    auto d = Measurement(int(state.range(0)), int(state.range(1)));
    exporting::SimpleExportOptions o;
    o.header = true;
    exporting::ExportSimpleBinary(*d, (dir / "a.dhb").string(), o);  // each timed export replaces one
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportSimpleBinary(*d, (dir / "a.dhb").string(), o));
    benchfloor::ReportFileFloor(state, dir / "a.dhb");
}
BENCHMARK(BM_ExportDhb)->Apply(Sizes);

void BM_ExportWaveCsvDisc25(benchmark::State& state)
{
    testenv::TempDir dir;
    auto d = Measurement(int(state.range(0)), int(state.range(1)));
    d->m_info.spatialRadius = benchsupport::SmokeMode() ? 2 : 25;
    d->m_info.circle = 1;
    d->m_info.waveFilterTime = 3;
    d->m_info.regionFrame = -1;
    const int side = int(state.range(0));
    for (int i = 0; i < 20; ++i)
        d->m_waves.emplace_back(new CRmWave(d->m_frames, d->m_background,
                                            QPoint(side / 2 + (i % 5) - 2, side / 2 + i / 5 - 2),
                                            d->m_geometry.frameCount, 0, false, d->m_geometry));
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportWaveCsv(
            *d, (dir / "w.csv").string(), exporting::WAVE_CSV_FILTERED | exporting::WAVE_CSV_DIV_BACKGROUND));
}
BENCHMARK(BM_ExportWaveCsvDisc25)->Apply(Sizes);

// 10^6 rows of 8 channels, the layout of the analog export.
void BM_ImportAnalogCsv(benchmark::State& state)
{
    testenv::TempDir dir;
    const long rows = benchsupport::Size(1000000, 100);
    {
        std::ofstream f(dir / "a.csv", std::ios::binary);
        f << "bench, cnt =1000000, ave = 1.00\r\ntime ,ana1,ana2,ana3,ana4,ana5,ana6,ana7,ana8\r\n";
        for (long i = 0; i < rows; ++i) {
            f << i * 0.001;
            for (int c = 0; c < 8; ++c)
                f << ", " << (i * (c + 1)) % 4000 - 2000;
            f << "\r\n";
        }
    }
    auto d = Measurement(8, int(benchsupport::Size(1000, 10)));
    d->m_geometry.samplingTime = 1.0f;
    exporting::AnalogImportSettings s;
    s.samplingTime = 0.001f;
    s.rows = std::int32_t(rows);
    s.channels = 8;
    s.startRow = 3;
    s.startColumn = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ImportAnalogCsv(*d, (dir / "a.csv").string(), s));
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ImportAnalogCsv)->Unit(benchmark::kMillisecond);

}  // namespace
