#include "processing/gui/ProcessingWindows.h"

#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "processing/ProcessingSteps.h"
#include "processing/TwoDataSteps.h"
#include "view/AutoReference.h"
#include "processing/gui/CCalcView.h"
#include "processing/gui/CDlgBleach.h"
#include "processing/gui/CDlgCalcProcess.h"
#include "processing/gui/CDlgDrift.h"
#include "processing/gui/CDlgWaveSizeFix.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QScrollArea>

void RegisterProcessingWindows(WindowSetup& setup)
{
    processing::RegisterProcessing();
    InstallCalcProcessWindow();
    auto& sizeFix = setup.windows.AddWithCommand(ID_SHOW_WAVE_SIZE_FIX,
                                                 std::make_unique<CDlgWaveSizeFix>(setup.doc, setup.parent));

    // The Calculation page is the third page of the side-panel sheet.
    auto* view = qobject_cast<CTarqoView*>(setup.parent);
    CInfoSheet* sheet = CInfoSheet::Find(setup.parent);
    if (view)
        sizeFix.m_afterFix = [view](CRmData*) { view->RefreshCurrentData(); };
    if (!view || !sheet)
        return;
    QWidget* frame = setup.parent->window();
    auto* memList = frame->findChild<CMemListView*>();
    auto* page = new CCalcView(setup.doc, &CTarqoApp::Instance().GetProfile());
    CCalcView::Links links;
    links.afterStep = [view, sheet](CRmData*) {
        sheet->Control().ShowCurrentData();
        view->RefreshCurrentData();
        view->PassCurrentDataToMapWindows();
    };
    links.refreshCurrentData = [view](CRmData*) { view->RefreshCurrentData(); };
    links.refreshCanvas = [view] { view->RefreshCanvas(); };
    links.markChanged = [view](CRmData* before, CRmData* after) {
        if (before)
            view->InvalidateData(before);
        if (after)
            view->InvalidateData(after);
        view->RenderDirtyRects();
        view->viewport()->update();
    };
    links.addData = [view](std::unique_ptr<CRmData> d) { view->AddData(std::move(d)); };
    if (memList)
        links.storeCheckStates = [memList] { memList->StoreCheckStates(); };
    page->SetLinks(std::move(links));
    // Every change of the current measurement refreshes the page: a click in
    // the memory list its history and fields; a choice on the canvas and a
    // changed data list (a file or canvas opened, New, a deletion) also its
    // second-data lists, with the partner mark gone. A release on the canvas
    // also ends the erase step.
    QObject::connect(view, &CTarqoView::currentDataChanged, page,
                     [page](CRmData*, CTarqoView::CurrentChange how) {
                         if (how == CTarqoView::CurrentChange::MemoryList)
                             page->RefreshForSelection();
                         else
                             page->RefreshDataLists();
                     });
    // A changed data list, or a save (which may leave the measurement with
    // no history): the page shows the current measurement's history, with
    // "Undo" and "All Clear" as they now act.
    QObject::connect(view, &CTarqoView::dataListChanged, page,
                     [page, view] { page->ShowHistory(view->GetCurrentData()); });
    QObject::connect(view, &CTarqoView::eraseModeStarted, page,
                     [page] { page->OnEraseModeChanged(true); });
    QObject::connect(view, &CTarqoView::eraseModeEnded, page,
                     [page] { page->OnEraseModeChanged(false); });
    // Sarnex recordings get their reference frame subtracted on arrival.
    view->SetAutoReferenceHandler([](CRmData& d, const view::AutoReferenceStep& step) {
        using Kind = view::AutoReferenceStep::Kind;
        const std::int32_t done = step.kind == Kind::SelectedFrame
                                      ? processing::SubtractReferenceFrames(d, step.startFrame, step.frameCount)
                                      : processing::SubtractReferenceAverage(d, step.frameCount);
        if (done == 1)
            d.AddHistory(step.historyType, step.param1, step.param2, step.text);
    });
    InstallRemovalHandlers(*page, setup.doc, [view](CRmData*) { view->RefreshCurrentData(); });
    InstallDriftRemoveHandler(*page, setup.doc, [view](CRmData*) { view->RefreshCurrentData(); });
    auto* scroll = new QScrollArea;
    scroll->setObjectName("CalculationPage");
    scroll->setWidget(page);
    sheet->SetPage(CInfoSheet::CalculationPage, scroll);
}
