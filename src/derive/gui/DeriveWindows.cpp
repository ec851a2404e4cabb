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

namespace {

// The frame-compression window of a mode (w of its messages); null for
// another value.
CDlgExtraction* ExtractionWindow(const CWindowSet& windows, std::intptr_t mode)
{
    for (const auto& w : windows.Windows())
        if (auto* e = dynamic_cast<CDlgExtraction*>(w.get()); e && e->m_mode == mode)
            return e;
    return nullptr;
}

// The canvas side of the derivation windows' messages.
void BindDeriveMessages(WindowSetup& setup, CDlgReplacePixValue& replacePixels)
{
    CTarqoDoc& doc = setup.doc;
    CWindowSet& windows = setup.windows;
    auto* view = qobject_cast<CTarqoView*>(setup.parent);
    doc.SetMessageHandler(WM_EXTRACTION_CREATE, [&doc, &windows](const view::PrivateMessage& m) {
        if (CDlgExtraction* w = ExtractionWindow(windows, m.wParam))
            derive::OnExtractionCreate(doc, *w);
        return std::intptr_t(0);
    });
    // Closing one mode's window destroys that window only; another w nothing.
    doc.SetMessageHandler(WM_EXTRACTION_CLOSED, [&windows](const view::PrivateMessage& m) {
        windows.DestroyByClosedMessage(WM_EXTRACTION_CLOSED, m.wParam);
        return std::intptr_t(0);
    });
    // The chosen target becomes current (another w keeps the current one);
    // in every case the current wave and image go and the pages follow.
    doc.SetMessageHandler(WM_EXTRACTION_TARGET_CHANGED,
                          [&doc, &windows, view](const view::PrivateMessage& m) {
                              CDlgExtraction* w = ExtractionWindow(windows, m.wParam);
                              if (w && w->IsOpen() && w->GetData())
                                  doc.SetCurrentData(w->GetData());
                              doc.SetCurrentWave(nullptr);
                              doc.SetCurrentImage(nullptr);
                              if (view) {
                                  view->RefreshCanvas();
                                  emit view->currentDataChanged(
                                      doc.GetCurrentData(), CTarqoView::CurrentChange::Canvas);
                              }
                              return std::intptr_t(0);
                          });
    doc.SetMessageHandler(WM_REPLACE_PIX_DATA_ADDED,
                          [&doc, &replacePixels](const view::PrivateMessage&) {
                              derive::OnReplacePixDataAdded(doc, replacePixels);
                              return std::intptr_t(0);
                          });
    // Closed without "New Data to Canvas": destroying the window frees the
    // measurement it prepared.
    doc.SetMessageHandler(WM_REPLACE_PIX_CLOSED, [&replacePixels](const view::PrivateMessage&) {
        if (replacePixels.IsOpen())
            replacePixels.DestroyWindow();
        return std::intptr_t(0);
    });
}

}  // namespace

void RegisterDeriveWindows(WindowSetup& setup)
{
    CTarqoDoc& doc = setup.doc;
    QWidget* parent = setup.parent;
    for (const auto& [command, mode] :
         {std::pair{ID_TOGETHER_BY_STEP, derive::EXTRACT_MODE_TOGETHER},
          std::pair{ID_EXTRACT_BY_STEP, derive::EXTRACT_MODE_EXTRACT},
          std::pair{ID_MAXMIN_BY_STEP, derive::EXTRACT_MODE_MAXMIN}}) {
        // Enabled while the canvas holds a measurement; without a current
        // one the command opens nothing.
        auto& w = setup.windows.Add(std::make_unique<CDlgExtraction>(doc, parent, mode));
        doc.Commands().Add(
            command, [&windows = setup.windows, &w] { windows.OpenOnCurrent(w); },
            [&doc] { return !doc.GetDataList().empty(); });
        // An open window takes the new current measurement and refills its targets.
        setup.windows.Follow(FollowGroup::ExtractionWindows, w, [&w](CRmData* current) {
            w.SetData(current);
            w.FillTargetDataList();
        });
    }
    auto& replacePixels = setup.windows.AddWithCommand(
        ID_REPLACE_PIXELS, std::make_unique<CDlgReplacePixValue>(doc, parent));
    BindDeriveMessages(setup, replacePixels);
    // Always enabled; without a current measurement they open nothing.
    auto& uniformity = setup.windows.Add(std::make_unique<CDlgUniformBackImg>(doc, parent));
    doc.Commands().Add(ID_CHECK_BACK_UNIFORMITY, [&windows = setup.windows, &uniformity] {
        windows.OpenOnCurrent(uniformity);
    });
    auto& sd = setup.windows.AddWithCommand(ID_EXTRACT_OVER_SD,
                                            std::make_unique<CDlgThresBySD>(doc, parent));
    // An open window follows the current measurement (its "Create new data"
    // derives from the measurement shown).
    setup.windows.Follow(FollowGroup::ThresBySdWindow, sd, [&sd](CRmData* current) {
        if (!current || current == sd.GetData())
            return;
        sd.SetData(current);
        sd.SetupForData();
    });
    auto& intensity = setup.windows.Add(std::make_unique<CDlgExtractByIntensity>(doc, parent));
    doc.Commands().Add(ID_EXTRACT_BY_INTENSITY, [&windows = setup.windows, &intensity] {
        windows.OpenOnCurrent(intensity);
    });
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
    doc.Commands().Add(
        ID_SHOW_MERGE_WINDOW, [&doc, parent] { derive::OnShowMergeWindow(doc, parent); },
        [&doc] { return doc.GetCurrentData() != nullptr; });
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
