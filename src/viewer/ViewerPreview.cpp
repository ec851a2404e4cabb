#include "viewer/ViewerPreview.h"

#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "viewer/DataKind.h"
#include "viewer/ReaderMessages.h"
#include "viewer/TiffDirectories.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <limits>

namespace viewer {

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

constexpr std::array<std::uint32_t, 4> kWaveColors = {Rgb(255, 0, 0), Rgb(0, 0, 255),
                                                      Rgb(0, 255, 0), Rgb(196, 0, 196)};

const QColor kPreviewGrey(192, 192, 192);

// The four wave boxes stand 40 pixels apart but are 100 pixels high, so the
// curves of the waves above run through the scale label ("%/div") each wave
// has above its box. Each label is drawn again on the preview's grey with its
// own wave only, so that every label reads; the curves keep their places.
void RedrawScaleLabels(QPainter& dc, CRmData& d)
{
    if (!d.m_info.yScale)
        return;
    const QPoint origin = d.GetImageRect().topLeft();
    bool first = true;
    for (const auto& w : d.m_waves) {
        if (w->IsAnalog())
            continue;
        // The label's place: left-aligned at 20 pixels left of the box, its
        // bottom on the box's top edge, as wide as the widest value.
        const QFontMetrics fm(w->GetFont());
        const QRect box = w->GetRect();
        const QRect label(box.left() - 20, box.top() - fm.height(),
                          fm.horizontalAdvance(QStringLiteral("8888.888%/div")), fm.height());
        dc.save();
        dc.setClipRect(label, Qt::IntersectClip);
        dc.fillRect(label, kPreviewGrey);
        w->Draw(dc, origin.x(), origin.y(), d.m_info, first, d.m_info.fmax != 0, WAVE_DRAW_NORMAL);
        dc.restore();
        first = false;
    }
}

// The viewer takes TIFF stacks of one kind only: 16-bit grey pages
// (photometric interpretation 1), a background and at least one frame. The
// suite's reader takes more (palette pages, a single page), so the viewer
// says so first; failures of the file itself are left to the reader, except
// those the viewers' own walk refuses: a directory whose tags have types
// they cannot have, a chain of directories the file cannot hold, and a
// first page of width or height 0.
bool TiffStackViewable(const std::string& path)
{
    TiffFile tiff(path.c_str());
    if (tiff.Status() != 0)
        return true;
    const auto first = tiff.ReadDirectory(tiff.FirstOffset());
    if (!first)
        return true;
    const TiffTags tags = tiff.ReadTags(*first);
    // A tag typed as it cannot be, or a chain no file can hold: the
    // reader's format error.
    const auto formatError = [] {
        msg::Report("File Format Error");
        return false;
    };
    if (tags.typeRefused != 0)
        return formatError();
    if (tags.longRefused)
        return true;
    if (!tags.ok) {
        msg::Report("Sorry! this TIFF format style can not support\n( 16-bits grayscale color only)");
        return false;
    }
    if (!HasPageSize(tags))
        return formatError();
    if (first->next == 0) {
        msg::Report("TIFF File Error4: not multi file");
        return false;
    }
    // The reader takes pages of other sizes; the walk checks every directory
    // it will read.
    if (tiff.WalkPages(*first, tags, false).broken)
        return formatError();
    return true;
}

}  // namespace

