/*
 * Turns one frame of a measurement's region into a bitmap for the canvas and supplies its caption,
 * its pixel counts and a saved record of its position. Frames, background, geometry and display
 * block are borrowed pointers, so their owner must keep them alive and call Rebind when the
 * buffers move. Update stores the display block, chooses the render mode through MakeRenderInput
 * and draws into the normal or the zoomed bitmap. Counting may be put off at that point; its raw
 * material then stays in m_work until SettleCounts turns it into a histogram and pixel count, so
 * whatever reuses m_work has to settle first.
 */
#include "canvas/CRmImg.h"

#include "canvas/CanvasSize.h"
#include "canvas/FontFromLogFont.h"
#include "canvas/RecordIo.h"
#include "data/CRmData.h"
#include "data/ImageZoom.h"
#include "data/RmRecords.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// A measurement deletes its image objects through this.
[[maybe_unused]] const bool kOwnedDeleter = InstallRmOwnedDeleter<CRmImg>();
}  // namespace

// ---- RmImageRecord ---------------------------------------------------------

void RmImageRecord::Pack(std::span<std::uint8_t> out) const
{
    rec::Put<std::int32_t>(out, 0, x);
    rec::Put<std::int32_t>(out, 4, y);
    // Bytes 8 to 15 are written as zero and ignored by Unpack; they still belong to the stored
    // layout, so dropping them would shift what follows in a canvas file.
    rec::Put<std::uint64_t>(out, 8, 0);
}

RmImageRecord RmImageRecord::Unpack(std::span<const std::uint8_t> in)
{
    RmImageRecord r;
    r.x = rec::Get<std::int32_t>(in, 0);
    r.y = rec::Get<std::int32_t>(in, 4);
    return r;
}

// ---- construction ----------------------------------------------------------

CRmImg::CRmImg(const std::int16_t* frames, const std::int16_t* background, const ColorTable& table,
               std::int32_t /*zoom*/, const RmGeometry* geometry)
    : m_captionFont(FontFromLogFont(RmLogFont::SystemFont())),
      m_palette(table),
      m_frames(frames),
      m_background(background),
      m_geometry(geometry)
{
    m_valid = Allocate();
    if (!m_valid)
        msg::Report("Error[RM 0380]: Memory Error for Image");
    for (int s = 0; s < 6; ++s) ResetStripe(s);
    // Set here but not in Rebind, so the stripe modes survive a change of buffers while the
    // stripes themselves are reset.
    m_stripeModes.fill(STRIPE_MODE_LINE);
}

CRmImg::~CRmImg() = default;

// Without a geometry this succeeds with empty buffers, which is why the render methods test
// m_geometry as well as m_valid. When memory runs out, all buffers are released together, so no
// mix of old and new sizes remains.
bool CRmImg::Allocate()
{
    try {
        m_bitmap = DibBuffer();
        m_zoomedBitmap = DibBuffer();
        for (auto& p : m_work.planes) p.clear();
        if (!m_geometry)
            return true;
        const int roiW = std::max<int>(m_geometry->roiWidth, 0);
        const int roiH = std::max<int>(m_geometry->roiHeight, 0);
        m_bitmap.Resize(roiW, roiH);
        // Room for the zoomed bitmap at 4 x magnification, so changing the
        // zoom allocates nothing later.
        m_zoomedBitmap.Resize(4 * roiW, 4 * roiH);
        // The work planes span the whole frame, not just the region as the bitmaps do: a 100 x 80
        // frame needs 8000 entries per plane however small the region is.
        const std::size_t plane =
            std::size_t(std::max<int>(m_geometry->width, 0)) * std::max<int>(m_geometry->height, 0);
        for (auto& p : m_work.planes) p.assign(plane, 0);
        return true;
    } catch (const std::bad_alloc&) {
        m_bitmap = DibBuffer();
        m_zoomedBitmap = DibBuffer();
        for (auto& p : m_work.planes) p = {};
        return false;
    }
}

// Sizes the buffers for the new geometry but draws nothing; the bitmap gets its content with the
// next Update or RenderFrame.
void CRmImg::Rebind(const std::int16_t* background, const std::int16_t* frames,
                    const RmGeometry* geometry)
{
    m_background = background;
    m_frames = frames;
    m_geometry = geometry;
    m_valid = Allocate();
    if (!m_valid)
        msg::Report("Error[RM 0381]: Memory Error for Image");
    for (int s = 0; s < 6; ++s) ResetStripe(s);
}

// ---- placement ---------------------------------------------------------------

void CRmImg::SetPosition(QPoint point, bool snap)
{
    // The limit is applied before the snap. ReadRecord passes snap as false, so a stored position
    // is not pulled onto the grid, though it is still limited.
    point = canvas::KeepInside(point, 200, 200);
    m_position = snap ? canvas::SnapToGrid(point) : point;
}

