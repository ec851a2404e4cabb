#include "view/gui/CTarqoView.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "canvas/CanvasSize.h"
#include "canvas/DrawingObjects.h"
#include "canvas/gui/CDlgColorEdit_2dim.h"
#include "canvas/gui/CDlgColorTbl.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/gui/WaitCursor.h"
#include "view/AutoReference.h"
#include "view/CanvasLayout.h"
#include "view/DataNaming.h"
#include "view/PrivateMessages.h"
#include "view/gui/CDlgDefViewSetup.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// A painter device for measuring text outside rendering: an image of the
// canvas bitmap's format, so measurements match those made while rendering.
QImage& MeasureDevice()
{
    static QImage device(1, 1, view::CanvasSurface::kFormat);
    return device;
}

template <typename T>
int IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* item)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// ---- construction ------------------------------------------------------------------

CTarqoView::CTarqoView(QWidget* parent)
    : QAbstractScrollArea(parent), m_app(TheApp()), m_hubRegistration(m_hub, this)
{
    setObjectName("CTarqoView");
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    platform::Profile& profile = m_app.GetProfile();
    m_grid = profile.GetInt("Tarqo", "Grid", 1) == 1;
    m_moveFast = profile.GetInt("Tarqo", "MoveFast", 0) == 1;
    m_modified = 0;
    m_compact2048 = 0;

    m_app.m_hooks.currentData = [this] { return GetCurrentDataProbe(); };

    SetMessageHandler(WM_DATA_RECEIVED, [this](const view::PrivateMessage& m) -> std::intptr_t {
        auto received = std::static_pointer_cast<view::ReceivedData>(m.payload);
        if (!received)
            return 0;
        if (received->first)
            AddData(std::move(received->first));
        if (received->second)
            AddData(std::move(received->second));
        return 0;
    });
    InitCommands();

    OnInitialUpdate();
}

CTarqoView::~CTarqoView()
{
    m_hub.BeginShutdown();

    platform::Profile& profile = m_app.GetProfile();
    profile.WriteInt("Tarqo", "Grid", m_grid ? 1 : 0);
    profile.WriteInt("Tarqo", "MoveFast", m_moveFast ? 1 : 0);
    m_app.WriteUserSettings(m_app.GetCurrentUser(),
                            m_currentData ? &m_currentData->m_info : nullptr,
                            m_app.GetUserDataFolder(), m_app.m_exportToCurrentFolder);

    m_app.m_hooks.currentData = nullptr;

    // The editors let go of their measurements' preview images first.
    m_colorTableWindow->DestroyWindow();
    m_colorTableWindow2->DestroyWindow();
    m_defViewSetupWindow->DestroyWindow();

    // Every measurement from the last to the first, each announced first.
    while (!m_dataList.empty()) DestroyData(m_dataList.back().get());
    m_textList.clear();
    m_lineList.clear();
    m_selectedTexts.clear();
    m_selectedLines.clear();
    m_dirtyRects.Clear();
}

void CTarqoView::OnInitialUpdate()
{
    TakeCanvasSize();
    m_surface.EnsureSize(m_canvasWidth, m_canvasHeight);
    UpdateScrollRanges();
    m_autoReference = m_app.m_autoReference;
}

void CTarqoView::TakeCanvasSize()
{
    const QSize size = m_app.GetCanvasSize();
    m_canvasWidth = size.width();
    m_canvasHeight = size.height();
    m_canvasPages = std::max(1, int(m_app.m_canvasPages));
    // The canvas objects keep themselves inside the same canvas.
    canvas::SetCanvasSize(size);
}

