// A measurement on the canvas: its images, waves and colour bar, where they
// go, how they follow the display settings, and how the measurement draws
// itself.
#include "data/CRmData.h"

#include "data/ImageZoom.h"
#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "canvas/DrawingObjects.h"
#include "canvas/FontFromLogFont.h"
#include "canvas/TextMeasure.h"
#include "data/MergeWindowLinks.h"

#include <QPainter>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The canvas side the data library calls (data/CRmData.h).
RmCanvasSide MakeCanvasSide()
{
    // These callbacks let the data library create colour bars and refresh images and waves without
    // including the canvas classes.
    RmCanvasSide side;
    side.makeColorBar = [](const ColorTable& palette, QPoint position) {
        return RmOwned<CRmColBar>(new CRmColBar(palette, position));
    };
    side.rebind = [](CRmData& d) {
        d.RebindImages();
        d.RebindWaves();
    };
    side.refresh = [](CRmData& d) {
        d.UpdateImages();
        for (const auto& w : d.m_waves) w->Compute(d.m_info);
    };
    return side;
}
// Static initialisation installs the callbacks, so no code has to call for it. The comma
// expression only gives the constant a value.
[[maybe_unused]] const bool kCanvasSide = (SetRmCanvasSide(MakeCanvasSide()), true);

}  // namespace

namespace {

// Gaps of the layout around the main image.
constexpr int kFirstWaveGap = 40;   // main image to the first wave box
constexpr int kWaveStep = 100;      // one wave box to the next, downwards
constexpr int kColorBarGap = 5;     // main image to the colour bar
constexpr int kImageGap = 20;       // between the images of the frame cursors
constexpr int kBoundsMarginX = 30;  // bounding rectangle around the main image
constexpr int kBoundsMarginY = 20;
constexpr std::size_t kMaxImages = 8;  // one per frame cursor

const std::int16_t* OrNull(const std::vector<std::int16_t>& v)
{
    // The data pointer of an empty vector need not be null, so absence is made explicit for the
    // waves.
    return v.empty() ? nullptr : v.data();
}

// Appends a freshly made wave and places it: right of the main image when it
// is the only wave, else one box below the last one; then line width and
// computation with the measurement's display block.
CRmWave* PlaceNewWave(CRmData& d, RmOwned<CRmWave> wave)
{
    // The plain pointer is taken first, because the owner is moved into the list below and is
    // empty afterwards.
    CRmWave* w = wave.get();
    w->BindInfo(d.m_info);
    QPoint position;
    // The first wave is placed by the zoomed width of the main image: position 100 and width 200
    // give x = 340. Later waves start from where the last one stands now, so they follow it if it
    // has been moved.
    if (d.m_waves.empty()) {
        position =
            QPoint(d.m_position.x() + CRmData::ZoomedLength(d.m_geometry.roiWidth, d.m_info.zoom) +
                       kFirstWaveGap,
                   d.m_position.y());
    } else {
        position = d.m_waves.back()->GetPosition() + QPoint(0, kWaveStep);
    }
    // Appended only after the position is known; earlier, back() would be the new wave itself.
    d.m_waves.push_back(std::move(wave));
    w->SetPosition(position, false);
    w->SetLineWidth(d.m_waveLineWidth);
    if (w->IsPixelCount())
        w->CountOverThreshold(d.m_info);
    else
        w->Compute(d.m_info);
    return w;
}

// The colour of the next wave: the colours repeat after seven waves.
std::uint32_t NextWaveColor(const CRmData& d)
{
    // The index is the number of waves before the new one is appended, so the fourth wave takes
    // entry 3. After a deletion the next wave may repeat a colour still in use.
    return WAVE_COLORS[d.m_waves.size() % WAVE_COLORS.size()];
}

bool InsideRegion(const RmGeometry& g, QPoint p)
{
    // The point is relative to the region's own corner, not to the full frame, so valid values run
    // from 0 to width - 1 and height - 1.
    return p.x() >= 0 && p.y() >= 0 && p.x() < g.roiWidth && p.y() < g.roiHeight;
}

}  // namespace

// ---- sizes -------------------------------------------------------------------

std::int32_t CRmData::ZoomedLength(std::int32_t length, std::int32_t zoom)
{
    return imagezoom::ToScreen(length, zoom);
}

// ---- waves -------------------------------------------------------------------