std::int32_t CRmImg::GetZoom() const
{
    // The block is known only after the first Update; until then sizes are worked out with zoom 1.
    return m_block ? m_block->zoom : 1;
}

double CRmImg::GetScale() const
{
    return imagezoom::Scale(GetZoom());
}

QRect CRmImg::GetRect() const
{
    const int roiW = m_geometry ? m_geometry->roiWidth : 0;
    const int roiH = m_geometry ? m_geometry->roiHeight : 0;
    const std::int32_t z = GetZoom();
    return QRect(m_position.x(), m_position.y(), imagezoom::ToScreen(roiW, z),
                 imagezoom::ToScreen(roiH, z));
}

QRect CRmImg::GetRectWithCaption() const
{
    return GetRect().adjusted(0, 0, 0, 20);
}

// ---- rendering -----------------------------------------------------------------

void CRmImg::RenderFrame(int frame)
{
    if (!m_valid || !m_block || !m_geometry || !m_frames || !m_background)
        return;
    const RmGeometry& g = *m_geometry;
    // Frames lie one after another, width * height samples each: frame 3 of a 100 x 80 recording
    // starts at sample 24000. The index is not clamped here, so the caller must keep it within 0
    // to frameCount - 1. Widening it first keeps the product from being computed in int.
    RenderFrame(m_frames + std::ptrdiff_t(frame) * g.width * g.height);
}

void CRmImg::RenderFrame(const std::int16_t* frame)
{
    if (!m_valid || !m_block || !m_geometry || !frame || !m_background)
        return;
    ImageRenderInput in;
    in.mode = ImageRenderMode::Plain;
    in.self.frame = frame;
    in.self.background = m_background;
    in.self.geometry = m_geometry;
    in.block = m_block;
    in.table = &m_palette;
    SettleCounts();  // the rendering below overwrites what the work kept
    ImageRenderStats st;
    if (RenderImage(in, m_bitmap, st, m_work)) {
        // These counts are stored at once, so ExportPixelCountCsv can read m_pixelCount right
        // after the call. The histogram is not taken over and stays that of the last Update.
        m_pixelCountText = st.pixelCountText;
        m_pixelCount = st.colored;
    }
}

static DibBuffer LoadPicture(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    // Orientation data in the picture file is ignored; the pixels are used as they are stored.
    reader.setAutoTransform(false);
    return DibBuffer::FromQImage(reader.read());
}

// The first matching case wins: overlay with the merge partner, then the partner's background,
// then a loaded picture, and otherwise the initial mode. A false result means the partner can't
// supply what the mode needs, and the callers then skip rendering. The frame must already be
// clamped to this measurement's frames.
bool CRmImg::MakeRenderInput(const RmInfoBlock& block, int frame, ImageRenderInput& in) const
{
    const RmGeometry& g = *m_geometry;
    in.interpolated = block.interpolation != 0;
    in.self.frame = m_frames + std::ptrdiff_t(frame) * g.width * g.height;
    in.self.background = m_background;
    in.self.geometry = m_geometry;
    in.block = &block;
    in.table = &m_palette;
    const CRmData* partner = block.mergePartner;
    if (block.mergeOn && partner) {
        in.mode = ImageRenderMode::Overlay;
        const RmGeometry& g2 = partner->m_geometry;
        // The partner may be shorter: with 40 frames there, frame 50 here has no counterpart and
        // nothing is drawn.
        if (!(frame < int(g2.frameCount) && partner->m_frames && partner->m_background))
            return false;
        in.other.frame = partner->m_frames + std::ptrdiff_t(frame) * g2.width * g2.height;
        in.other.background = partner->m_background;
        in.other.geometry = &g2;
        in.other.info = &partner->m_info;
    } else if (block.imageSource == 1 && partner) {
        in.mode = ImageRenderMode::OtherBackground;
        in.other.background = partner->m_background;
        in.other.geometry = &partner->m_geometry;
        in.other.info = &partner->m_info;
        return partner->m_background != nullptr;
    } else if (block.imageSource == 2 && !m_picturePath.empty()) {
        in.mode = ImageRenderMode::Picture;
        // This passes the member's address, so Update can still reload m_picture after the input
        // has been built.
        in.picture = &m_picture;
    }
    return true;
}