void CTarqoView::UpdateScrollRanges()
{
    const QSize vp = viewport()->size();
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

CRmText* CTarqoView::AppendText(std::unique_ptr<CRmText> text)
{
    m_textList.push_back(std::move(text));
    return m_textList.back().get();
}

CRmLine* CTarqoView::AppendLine(std::unique_ptr<CRmLine> line)
{
    m_lineList.push_back(std::move(line));
    return m_lineList.back().get();
}

void CTarqoView::SetCurrentData(CRmData* data)
{
    m_currentData = IndexOf(data) >= 0 ? data : nullptr;
    m_currentWave = nullptr;
    m_currentImage = nullptr;
}

int CTarqoView::IndexOf(const CRmData* data) const
{
    return data ? IndexIn(m_dataList, data) : -1;
}

std::optional<CurrentDataProbe> CTarqoView::GetCurrentDataProbe() const
{
    if (!m_currentData)
        return std::nullopt;
    CurrentDataProbe probe;
    for (const auto& w : m_currentData->m_waves) {
        CurrentDataProbe::Wave pw;
        pw.analog = w->IsAnalog() != 0;
        pw.point = w->GetPoint();
        probe.waves.push_back(pw);
    }
    probe.frameCursor1 = m_currentData->m_info.frameCursors[0];
    probe.frameCursor2 = m_currentData->m_info.frameCursors[1];
    return probe;
}

CRmData* CTarqoView::AppendData(std::unique_ptr<CRmData> data)
{
    CRmData* d = data.get();
    m_dataList.push_back(std::move(data));
    m_registry.Register(d);
    return d;
}

void CTarqoView::DestroyData(CRmData* data)
{
    const int index = IndexOf(data);
    if (index < 0)
        return;
    // Every window that holds the measurement hears it while it still exists.
    m_registry.AnnounceRemoval(data);
    emit dataAboutToBeDeleted(data);

    if (m_currentData == data) {
        m_currentData = nullptr;
        m_currentWave = nullptr;
        m_currentImage = nullptr;
    }
    if (m_markedData == data)
        m_markedData = nullptr;
    // A measurement that shows this one's background as its image source lets
    // go of it (a merge partner is never deleted: DeleteData refuses).
    for (const auto& other : m_dataList) {
        if (other.get() == data || other->m_info.mergePartner != data)
            continue;
        other->m_info.mergePartner = nullptr;
        other->m_info.mergeOn = 0;
        if (other->m_info.imageSource == 1)
            other->m_info.imageSource = 0;
        other->UpdateImages();
        InvalidateData(other.get());
    }

    std::unique_ptr<CRmData> owned = std::move(m_dataList[std::size_t(index)]);
    m_dataList.erase(m_dataList.begin() + index);
    owned.reset();
}

// ---- rendering -------------------------------------------------------------------------

view::CanvasScene CTarqoView::BuildScene(QPainter& measure) const
{
    view::CanvasScene scene;
    scene.canvasWidth = m_canvasWidth;
    scene.canvasHeight = m_canvasHeight;
    scene.canvasPages = m_canvasPages;
    scene.grid = m_grid;
    scene.data.reserve(m_dataList.size());
    for (const auto& d : m_dataList)
        scene.data.push_back({d->GetBoundingRect(measure), d->GetImageRect()});
    scene.currentData = IndexOf(m_currentData);
    scene.markedData = IndexOf(m_markedData);
    if (m_currentData && m_currentData->m_info.mergeOn && m_currentData->m_info.mergePartner)
        scene.mergePartner = IndexOf(m_currentData->m_info.mergePartner);
    if (m_currentWave) {
        scene.hasCurrentWave = true;
        scene.currentWaveRect = m_currentWave->GetRect();
        scene.showWaveValue = m_movingWavePoint && !m_currentWave->IsAnalog();
    }
    if (m_currentImage) {
        scene.hasCurrentImage = true;
        scene.currentImageRect = m_currentImage->GetRect();
    }
    scene.texts.reserve(m_textList.size());
    for (const auto& t : m_textList) scene.texts.push_back(t->Measure(measure));
    scene.currentText = m_currentText ? IndexIn(m_textList, m_currentText) : -1;
    for (CRmText* t : m_selectedTexts) {
        const int i = IndexIn(m_textList, t);
        if (i >= 0)
            scene.selectedTexts.push_back(i);
    }
    scene.lines.reserve(m_lineList.size());
    for (const auto& l : m_lineList) scene.lines.push_back(l->GetRect());
    scene.currentLine = m_currentLine ? IndexIn(m_lineList, m_currentLine) : -1;
    for (CRmLine* l : m_selectedLines) {
        const int i = IndexIn(m_lineList, l);
        if (i >= 0)
            scene.selectedLines.push_back(i);
    }
    return scene;
}

void CTarqoView::RenderRect(QPainter& painter, const QRect& r, bool withFrames)
{
    const view::CanvasScene scene = BuildScene(painter);
    view::RenderCanvasSteps(painter, view::PlanRenderRect(scene, r, withFrames), *this);
}

void CTarqoView::RenderCanvas()
{
    // Whatever was queued is rendered now too: a later refresh of one
    // object then renders only that object's rectangles.
    m_dirtyRects.Clear();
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
        const view::CanvasScene scene = BuildScene(painter);
        for (const QRect& r : rects)
            view::RenderCanvasSteps(painter, view::PlanRenderRect(scene, r, true), *this);
    }
    emit canvasMapRefreshNeeded();
}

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
    viewport()->update();
}