CRmWave* CRmData::AddPointWave(QPoint point)
{
    // A point outside the region is replaced by (1, 1) rather than refused, so a wave is added in
    // either case.
    if (!InsideRegion(m_geometry, point))
        point = QPoint(1, 1);
    RmOwned<CRmWave> w(new CRmWave(m_frames, m_background, point, m_geometry.frameCount,
                                   NextWaveColor(*this), m_info.mergeOn != 0, m_geometry));
    return PlaceNewWave(*this, std::move(w));
}

CRmWave* CRmData::AddAnalogWave(std::int32_t channel)
{
    RmOwned<CRmWave> w(new CRmWave(OrNull(m_analogData), m_background, channel,
                                   m_geometry.frameCount, NextWaveColor(*this), m_analogLayout,
                                   m_geometry));
    return PlaceNewWave(*this, std::move(w));
}

CRmWave* CRmData::AddRegionWave(const std::vector<QPoint>& points, std::int32_t shape)
{
    // One point outside the region drops the whole shape, and the caller gets a point wave at (1,
    // 1) instead.
    for (const QPoint& p : points) {
        if (!InsideRegion(m_geometry, p))
            return AddPointWave(QPoint(1, 1));
    }
    RmOwned<CRmWave> made(new CRmWave(m_frames, m_background, QPoint(1, 1), m_geometry.frameCount,
                                      NextWaveColor(*this), m_info.mergeOn != 0, m_geometry));
    // The wave is placed first as a point wave, which binds the display block and sets position
    // and line width; the region follows. With an empty point list the wave's point stays (1, 1).
    CRmWave* w = PlaceNewWave(*this, std::move(made));
    if (!points.empty())
        w->SetPoint(points.front());
    w->SetRegion(points, shape);
    // The placement computed the wave at (1, 1); it shows its region.
    w->Compute(m_info);
    return w;
}

CRmWave* CRmData::AddStimulationWave(std::int32_t stimBits)
{
    RmOwned<CRmWave> w(new CRmWave(m_frames, m_background, QPoint(0, 0), m_geometry.frameCount,
                                   NextWaveColor(*this), m_info.mergeOn != 0, m_geometry));
    // The bits must be set before placing, since PlaceNewWave already computes the wave. The pulse
    // and ADC channels below follow the same order.
    w->SetStimBits(stimBits);
    return PlaceNewWave(*this, std::move(w));
}

CRmWave* CRmData::AddPulseInfoWave(std::int32_t channel, const AqsPulseInfo& pulseInfo)
{
    RmOwned<CRmWave> w(
        new CRmWave(pulseInfo, m_geometry.frameCount, NextWaveColor(*this), m_geometry));
    w->SetStimChannel(channel);
    return PlaceNewWave(*this, std::move(w));
}

CRmWave* CRmData::AddAdcWave(std::int16_t channel)
{
    RmOwned<CRmWave> w(new CRmWave(m_frames, m_geometry.frameCount, NextWaveColor(*this),
                                   m_analogLayout, m_geometry));
    w->SetAdcChannel(channel);
    return PlaceNewWave(*this, std::move(w));
}

CRmWave* CRmData::AddOverThresholdWave()
{
    RmOwned<CRmWave> made(new CRmWave(m_frames, m_background, m_geometry.frameCount,
                                      NextWaveColor(*this), m_info.mergeOn != 0, m_geometry));
    // While it is placed, a pixel-count wave is filled by CountOverThreshold instead of Compute.
    CRmWave* w = PlaceNewWave(*this, std::move(made));
    // A pixel-count wave has no pixel: (-1, -1), set as it is, not kept inside the region.
    RmWaveRecord record;
    // The record is read, changed in its point alone and written back, so that the position and
    // line width just set are kept.
    w->GetRecord(record);
    record.point = QPoint(-1, -1);
    w->SetRecord(record);
    return w;
}

void CRmData::DeleteAllWaves()
{
    m_waves.clear();
}

void CRmData::DeleteWave(CRmWave* wave)
{
    // A pointer that is not in the list changes nothing. After a match the wave is destroyed, so
    // the caller's pointer must not be used again.
    const auto it = std::find_if(m_waves.begin(), m_waves.end(),
                                 [wave](const RmOwned<CRmWave>& w) { return w.get() == wave; });
    if (it != m_waves.end())
        m_waves.erase(it);
}

