/*
 * Keeps a bitmap of the whole canvas in step with the document's objects and shows the scrolled
 * part of it in the pane. RenderCanvas draws all of the bitmap, RenderDirtyRects the rectangles
 * queued by the Invalidate methods, and RenderClippedRects those it is given; the screen follows
 * when Repaint brings on paintEvent, which copies the bitmap and lays the band and the dashed
 * outlines over the copy. Opening, receiving and deleting measurements change the document first,
 * then tell panels and windows through signals and FollowCurrentData. The document owns the
 * objects, so a pointer to one must not be used after its deletion.
 */
#include "view/gui/CTarqoView.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "canvas/CanvasSize.h"
#include "canvas/DrawingObjects.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "data/GainInfo.h"
#include "platform/MessageReport.h"
#include "platform/gui/WaitCursor.h"
#include "view/AutoReference.h"
#include "view/CanvasInteraction.h"
#include "view/CanvasLayout.h"
#include "view/CanvasRendering.h"
#include "view/DataNaming.h"
#include "view/DataPlacement.h"
#include "view/PrivateMessages.h"
#include "view/gui/CDlgDefViewSetup.h"
#include "view/gui/CWindowSet.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// A painter device for measuring text outside rendering: an image of the
// canvas bitmap's format, so measurements match those made while rendering.
QImage& MeasureDevice()
{
    // Made at the first call and kept. One pixel is enough, since text metrics depend on the
    // device's resolution and not on its size. An image takes one painter at a time, so each
    // measuring painter must end before the next begins.
    static QImage device = imagefile::NewImage(1, 1, view::CanvasSurface::kFormat);
    return device;
}

}  // namespace

// ---- construction ------------------------------------------------------------------