ViewerPreview::ViewerPreview()
{
    const auto path = folders::SetupFolder() / "color.csv";
    if (!ColorTableFile::Read(path, m_palette)) {
        msg::Report(" ERROR :カラーテーブルﾌｧｲﾙがありません" + path.string());
        for (int i = 0; i < 256; ++i)
            m_palette.SetRgb(i, std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
    }
    m_data = NewData(std::string());
}

ViewerPreview::~ViewerPreview() = default;

std::unique_ptr<CRmData> ViewerPreview::NewData(const std::string& path) const
{
    auto d = std::make_unique<CRmData>(path);
    d->m_palette = m_palette;
    if (d->m_colorBar)
        d->m_colorBar->SetPalette(m_palette);
    RmInfoBlock& i = d->m_info;
    i.frameCursors = {1, -1, -1, -1, -1, -1, -1, -1};
    i.cursorCount = 1;
    i.startFrame = 0;
    i.endFrame = 511;
    i.imageGain = 50;
    i.oldMonitorGain = 5;
    i.monitorGain = 50;
    i.imageOffset = 0;
    i.threshold = 20;
    i.pseudoColor = 1;
    i.filterMode = 2;
    i.waveGain = 50;
    i.waveOffset = 0;
    i.waveFilterTime = 1;
    i.spatialRadius = 25;
    i.titleFont = RmLogFont::SystemFont();
    i.zoom = 1;
    i.waveSize = 200;
    i.showColorBar = 1;
    return d;
}

void ViewerPreview::ApplyMonitorGain(int gain)
{
    m_data->m_info.oldMonitorGain = gain;
    // The canvas objects draw with the main program's scale (ten times).
    m_data->m_info.monitorGain =
        std::int16_t(std::clamp<std::int64_t>(std::int64_t(gain) * 10, -32768, 32767));
}

bool ViewerPreview::Load(const std::string& path)
{
    m_filePath = path;
    // The readers' messages in the viewer's plain texts.
    const ScopedPlainReaderMessages plain(path);
    const GainInfo kept = GetGainInfo();
    auto d = NewData(path);
    if (m_loaded) {
        d->m_info.imageGain = kept.imageGain;
        d->m_info.waveGain = kept.waveGain;
        d->m_info.frameCursors[0] = kept.frame;
    }
    m_data = std::move(d);
    if (m_loaded)
        ApplyMonitorGain(kept.monitorGain);
    m_loaded = true;
    m_dual = false;

    const std::string ext = LowerCase(ExtensionOf(path));
    static const std::array<const char*, 9> known = {".rsh", ".dml", ".dmh", ".gsd", ".dmm",
                                                     ".frm", ".afm", ".tif", ".tiff"};
    bool ok = false;
    if (std::find_if(known.begin(), known.end(), [&](const char* e) { return ext == e; }) !=
        known.end() &&
        ((ext != ".tif" && ext != ".tiff") || TiffStackViewable(path))) {
        const std::int32_t r = m_data->Load(m_camera - 1);
        ok = r >= 0 && m_data->HasFrameStore() && m_data->m_geometry.frameCount > 0;
        m_dual = ok && (r == 1 || m_data->m_dualMode != 0);
    }
    m_lastLoadOk = ok;
    if (!ok)
        return false;

    // Readers that mark their data as needing no offset: always, or (Sarnex) when
    // the frames hold differences from the background image.
    m_noOffset = ext == ".dml" || ext == ".dmh" || ext == ".dmm" || ext == ".frm" ||
                 ext == ".gsd" || (ext == ".rsh" && m_data->m_isDifferenceData == 1);
    RmGeometry& g = m_data->m_geometry;
    RmInfoBlock& i = m_data->m_info;
    if (ext == ".gsd") {
        i.spatialRadius = std::min(g.roiWidth, g.roiHeight) / 4;
        i.pseudoColor = 1;
    }
    // A reader's own monitor gain in the main program's scale.
    if (i.oldMonitorGain < kMinMonitorGain || i.oldMonitorGain > kMaxMonitorGain)
        ApplyMonitorGain(std::clamp(i.monitorGain / 10, kMinMonitorGain, kMaxMonitorGain));
    i.displayName.clear();
    i.zoom = 1;
    i.waveSize = 200;
    // The preview always shows its colour bar: a .gsd's own flag is the main
    // program's canvas setting ("bar=0" by default) and does not apply here.
    i.showColorBar = 1;
    i.cursorCount = 1;
    CreateDisplayObjects();
    if (m_autoSet)
        AutoSetGains();
    else {
        // The image shows the frame kept from the file before.
        m_data->SyncImagesToCursors();
        m_data->UpdateImages();
        for (const auto& w : m_data->m_waves) w->Compute(m_data->m_info);
    }
    return true;
}

void ViewerPreview::CreateDisplayObjects()
{
    CRmData& d = *m_data;
    d.DeleteAllWaves();
    d.SetPosition(QPoint(30, 20), false);
    d.AddImage();
    if (d.m_colorBar) {
        d.m_colorBar->SetPalette(m_palette);
        d.m_colorBar->SetPosition(QPoint(5, 20), false);
    }
    const int w = d.m_geometry.roiWidth, h = d.m_geometry.roiHeight;
    const int r = d.m_info.spatialRadius;
    const std::array<QPoint, 4> points = {QPoint(w / 2 - r - 5, h / 2 - r - 5),
                                          QPoint(w / 2 + 6, h / 2 - r - 5),
                                          QPoint(w / 2 - r - 5, h / 2 + 6),
                                          QPoint(w / 2 + 6, h / 2 + 6)};
    for (int k = 0; k < 4; ++k) {
        if (CRmWave* wave = d.AddPointWave(points[std::size_t(k)])) {
            wave->SetColor(kWaveColors[std::size_t(k)]);
            wave->SetPosition(QPoint(240, 20 + 40 * k), false);
        }
    }
}

void ViewerPreview::Draw(QPainter& dc) const
{
    dc.save();
    dc.setPen(Qt::black);
    dc.setBrush(kPreviewGrey);
    dc.drawRect(0, 0, kPreviewWidth - 1, kPreviewHeight - 1);
    dc.setBrush(Qt::NoBrush);
    if (m_loaded) {
        if (m_lastLoadOk) {
            m_data->Draw(dc, nullptr);
            RedrawScaleLabels(dc, *m_data);
        }
        dc.setPen(Qt::black);
        dc.drawText(QPoint(0, dc.fontMetrics().ascent()), QString::fromStdString(m_filePath));
    }
    dc.restore();
}

GainInfo ViewerPreview::GetGainInfo() const
{
    const RmInfoBlock& i = m_data->m_info;
    return GainInfo{i.oldMonitorGain, i.imageGain,   i.waveGain,
                    i.frameCursors[0], i.imageOffset, i.waveOffset};
}

int ViewerPreview::FrameCount() const { return m_data->m_geometry.frameCount; }
int ViewerPreview::StartFrame() const { return m_data->m_info.startFrame; }
int ViewerPreview::EndFrame() const { return m_data->m_info.endFrame; }
bool ViewerPreview::RemoveNegative() const { return m_data->m_info.eliminateNeg != 0; }

int ViewerPreview::Scroll(ScrollCode code, int thumb)
{
    RmInfoBlock& i = m_data->m_info;
    const int pos = StepFrame(code, i.frameCursors[0], i.startFrame, i.endFrame, thumb);
    i.frameCursors[0] = pos;
    if (m_lastLoadOk) {
        // The image follows the frame; the colour bar is renewed with it.
        m_data->SyncImagesToCursors();
        m_data->UpdateImages();
    }
    return pos;
}

void ViewerPreview::SetRemoveNegative(bool on)
{
    m_data->m_info.eliminateNeg = on ? 1 : 0;
    if (m_lastLoadOk)
        m_data->UpdateImages();
}

namespace {
constexpr long kIntMin = std::numeric_limits<int>::min();
constexpr long kIntMax = std::numeric_limits<int>::max();
}  // namespace

bool ViewerPreview::SetMonitorGainText(const std::string& text)
{
    const auto v = ParseEditValue(text, kMinMonitorGain, kMaxMonitorGain);
    if (!v)
        return false;
    ApplyMonitorGain(*v);
    if (m_lastLoadOk)
        m_data->UpdateImages();
    return true;
}

bool ViewerPreview::SetImageGainText(const std::string& text)
{
    const auto v = ParseEditValue(text, 1, 1000);
    if (!v)
        return false;
    m_data->m_info.imageGain = *v;
    if (m_lastLoadOk)
        m_data->UpdateImages();
    return true;
}

bool ViewerPreview::SetImageOffsetText(const std::string& text)
{
    const auto v = ParseEditValue(text, kIntMin, kIntMax);
    if (!v)
        return false;
    m_data->m_info.imageOffset = *v;
    if (m_lastLoadOk)
        m_data->UpdateImages();
    return true;
}

bool ViewerPreview::SetWaveGainText(const std::string& text)
{
    const auto v = ParseEditValue(text, 1, 1000);
    if (!v)
        return false;
    m_data->m_info.waveGain = *v;
    if (m_lastLoadOk)
        m_data->RecomputeWaves();
    return true;
}

bool ViewerPreview::SetWaveOffsetText(const std::string& text)
{
    const auto v = ParseEditValue(text, kIntMin, kIntMax);
    if (!v)
        return false;
    m_data->m_info.waveOffset = *v;
    if (m_lastLoadOk)
        m_data->RecomputeWaves();
    return true;
}

void ViewerPreview::SetAutoSet(bool on)
{
    m_autoSet = on;
    if (on && m_loaded && m_lastLoadOk)
        AutoSetGains();
}

void ViewerPreview::SetCamera(int camera)
{
    m_camera = camera == 2 ? 2 : 1;
}

void ViewerPreview::AutoSetGains()
{
    // The wave objects' messages too (also when "Auto set" is checked later).
    const ScopedPlainReaderMessages plain(m_filePath);
    CRmData& d = *m_data;
    RmInfoBlock& info = d.m_info;
    const RmGeometry& g = d.m_geometry;
    if (!d.HasFrameStore() || g.frameCount <= 0)
        return;
    const std::size_t frameValues = std::size_t(g.width) * std::size_t(g.height);

    // 1. Offset from the start frame's central area.
    int offset = 0;
    if (!m_noOffset) {
        const int start = std::min<int>(info.startFrame, g.frameCount - 1);
        offset = AutoOffset(d.m_frames + std::size_t(start) * frameValues, g.width, g.roiX, g.roiY,
                            g.roiWidth, g.roiHeight);
    }
    info.imageOffset = offset;
    info.waveOffset = offset;

    // 2. Wave gain and frame from the wave with the smallest minimum. The
    // gain and image gain rules take a minimum summed over the r x r
    // averaging area in raw counts (averaging and value scale included): so
    // taken, they put it 40 pixels below the zero line of its box and at the
    // low end of the colour table. A wave holds area means in display units,
    // so its minimum is scaled up to that sum first; taken as it is, it gave
    // gains hundreds of times too high and curves drawn as vertical lines.
    const int r = info.spatialRadius;
    const double areaSum = double(std::max(1, r * r)) * g.averaging * g.valueScale;
    double smallest = std::numeric_limits<double>::infinity();
    for (const auto& w : d.m_waves) {
        w->Compute(info);
        const auto& v = w->GetValues();
        if (v.empty())
            continue;
        const auto it = std::min_element(v.begin(), v.end());
        if (*it <= smallest) {
            smallest = *it;
            info.waveGain = ProposedWaveGain(*it * areaSum, r, g.averaging, g.valueScale,
                                             info.waveOffset);
            info.frameCursors[0] = int(it - v.begin());
        }
    }

    // 3. Monitor gain from the largest background value in the region.
    int m = std::numeric_limits<int>::min();
    for (int y = g.roiY; y < g.roiY + g.roiHeight; ++y)
        for (int x = g.roiX; x < g.roiX + g.roiWidth; ++x)
            m = std::max<int>(m, d.m_background[std::size_t(y) * std::size_t(g.width) + std::size_t(x)]);
    ApplyMonitorGain(AutoMonitorGain(g.valueScale, m, info.monitorOffset));

    // 4. Image gain from the smallest minimum.
    if (std::isfinite(smallest))
        info.imageGain = AutoImageGain(r, g.averaging, g.valueScale, info.imageOffset,
                                       info.displayBase, smallest * areaSum, info.imageGain);

    // 5. The frame of the highest turn of the fitted waves.
    bool offered = false;
    double best = 0.0;
    for (const auto& w : d.m_waves) {
        w->Compute(info);
        bool failed = false;
        const auto turn = FindHighestTurn(w->GetValues(), &failed);
        if (failed)
            msg::Report("Error! no calculation!");
        if (turn && (!offered || turn->value > best)) {
            best = turn->value;
            info.frameCursors[0] = turn->frame;
            offered = true;
        }
    }

    // 6. Image (at the frame chosen) and colour bar.
    d.SyncImagesToCursors();
    d.UpdateImages();
    if (d.m_colorBar) {
        d.m_colorBar->SetPosition(QPoint(5, 20), false);
        d.m_colorBar->Update(info);
    }
}

}  // namespace viewer
