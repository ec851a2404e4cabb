// Dragging on the canvas: one drag step (a mouse move on a measurement being
// dragged plus the paint of a 1200 x 900 viewport) against a bare copy of
// that viewport from the canvas bitmap, and the release that re-renders the
// canvas. Ten 128 x 128 measurements (zoom 2) with two pixel waves each on a
// 1600 x 4800 canvas.
#include "BenchApplication.h"
#include "BenchSupport.h"
#include "view/CanvasBenchFixture.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CanvasInteraction.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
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
    auto f = std::make_unique<CanvasFixture>("dragbench_", count, side, 16);
    if (f->view->GetDataList().size() != std::size_t(count)) {
        state.SkipWithError("measurements could not be made");
        return nullptr;
    }
    // The wave markers sit near the top-left corner of each image, away
    // from where the drags grab the images.
    for (const auto& d : f->view->GetDataList()) {
        for (const auto& w : d->m_waves) w->SetPoint(QPoint(2, 2));
        d->RecomputeWaves();
    }
    return f;
}

// A point of the image away from the wave markers.
QPoint GrabPoint(const CRmData& d)
{
    const QRect r = d.GetImageRect();
    return QPoint(r.x() + r.width() - 6, r.y() + r.height() - 6);
}

void BM_CanvasDragStep(benchmark::State& state)
{
    const auto canvas = MakeCanvas(state);
    if (!canvas)
        return;
    CTarqoView& v = *canvas->view;
    v.RenderCanvas();
    CRmData* d = v.GetDataList().front().get();
    const QPoint grab = GrabPoint(*d);
    view::CanvasInteraction& ui = v.Interaction();
    ui.Press(grab, false);
    QImage screen(1200, 900, QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 50;
        ui.Move(grab + QPoint(step, step));
        v.viewport()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    ui.Release(grab + QPoint(step, step));
}
BENCHMARK(BM_CanvasDragStep)->Unit(benchmark::kMillisecond);

void BM_CanvasViewportCopy(benchmark::State& state)
{
    const auto canvas = MakeCanvas(state);
    if (!canvas)
        return;
    CTarqoView& v = *canvas->view;
    v.RenderCanvas();
    QImage screen(1200, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&screen);
        p.drawImage(QPoint(0, 0), v.Surface().Image(), QRect(0, 0, 1200, 900));
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_CanvasViewportCopy)->Unit(benchmark::kMillisecond);

void BM_CanvasDragRelease(benchmark::State& state)
{
    const auto canvas = MakeCanvas(state);
    if (!canvas)
        return;
    CTarqoView& v = *canvas->view;
    v.RenderCanvas();
    CRmData* d = v.GetDataList().front().get();
    view::CanvasInteraction& ui = v.Interaction();
    int step = 0;
    for (auto _ : state) {
        const QPoint grab = GrabPoint(*d);
        step = step == 0 ? 20 : 0;
        ui.Press(grab, false);
        ui.Move(grab + QPoint(step, 0));
        ui.Release(grab + QPoint(step, 0));
        benchmark::DoNotOptimize(v.Surface().Image().constBits());
    }
}
BENCHMARK(BM_CanvasDragRelease)->Unit(benchmark::kMillisecond);

}  // namespace
