#include "analysis/spatial/gui/SpatialWindows.h"

#include "analysis/spatial/gui/CDlg3DGL.h"
#include "analysis/spatial/gui/CDlgLabelingTest.h"
#include "analysis/spatial/gui/CDlgPLOQ.h"
#include "analysis/spatial/gui/CDlgStripeMain.h"
#include "analysis/spatial/gui/CDlgWaveOfROI.h"
#include "canvas/CRmWave.h"
#include "analysis/spatial/gui/CDlgStatistic.h"
#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "view/WaveCommands.h"
#include "app/CommandTable.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <memory>

void RegisterSpatialWindows(WindowSetup& setup)
{
    auto& statistic = setup.windows.AddWithCommand(
        ID_SHOW_STATISTIC, std::make_unique<CDlgStatistic>(setup.doc, setup.parent));
    // The statistics window's closed message: its points 1 to 4 become the
    // reference points of the view's current measurement (the one the next
    // opening takes them from), then the window goes.
    setup.doc.SetMessageHandler(WM_STATISTIC_CLOSED, [&statistic, &doc = setup.doc](const view::PrivateMessage&) {
        if (CRmData* d = doc.GetCurrentData())
            for (int i = 0; i < 4; ++i)
                d->m_referencePoints[std::size_t(i)] = statistic.Points()[std::size_t(i)];
        statistic.DestroyWindow();
        return std::intptr_t(0);
    });
    // An open cell count window takes the new current measurement as it is
    // (its pictures change on its own reload).
    auto& cells = setup.windows.Add(std::make_unique<CDlgLabelingTest>(setup.doc, setup.parent));
    setup.doc.Commands().Add(
        ID_SHOW_CELL_COUNT, [&windows = setup.windows, &cells] { windows.OpenOrHandCurrent(cells); },
        [&doc = setup.doc] { return doc.GetCurrentData() != nullptr; });
    auto& relief = setup.windows.AddWithCommand(
        ID_SHOW_3D_WINDOW, std::make_unique<CDlg3DGL>(setup.doc, setup.parent));
    auto& stripe = setup.windows.AddWithCommand(
        ID_SHOW_STRIPE_WINDOW, std::make_unique<CDlgStripeMain>(setup.doc, setup.parent));
    // The stripe windows redraw after each frame of the canvas movie.
    if (auto* view = qobject_cast<CTarqoView*>(setup.parent))
        QObject::connect(&CCanvasMovie::Of(*view), &CCanvasMovie::passFinished, &stripe,
                         [&stripe] {
                             if (stripe.IsOpen())
                                 stripe.RedrawAllStripes();
                         });
    // The two-data window exists, but nothing binds its "PLOQ" menu item,
    // which therefore stays disabled.
    setup.windows.Add(std::make_unique<CDlgPLOQ>(setup.doc, setup.parent));
    auto& regions = setup.windows.AddWithCommand(
        ID_SHOW_ROI_WAVE_WINDOW, std::make_unique<CDlgWaveOfROI>(setup.doc, setup.parent));
    // "Apply Canvas": the canvas's handler of WM_WAVE_OF_ROI_APPLY takes the
    // region window's regions from here; every region with pixels becomes a
    // region wave of the current measurement (a line with its pixels, an
    // area with its vertices).
    if (auto* canvas = qobject_cast<CTarqoView*>(setup.parent))
        canvas->SetRegionSlotSource([&regions] {
            std::vector<view::RegionSlot> regionSlots(kRoiCount);
            for (int k = 0; k < kRoiCount; ++k) {
                const RoiOutline& o = regions.Region(k);
                regionSlots[std::size_t(k)] = {o.kind, regions.Data(k).pixels, o.vertices};
            }
            return regionSlots;
        });
    // The 3D view follows every redraw of the canvas.
    if (auto* view = qobject_cast<CTarqoView*>(setup.parent))
        QObject::connect(view, &CTarqoView::currentDataRefreshed, &relief,
                         [view, &relief] { relief.RefreshFromView(view->GetCurrentData()); });
}