// The first wave that is neither analog nor a pixel count supplies the display block's wave gain,
// cut to an integer. Waves later in the list are computed with that new gain, so the order of the
// list matters. The colour bar comes last because its rows depend on the gain.
void CRmData::RecomputeWaves()
{
    bool gainTaken = false;
    for (const auto& w : m_waves) {
        w->Compute(m_info);
        if (!gainTaken && !w->IsAnalog() && !w->IsPixelCount()) {
            m_info.waveGain = std::int32_t(w->GetVerticalScale(m_info));
            gainTaken = true;
        }
    }
    if (m_colorBar)
        m_colorBar->Update(m_info);
}

// Hands the current buffers to the waves after the data has moved or changed size. It stops at the
// first wave that refuses, and the waves after that one are not rebound.
bool CRmData::RebindWaves()
{
    for (const auto& w : m_waves) {
        if (!w->Rebind(m_geometry.frameCount, m_background, m_frames, OrNull(m_analogData)))
            return false;
    }
    return true;
}

void CRmData::SetWaveColor(std::uint32_t color)
{
    for (const auto& w : m_waves) w->SetColor(color);
}

void CRmData::SetWaveLineWidth(std::int16_t width)
{
    // The width is also remembered, because PlaceNewWave gives it to waves added later.
    m_waveLineWidth = width;
    for (const auto& w : m_waves) w->SetLineWidth(width);
}

void CRmData::UpdateWaveRegions()
{
    for (const auto& w : m_waves) {
        // Analog waves are left out, as they do not come from image pixels.
        if (w->IsAnalog())
            continue;
        // A negative regionFrame switches the threshold regions off. Otherwise the region is taken
        // at the frame of the first cursor; regionFrame acts only as the switch here.
        if (m_info.regionFrame >= 0)
            w->SetThresholdRegion(m_info.frameCursors[0]);
        else
            w->ClearThresholdRegion();
    }
}

// ---- images ------------------------------------------------------------------

void CRmData::AddImage()
{
    // One image per frame cursor: a ninth would have no cursor to show.
    if (m_images.size() >= kMaxImages)
        return;
    // Taken before the append, so k is the new image's index: 0 for the main image, and k + 1 is
    // the number of its cursor.
    const std::size_t k = m_images.size();
    m_images.emplace_back(new CRmImg(m_frames, m_background, m_palette, m_info.zoom, &m_geometry));
    CRmImg* img = m_images.back().get();
    const int zoomedWidth = ZoomedLength(m_geometry.roiWidth, m_info.zoom);
    if (k == 0) {
        img->SetPosition(m_position, false);
        // Only the main image places the colour bar, at its right edge plus the gap. With x = 100
        // and a zoomed width of 200 the bar stands at 305.
        if (m_colorBar) {
            m_colorBar->SetPosition(
                QPoint(m_position.x() + zoomedWidth + kColorBarGap, m_position.y()), false);
            m_colorBar->Update(m_info);
        }
    } else {
        // Further images stand in a row to the right of the main one. With a zoomed width of 200
        // the third image (k = 2) starts 440 to the right of it.
        img->SetPosition(
            QPoint(m_position.x() + int(k) * (zoomedWidth + kImageGap), m_position.y()), false);
    }
    img->SetFrameFromList(m_info, int(k) + 1);
}

void CRmData::DeleteSubImages()
{
    // The test also guards an empty list, for which begin() + 1 would be invalid.
    if (m_images.size() > 1)
        m_images.erase(m_images.begin() + 1, m_images.end());
}

std::int32_t CRmData::DeleteImage(CRmImg* image)
{
    // The main image cannot be deleted here: it and an unknown pointer both give -1. A success
    // returns the image's number counted from 1, so at least 2.
    const auto it = std::find_if(m_images.begin(), m_images.end(),
                                 [image](const RmOwned<CRmImg>& i) { return i.get() == image; });
    if (it == m_images.end() || it == m_images.begin())
        return -1;
    const std::int32_t number = std::int32_t(it - m_images.begin()) + 1;
    m_images.erase(it);
    // The cursors are rebuilt from the images that remain, which closes the gap: frames 10, 20, 30
    // without the second image become 10, 30, -1. Unused slots hold -1. The cursor count is not
    // touched here.
    std::size_t slot = 0;
    for (; slot < m_images.size() && slot < m_info.frameCursors.size(); ++slot)
        m_info.frameCursors[slot] = m_images[slot]->GetFrame();
    for (; slot < m_info.frameCursors.size(); ++slot) m_info.frameCursors[slot] = -1;
    return number;
}

