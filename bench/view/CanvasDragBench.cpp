// Dragging on the canvas: one drag step (a mouse move on a measurement being
// dragged plus the paint of a 1200 x 900 viewport) against a bare copy of
// that viewport from the canvas bitmap, and the release that re-renders the
// canvas. Ten 128 x 128 measurements (zoom 2) with two pixel waves each on a
// 1600 x 4800 canvas.
#include "BenchSupport.h"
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
                "dragbench_" + std::to_string(::getpid()) + "_" + std::to_string(i);
            d->m_info.displayName = d->m_info.mappingName;
            if (d->AllocateFrames(side, side, frameCount) != 1)
                continue;
            const std::size_t plane = std::size_t(side) * std::size_t(side);
            for (std::size_t k = 0; k < plane; ++k) d->m_background[k] = std::int16_t(grey(rng));
            for (std::size_t k = 0; k < plane * std::size_t(frameCount); ++k)
                d->m_frames[k] = std::int16_t(value(rng));
            view->AddData(std::move(d));
        }
        // The wave markers sit near the top-left corner of each image, away
        // from where the drags grab the images.
        for (const auto& d : view->GetDataList()) {
            for (const auto& w : d->m_waves) w->SetPoint(QPoint(2, 2));
            d->RecomputeWaves();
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
