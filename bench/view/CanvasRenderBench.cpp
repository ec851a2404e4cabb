// The canvas view's rendering: a full RenderCanvas of a 1600 x 4800 canvas
// holding ten 128 x 128 measurements (zoom 2) with two pixel waves each, and
// the refresh of a single measurement after its frame changed (what one movie
// frame costs: the image of the new frame, then only its dirty rectangle).
#include "BenchApplication.h"
#include "BenchSupport.h"
#include "view/CanvasBenchFixture.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QRect>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <memory>
#include <random>
#include <string>

namespace {


// The canvas of both benchmarks; null (the benchmark skipped) when it cannot
// be made.
std::unique_ptr<CanvasFixture> MakeCanvas(benchmark::State& state)
{
    if (!benchsupport::EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return nullptr;
    }
    const int count = int(benchsupport::Size(10, 2));
    const int side = int(benchsupport::Size(128, 16));
    auto f = std::make_unique<CanvasFixture>("cvbench_", count, side, 16);
    if (f->view->GetDataList().size() != std::size_t(count)) {
        state.SkipWithError("measurements could not be made");
        return nullptr;
    }
    return f;
}

void BM_CanvasRenderFull(benchmark::State& state)
{
    const auto canvas = MakeCanvas(state);
    if (!canvas)
        return;
    CanvasFixture& f = *canvas;
    const int count = int(f.view->GetDataList().size());
    for (auto _ : state) {
        f.view->RenderCanvas();
        benchmark::DoNotOptimize(f.view->Surface().Image().constBits());
    }
    state.counters["canvas_Mpx"] = 1600.0 * 4800.0 / 1e6;
    state.counters["measurements"] = count;
}
BENCHMARK(BM_CanvasRenderFull)->Unit(benchmark::kMillisecond);

void BM_CanvasRefreshOneMeasurement(benchmark::State& state)
{
    const auto canvas = MakeCanvas(state);
    if (!canvas)
        return;
    CanvasFixture& f = *canvas;
    const int count = int(f.view->GetDataList().size());
    f.view->RenderCanvas();
    CRmData* d = f.view->GetDataList()[std::size_t(count / 2)].get();
    QRect dirty;
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % f.frames;
        d->SetCurrentFrame(frame);
        f.view->InvalidateData(d);
        dirty = f.view->DirtyRects().Rects().front();
        f.view->RenderDirtyRects();
        benchmark::DoNotOptimize(f.view->Surface().Image().constBits());
    }
    // The share of the canvas that one refresh re-renders.
    state.counters["dirty_share"] =
        double(dirty.width()) * double(dirty.height()) / (1600.0 * 4800.0);
}
BENCHMARK(BM_CanvasRefreshOneMeasurement)->Unit(benchmark::kMillisecond);

}  // namespace