CTarqoView::CTarqoView(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_doc(std::make_unique<CTarqoDoc>()),
      m_modified(m_doc->m_modified),
      m_app(TheApp())
{
    setObjectName("CTarqoView");
    // Qt then does not clear the pane before a paint event, so paintEvent has to cover every
    // exposed pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    platform::Profile& profile = m_app.GetProfile();
    m_grid = view::ReadGridSetting(profile);
    m_moveFast = profile.GetInt("Tarqo", "MoveFast", 0) == 1;
    m_modified = 0;
    m_compact2048 = 0;

    // The hook holds this view, so the destructor takes it out again.
    m_app.m_hooks.currentData = [this] { return GetCurrentDataProbe(); };

    SetMessageHandler(WM_DATA_RECEIVED, [this](const view::PrivateMessage& m) -> std::intptr_t {
        // The cast is not checked at run time: whoever posts this message must put a ReceivedData
        // into the payload. An empty payload stays null and is ignored.
        auto received = std::static_pointer_cast<view::ReceivedData>(m.payload);
        if (!received)
            return 0;
        // The measurement is moved out of the shared payload, so anyone else holding that payload
        // finds this place empty afterwards.
        if (received->first)
            AddData(std::move(received->first));
        if (received->second)
            AddData(std::move(received->second));
        return 0;
    });
    // A filtered copy made by an FFT window, or (none) analog channels
    // written back in place: the canvas shows the change.
    SetMessageHandler(WM_FFT_DATA_CHANGED, [this](const view::PrivateMessage& m) -> std::intptr_t {
        auto received = std::static_pointer_cast<view::ReceivedData>(m.payload);
        if (received && received->first)
            AddData(std::move(received->first));
        RenderCanvas();
        return 0;
    });
    // A window's measurement current again: the red frame moves back, then
    // the follow-up.
    m_doc->SetMakeCurrentAgainHandler([this](CRmData* data) {
        SetCurrentData(data);
        RenderCanvas();
        Repaint();
        FollowCurrentData(CurrentChange::Window);
    });
    InitCommands();

    OnInitialUpdate();
}

CTarqoView::~CTarqoView()
{
    Hub().BeginShutdown();

    platform::Profile& profile = m_app.GetProfile();
    view::WriteGridSetting(profile, m_grid);
    profile.WriteInt("Tarqo", "MoveFast", m_moveFast ? 1 : 0);
    // Written while the measurements still exist, because the current one's info block is passed
    // by pointer.
    m_app.WriteUserSettings(m_app.GetCurrentUser(),
                            GetCurrentData() ? &GetCurrentData()->m_info : nullptr,
                            m_app.GetUserDataFolder(), m_app.m_exportToCurrentFolder);

    // Both callbacks hold this view; they are cleared before the windows and measurements go, so
    // nothing below can call back into a view that is being taken down.
    m_app.m_hooks.currentData = nullptr;
    m_doc->SetMakeCurrentAgainHandler({});

    // The windows let go of their measurements (the editors of their preview
    // images) first.
    m_windows.reset();
    m_defViewSetupWindow->DestroyWindow();

    // Every measurement from the last to the first, each announced first.
    m_doc->DeleteAllObjects();
    m_dirtyRects.Clear();
}

void CTarqoView::OnInitialUpdate()
{
    // The size comes first: the bitmap, the scroll ranges and the rendering all work from the
    // members it sets.
    TakeCanvasSize();
    m_surface.EnsureSize(m_canvasWidth, m_canvasHeight);
    UpdateScrollRanges();
    m_autoReference = m_app.m_autoReference;
    // The canvas is drawn into the bitmap at once, so the empty canvas of a
    // start or a new document shows its grid and page lines.
    RenderCanvas();
    emit documentStarted();
}

void CTarqoView::TakeCanvasSize()
{
    const QSize size = m_app.GetCanvasSize();
    m_canvasWidth = size.width();
    m_canvasHeight = size.height();
    // A setting of 0 or less counts as one page.
    m_canvasPages = std::max(1, int(m_app.m_canvasPages));
    // The canvas objects keep themselves inside the same canvas.
    canvas::SetCanvasSize(size);
}

void CTarqoView::UpdateScrollRanges()
{
    const QSize vp = viewport()->size();
    // The range ends where the canvas's far edge meets the pane's: a canvas 2000 wide in a pane
    // 800 wide scrolls from 0 to 1200. A pane larger than the canvas gives 0, not a negative end.
    horizontalScrollBar()->setRange(0, std::max(0, m_canvasWidth - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_canvasHeight - vp.height()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

QPoint CTarqoView::ScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// ---- objects -------------------------------------------------------------------------

std::optional<CurrentDataProbe> CTarqoView::GetCurrentDataProbe() const
{
    return m_doc->GetCurrentDataProbe();
}

CRmText* CTarqoView::AppendText(std::unique_ptr<CRmText> text)
{
    return m_doc->AppendText(std::move(text));
}

CRmLine* CTarqoView::AppendLine(std::unique_ptr<CRmLine> line)
{
    return m_doc->AppendLine(std::move(line));
}

CRmData* CTarqoView::AppendData(std::unique_ptr<CRmData> data)
{
    return m_doc->AppendData(std::move(data));
}

void CTarqoView::DestroyData(CRmData* data)
{
    // The document returns the other measurements that need drawing again. The rectangle of the
    // destroyed one is not queued here, so a caller that does not render the whole canvas must
    // queue it beforehand.
    for (CRmData* other : m_doc->DestroyData(data)) InvalidateData(other);
}

// ---- rendering -------------------------------------------------------------------------

view::CanvasSettings CTarqoView::GetCanvasSettings() const
{
    return view::CanvasSettings{m_canvasWidth, m_canvasHeight, m_canvasPages, m_grid};
}

void CTarqoView::RenderRect(QPainter& painter, const QRect& r, bool withFrames)
{
    view::RenderDocumentRect(*m_doc, GetCanvasSettings(), painter, r, withFrames,
                             m_movingWavePoint);
}

void CTarqoView::RenderCanvas()
{
    // Whatever was queued is rendered now too: a later refresh of one
    // object then renders only that object's rectangles.
    m_dirtyRects.Clear();
    // After DeleteAllObjects there is no bitmap and drawing is skipped, but the signal still goes
    // out. The painter ends with this block, before any receiver runs.
    if (m_surface.IsValid()) {
        QPainter painter(&m_surface.Image());
        RenderRect(painter, QRect(0, 0, m_canvasWidth, m_canvasHeight), true);
    }
    emit canvasMapRefreshNeeded();
}

void CTarqoView::RenderDirtyRects()
{
    const std::vector<QRect> rects = m_dirtyRects.TakeClipped(m_canvasWidth, m_canvasHeight);
    if (m_surface.IsValid() && !rects.empty()) {
        QPainter painter(&m_surface.Image());
        // The scene is built once for all rectangles, then each rectangle is planned and drawn by
        // itself, background and objects together.
        const view::CanvasScene scene =
            view::BuildScene(*m_doc, GetCanvasSettings(), painter, m_movingWavePoint);
        view::DocumentPainter objects(*m_doc);
        for (const QRect& r : rects)
            view::RenderCanvasSteps(painter, view::PlanRenderRect(scene, r, true), objects);
    }
    emit canvasMapRefreshNeeded();
}

void CTarqoView::RenderClippedRects(const std::vector<QRect>& rects)
{
    if (!m_surface.IsValid() || rects.empty())
        return;
    const QRect canvas(0, 0, m_canvasWidth, m_canvasHeight);
    // A region merges overlapping rectangles, so no pixel is handled twice. Parts outside the
    // canvas are cut off, and when nothing remains the method returns without a signal.
    QRegion region;
    for (const QRect& r : rects) region += r.intersected(canvas);
    if (region.isEmpty())
        return;
    // The background (white and the grid) of each rectangle under its own
    // clip, then one pass of the objects under the union of the rectangles:
    // the objects that meet any of them are drawn once, in the order of a
    // full render. Planned one pixel wider all round: the grid lines then
    // run through every rectangle (a line leaves out its end pixel). The
    // background under an image is left out: the pass draws the image
    // opaque over it.
    QPainter painter(&m_surface.Image());
    const view::CanvasScene scene =
        view::BuildScene(*m_doc, GetCanvasSettings(), painter, m_movingWavePoint);
    view::DocumentPainter objects(*m_doc);
    QRegion background = region;
    for (const auto& d : GetDataList()) {
        for (const auto& img : d->m_images) background -= img->GetOpaqueRect(d->m_info);
    }
    for (const QRect& r : background) {
        painter.setClipRect(r);
        // A rectangle covering x 10 to 19 is planned as 9 to 20, while the clip set above keeps
        // the drawing within 10 to 19.
        view::RenderCanvasSteps(painter, view::PlanBackground(scene, r.adjusted(-1, -1, 1, 1)),
                                objects);
    }
    // A page line that misses every rectangle leaves no pixel: its dashes
    // start at the canvas's left edge wherever it is drawn.
    const QRect bounds = region.boundingRect();
    // Planned for the bounding rectangle, which may also take in objects lying between the given
    // rectangles; the region clip below keeps those off the bitmap.
    std::vector<view::RenderStep> steps =
        view::PlanObjects(scene, bounds.adjusted(-1, -1, 1, 1), true);
    // With bounds from y 100 to 199 the wider plan reaches from 99 to 200, so a page line at 200
    // can be in it and is dropped here.
    std::erase_if(steps, [&](const view::RenderStep& s) {
        return s.kind == view::RenderStep::Kind::Line && s.pen == view::CanvasPen::PageLine &&
               (s.from.y() < bounds.top() || s.from.y() > bounds.bottom());
    });
    // Replaces the clip left by the last background rectangle; without this the objects would show
    // in that one alone.
    painter.setClipRegion(region);
    view::RenderCanvasSteps(painter, steps, objects);
    emit canvasMapRefreshNeeded();
}

QFont CTarqoView::CanvasFont() const
{
    // What a painter begun on the canvas bitmap starts with: the default
    // font made for the device.
    return QFont(QFont(), &MeasureDevice());
}

// Queues the place the measurement takes now and draws nothing. A move or a change of size needs
// one call before and one after, or the old place keeps its pixels. Null is ignored, so
// GetCurrentData() can be passed unchecked.
void CTarqoView::InvalidateData(CRmData* data)
{
    if (!data)
        return;
    QPainter measure(&MeasureDevice());
    m_dirtyRects.Add(data->GetBoundingRect(measure));
}

void CTarqoView::InvalidateText(CRmText* text)
{
    if (!text)
        return;
    QPainter measure(&MeasureDevice());
    m_dirtyRects.Add(text->Measure(measure));
}

void CTarqoView::InvalidateLine(CRmLine* line)
{
    if (!line)
        return;
    m_dirtyRects.Add(line->GetRect());
}

void CTarqoView::Repaint()
{
    // update() only schedules a paint event, and several calls before it runs become one. The
    // bitmap must therefore be rendered by the time control returns to the event loop.
    viewport()->update();
}

// ---- refresh operations -----------------------------------------------------------------

void CTarqoView::RefreshCanvas()
{
    RenderCanvas();
    Repaint();
    m_modified = 1;
    emit currentDataRefreshed();
}

// Unlike RefreshCanvas and RefreshCurrentData it emits no currentDataRefreshed, so receivers of
// that signal do not hear of the new waves. Without a current measurement the canvas is still
// rendered and marked modified.
void CTarqoView::RecomputeWavesAndRender()
{
    if (GetCurrentData())
        GetCurrentData()->RecomputeWaves();
    RenderCanvas();
    Repaint();
    m_modified = 1;
}

void CTarqoView::RecomputeImagesAndRender()
{
    {
        // The inner block ends the wait cursor before the rendering and before the signal's
        // receivers run.
        dialogs::WaitCursor wait;
        if (GetCurrentData())
            GetCurrentData()->UpdateImages();
    }
    RefreshCanvas();
}

void CTarqoView::RefreshCurrentData()
{
    if (GetCurrentData()) {
        GetCurrentData()->UpdateImages();
        GetCurrentData()->RecomputeWaves();
        // Queued after images and waves are brought up to date, so the rectangle is that of the
        // new content.
        InvalidateData(GetCurrentData());
    }
    RenderDirtyRects();
    Repaint();
    m_modified = 1;
    emit currentDataRefreshed();
}

// Draws the current measurement as it stands: nothing is recomputed, and m_modified keeps its
// value.
void CTarqoView::RedrawCurrentData()
{
    if (!GetCurrentData())
        return;
    InvalidateData(GetCurrentData());
    RenderDirtyRects();
    Repaint();
}

void CTarqoView::ApplyColorTableToAllData()
{
    for (const auto& d : GetDataList()) {
        d->ApplyColorTable();
        d->UpdateImages();
    }
    // One rendering after the loop serves all measurements; m_modified is left as it is.
    RenderCanvas();
    Repaint();
}

void CTarqoView::ScrollToCurrentData()
{
    if (!GetCurrentData())
        return;
    const std::optional<QPoint> to = view::ScrollPositionToShow(
        GetCurrentData()->GetImageRect(), ScrollPosition(), viewport()->size());
    if (!to)
        return;
    // A scroll bar limits the value to its range, so UpdateScrollRanges must already have run for
    // the present canvas and pane size.
    horizontalScrollBar()->setValue(to->x());
    verticalScrollBar()->setValue(to->y());
}

// ---- placement ----------------------------------------------------------------------------

QPoint CTarqoView::GetAlignPosition(int n) const
{
    return view::GetAlignPosition(n, m_canvasHeight, m_canvasPages);
}

void CTarqoView::AlignCanvasData()
{
    {
        dialogs::WaitCursor wait;
        // Counts in list order from 0, so the first measurement takes place 0, the second place 1
        // and so on.
        int n = 0;
        for (const auto& d : GetDataList()) {
            d->DeleteAllWaves();
            d->DeleteSubImages();
            d->SetPosition(GetAlignPosition(n++), false);
        }
    }
    // The loop deleted every wave, so a current wave kept here would point to a deleted object.
    SetCurrentWave(nullptr);
    // The further images are gone with the waves.
    SetCurrentImage(nullptr);
    RenderCanvas();
    Repaint();
}

void CTarqoView::OnGridOnOff()
{
    m_grid = !m_grid;
    RenderCanvas();
    Repaint();
}

void CTarqoView::ApplyCanvasSize()
{
    // Has to come before the loops below: the objects are fitted to the size it passes to
    // canvas::SetCanvasSize.
    TakeCanvasSize();
    UpdateScrollRanges();
    m_surface.EnsureSize(m_canvasWidth, m_canvasHeight);

    for (const auto& d : GetDataList()) {
        // Setting an object to its own position is not idle: the object keeps itself inside the
        // canvas, so after a reduction this brings it back in.
        for (const auto& img : d->m_images) img->SetPosition(img->GetPosition(), false);
        // Read after the images have moved, so the measurement's own position agrees with its
        // first image.
        if (!d->m_images.empty())
            d->m_position = d->m_images.front()->GetPosition();
        for (const auto& w : d->m_waves) w->SetPosition(w->GetPosition(), false);
        if (d->m_colorBar)
            d->m_colorBar->SetPosition(d->m_colorBar->GetPosition(), false);
    }
    for (const auto& t : GetTextList()) t->SetPosition(t->GetPosition());
    for (const auto& l : GetLineList()) l->MoveTo(l->GetStart());

    RenderCanvas();
    Repaint();
    emit canvasSizeChanged();
}

void CTarqoView::DeleteAllObjects()
{
    // Without the bitmap paintEvent shows a blank canvas until EnsureSize makes a new one.
    m_surface.Release();
    m_doc->DeleteAllObjects();
    m_dirtyRects.Clear();
    // -1 means no band: paintEvent draws one only from a start of 0 or more.
    m_bandStart = m_bandEnd = -1;
    m_dragOutlineOn = false;
    m_selectionOn = false;
    m_pasteOffset = false;
    m_interaction->Reset();
}

void CTarqoView::RemoveSavedData()
{
    // Collected first, because DestroyData changes the very list the loop walks through.
    std::vector<CRmData*> saved;
    for (const auto& d : GetDataList()) {
        if (d->m_state == DATA_STATE_SAVED_GSD)
            saved.push_back(d.get());
    }
    for (CRmData* d : saved) DestroyData(d);
    // Afterwards no measurement is current, even if the former one was not among those removed.
    // Nothing is rendered here; that is left to the caller.
    SetCurrentData(nullptr);
}

// ---- data entry -------------------------------------------------------------------------------

bool CTarqoView::ApplyAutoReference(CRmData& data)
{
    const view::AutoReferenceStep step = view::DecideAutoReference(
        data.m_extension, data.m_isDifferenceData, data.m_isFpnMode, m_autoReference);
    // True is returned only when the handler has run, which tells PlaceOpenedData to refresh the
    // measurement. Without a handler no step is carried out.
    if (step.kind == view::AutoReferenceStep::Kind::None || !m_autoReferenceHandler)
        return false;
    m_autoReferenceHandler(data, step);
    return true;
}

void CTarqoView::AddData(std::unique_ptr<CRmData> owned)
{
    if (!owned)
        return;
    CRmData* data = AppendData(std::move(owned));
    ApplyAutoReference(*data);
    SetUpNewData(data);
    ShowChangedDataList();
    emit dataSettingsToShow(data);
    // Several arrivals in one turn of the event loop share one follow-up: a message bringing two
    // measurements calls AddData twice but queues a single call.
    if (!m_followQueued) {
        m_followQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Looked at again when the call runs: if the flag was cleared in the meantime,
                // there is nothing left to do. Qt drops the queued call if the view is destroyed
                // first.
                if (m_followQueued)
                    FollowCurrentData(CurrentChange::DataList);
            },
            Qt::QueuedConnection);
    }
}

void CTarqoView::SetUpNewData(CRmData* data)
{
    view::SetUpNewData(*m_doc, *data, m_app, m_canvasWidth, m_canvasHeight);
}

void CTarqoView::ShowChangedDataList()
{
    RenderCanvas();
    Repaint();
    ScrollToCurrentData();
    m_modified = 1;
    // Emitted last, so receivers find the bitmap, the scroll position and m_modified already up to
    // date.
    emit dataListChanged();
}

void CTarqoView::PlaceOpenedData(CRmData* data)
{
    // Queued before the set-up, while the former current measurement can still be reached through
    // GetCurrentData.
    if (GetCurrentData())
        InvalidateData(GetCurrentData());
    SetUpNewData(data);
    InvalidateData(data);
    if (ApplyAutoReference(*data))
        RefreshCurrentData();
}

void CTarqoView::OpenDataFile(std::string path)
{
    std::unique_ptr<CRmData> made;
    // A new file takes over the gains and offsets of the current measurement; without one the
    // constructor's own values apply.
    if (!GetDataList().empty() && GetCurrentData()) {
        const RmInfoBlock& c = GetCurrentData()->m_info;
        made = std::make_unique<CRmData>(path, c.monitorGain, c.imageGain, c.waveGain, 1,
                                         c.imageOffset, c.waveOffset);
    } else {
        made = std::make_unique<CRmData>(path);
    }
    made->m_limit2048 = m_compact2048;
    // The function is called only when the file holds a second measurement. The first is loaded by
    // then, so the second gets the gains and offsets the first has after loading.
    LoadFileData(path, std::move(made), [&](const CRmData& first) {
        const RmInfoBlock& f = first.m_info;
        return std::make_unique<CRmData>(path, f.monitorGain, f.imageGain, f.waveGain, 1,
                                         f.imageOffset, f.waveOffset);
    });
    FollowCurrentData(CurrentChange::DataList);
}

// Loads one file as one or two measurements and returns the first, or null if it failed. afterLoad
// runs after each successful load and before the placing, so the placing already sees its values.
// Both functions are called before the return, so they may refer to the caller's locals.
CRmData* CTarqoView::LoadFileData(
    const std::string& path, std::unique_ptr<CRmData> made,
    const std::function<std::unique_ptr<CRmData>(const CRmData&)>& makeSecond,
    const std::function<void(CRmData&)>& afterLoad)
{
    CRmData* first = AppendData(std::move(made));
    first->m_info.mappingName = MakeUniqueDataName(path);

    const std::int32_t result = first->Load(0);
    // Load answers -1 for failure and 1 when a second measurement follows in the file. The
    // measurement is already in the document at this point, so a failed one has to be destroyed
    // again.
    if (result == -1) {
        DestroyData(first);
        first = nullptr;
    } else {
        if (afterLoad)
            afterLoad(*first);
        PlaceOpenedData(first);
        if (result == 1) {
            CRmData* second = AppendData(makeSecond(*first));
            second->m_info.mappingName = MakeUniqueDataName(path);
            if (second->Load(1) == -1) {
                // A failed second measurement is removed by itself; the first stays and is still
                // returned.
                DestroyData(second);
            } else {
                if (afterLoad)
                    afterLoad(*second);
                PlaceOpenedData(second);
            }
        }
    }

    SetCurrentWave(nullptr);
    ShowChangedDataList();
    return first;
}

void CTarqoView::OpenDataFileWithGains(std::string path, int monitorGain, int imageGain,
                                       int waveGain, int frameCursor, int imageOffset,
                                       int waveOffset)
{
    // The values come from a dropped file: bounded before any is used.
    const GainInfo g = gaininfo::Bounded(
        {monitorGain, imageGain, waveGain, frameCursor, imageOffset, waveOffset});
    auto make = [&] {
        // The monitor gain is stored tenfold, so a dropped 5 becomes 50; applyGains uses the same
        // factor.
        return std::make_unique<CRmData>(path, g.monitorGain * 10, g.imageGain, g.waveGain,
                                         g.frame, g.imageOffset, g.waveOffset);
    };
    // A file that brings its own display block (a saved .gsd) would replace the
    // dropped values while it loads: they are set again once it has loaded, so
    // every file of the drop shows with them.
    auto applyGains = [&](CRmData& d) {
        d.m_info.monitorGain = std::int16_t(g.monitorGain * 10);
        d.m_info.oldMonitorGain = 0;
        d.m_info.imageGain = g.imageGain;
        d.m_info.waveGain = g.waveGain;
        d.m_info.frameCursors[0] = g.frame;
        d.m_info.imageOffset = g.imageOffset;
        d.m_info.waveOffset = g.waveOffset;
    };
    CRmData* first = LoadFileData(
        path, make(), [&](const CRmData&) { return make(); }, applyGains);

    // Placing a second measurement can leave that one current; the first is made current again,
    // and both rectangles are queued because the frame leaves one and enters the other.
    if (first) {
        if (GetCurrentData() != first) {
            // The red frame moves back to the first measurement.
            InvalidateData(GetCurrentData());
            SetCurrentData(first);
            InvalidateData(first);
            RenderDirtyRects();
            Repaint();
        }
        emit dataSettingsToShow(first);
    }
    FollowCurrentData(CurrentChange::DataList);
}

// Deletes the current measurement and returns true, or returns false with nothing changed: no
// current measurement, one in use by a merge, or a cancelled question. Rendering is the caller's
// part, and the rectangle must be queued before the call.
bool CTarqoView::DeleteData()
{
    CRmData* data = GetCurrentData();
    if (!data)
        return false;
    if (m_doc->FindMergeUser(data)) {
        msg::Report(
            "can not delete!\r\nThis Data is used in Merge Display!\r\nPlease Merge "
            "Exit!");
        return false;
    }
    // Only measurements in these two states are asked about; one in any other state is deleted
    // without a question.
    if (data->m_state == DATA_STATE_NEW || data->m_state == DATA_STATE_DERIVED) {
        const std::string question =
            "Data & All Image & All Wave Delete OK ?\r\n[ " + data->GetName() + " ]";
        if (msg::Show(question, msg::Buttons::OkCancel) != msg::Answer::Ok)
            return false;
    }
    DestroyData(data);
    // Cleared before the signals, so receivers that ask for the current measurement get null and
    // not the deleted one.
    SetCurrentData(nullptr);
    emit dataSettingsToShow(nullptr);
    emit dataListChanged();
    FollowCurrentData(CurrentChange::DataList);
    return true;
}

// ---- private messages -----------------------------------------------------------------------

// ---- overlays and painting -------------------------------------------------------------------

void CTarqoView::SetFrameBand(int startX, int endX)
{
    // Canvas x positions, only stored here. The band shows at the next paint if the end lies right
    // of the start and there is a current wave, so a Repaint has to follow.
    m_bandStart = startX;
    m_bandEnd = endX;
}

void CTarqoView::SetDragOutline(bool on, const QRect& rect, const QColor& color)
{
    m_dragOutlineOn = on;
    m_dragOutline = rect;
    m_dragOutlineColor = color;
}

void CTarqoView::SetSelectionRect(bool on, const QRect& rect)
{
    // The rectangle may run up or left from its start; paintEvent normalizes it before drawing.
    m_selectionOn = on;
    m_selectionRect = rect;
}

void CTarqoView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    // No bitmap (a canvas file being read, before its objects are rendered):
    // the blank canvas. The pane paints every pixel itself, so a pane left
    // unpainted would show whatever its backing store held.
    if (!m_surface.IsValid()) {
        p.fillRect(event->rect(), Qt::white);
        return;
    }
    const QPoint scroll = ScrollPosition();
    const QRect dirty = event->rect();
    // The part of the bitmap under the exposed part of the window; white
    // only where the window reaches past the canvas.
    const QRect source = dirty.translated(scroll);
    // With the pane scrolled by (300, 0), an exposed part at (10, 20) reads the bitmap at (310,
    // 20). If that area passes the bitmap's edge, white goes down first for the part the copy
    // cannot fill.
    if (!m_surface.Image().rect().contains(source))
        p.fillRect(dirty, Qt::white);
    // Source mode copies the pixels without blending; the normal mode is set again for what is
    // drawn on top.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(dirty.topLeft(), m_surface.Image(), source);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // From here on drawing uses canvas coordinates, in which the band and both rectangles are
    // held.
    p.translate(-scroll);
    if (m_bandStart >= 0 && m_bandEnd > m_bandStart && GetCurrentWave()) {
        const int top = GetCurrentWave()->GetRect().y();
        // The raster operation, pen and brush of the band must not carry over to the outlines
        // below.
        p.save();
        gdi::SetRop(p, gdi::Rop::MaskPen);
        p.setPen(gdi::SolidPen(QColor(0, 0, 0)));
        p.setBrush(QColor(192, 192, 192));
        gdi::Rectangle(p, m_bandStart, top, m_bandEnd, top + 100);
        p.restore();
    }
    auto dashedOutline = [&p](const QRect& r, const QColor& color) {
        QPen pen(color);
        pen.setWidth(1);
        pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen makes drawRect cover one pixel more than the rectangle each way: a width
        // of 50 is reduced to 49 so that the outline covers exactly 50.
        p.drawRect(r.normalized().adjusted(0, 0, -1, -1));
    };
    if (m_dragOutlineOn)
        dashedOutline(m_dragOutline, m_dragOutlineColor);
    if (m_selectionOn)
        dashedOutline(m_selectionRect, QColor(255, 0, 0));
}

void CTarqoView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the pane's size, so they are set again after the base class has dealt
    // with the resize.
    UpdateScrollRanges();
    emit canvasMapRefreshNeeded();
}

void CTarqoView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // The whole pane is painted again from the bitmap at the new position, so the distances are
    // not needed. The canvas map is told as well, because the visible part has moved.
    viewport()->update();
    emit canvasMapRefreshNeeded();
}