void CRmImg::Update(const RmInfoBlock& block)
{
    // Kept as a pointer, so the block must outlive its use here. It has to be set before the
    // picture is reloaded below, because LoadPictureScaled takes the zoom from it.
    m_block = &block;
    m_histogram.fill(0);
    // Only the pending histogram is discarded. m_countPending stays as it is, so an earlier pixel
    // count can still be settled before the work planes are overwritten.
    m_histogramPending = false;
    if (!m_valid || !m_geometry || !m_frames || !m_background)
        return;
    const RmGeometry& g = *m_geometry;
    // A cursor of -1 ends up as frame 0, and one past the end as the last frame.
    m_frame = std::clamp<std::int32_t>(m_frame, 0, std::max(0, int(g.frameCount) - 1));

    ImageRenderInput in;
    const bool render = MakeRenderInput(block, m_frame, in);
    if (in.mode == ImageRenderMode::Picture &&
        (block.zoom != m_pictureZoom || block.interpolation != m_pictureInterpolation)) {
        if (in.interpolated)
            LoadPictureScaled();
        else
            m_picture = LoadPicture(m_picturePath);
    }

    if (render) {
        // The plain mode's rendering replaces every count; any other keeps
        // some of the last ones (the pixel count), which are counted first.
        const bool plain = in.mode == ImageRenderMode::Plain;
        if (!plain || in.interpolated)
            SettleCounts();
        in.deferCounts = true;
        ImageRenderStats st;
        DibBuffer& out = in.interpolated ? m_zoomedBitmap : m_bitmap;
        if (RenderImage(in, out, st, m_work)) {
            if (st.countsKept) {
                m_kept = std::move(st);
                // Remembered for SettleCounts, which may run much later: only a plain rendering
                // may replace m_pixelCount, while other modes leave the previous number standing.
                m_keptPlain = plain;
                m_histogramPending = m_countPending = true;
            } else {
                m_countPending = false;
                m_histogram = st.histogram;
                m_pixelCountText = st.pixelCountText;
                if (st.counted && plain)
                    m_pixelCount = st.colored;
            }
        }
    }
    m_pictureZoom = block.zoom;
    m_pictureInterpolation = block.interpolation;
}

// Const because the getters call it, yet it writes the cached counts, so getters on one object
// must not run in several threads at once. With nothing pending it returns immediately, which
// makes repeated calls cheap.
void CRmImg::SettleCounts() const
{
    if (!m_histogramPending && !m_countPending)
        return;
    if (m_kept.countsKept)
        CountKeptLevels(m_work, m_kept);
    if (m_histogramPending)
        m_histogram = m_kept.histogram;
    if (m_countPending) {
        m_pixelCountText = m_kept.pixelCountText;
        if (m_kept.counted && m_keptPlain)
            m_pixelCount = m_kept.colored;
    }
    m_histogramPending = m_countPending = false;
}

const std::array<std::int32_t, 256>& CRmImg::GetHistogram() const
{
    SettleCounts();
    return m_histogram;
}

const std::string& CRmImg::GetPixelCountText() const
{
    SettleCounts();
    return m_pixelCountText;
}

std::int32_t CRmImg::GetPixelCount() const
{
    SettleCounts();
    return m_pixelCount;
}

// Makes the same checks and the same clamp as RenderFrameInto without drawing, so a caller can
// find out beforehand whether a frame has the input it needs.
bool CRmImg::RendersFrame(const RmInfoBlock& block, int frame) const
{
    if (!m_valid || !m_geometry || !m_frames || !m_background)
        return false;
    ImageRenderInput in;
    return MakeRenderInput(block, std::clamp<int>(frame, 0, std::max(0, int(m_geometry->frameCount) - 1)), in);
}

// Leaves the object's own frame, bitmaps and counts alone, since the caller brings both the output
// and the work buffers. In picture mode it uses m_picture as last loaded, whatever zoom the given
// block has.
bool CRmImg::RenderFrameInto(const RmInfoBlock& block, int frame, DibBuffer& out, ImageRenderWork& work) const
{
    if (!m_valid || !m_geometry || !m_frames || !m_background)
        return false;
    frame = std::clamp<int>(frame, 0, std::max(0, int(m_geometry->frameCount) - 1));
    ImageRenderInput in;
    if (!MakeRenderInput(block, frame, in))
        return false;
    ImageRenderStats st;
    return RenderImage(in, out, st, work);
}

void CRmImg::SetFrameFromList(const RmInfoBlock& block, int list)
{
    // Lists count from 1, so list 2 reads frameCursors[1]. A number outside the cursors keeps the
    // current frame, and the image is still redrawn.
    if (list >= 1 && list <= int(block.frameCursors.size()))
        m_frame = block.frameCursors[std::size_t(list - 1)];
    Update(block);
}

void CRmImg::SetPicture(const std::string& path)
{
    m_picturePath = path;
    // The old picture stays in memory, but MakeRenderInput tests the path, so it is no longer
    // drawn.
    if (path.empty())
        return;
    if (m_block && m_block->interpolation)
        LoadPictureScaled();
    else
        m_picture = LoadPicture(path);
}

