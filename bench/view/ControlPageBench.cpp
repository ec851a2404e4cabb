// The Control page: one line step of the image-gain bar on a 256 x 256 x
// 2048 measurement at zoom 2 (record, images and waves of the measurement,
// its dirty rectangle rendered) beside the bare image render of that frame,
// and Apply All of the display settings to 20 ticked 128 x 128 x 1000
// measurements beside their bare UpdateImages, RecomputeWaves and one
// RenderCanvas.
#include "BenchSupport.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/gui/CControlView.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <memory>
#include <random>
#include <string>

namespace {

// Reuses an application object that already exists, since Qt allows one per process, and returns
// false when that object is a plain QCoreApplication, which cannot show widgets.
bool EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // The platform is read when QApplication is constructed, so the offscreen fallback has to be
    // set before that. A platform the user has chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so both are static and outlive this call.
    static int argc = 1;
    static char name[] = "qv_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app != nullptr;
}

// Holds a view with count random measurements and a Control page on it. Its setup changes
// process-wide state (memory limit, application instance), which the destructor puts back.
struct PageFixture {
    testenv::TempDir dir;
    CTarqoApp app;
    std::unique_ptr<CTarqoView> view;
    std::unique_ptr<CControlView> page;

    PageFixture(int count, int side, int frames)
    {
        app.SetProfile(
            std::make_shared<platform::Profile>(platform::Profile::AtFile(dir / "bench.ini")));
        app.SetCanvasSize(QSize(2048, 4800));
        app.m_canvasPages = 3;
        CTarqoApp::SetInstanceForTesting(&app);
        // One 256 x 256 x 2048 store is 256 MB: above the default limit.
        m_oldLimit = GetMaxMemSizeMb();
        // Twenty 128 x 128 x 1000 measurements of 16-bit values take about 655 MB together. The
        // limit is raised before the first AllocateFrames and restored by the destructor.
        SetMaxMemSizeMb(4096);
        view = std::make_unique<CTarqoView>();
        // The fixed seed makes repeated runs of one build work on the same values.
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> value(-300, 300);
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<CRmData>("page" + std::to_string(i) + ".gsd");
            RmGeometry& g = d->m_geometry;
            g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(side);
            g.frameCount = std::uint16_t(frames);
            g.valueScale = 1;
            g.averaging = 1.0f;
            g.samplingTime = 1.0f;
            d->m_info.zoom = 2;
            d->m_info.endFrame = std::uint16_t(frames - 1);
            // The process id keeps the names of two benchmark processes apart, the index those of
            // one fixture.
            d->m_info.mappingName = "cpbench_" + std::to_string(::getpid()) + "_" + std::to_string(i);
            d->m_info.displayName = d->m_info.mappingName;
            d->m_selected = 1;
            // A failed allocation leaves the list shorter than count, which Make detects and turns
            // into a skipped benchmark.
            if (d->AllocateFrames(side, side, frames) != 1)
                continue;
            const std::size_t n = std::size_t(side) * std::size_t(side) * std::size_t(frames);
            for (std::size_t k = 0; k < n; ++k) d->m_frames[k] = std::int16_t(value(rng));
            view->AddData(std::move(d));
            view->GetCurrentData()->m_info.zoom = 2;
        }
        // The page is built on a reference to the view, so the view has to exist first and outlive
        // it.
        page = std::make_unique<CControlView>(*view);
        page->ShowCurrentData();
        // The first full render happens here, outside the timed loops.
        view->RenderCanvas();
    }
    // The page goes before the view it refers to, and both go while the application instance is
    // still registered. The members app and dir are destroyed after this body.
    ~PageFixture()
    {
        page.reset();
        view.reset();
        SetMaxMemSizeMb(m_oldLimit);
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    std::int32_t m_oldLimit = 0;
};

// Returns null with the state already marked as skipped, so a caller has to return without
// entering its loop.
std::unique_ptr<PageFixture> Make(benchmark::State& state, int count, int side, int frames)
{
    if (!EnsureGuiApplication()) {
        state.SkipWithError("no QApplication");
        return nullptr;
    }
    auto f = std::make_unique<PageFixture>(count, side, frames);
    if (f->view->GetDataList().size() != std::size_t(count)) {
        state.SkipWithError("measurements could not be made");
        return nullptr;
    }
    return f;
}

void BM_ControlImageGainLineStep(benchmark::State& state)
{
    auto f = Make(state, 1, int(benchsupport::Size(256, 16)), int(benchsupport::Size(2048, 8)));
    if (!f)
        return;
    bool down = true;
    // Down and up alternate, so the gain swings between two neighbouring positions instead of
    // running to the end of the bar.
    for (auto _ : state) {
        f->page->OnVScroll(view::control::Bar::ImageGain,
                           down ? view::control::ScrollCode::LineDown
                                : view::control::ScrollCode::LineUp,
                           0);
        down = !down;
    }
}
BENCHMARK(BM_ControlImageGainLineStep)->Unit(benchmark::kMicrosecond);

// The baseline for the line step: the same measurement size, but without the page. The image is
// updated before its area is invalidated and rendered.
void BM_ControlBareImageRender(benchmark::State& state)
{
    auto f = Make(state, 1, int(benchsupport::Size(256, 16)), int(benchsupport::Size(2048, 8)));
    if (!f)
        return;
    CRmData* d = f->view->GetCurrentData();
    for (auto _ : state) {
        d->UpdateImages();
        f->view->InvalidateData(d);
        f->view->RenderDirtyRects();
    }
}
BENCHMARK(BM_ControlBareImageRender)->Unit(benchmark::kMicrosecond);

void BM_ControlApplyDisplayAll(benchmark::State& state)
{
    const int count = int(benchsupport::Size(20, 3));
    auto f = Make(state, count, int(benchsupport::Size(128, 16)), int(benchsupport::Size(1000, 8)));
    if (!f)
        return;
    for (auto _ : state) f->page->OnApplyDisplayAll();
}
BENCHMARK(BM_ControlApplyDisplayAll)->Unit(benchmark::kMillisecond);

void BM_ControlBareApplyWork(benchmark::State& state)
{
    const int count = int(benchsupport::Size(20, 3));
    auto f = Make(state, count, int(benchsupport::Size(128, 16)), int(benchsupport::Size(1000, 8)));
    if (!f)
        return;
    CRmData* current = f->view->GetCurrentData();
    for (auto _ : state) {
        for (const auto& d : f->view->GetDataList()) {
            // The current measurement is left out, so with 20 measurements 19 are recomputed
            // before the one render.
            if (d.get() == current)
                continue;
            d->UpdateImages();
            d->RecomputeWaves();
        }
        f->view->RenderCanvas();
    }
}
BENCHMARK(BM_ControlBareApplyWork)->Unit(benchmark::kMillisecond);

}  // namespace