void CRmData::UpdateImages()
{
    for (const auto& img : m_images) img->Update(m_info);
    if (m_colorBar)
        m_colorBar->Update(m_info);
}

void CRmData::RebindImages()
{
    for (const auto& img : m_images) img->Rebind(m_background, m_frames, &m_geometry);
}

void CRmData::SyncImagesToCursors()
{
    // One call adds at most one image, so the count is expected to grow by one at a time. AddImage
    // gives the new image its frame; the others are left as they are in that call.
    if (std::int32_t(m_images.size()) < m_info.cursorCount) {
        AddImage();
        return;
    }
    for (std::size_t k = 0; k < m_images.size(); ++k)
        m_images[k]->SetFrameFromList(m_info, int(k) + 1);
}

void CRmData::SetCurrentFrame(std::int32_t frame)
{
    m_info.frameCursors[0] = frame;
    SyncImagesToCursors();
}

void CRmData::SetFrameRange(std::int32_t start, std::int32_t end)
{
    // The block holds both ends in 16 bits, so callers must pass values from 0 to 65535.
    m_info.startFrame = std::uint16_t(start);
    m_info.endFrame = std::uint16_t(end);
    RecomputeWaves();
}

void CRmData::ApplyColorTable()
{
    // The measurement's own palette is refreshed first, since images and colour bar are then set
    // from it. The bar also needs an Update, because its pixels were painted with the old colours.
    CopyAppPalette();
    for (const auto& img : m_images) img->SetPalette(m_palette);
    if (m_colorBar) {
        m_colorBar->SetPalette(m_palette);
        m_colorBar->Update(m_info);
    }
}

void CRmData::DrawImageAt(QPainter& dc, QPoint position, std::int32_t stripe)
{
    CRmImg* img = GetMainImage();
    if (!img)
        return;
    // The image is moved only for this drawing. Its old position is put back because GetPosition
    // and the layout of the waves read it.
    const QPoint kept = img->GetPosition();
    img->SetPosition(position, false);
    img->SetDrawOrigin(position);
    img->Draw(dc, m_info, stripe);
    img->SetPosition(kept, false);
}

// ---- stripes of the main image ---------------------------------------------------

QRect CRmData::GetStripeHandleRect(std::int32_t stripe, std::int32_t segment,
                                   std::int32_t handle) const
{
    const CRmImg* img = GetMainImage();
    return img ? img->GetStripeHandleRect(stripe, segment, handle) : QRect(0, 0, 0, 0);
}

void CRmData::SetStripePoint(std::int32_t stripe, std::int32_t segment, QPoint point,
                             std::int32_t handle)
{
    if (CRmImg* img = GetMainImage())
        img->MoveStripeHandle(stripe, segment, point, handle);
}

QPoint CRmData::GetStripeEndPoint(std::int32_t stripe, std::int32_t index) const
{
    const CRmImg* img = GetMainImage();
    return img ? img->GetStripeEndPoint(stripe, index) : QPoint(0, 0);
}

QPoint CRmData::GetStripeCurvePoint(std::int32_t stripe, std::int32_t segment,
                                    std::int32_t index) const
{
    const CRmImg* img = GetMainImage();
    return img ? img->GetStripeCurvePoint(stripe, segment, index) : QPoint(0, 0);
}

void CRmData::SetStripeShape(std::int32_t stripe, std::int32_t mode)
{
    if (CRmImg* img = GetMainImage())
        img->SetStripeMode(stripe, mode);
}

std::int32_t CRmData::GetStripeShape(std::int32_t stripe) const
{
    const CRmImg* img = GetMainImage();
    // Without a main image the mode reported is 1; the other stripe queries answer with a zero
    // point or an empty rectangle.
    return img ? img->GetStripeMode(stripe) : 1;
}

// ---- position and size --------------------------------------------------------------

void CRmData::SetPosition(QPoint position, bool round)
{
    // Stores the position as given, while the image may round it. GetPosition brings the two
    // together again.
    m_position = position;
    if (CRmImg* img = GetMainImage())
        img->SetPosition(position, round);
}

QPoint CRmData::GetPosition()
{
    // The main image is the authority once it exists, so its position is copied back into the
    // measurement; this is why the method is not const.
    if (const CRmImg* img = GetMainImage())
        m_position = img->GetPosition();
    return m_position;
}

