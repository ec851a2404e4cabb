// The canvas view's rendering: a full RenderCanvas of a 1600 x 4800 canvas
// holding ten 128 x 128 measurements (zoom 2) with two pixel waves each, and
// the refresh of a single measurement after its frame changed (what one movie
// frame costs: the image of the new frame, then only its dirty rectangle).
#include "BenchSupport.h"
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

// The widgets need an application object; the benchmarks make one offscreen.
bool EnsureApplication()
{
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qv_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app != nullptr;
}

struct CanvasFixture {
    testenv::TempDir dir;
    CTarqoApp app;
    std::unique_ptr<CTarqoView> view;
    int frames = 0;

    CanvasFixture(int count, int side, int frameCount) : frames(frameCount)
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "bench.ini")));
        app.SetCanvasSize(QSize(1600, 4800));
        app.m_canvasPages = 3;
        app.m_defaultView.dataPoint1 = 1;
        app.m_defaultView.dataPoint2 = 1;
        CTarqoApp::SetInstanceForTesting(&app);
        ColorTable table;
        for (int i = 0; i < 256; ++i)
            table.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
        SetAppPalette(table);

        view = std::make_unique<CTarqoView>();
        view->resize(1200, 900);
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> value(-300, 300), grey(1000, 6000);
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<CRmData>("bench" + std::to_string(i) + ".gsd");
            RmGeometry& g = d->m_geometry;
            g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(side);
            g.frameCount = std::uint16_t(frameCount);
            g.valueScale = 1;
            g.averaging = 1.0f;
            g.samplingTime = 1.0f;
            d->m_info.zoom = 2;
            d->m_info.showColorBar = 1;
            d->m_info.endFrame = std::uint16_t(frameCount - 1);
            d->m_info.displayBase = 128;
            d->m_info.mappingName =
                "cvbench_" + std::to_string(::getpid()) + "_" + std::to_string(i);
            d->m_info.displayName = d->m_info.mappingName;
            if (d->AllocateFrames(side, side, frameCount) != 1)
                continue;
            const std::size_t plane = std::size_t(side) * std::size_t(side);
            for (std::size_t k = 0; k < plane; ++k) d->m_background[k] = std::int16_t(grey(rng));
            for (std::size_t k = 0; k < plane * std::size_t(frameCount); ++k)
                d->m_frames[k] = std::int16_t(value(rng));
            view->AddData(std::move(d));
        }
    }
    ~CanvasFixture()
    {
        view.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
};

// The canvas of both benchmarks; null (the benchmark skipped) when it cannot
// be made.
std::unique_ptr<CanvasFixture> MakeCanvas(benchmark::State& state)
{
    if (!EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return nullptr;
    }
    const int count = int(benchsupport::Size(10, 2));
    const int side = int(benchsupport::Size(128, 16));
    auto f = std::make_unique<CanvasFixture>(count, side, 16);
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
