#include "derive/gui/DeriveWindows.h"

#include "app/CommandTable.h"
#include "derive/Creators.h"
#include "derive/gui/CDlgAveraging.h"
#include "derive/gui/CDlgExtraction.h"
#include "derive/gui/CDlgMerge.h"
#include "derive/gui/CDlgReplacePixValue.h"
#include "derive/gui/CDlgUniformBackImg.h"
#include "derive/gui/DeriveCommands.h"
#include "derive/gui/ExtractWindows.h"
#include "derive/gui/RefImageCommands.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterDeriveWindows(WindowSetup& setup)
{
    CTarqoDoc& doc = setup.doc;
    QWidget* parent = setup.parent;
    setup.windows.AddWithCommand(
        ID_TOGETHER_BY_STEP,
        std::make_unique<CDlgExtraction>(doc, parent, derive::EXTRACT_MODE_TOGETHER));
    setup.windows.AddWithCommand(
        ID_EXTRACT_BY_STEP,
        std::make_unique<CDlgExtraction>(doc, parent, derive::EXTRACT_MODE_EXTRACT));
    setup.windows.AddWithCommand(ID_MAXMIN_BY_STEP, std::make_unique<CDlgExtraction>(
                                                        doc, parent, derive::EXTRACT_MODE_MAXMIN));
    setup.windows.AddWithCommand(ID_REPLACE_PIXELS,
                                 std::make_unique<CDlgReplacePixValue>(doc, parent));
    setup.windows.AddWithCommand(ID_CHECK_BACK_UNIFORMITY,
                                 std::make_unique<CDlgUniformBackImg>(doc, parent));
    auto& sd = setup.windows.AddWithCommand(ID_EXTRACT_OVER_SD,
                                            std::make_unique<CDlgThresBySD>(doc, parent));
    auto& intensity = setup.windows.AddWithCommand(
        ID_EXTRACT_BY_INTENSITY, std::make_unique<CDlgExtractByIntensity>(doc, parent));
    auto& region =
        setup.windows.AddWithCommand(ID_EXTRACT_ROI, std::make_unique<CDlgRemoveROI>(doc, parent));
    doc.SetMessageHandler(WM_THRES_BY_SD_CREATE, [&doc, &sd](const view::PrivateMessage&) {
        derive::OnThresBySdCreate(doc, sd);
        return std::intptr_t(0);
    });
    doc.SetMessageHandler(WM_EXTRACT_BY_INTENSITY_CREATE,
                          [&doc, &intensity](const view::PrivateMessage&) {
                              derive::OnExtractByIntensityCreate(doc, intensity);
                              return std::intptr_t(0);
                          });
    doc.SetMessageHandler(WM_EXTRACT_ROI_CREATE, [&doc, &region](const view::PrivateMessage&) {
        derive::OnExtractRoiCreate(doc, region, false, 0, 0);
        return std::intptr_t(0);
    });
    doc.SetMessageHandler(WM_EXTRACT_ROI_DFF_CREATE,
                          [&doc, &region](const view::PrivateMessage& m) {
                              derive::OnExtractRoiCreate(doc, region, true,
                                                         std::int32_t(m.wParam),
                                                         std::int32_t(m.lParam));
                              return std::intptr_t(0);
                          });
    derive::BindDeriveCommands(doc, parent);

    // The merge window belongs to its base measurement; the canvas redraws
    // what a merge change touches.
    auto* view = qobject_cast<CTarqoView*>(parent);
    auto redraw = [view](CRmData* d) {
        if (!view)
            return;
        view->InvalidateData(d);
        view->RenderDirtyRects();
        view->viewport()->update();
    };
    derive::InstallMergeWindowLinks(doc);
    derive::InstallMergeHandlers(doc, redraw);
    doc.Commands().Add(ID_SHOW_MERGE_WINDOW,
                       [&doc, parent] { derive::OnShowMergeWindow(doc, parent); });
    doc.Commands().Add(ID_REF_IMAGE_SUBSTITUTE,
                       [&doc, parent] { derive::OnRefImageSubstitute(doc, parent); });
    doc.Commands().Add(ID_BACK_IMAGE_SUBSTITUTE, [&doc, parent, redraw] {
        derive::OnBackImageSubstitute(doc, parent, redraw);
    });
    doc.Commands().Add(ID_AVERAGING, [&doc] {
        CDlgAveraging dlg(&doc, nullptr);
        dlg.exec();
    });
}
