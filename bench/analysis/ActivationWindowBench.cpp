// The activation map window opening on a 256 x 256 measurement at picture
// zoom 2: the control window computes the map, and the map window paints
// the 512 x 512 picture (offscreen).
#include "BenchApplication.h"
#include "BenchSupport.h"
#include "SquareMeasurement.h"

#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/activation/gui/CDlgActivationMapMap.h"
#include "data/CRmData.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Times `SetData`, `Create` and the grab together; the measurement is prepared once before the
// loop, and destroying the window is left out.
void BM_ActivationWindowOpenAndPaint(benchmark::State& state)
{
    if (!benchsupport::EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    testenv::ScopedDataRoot root;
    const int side = int(benchsupport::Size(256, 16)), frames = int(benchsupport::Size(64, 8));
    CTarqoDoc doc;
    // A front that steps from 0 to 200: pixel (100, 40) switches at frame 30, as 30 * 4 = 100 +
    // 20. With 64 frames the left side reaches at most 252, so pixels near the far corner stay 0.
    auto owned = benchsupport::MakeSquareMeasurement(
        "activationbench", side, frames, [](int k, int x, int y) { return k * 4 >= x + y / 2 ? 200 : 0; });
    if (!owned) {
        state.SkipWithError("frame store");
        return;
    }
    // Half the step height. It is set before the move below, which leaves `owned` empty.
    owned->m_info.threshold = 100;
    CRmData* data = doc.AppendData(std::move(owned));
    CDlgActivationMap dlg(doc, nullptr);
    for (auto _ : state) {
        dlg.SetData(data);
        dlg.Create();
        // Grabbing renders the widget into a pixmap, so painting happens here and not in a later
        // event loop pass.
        const QPixmap shot = dlg.MapWindow()->grab();
        benchmark::DoNotOptimize(shot.width());
        state.PauseTiming();
        dlg.DestroyWindow();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ActivationWindowOpenAndPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
