#include "analysis/spatial/gui/SpatialWindows.h"

#include "analysis/spatial/gui/CDlg3DGL.h"
#include "analysis/spatial/gui/CDlgLabelingTest.h"
#include "analysis/spatial/gui/CDlgStripeMain.h"
#include "analysis/spatial/gui/CDlgStatistic.h"
#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "app/CommandTable.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <memory>

void RegisterSpatialWindows(WindowSetup& setup)
{
    auto& statistic = setup.windows.AddWithCommand(
        ID_SHOW_STATISTIC, std::make_unique<CDlgStatistic>(setup.doc, setup.parent));
    // The statistics window's closed message: its points 1 to 4 become the
    // reference points of the measurement it was opened with, then the
    // window goes.
    setup.doc.SetMessageHandler(WM_STATISTIC_CLOSED, [&statistic](const view::PrivateMessage&) {
        if (CRmData* d = statistic.GetData())
            for (int i = 0; i < 4; ++i)
                d->m_referencePoints[std::size_t(i)] = statistic.Points()[std::size_t(i)];
        statistic.DestroyWindow();
        return std::intptr_t(0);
    });
    setup.windows.AddWithCommand(ID_SHOW_CELL_COUNT,
                                 std::make_unique<CDlgLabelingTest>(setup.doc, setup.parent));
    auto& relief = setup.windows.AddWithCommand(
        ID_SHOW_3D_WINDOW, std::make_unique<CDlg3DGL>(setup.doc, setup.parent));
    setup.windows.AddWithCommand(ID_SHOW_STRIPE_WINDOW,
                                 std::make_unique<CDlgStripeMain>(setup.doc, setup.parent));
    // The 3D view follows every redraw of the canvas.
    if (auto* view = qobject_cast<CTarqoView*>(setup.parent))
        QObject::connect(view, &CTarqoView::currentDataRefreshed, &relief,
                         [view, &relief] { relief.RefreshFromView(view->GetCurrentData()); });
}
