// The range exports of a 256 x 256 x 2048 measurement: 16-bit TIFF, RGB TIFF
// and AVI at zoom 1 (rendering included), BMP and JPEG sequences, and the
// rendering of the export frames alone. bench/export/movie_numpy.py times
// tifffile, the ffmpeg command line and Pillow on the same pages.
#include "BenchSupport.h"
#include "export/FileFloor.h"
#include "data/DataSettings.h"
#include "canvas/CRmImg.h"
#include "data/CanvasDataFixture.h"
#include "export/ExportFrameImage.h"
#include "export/ExportFrames.h"
#include "export/MovieExport.h"
#include "export/MultiTiffExport.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <QFont>

namespace {

// A measurement with an image and an export range, ready for the exporters. The member order
// matters: app is constructed before the font and the data and destroyed after them, as Qt's fonts
// need a running application.
struct Shown {
    canvasdata::ScopedApp app;
    std::unique_ptr<CRmData> d;
    QFont font{"DejaVu Sans"};
    explicit Shown(int frames)
    {
    SetMaxMemSizeMb(2048);  // the 256 x 256 x 2048 store is above the default limit
        canvasdata::DataShape s;
        s.width = s.height = benchsupport::SmokeMode() ? 16 : 256;
        s.frames = frames;
        s.store = true;
        s.zoom = 1;
        // A negative k gives 2000 + x; frames get values from -200 to 199, shifted by one with
        // each k. For k = 5, x = 10, y = 20 the sum is 135 and the value -65.
        s.value = [](int k, int x, int y) { return std::int16_t(k < 0 ? 2000 + x : (x * 7 + y * 3 + k) % 400 - 200); };
        d = canvasdata::Make(s);
        d->AddImage();
        d->m_info.startFrame = 0;
        // endFrame is the index of the last frame, 2047 for 2048 frames. With step 1 the range
        // covers the whole measurement, which the item counts below rely on when they use
        // GetFrameCount.
        d->m_info.endFrame = std::uint16_t(frames - 1);
        d->m_info.movieStep = 1;
    }
};

int Frames(int full) { return benchsupport::SmokeMode() ? 4 : full; }

void BM_ExportTiffGray16(benchmark::State& state)
{
    testenv::TempDir dir;
    Shown s(Frames(2048));
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportMultiTiffGray16(*s.d, (dir / "g.tif").string()));
    // Called after the loop because it reads the exported file back for its size and bytes, and
    // while dir still exists.
    benchfloor::ReportFileFloor(state, dir / "g.tif");
}
BENCHMARK(BM_ExportTiffGray16)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenderExportFrames(benchmark::State& state)
{
    Shown s(Frames(256));
    // One image serves all frames, so its allocation is not part of the time; each rendered frame
    // replaces the one before.
    exporting::ExportFrameImage image(exporting::ExportImageSize(*s.d), 24);
    for (auto _ : state)
        for (std::int32_t k : exporting::ExportFrameListOf(*s.d))
            benchmark::DoNotOptimize(exporting::RenderExportFrame(*s.d, k, image, false, 0, s.font));
    // Items are frames, so the rate can be set beside that of BM_ExportTiffRgb, which renders the
    // same 256 frames and also writes them.
    state.SetItemsProcessed(state.iterations() * s.d->GetFrameCount());
}
BENCHMARK(BM_RenderExportFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportTiffRgb(benchmark::State& state)
{
    testenv::TempDir dir;
    Shown s(Frames(256));
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportMultiTiff(*s.d, (dir / "m.tif").string(), false, 0, s.font));
    benchfloor::ReportFileFloor(state, dir / "m.tif");
    state.SetItemsProcessed(state.iterations() * s.d->GetFrameCount());
}
BENCHMARK(BM_ExportTiffRgb)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportAvi(benchmark::State& state)
{
    testenv::TempDir dir;
    Shown s(Frames(256));
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportAvi(*s.d, (dir / "m.avi").string(), false, 0, 25, {}, s.font));
    state.SetItemsProcessed(state.iterations() * s.d->GetFrameCount());
}
BENCHMARK(BM_ExportAvi)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportImageSequence(benchmark::State& state)
{
    testenv::TempDir dir;
    Shown s(Frames(64));
    std::string status;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporting::ExportImageSequence(*s.d, (dir / "img").string(),
                                                                int(state.range(0)), false, 0, s.font, status));
    // Counted in frames as well, which keeps the rate comparable although this run has 64 frames
    // and the others 256.
    state.SetItemsProcessed(state.iterations() * s.d->GetFrameCount());
}
BENCHMARK(BM_ExportImageSequence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