void CTarqoView::DrawData(QPainter& p, int index, bool highlightCurrentWave)
{
    if (index < 0 || std::size_t(index) >= m_dataList.size())
        return;
    m_dataList[std::size_t(index)]->Draw(p, highlightCurrentWave ? m_currentWave : nullptr);
}

void CTarqoView::DrawWaveValue(QPainter& p)
{
    if (m_currentData && m_currentWave)
        m_currentWave->DrawValueText(p, m_currentData->m_info.frameCursors[0]);
}

void CTarqoView::DrawText(QPainter& p, int index)
{
    if (index >= 0 && std::size_t(index) < m_textList.size())
        m_textList[std::size_t(index)]->Draw(p);
}

void CTarqoView::DrawLine(QPainter& p, int index)
{
    if (index >= 0 && std::size_t(index) < m_lineList.size())
        m_lineList[std::size_t(index)]->Draw(p);
}

// ---- refresh operations -----------------------------------------------------------------

void CTarqoView::RefreshCanvas()
{
    RenderCanvas();
    Repaint();
    m_modified = 1;
    emit currentDataRefreshed();
}

void CTarqoView::RecomputeWavesAndRender()
{
    if (m_currentData)
        m_currentData->RecomputeWaves();
    RenderCanvas();
    Repaint();
    m_modified = 1;
}

void CTarqoView::RecomputeImagesAndRender()
{
    {
        dialogs::WaitCursor wait;
        if (m_currentData)
            m_currentData->UpdateImages();
    }
    RefreshCanvas();
}

void CTarqoView::RefreshCurrentData()
{
    if (m_currentData) {
        m_currentData->UpdateImages();
        m_currentData->RecomputeWaves();
        InvalidateData(m_currentData);
    }
    RenderDirtyRects();
    Repaint();
    m_modified = 1;
    emit currentDataRefreshed();
}

void CTarqoView::RedrawCurrentData()
{
    if (!m_currentData)
        return;
    InvalidateData(m_currentData);
    RenderDirtyRects();
    Repaint();
}

void CTarqoView::ApplyColorTableToAllData()
{
    for (const auto& d : m_dataList) {
        d->ApplyColorTable();
        d->UpdateImages();
    }
    RenderCanvas();
    Repaint();
}

void CTarqoView::ScrollToCurrentData()
{
    if (!m_currentData)
        return;
    const std::optional<QPoint> to = view::ScrollPositionToShow(
        m_currentData->GetImageRect(), ScrollPosition(), viewport()->size());
    if (!to)
        return;
    horizontalScrollBar()->setValue(to->x());
    verticalScrollBar()->setValue(to->y());
}

// ---- placement ----------------------------------------------------------------------------

QPoint CTarqoView::FindPlaceForData() const
{
    if (m_dataList.empty())
        return QPoint(20, 50);
    std::vector<QRect> others;
    others.reserve(m_dataList.size() - 1);
    for (std::size_t i = 0; i + 1 < m_dataList.size(); ++i)
        others.push_back(m_dataList[i]->GetImageRect());
    const CRmData& last = *m_dataList.back();
    const QSize size = view::ZoomedImageSize(last.m_geometry.roiWidth, last.m_geometry.roiHeight,
                                             last.m_info.zoom);
    return view::FindPlaceForData(others, size, m_canvasWidth, m_canvasHeight);
}

QPoint CTarqoView::GetAlignPosition(int n) const
{
    return view::GetAlignPosition(n, m_canvasHeight, m_canvasPages);
}