QRect CRmData::GetImageRect() const
{
    if (const CRmImg* img = GetMainImage())
        return img->GetRect();
    return QRect(m_position.x(), m_position.y(), ZoomedLength(m_geometry.roiWidth, m_info.zoom),
                 ZoomedLength(m_geometry.roiHeight, m_info.zoom));
}

QRect CRmData::GetBoundingRect(QPainter& dc) const
{
    const int x = m_position.x(), y = m_position.y();
    const int w = ZoomedLength(m_geometry.roiWidth, m_info.zoom);
    const int h = ZoomedLength(m_geometry.roiHeight, m_info.zoom);
    // Starts from the main image with its margins, so a zoomed 200 x 100 image gives 260 x 140,
    // and then grows by whatever the measurement draws beyond that.
    QRect r(x - kBoundsMarginX, y - kBoundsMarginY, w + 2 * kBoundsMarginX, h + 2 * kBoundsMarginY);
    for (const auto& img : m_images) r = r.united(img->GetRectWithCaptionText(m_info, dc.font()));
    for (const auto& wave : m_waves) r = r.united(wave->GetExtentRect());
    const QString title = QString::fromStdString(GetName());
    // The font is bound to the painter's device, so that the text is measured at the resolution it
    // will be drawn with.
    const TextMeasure m =
        MeasureText(QFont(FontFromLogFont(m_info.titleFont), dc.device()), title, false);
    const QRect titleRect(x, y - m.height, m.advance, m.height);
    r = r.united(titleRect);
    if (m_info.showColorBar && m_colorBar)
        r = r.united(m_colorBar->GetRect());
    return r;
}

void CRmData::Draw(QPainter& dc, CRmWave* selectedWave)
{
    // 1. Title, standing on the main image's top edge. Under a clip (parts
    // of the canvas rendered again) only when its ink meets the clip outside
    // the images, which are drawn next and cover it there.
    dc.save();
    dc.setFont(FontFromLogFont(m_info.titleFont));
    const QString title = QString::fromStdString(GetName());
    const int x = m_position.x(), y = m_position.y();
    // The title's box, which the waves' percent labels keep clear of.
    QRect titleBox;
    // Without a title the box stays null and keeps no space from the wave labels.
    if (!title.isEmpty()) {
        const TextMeasure m = MeasureText(dc.font(), title, false);
        titleBox = QRect(x, y - m.height, m.advance, m.height);
    }
    bool titleShows = true;
    if (dc.hasClipping()) {
        QRegion uncovered = dc.clipRegion();
        for (const auto& img : m_images) uncovered -= img->GetOpaqueRect(m_info);
        titleShows = uncovered.intersects(
            MeasureText(dc.font(), title, true).InkAt(x, y, gdi::AlignLeft, gdi::AlignBottom));
    }
    if (titleShows)
        gdi::Text(dc, x, y, title, gdi::AlignLeft, gdi::AlignBottom,
                  gdi::FromColorRef(m_info.titleColor));
    dc.restore();

    // 2. Images; the main image's position is the waves' origin.
    for (const auto& img : m_images) img->Draw(dc, m_info, 0);
    const QPoint origin = m_images.empty() ? m_position : m_images.front()->GetPosition();

    // 3. and 4. Waves, the selected one last and highlighted.
    const bool fmaxReference = m_info.fmax != 0;
    // Stays true until one wave has been drawn, so a selected wave that is the only one is still
    // drawn as the first.
    bool first = true;
    CRmWave* selected = nullptr;
    for (const auto& w : m_waves) {
        // The selected wave is held back so that it lies over the others. A pointer that is not in
        // the list highlights nothing.
        if (w.get() == selectedWave) {
            selected = w.get();
            continue;
        }
        w->Draw(dc, origin.x(), origin.y(), m_info, first, fmaxReference, WAVE_DRAW_NORMAL,
                titleBox);
        first = false;
        // Bit 0 of dispVal adds the value at the first cursor's frame. Analog waves get no such
        // text.
        if (!w->IsAnalog() && (m_info.dispVal & 1))
            w->DrawValueText(dc, m_info.frameCursors[0]);
    }
    if (selected) {
        selected->Draw(dc, origin.x(), origin.y(), m_info, first, fmaxReference,
                       WAVE_DRAW_SELECTED, titleBox);
        if (!selected->IsAnalog() && (m_info.dispVal & 1))
            selected->DrawValueText(dc, m_info.frameCursors[0]);
    }

    // 5. Colour bar.
    if (m_info.showColorBar && m_colorBar)
        m_colorBar->Draw(dc);

    // 6. Region pixels of the waves over the image.
    if (m_info.regionFrame >= 0) {
        dc.save();
        // A bitwise OR sets the blue bits and keeps the red and green of the image, so an enlarged
        // pixel still shows through its mark.
        dc.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        dc.setPen(BLUE_PEN);
        dc.setBrush(BLUE_BRUSH);
        const int z = m_info.zoom;
        // Without enlargement each pixel is one blue dot, painted over.
        if (z <= 1)
            dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const auto& w : m_waves) {
            for (const QPoint& p : w->GetRegionPixels()) {
                // With zoom 4, pixel column 3 starts 12 to the right of the image's corner, and
                // its square ends at 16, where column 4 starts.
                const QPoint corner = QPoint(x, y) + imagezoom::ToScreen(p, z);
                if (z > 1)
                    gdi::Rectangle(dc, corner.x(), corner.y(), x + z * (p.x() + 1),
                                   y + z * (p.y() + 1));
                else
                    dc.fillRect(QRect(corner, QSize(1, 1)), QColor(0, 0, 255));
            }
        }
        dc.restore();
    }
}

