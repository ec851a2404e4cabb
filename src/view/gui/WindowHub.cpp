// The canvas view as the hub of the modeless windows: handing the current
// measurement to the windows that follow it, the merge window, the canvas
// commands of the hub's enabling table and the handlers of the windows'
// messages that reach the canvas.
#include "view/gui/CTarqoView.h"

#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "view/PrivateMessages.h"
#include "view/WaveCommands.h"
#include "view/gui/ChannelWaveWindows.h"
#include "view/gui/CWindowSet.h"

void CTarqoView::FollowCurrentData(CurrentChange how)
{
    m_followQueued = false;  // this one covers a follow-up AddData queued
    emit currentDataChanged(GetCurrentData(), how);
    if (how == CurrentChange::MemoryList) {
        // A row chosen in the list: the canvas scrolls to it and shows it
        // recomputed, which the 3D and colour-table windows follow.
        ScrollToCurrentData();
        RefreshCurrentData();
    } else {
        emit currentDataRefreshed();
    }
    PassCurrentDataToMapWindows();
    if (how == CurrentChange::Canvas)
        UpdateAnalogDetailWindow();
    UpdateExtractionWindows();
    UpdateThresBySdWindow();
}

void CTarqoView::PassCurrentDataToMapWindows()
{
    m_windows->PassCurrent(FollowGroup::MapWindows);
}

void CTarqoView::UpdateExtractionWindows()
{
    m_windows->PassCurrent(FollowGroup::ExtractionWindows);
}

void CTarqoView::UpdateThresBySdWindow()
{
    m_windows->PassCurrent(FollowGroup::ThresBySdWindow);
}

void CTarqoView::SetAnalogDetailWindow(CDlgAnaDetail* window)
{
    m_analogDetail = window;
}

CDlgAnaDetail* CTarqoView::AnalogDetailWindow() const
{
    return m_analogDetail.data();
}

void CTarqoView::OpenAnalogDetailWindow()
{
    CRmData* d = GetCurrentData();
    if (!d || !m_analogDetail || m_analogDetail->isVisible())
        return;
    m_analogDetail->SetData(d);
    m_analogDetail->StartFromTemplate();
    m_analogDetail->ShowAnalogSettings();
    m_analogDetail->show();
}

void CTarqoView::UpdateAnalogDetailWindow()
{
    CRmData* d = GetCurrentData();
    if (!d)
        return;
    if (m_analogDetail && m_analogDetail->isVisible()) {
        if (d->m_info.analogDetail != 1) {
            // Destroyed by the view: no closed report.
            m_analogDetail->hide();
            m_analogDetail->SetData(nullptr);
        } else {
            m_analogDetail->SetData(d);
            m_analogDetail->ShowAnalogSettings();
        }
    }
    RecomputeWavesAndRender();
}

void CTarqoView::SetRegionSlotSource(std::function<std::vector<view::RegionSlot>()> source)
{
    m_regionSlotSource = std::move(source);
}

void CTarqoView::InitWindowHub()
{
    CommandRegistry& c = m_doc->Commands();
    const auto hasData = [this] { return GetCurrentData() != nullptr; };
    c.Add(ID_SHOW_MERGE_WINDOW, [this] { OpenMergeWindow(); }, hasData);
    c.Add(
        ID_GRID_ON_OFF, [this] { OnGridOnOff(); }, {}, [this] { return m_grid; });
    // A redraw changes nothing on the canvas: it is not a change to save.
    c.Add(ID_CANVAS_REDRAW, [this] {
        RenderCanvas();
        Repaint();
    });
    // Aligning drops the waves and the images beyond the first: asked first.
    c.Add(
        ID_CANVAS_DATA_ALIGN,
        [this] {
            if (msg::Show("Data align, but wave & sub Image is deleted, OK?",
                          msg::Buttons::OkCancel) != msg::Answer::Cancel)
                AlignCanvasData();
        },
        [this] { return !GetDataList().empty(); });

    // Closing the stripe, timing-map and activation-map windows re-renders
    // only what is queued.
    for (std::uint32_t closed : {WM_STRIPE_MAIN_CLOSED, WM_TIME_MAP_CLOSED,
                                 WM_ACTIVATION_MAP_CLOSED}) {
        SetMessageHandler(closed, [this, closed](const view::PrivateMessage&) {
            m_windows->DestroyByClosedMessage(closed);
            RenderDirtyRects();
            Repaint();
            return std::intptr_t(0);
        });
    }
    // "Size Fix OK" (1): the current measurement's images and waves again;
    // then (either w) the window goes.
    SetMessageHandler(WM_WAVE_SIZE_FIX_CLOSED, [this](const view::PrivateMessage& m) {
        if (m.wParam == 1) {
            if (CRmData* d = GetCurrentData()) {
                d->UpdateImages();
                d->RecomputeWaves();
                InvalidateData(d);
            }
            RenderDirtyRects();
            Repaint();
        }
        m_windows->DestroyByClosedMessage(WM_WAVE_SIZE_FIX_CLOSED);
        return std::intptr_t(0);
    });
    // The region windows' regions become region waves of the current measurement.
    SetMessageHandler(WM_WAVE_OF_ROI_APPLY, [this](const view::PrivateMessage&) {
        CRmData* d = GetCurrentData();
        if (!d || !m_regionSlotSource)
            return std::intptr_t(0);
        view::AddRegionSlotWaves(*d, m_regionSlotSource());
        RenderCanvas();
        Repaint();
        m_modified = 1;
        return std::intptr_t(0);
    });
    // The merge window of measurement l (a DataId): its display ends, or its
    // settings changed; the partner before and after is redrawn.
    SetMessageHandler(WM_MERGE_EXIT, [this](const view::PrivateMessage& m) {
        CRmData* base = Registry().Find(view::DataId(m.lParam));
        if (!base)
            return std::intptr_t(0);
        if (base->m_info.mergePartner)
            InvalidateData(base->m_info.mergePartner);
        base->CloseMerge();
        InvalidateData(base);
        RenderDirtyRects();
        Repaint();
        return std::intptr_t(0);
    });
    SetMessageHandler(WM_MERGE_PARAMS_CHANGED, [this](const view::PrivateMessage& m) {
        CRmData* base = Registry().Find(view::DataId(m.lParam));
        if (!base)
            return std::intptr_t(0);
        if (base->m_info.mergePartner)
            InvalidateData(base->m_info.mergePartner);
        base->ApplyMergeParams();
        if (base->m_info.mergePartner)
            InvalidateData(base->m_info.mergePartner);
        InvalidateData(base);
        RenderDirtyRects();
        Repaint();
        return std::intptr_t(0);
    });
}