void CRmImg::LoadPictureScaled()
{
    // Emptied first, so a file that can't be read leaves no picture rather than the previous one.
    m_picture = DibBuffer();
    const DibBuffer src = LoadPicture(m_picturePath);
    int outW = 0, outH = 0;
    if (m_geometry)
        InterpolatedSize(m_geometry->roiWidth, m_geometry->roiHeight, GetZoom(), outW, outH);
    if (src.Empty())
        return;
    ResamplePicture(src, outW, outH, m_picture);
}

// ---- caption -----------------------------------------------------------------

float CRmImg::GetFrameTime(const RmInfoBlock& block) const
{
    if (!m_geometry)
        return 0.0f;
    const RmGeometry& g = *m_geometry;
    const int k = m_frame - block.t0Frame;
    if (g.seOpen != 0) {
        // Frames come in groups of seOpen out of every seTotal sampling steps. With seOpen 4,
        // seTotal 10 and seDelay 2, k = 9 is the second frame of the third group: 1 + 2 * 10 + 2 =
        // 23 steps, multiplied by the sampling time.
        const int n = (k % g.seOpen) + (k / g.seOpen) * g.seTotal + g.seDelay;
        return float(n) * g.samplingTime;
    }
    return float(k) * g.samplingTime;
}

std::string CRmImg::GetFrameLabel(const RmInfoBlock& block) const
{
    std::string label = block.timeLine ? text::FormatC("%.2f ms", double(GetFrameTime(block)))
                                       : text::FormatC("%d", m_frame);
    // Asking for the count text settles deferred counts, so a caption with this flag set pays for
    // the counting.
    if (block.divFlags & 8)
        label += GetPixelCountText();
    return label;
}

// ---- pixel-count export ----------------------------------------------------------

int CRmImg::ExportPixelCountCsv(const std::string& path)
{
    platform::AtomicFile file{std::filesystem::path(path)};
    if (!file.Ok() || !m_geometry || !m_block) {
        file.Abandon();
        msg::Report("Error[RM 0270]: CSV File can not create! " + path);
        return 0;
    }
    const RmGeometry& g = *m_geometry;
    const RmInfoBlock& b = *m_block;
    std::string out;
    out += text::FormatC("(%d x %d), samplingTime=%.2f ms\r\n", g.roiWidth, g.roiHeight,
                         double(g.samplingTime));
    out += text::FormatC("All pixel num = %d\r\n", g.roiWidth * g.roiHeight);
    out += text::FormatC("Threshold = %d\r\n", b.threshold);
    out += text::FormatC("Gain = %d\r\n", b.imageGain);
    out += "Frame No., Time(msec), Pixel num\r\n";
    for (int k = 0; k < int(g.frameCount); ++k) {
        RenderFrame(k);
        // Frames before t0Frame get negative times: with t0Frame 10 and 0.5 ms sampling, frame 0
        // is listed at -5.00.
        const float t = float(k - b.t0Frame) * g.samplingTime;
        out += text::FormatC("%d, %.2f,%d\r\n", k, double(t), m_pixelCount);
    }
    const bool ok = file.Write(out.data(), out.size()) && file.Commit();
    // The loop has drawn other frames over the bitmap. RenderFrame leaves m_frame unchanged, so
    // this brings back the displayed frame and its counts, even when writing failed.
    Update(b);
    if (!ok) {
        msg::Report("Error[RM 0270]: CSV File can not create! " + path);
        return 0;
    }
    return 1;
}

// ---- record ------------------------------------------------------------------------

void CRmImg::GetRecord(RmImageRecord& record) const
{
    record.x = m_position.x();
    record.y = m_position.y();
}

void CRmImg::WriteRecord(rec::ByteWriter& out) const
{
    RmImageRecord r;
    GetRecord(r);
    recordio::Write(out, r);
}

bool CRmImg::ReadRecord(rec::ByteReader& in)
{
    // Only the position is restored, and a failed read leaves it unchanged. The frame comes
    // separately, through SetFrameFromList, which ReadCanvasBlock calls after this.
    const auto r = recordio::Read<RmImageRecord>(in);
    if (r)
        SetPosition(QPoint(r->x, r->y), false);
    return r.has_value();
}

bool CRmImg::WriteRecord(QIODevice& file) const
{
    RmImageRecord r;
    GetRecord(r);
    return recordio::Write(file, r);
}

bool CRmImg::ReadRecord(QIODevice& file)
{
    const auto r = recordio::Read<RmImageRecord>(file);
    if (r)
        SetPosition(QPoint(r->x, r->y), false);
    return r.has_value();
}