void CRmData::FitZoomToWindow(std::int32_t width, std::int32_t height)
{
    const std::int32_t z = m_info.zoom;
    // Saved before the early return, so RestoreZoom has the right value even when nothing was
    // changed.
    m_savedZoom = z;
    const std::int32_t W = m_geometry.roiWidth, H = m_geometry.roiHeight;
    // A negative zoom stands for a reduced size; its product is negative and passes both tests, so
    // an image already reduced is left as it is.
    const bool fitsX = W * z <= width;
    const bool fitsY = H * z <= height;
    if (fitsX && fitsY)
        return;
    // A direction that fits keeps the present zoom as its ratio and so cannot limit the result.
    // Width 200 at zoom 4 in a window of 500 gives 2.5; if the height fits, the minimum is 2.5 and
    // the zoom becomes 2.
    const double rx = fitsX ? double(z) : double(width) / double(W);
    const double ry = fitsY ? double(z) : double(height) / double(H);
    const double r = std::min(rx, ry);
    std::int32_t zoom;
    // The comparisons are strict, so a ratio of exactly 2 takes zoom 1. The last step, -4, is used
    // however small the window is.
    if (r > 4)
        zoom = 4;
    else if (r > 3)
        zoom = 3;
    else if (r > 2)
        zoom = 2;
    else if (r > 1)
        zoom = 1;
    else if (r > 0.5)
        zoom = -2;
    else
        zoom = -4;
    m_info.zoom = zoom;
    UpdateImages();
}

void CRmData::RestoreZoom()
{
    // An unchanged zoom skips the costly rebuilding of the images.
    if (m_savedZoom != m_info.zoom) {
        m_info.zoom = m_savedZoom;
        UpdateImages();
    }
}

// ---- colour-table editor preview ----------------------------------------------------

void CRmData::CreatePreviewImage()
{
    // Any earlier preview is replaced. The preview is kept apart from the image list, so layout,
    // cursors and deletion do not see it.
    m_previewImage.reset(new CRmImg(m_frames, m_background, m_palette, m_info.zoom, &m_geometry));
}

void CRmData::DeletePreviewImage()
{
    m_previewImage.reset();
}

void CRmData::DrawPreviewImage(QPainter& dc)
{
    if (!m_previewImage)
        return;
    // The frame is set at each drawing, so the preview follows the first cursor without being told
    // of changes.
    m_previewImage->SetFrameFromList(m_info, 1);
    m_previewImage->SetPosition(QPoint(10, 10), false);
    m_previewImage->Draw(dc, m_info, 0);
}

// ---- merge window --------------------------------------------------------------------