void CTarqoView::AlignCanvasData()
{
    {
        dialogs::WaitCursor wait;
        int n = 0;
        for (const auto& d : m_dataList) {
            d->DeleteAllWaves();
            d->DeleteSubImages();
            d->SetPosition(GetAlignPosition(n++), false);
        }
    }
    m_currentWave = nullptr;
    // The further images are gone with the waves.
    m_currentImage = nullptr;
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
    TakeCanvasSize();
    UpdateScrollRanges();
    m_surface.EnsureSize(m_canvasWidth, m_canvasHeight);

    for (const auto& d : m_dataList) {
        for (const auto& img : d->m_images) img->SetPosition(img->GetPosition(), false);
        if (!d->m_images.empty())
            d->m_position = d->m_images.front()->GetPosition();
        for (const auto& w : d->m_waves) w->SetPosition(w->GetPosition(), false);
        if (d->m_colorBar)
            d->m_colorBar->SetPosition(d->m_colorBar->GetPosition(), false);
    }
    for (const auto& t : m_textList) t->SetPosition(t->GetPosition());
    for (const auto& l : m_lineList) l->MoveTo(l->GetStart());

    RenderCanvas();
    Repaint();
    emit canvasSizeChanged();
}

void CTarqoView::DeleteAllObjects()
{
    m_surface.Release();
    while (!m_dataList.empty()) DestroyData(m_dataList.back().get());
    m_textList.clear();
    m_lineList.clear();
    m_currentData = nullptr;
    m_currentImage = nullptr;
    m_currentWave = nullptr;
    m_currentText = nullptr;
    m_currentLine = nullptr;
    m_markedData = nullptr;
    m_selectedTexts.clear();
    m_selectedLines.clear();
    m_dirtyRects.Clear();
    m_bandStart = m_bandEnd = -1;
    m_dragOutlineOn = false;
    m_selectionOn = false;
    m_pasteOffset = false;
}

void CTarqoView::RemoveSavedData()
{
    std::vector<CRmData*> saved;
    for (const auto& d : m_dataList) {
        if (d->m_state == DATA_STATE_SAVED_GSD)
            saved.push_back(d.get());
    }
    for (CRmData* d : saved) DestroyData(d);
    m_currentData = nullptr;
    m_currentImage = nullptr;
    m_currentWave = nullptr;
}

// ---- data entry -------------------------------------------------------------------------------

std::string CTarqoView::MakeUniqueDataName(const std::string& path) const
{
    std::vector<std::string> otherPaths, names;
    // The new measurement is the last of the list; the others count.
    for (std::size_t i = 0; i + 1 < m_dataList.size(); ++i) {
        otherPaths.push_back(m_dataList[i]->GetPath());
        names.push_back(m_dataList[i]->m_info.mappingName);
    }
    return view::MakeUniqueDataName(path, otherPaths, names);
}

bool CTarqoView::ApplyAutoReference(CRmData& data)
{
    const view::AutoReferenceStep step = view::DecideAutoReference(
        data.m_extension, data.m_isDifferenceData, data.m_isFpnMode, m_autoReference);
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
}

void CTarqoView::SetUpNewData(CRmData* data)
{
    data->ValidateDisplaySettings();
    data->SetPosition(FindPlaceForData(), false);
    data->AddImage();
    data->ApplyDefaultView();
    m_currentData = data;
    m_currentWave = nullptr;
    m_currentImage = nullptr;
}

void CTarqoView::ShowChangedDataList()
{
    RenderCanvas();
    Repaint();
    ScrollToCurrentData();
    m_modified = 1;
    emit dataListChanged();
}

void CTarqoView::PlaceOpenedData(CRmData* data)
{
    if (m_currentData)
        InvalidateData(m_currentData);
    SetUpNewData(data);
    InvalidateData(data);
    if (ApplyAutoReference(*data))
        RefreshCurrentData();
}

void CTarqoView::OpenDataFile(std::string path)
{
    std::unique_ptr<CRmData> made;
    if (!m_dataList.empty() && m_currentData) {
        const RmInfoBlock& c = m_currentData->m_info;
        made = std::make_unique<CRmData>(path, c.monitorGain, c.imageGain, c.waveGain, 1,
                                         c.imageOffset, c.waveOffset);
    } else {
        made = std::make_unique<CRmData>(path);
    }
    made->m_limit2048 = m_compact2048;
    LoadFileData(path, std::move(made), [&](const CRmData& first) {
        const RmInfoBlock& f = first.m_info;
        return std::make_unique<CRmData>(path, f.monitorGain, f.imageGain, f.waveGain, 1,
                                         f.imageOffset, f.waveOffset);
    });
}