void CRmData::OpenMergeWindow(QWidget* view)
{
    const MergeWindowLinks& links = GetMergeWindowLinks();
    // The window object is created once and reused until CloseMerge. The links may be unset, in
    // which case opening quietly does nothing.
    if (!m_mergeWindow) {
        if (!links.create)
            return;
        m_mergeWindow.reset(links.create(view));
        if (!m_mergeWindow)
            return;
    }
    // A window already open is left alone, with its parameters and the waves' merge buffers.
    if (links.isOpen && links.isOpen(*m_mergeWindow))
        return;
    if (links.open)
        links.open(*m_mergeWindow, *this, m_info.mergeParams, m_info.mergeBackgroundOnly);
    // Merge values exist only while merging is in use: they are allocated here and freed in
    // CloseMerge.
    for (const auto& w : m_waves) {
        if (!w->IsAnalog())
            w->AllocateMergeValues();
    }
}

void CRmData::CloseMerge()
{
    if (m_mergeWindow) {
        const MergeWindowLinks& links = GetMergeWindowLinks();
        // The window is destroyed while its object still exists; only then is the object released.
        if (links.destroyWindow)
            links.destroyWindow(*m_mergeWindow);
        m_mergeWindow.reset();
    }
    for (const auto& w : m_waves) {
        if (!w->IsAnalog())
            w->FreeMergeValues();
    }
    // Partner and flag are cleared before the updates below, which would otherwise compute images
    // and waves with the merge still on.
    m_info.mergePartner = nullptr;
    m_info.mergeOn = 0;
    UpdateImages();
    RecomputeWaves();
}

void CRmData::ApplyMergeParams()
{
    const MergeWindowLinks& links = GetMergeWindowLinks();
    // Without a window or a read link, the parameters already in the display block are used.
    if (m_mergeWindow && links.read) {
        links.read(*m_mergeWindow, m_info.mergePartner, m_info.mergeParams,
                   m_info.mergeBackgroundOnly);
    }
    m_info.mergeOn = 1;
    UpdateImages();
    RecomputeWaves();
}

// ---- Control page automatics -------------------------------------------------------

std::int32_t CRmData::ComputeAutoImageOffset() const
{
    // The offset is the negated mean of the middle half of the region in the start frame. A 100 x
    // 80 region uses columns 25 to 74 and rows 20 to 59; a mean of 500 gives -500. A region under
    // 4 pixels in either direction has no middle and gives 0.
    const int a = m_geometry.roiHeight / 4;
    const int b = m_geometry.roiWidth / 4;
    if (!m_frames || a <= 0 || b <= 0)
        return 0;
    const int W = m_geometry.width, H = m_geometry.height;
    const int start = m_info.startFrame;
    // A start frame past the end would read beyond the frame data.
    if (start >= m_geometry.frameCount)
        return 0;
    // Frames lie one after another, each W * H values. The widening comes first, so the product is
    // not formed in 32 bits.
    const std::int16_t* frame = m_frames + std::ptrdiff_t(start) * W * H;
    std::int64_t sum = 0, count = 0;
    for (int y = a; y < 3 * a; ++y) {
        const std::int16_t* row = frame + std::ptrdiff_t(m_geometry.roiY + y) * W + m_geometry.roiX;
        for (int x = b; x < 3 * b; ++x) {
            sum += row[x];
            ++count;
        }
    }
    return count ? -std::int32_t(sum / count) : 0;
}

void CRmData::ComputeAutoMonitorGain(float& gain, std::int32_t& offset) const
{
    // The limits start reversed, so the first pixel replaces both.
    std::int32_t hi = -32768, lo = 32767;
    if (m_background) {
        const int W = m_geometry.width;
        for (int y = 0; y < m_geometry.roiHeight; ++y) {
            const std::int16_t* row =
                m_background + std::ptrdiff_t(m_geometry.roiY + y) * W + m_geometry.roiX;
            for (int x = 0; x < m_geometry.roiWidth; ++x) {
                // Levels are counted in steps of 64, the same divisor the colour bar's monitor
                // grey uses.
                const std::int32_t v = row[x] / 64;
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
        }
    }
    // The lowest level is turned back into data units, so adding the offset moves it to about 0:
    // level 10 gives -640.
    offset = -lo * 64;
    // The range of levels, lo to hi, is spread over the grey scale.
    const std::int32_t divisor = hi - lo + 1;
    // Levels 10 to 41 make 32 steps, so a value scale of 1 gives 256 / 32 = 8. Results below 1 are
    // raised to 1.
    gain = divisor == 0 ? 1.0f : float(std::int32_t(m_geometry.valueScale) * 256) / float(divisor);
    if (gain < 1.0f)
        gain = 1.0f;
}