CRmData* CTarqoView::LoadFileData(
    const std::string& path, std::unique_ptr<CRmData> made,
    const std::function<std::unique_ptr<CRmData>(const CRmData&)>& makeSecond,
    const std::function<void(CRmData&)>& afterLoad)
{
    CRmData* first = AppendData(std::move(made));
    first->m_info.mappingName = MakeUniqueDataName(path);

    const std::int32_t result = first->Load(0);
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
                DestroyData(second);
            } else {
                if (afterLoad)
                    afterLoad(*second);
                PlaceOpenedData(second);
            }
        }
    }

    m_currentWave = nullptr;
    ShowChangedDataList();
    return first;
}

void CTarqoView::OpenDataFileWithGains(std::string path, int monitorGain, int imageGain,
                                       int waveGain, int frameCursor, int imageOffset,
                                       int waveOffset)
{
    auto make = [&] {
        return std::make_unique<CRmData>(path, monitorGain * 10, imageGain, waveGain, frameCursor,
                                         imageOffset, waveOffset);
    };
    // A file that brings its own display block (a saved .gsd) would replace the
    // dropped values while it loads: they are set again once it has loaded, so
    // every file of the drop shows with them.
    auto applyGains = [&](CRmData& d) {
        d.m_info.monitorGain = std::int16_t(monitorGain * 10);
        d.m_info.oldMonitorGain = 0;
        d.m_info.imageGain = imageGain;
        d.m_info.waveGain = waveGain;
        d.m_info.frameCursors[0] = frameCursor;
        d.m_info.imageOffset = imageOffset;
        d.m_info.waveOffset = waveOffset;
    };
    CRmData* first = LoadFileData(
        path, make(), [&](const CRmData&) { return make(); }, applyGains);

    if (first) {
        if (m_currentData != first) {
            // The red frame moves back to the first measurement.
            InvalidateData(m_currentData);
            m_currentData = first;
            m_currentImage = nullptr;
            InvalidateData(first);
            RenderDirtyRects();
            Repaint();
        }
        emit dataSettingsToShow(first);
    }
}

bool CTarqoView::DeleteData()
{
    CRmData* data = m_currentData;
    if (!data)
        return false;
    for (const auto& other : m_dataList) {
        if (other.get() != data && other->m_info.mergeOn && other->m_info.mergePartner == data) {
            msg::Report(
                "can not delete!\r\nThis Data is used in Merge Display!\r\nPlease Merge "
                "Exit!");
            return false;
        }
    }
    if (data->m_state == DATA_STATE_NEW || data->m_state == DATA_STATE_DERIVED) {
        const std::string question =
            "Data & All Image & All Wave Delete OK ?\r\n[ " + data->GetName() + " ]";
        if (msg::Show(question, msg::Buttons::OkCancel) != msg::Answer::Ok)
            return false;
    }
    DestroyData(data);
    m_currentData = nullptr;
    m_currentWave = nullptr;
    m_currentImage = nullptr;
    emit dataSettingsToShow(nullptr);
    emit dataListChanged();
    return true;
}

// ---- private messages -----------------------------------------------------------------------

void CTarqoView::SetMessageHandler(std::uint32_t message, MessageHandler handler)
{
    if (handler)
        m_messageHandlers[message] = std::move(handler);
    else
        m_messageHandlers.erase(message);
}

std::intptr_t CTarqoView::OnPrivateMessage(const view::PrivateMessage& message)
{
    const auto it = m_messageHandlers.find(message.message);
    if (it == m_messageHandlers.end())
        return 0;
    // A copy: the handler may replace itself.
    const MessageHandler handler = it->second;
    return handler(message);
}

// ---- overlays and painting -------------------------------------------------------------------

void CTarqoView::SetFrameBand(int startX, int endX)
{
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
    m_selectionOn = on;
    m_selectionRect = rect;
}

void CTarqoView::paintEvent(QPaintEvent* event)
{
    if (!m_surface.IsValid())
        return;
    QPainter p(viewport());
    const QPoint scroll = ScrollPosition();
    const QRect dirty = event->rect();
    // The part of the bitmap under the exposed part of the window.
    p.fillRect(dirty, Qt::white);
    p.drawImage(dirty.topLeft(), m_surface.Image(), dirty.translated(scroll));

    p.translate(-scroll);
    if (m_bandStart >= 0 && m_bandEnd > m_bandStart && m_currentWave) {
        const int top = m_currentWave->GetRect().y();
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
    UpdateScrollRanges();
    emit canvasMapRefreshNeeded();
}

void CTarqoView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    viewport()->update();
    emit canvasMapRefreshNeeded();
}
