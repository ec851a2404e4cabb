// CRmWave: construction, geometry on the canvas and the image, regions, the
// canvas-file record and the region-points file. The computation is in
// CRmWaveCompute.cpp, the drawing in CRmWaveDraw.cpp and CRmWaveChannels.cpp.
#include "canvas/CRmWave.h"

#include "canvas/CanvasSize.h"
#include "canvas/FontFromLogFont.h"
#include "canvas/RecordIo.h"
#include "canvas/WaveTimeWindow.h"
#include "kernels/PixelWave.h"
#include "kernels/RegionRasterizer.h"
#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// A measurement deletes its wave objects through this.
[[maybe_unused]] const bool kOwnedDeleter = InstallRmOwnedDeleter<CRmWave>();
}  // namespace

const std::array<const char*, 4> ROI_SHAPE_NAMES = {"Line", "Polygon", "Rectangle", "Oval"};

namespace {
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Red sits in the lowest byte: Rgb(255, 128, 0) gives 0x000080FF.
    return r | (g << 8) | (b << 16);
}
}  // namespace

const std::array<std::uint32_t, 7> WAVE_COLORS = {
    Rgb(0, 0, 0),     Rgb(255, 0, 0),     Rgb(0, 0, 255),  Rgb(0, 128, 0),
    Rgb(255, 128, 0), Rgb(128, 128, 128), Rgb(128, 60, 60),
};

// ---- RmWaveRecord ----

void RmWaveRecord::Pack(std::span<std::uint8_t> out) const
{
    rec::CheckRange(out.size(), 0, kSize);
    // Clears the bytes no field covers, such as 28 to 31 between the line width and the scale, so
    // that equal waves give equal records. Only the first kSize bytes of a longer span are
    // touched.
    std::fill(out.begin(), out.begin() + kSize, std::uint8_t(0));
    rec::Put<std::int32_t>(out, 0, point.x());
    rec::Put<std::int32_t>(out, 4, point.y());
    rec::Put<std::int32_t>(out, 8, position.x());
    rec::Put<std::int32_t>(out, 12, position.y());
    rec::Put<std::int32_t>(out, 16, analogChannel);
    // Keeps the three colour bytes and writes the fourth as zero.
    rec::Put<std::uint32_t>(out, 20, color & 0x00FFFFFFu);
    rec::Put<std::int32_t>(out, 24, lineWidth);
    rec::Put<double>(out, 32, verticalScale);
    rec::Put<std::int32_t>(out, 40, stimBits);
    rec::Put<std::int16_t>(out, 44, pixelCountFlag);
    rec::Put<std::int16_t>(out, 46, adcChannel);
    rec::Put<std::int32_t>(out, 48, stimChannel);
}

RmWaveRecord RmWaveRecord::Unpack(std::span<const std::uint8_t> in)
{
    RmWaveRecord r;
    // The offsets mirror those in Pack and must change together with them. The values are not
    // judged here; SetRecord decides which channel numbers, stim bits and flags count.
    r.point = QPoint(rec::Get<std::int32_t>(in, 0), rec::Get<std::int32_t>(in, 4));
    r.position = QPoint(rec::Get<std::int32_t>(in, 8), rec::Get<std::int32_t>(in, 12));
    r.analogChannel = rec::Get<std::int32_t>(in, 16);
    r.color = rec::Get<std::uint32_t>(in, 20);
    r.lineWidth = rec::Get<std::int32_t>(in, 24);
    r.verticalScale = rec::Get<double>(in, 32);
    r.stimBits = rec::Get<std::int32_t>(in, 40);
    r.pixelCountFlag = rec::Get<std::int16_t>(in, 44);
    r.adcChannel = rec::Get<std::int16_t>(in, 46);
    r.stimChannel = rec::Get<std::int32_t>(in, 48);
    return r;
}

// ---- construction ----

void CRmWave::InitCommon(std::int32_t frameCount)
{
    // Runs in the constructor bodies, after their member initialisers, so whatever it resets must
    // be set after the call if a constructor wants another value. A shape of -1 means the wave has
    // no region.
    m_logFont = RmLogFont::SystemFont();
    m_font = FontFromLogFont(m_logFont);
    m_roiShape = -1;
    m_regionMask.clear();
    m_stimBits = 0;
    m_stimChannel = 0;
    m_isPixelCount = 0;
    m_lineWidth = 0;
    // A negative count becomes 0, in line with AllocateValues, so the count and the buffer length
    // agree.
    m_frameCount = std::max(0, frameCount);
    m_radius = 0;
    m_isCircle = 0;
}

bool CRmWave::AllocateValues(std::vector<double>& values, std::int32_t count)
{
    try {
        // Sets every entry to zero, also when the vector already held values. A count of 0 or less
        // succeeds with an empty vector, so only the return value tells that apart from a failed
        // allocation.
        values.assign(std::size_t(std::max(0, count)), 0.0);
        return true;
    } catch (const std::bad_alloc&) {
        values.clear();
        return false;
    }
}

CRmWave::CRmWave(const std::int16_t* frames, const std::int16_t* background, QPoint point,
                 std::int32_t frameCount, std::uint32_t color, bool merge,
                 const RmGeometry& geometry)
    : m_frames(frames), m_background(background), m_point(point), m_color(color),
      m_geometry(&geometry)
{
    // Only the address of the geometry is kept, and later calls read it again, so that object must
    // outlive the wave. InitCommon comes first because the allocations use the m_frameCount it
    // sets.
    InitCommon(frameCount);
    // A failed allocation is reported and construction goes on, which leaves the wave with an
    // empty value buffer.
    if (!AllocateValues(m_values, m_frameCount))
        msg::Report("Error[RM 0390]: Memory Error for wave display");
    // An empty m_mergeValues stands for a wave without merging; Rebind relies on this to decide
    // whether to renew the buffer.
    if (merge && !AllocateValues(m_mergeValues, m_frameCount))
        msg::Report("Error[RM 0391]: Memory Error for wave display for Merge");
}

CRmWave::CRmWave(const std::int16_t* analogData, const std::int16_t* background,
                 std::int32_t analogChannel, std::int32_t frameCount, std::uint32_t color,
                 const RmAnalogLayout& analogLayout, const RmGeometry& geometry)
    : m_isAnalog(1), m_background(background), m_analogData(analogData), m_point(-1, -1),
      m_analogChannel(analogChannel), m_color(color), m_geometry(&geometry),
      m_analogLayout(&analogLayout)
{
    // No value buffer is made for this analog wave, and Rebind does not add one as long as
    // m_values is empty. The point (-1,-1) lies outside any image, as the wave belongs to no
    // pixel.
    InitCommon(frameCount);
}

CRmWave::CRmWave(const std::int16_t* frames, const std::int16_t* background,
                 std::int32_t frameCount, std::uint32_t color, bool merge,
                 const RmGeometry& geometry)
    : m_frames(frames), m_background(background), m_point(0, 0), m_color(color),
      m_geometry(&geometry)
{
    InitCommon(frameCount);
    // Must follow InitCommon, which resets the flag to 0.
    m_isPixelCount = 1;
    if (!AllocateValues(m_values, m_frameCount))
        msg::Report("Error[RM 0390]: Memory Error for wave display");
    if (merge && !AllocateValues(m_mergeValues, m_frameCount))
        msg::Report("Error[RM 0391]: Memory Error for wave display for Merge");
}

CRmWave::CRmWave(const std::int16_t* frames, const std::int16_t* background,
                 const std::int16_t* analogData, std::int32_t frameCount, bool merge,
                 const RmGeometry& geometry, const RmAnalogLayout& analogLayout)
    : m_frames(frames), m_background(background), m_analogData(analogData),
      m_color(Rgb(255, 0, 0)), m_geometry(&geometry), m_analogLayout(&analogLayout)
{
    // There is no colour parameter here; such a wave starts out red.
    InitCommon(frameCount);
    if (!AllocateValues(m_values, m_frameCount))
        msg::Report("Error[RM 0392]: Memory Error for wave display");
    if (merge && !AllocateValues(m_mergeValues, m_frameCount))
        msg::Report("Error[RM 0393]: Memory Error for wave display for merge");
}

CRmWave::CRmWave(const std::int16_t* frames, std::int32_t frameCount, std::uint32_t color,
                 const RmAnalogLayout& analogLayout, const RmGeometry& geometry)
    : m_isAnalog(1), m_frames(frames), m_point(-1, -1), m_color(color), m_geometry(&geometry),
      m_analogLayout(&analogLayout)
{
    InitCommon(frameCount);
}

CRmWave::CRmWave(const AqsPulseInfo& pulseInfo, std::int32_t frameCount, std::uint32_t color,
                 const RmGeometry& geometry)
    : m_isAnalog(1), m_pulseInfo(pulseInfo), m_point(0, 0), m_color(color),
      m_geometry(&geometry)
{
    // The pulse information takes the place of sample pointers, and as for the other waves marked
    // analog here, no value buffer is allocated.
    InitCommon(frameCount);
}

CRmWave::~CRmWave() = default;

// ---- geometry ----

std::int32_t CRmWave::BoxWidth() const
{
    // Before a display block is bound the widest box keeps the wave inside
    // the canvas.
    return m_info ? m_info->waveSize : 400;
}

std::int32_t CRmWave::DrawnBoxWidth(const RmInfoBlock& info)
{
    // A waveSize of 300 is used as it is, while 600 gives 400.
    return std::min<std::int32_t>(info.waveSize, 400);
}

std::int32_t CRmWave::FrameLineX(const RmInfoBlock& info, std::int32_t frame) const
{
    // Without a geometry there is no time window to map the frame with, so the left edge of the
    // box is returned.
    if (!m_geometry)
        return m_position.x();
    return WaveTimeWindow::Make(info, *m_geometry).X(frame, m_position.x(), DrawnBoxWidth(info));
}

bool CRmWave::Rebind(std::int32_t frameCount, const std::int16_t* background,
                     const std::int16_t* frames, const std::int16_t* analogData)
{
    // The pointers are replaced before the allocations. If one of these fails, the new pointers
    // stay, the buffer concerned is empty and m_frameCount still has its old value.
    m_background = background;
    m_frames = frames;
    m_analogData = analogData;
    // Waves that hold values (every pixel wave) get a buffer of the new length.
    if (!m_isAnalog || !m_values.empty()) {
        if (!AllocateValues(m_values, frameCount)) {
            msg::Report("Error[RM 0394]: Memory Error for wave display");
            return false;
        }
    }
    if (!m_mergeValues.empty()) {
        if (!AllocateValues(m_mergeValues, frameCount)) {
            msg::Report("Error[RM 0395]: Memory Error for wave display for Merge");
            return false;
        }
    }
    m_frameCount = std::max(0, frameCount);
    // The geometry is read through the kept pointer, so it must already describe the new image
    // when Rebind is called. With roiWidth 128, an x of 200 becomes 127; the (-1,-1) of an analog
    // wave passes unchanged.
    if (m_geometry) {
        if (m_point.x() >= m_geometry->roiWidth)
            m_point.setX(m_geometry->roiWidth - 1);
        if (m_point.y() >= m_geometry->roiHeight)
            m_point.setY(m_geometry->roiHeight - 1);
    }
    return true;
}

void CRmWave::SetPosition(QPoint p, bool round)
{
    // The clamp comes before the snap, so the grid step works on a position already limited by the
    // box size. SetRecord passes round as false to keep stored positions off the grid.
    p = canvas::KeepInside(p, BoxWidth(), WAVE_BOX_HEIGHT);
    m_position = round ? canvas::SnapToGrid(p) : p;
}

void CRmWave::SetPoint(QPoint p)
{
    const int r = m_radius;
    const int roiW = m_geometry ? m_geometry->roiWidth : 0;
    const int roiH = m_geometry ? m_geometry->roiHeight : 0;
    // The radius is passed along so that the surroundings of the point count too, not just its
    // centre. Without a geometry the image size is taken as 0 by 0.
    p = pixelwave::PullIn(p, r, roiW, roiH);
    // Compares with the pulled-in point, so a request that ends at the same pixel leaves the flag
    // as it was.
    if (p != m_point)
        m_pointErrorShown = false;
    m_point = p;
}

std::int32_t CRmWave::GetFrameAtX(std::int32_t x) const
{
    if (!m_info || !m_geometry)
        return 0;
    const std::int32_t first = m_info->startFrame;
    // endFrame is the last frame shown, so one is added to get an exclusive end.
    std::int32_t last = std::int32_t(m_info->endFrame) + 1;
    // With this bit set, the end comes from the fixed time span instead of endFrame. An empty span
    // is widened to one frame so that the range below is not empty.
    if (m_info->divFlags & 2) {
        last = WaveTimeWindow::FixedSpanLast(first, *m_info, *m_geometry);
        if (last == first)
            last = first + 1;
    }
    // Maps the pixel offset linearly onto the frames. With startFrame 100, endFrame 299, a box 400
    // wide at x 50 and a pointer at x 250, the result is 100 + 200 * 200 / 400 = 200.
    const std::int32_t w = BoxWidth();
    std::int32_t frame = first;
    // The subtraction is done in 64 bits so that extreme coordinates cannot overflow.
    if (w != 0)
        frame = AddSat(first, TruncF(float(std::int64_t(x) - m_position.x()) * float(last - first) / float(w)));
    // A position left or right of the box gives the first or last frame shown. The next two steps
    // limit the result to frames that exist, and turn the -1 of an empty recording into 0.
    frame = std::clamp(frame, first, std::max(first, last - 1));
    frame = std::min(frame, std::int32_t(m_geometry->frameCount) - 1);
    return std::max(frame, 0);
}

bool CRmWave::AllocateMergeValues()
{
    // The geometry's frame count takes precedence; the wave's own count serves only when no
    // geometry is bound.
    const std::int32_t n = m_geometry ? m_geometry->frameCount : m_frameCount;
    if (!AllocateValues(m_mergeValues, n)) {
        msg::Report("Error[RM 0397]: Memory Error for merge Data wave display");
        return false;
    }
    return true;
}

// Emptying the vector also switches merging off for Rebind, which renews the buffer only when it
// holds values.
void CRmWave::FreeMergeValues() { m_mergeValues.clear(); }

QRect CRmWave::GetRect() const
{
    const int x = m_position.x(), y = m_position.y();
    return QRect(x, y, BoxWidth(), WAVE_BOX_HEIGHT);
}

QRect CRmWave::GetHitRect() const
{
    const int x = m_position.x(), y = m_position.y();
    // Reaches 20 pixels beyond the box on the left and right, and from 20 above the position to
    // 120 below it.
    return QRect(x - 20, y - 20, BoxWidth() + 40, 140);
}

QRect CRmWave::GetPlotRect() const
{
    const int x = m_position.x(), y = m_position.y();
    // Covers the rows from y + 10 up to, but not including, y + 90.
    return QRect(x, y + 10, BoxWidth(), 80);
}

QRect CRmWave::GetExtentRect() const
{
    const int x = m_position.x(), y = m_position.y();
    // Leaves wide room around the box: for a width of 400 the result is 640 by 440 pixels,
    // starting at (x - 40, y - 170). The min and abs calls below keep the size from turning
    // negative whatever width is bound.
    const int l = x - 40, r = x + BoxWidth() + 200;
    const int t = y - 170, b = y + 270;
    return QRect(QPoint(std::min(l, r), std::min(t, b)),
                 QSize(std::abs(r - l), std::abs(b - t)));
}

QRect CRmWave::GetMarkerRect() const
{
    // The marker shows a single pixel and its radius on the image, so analog waves, waves with a
    // region and waves with stim bits get an empty rectangle.
    if (m_isAnalog || m_roiShape != -1 || m_stimBits != 0)
        return QRect(0, 0, 0, 0);
    const int x = m_point.x(), y = m_point.y(), r = m_radius;
    const int z = m_info ? m_info->zoom : 1;
    const int X = m_imageOriginX, Y = m_imageOriginY;
    // A negative zoom shrinks: 30 becomes 60 at zoom 2 and 15 at zoom -2. Zoom 0 takes the
    // multiplying branch, so there is no division by zero.
    auto scale = [z](int a) { return z >= 0 ? z * a : a / (-z); };
    // For a wave that is not a circle, origin (10,10), zoom 2, point (30,40) and radius 3 give
    // QRect(59, 79, 22, 22), the scaled square with 5 pixels around it.
    int left = X + scale(x - r) - 5;
    int top = Y + scale(y - r) - 5;
    int right, bottom = Y + scale(y + r) + 5;
    if (!m_isCircle)
        right = X + scale(x + r) + 5;
    else if (z >= 0)
        right = X + scale(x + r + 1);
    else
        right = X + scale(x + r);
    return QRect(left, top, right - left, bottom - top);
}

void CRmWave::SetRegion(const std::vector<QPoint>& points, std::int32_t shape)
{
    m_roiShape = shape;
    // A line leaves the stored vertices alone; the other shapes replace them.
    if (shape != ROI_SHAPE_LINE)
        m_roiVertices = points;
    pixelwave::RegionShape region = pixelwave::MakeRegionShape(points, shape);
    // When no region results, the shape and vertices set above stay, and the earlier pixels and
    // point are kept.
    if (!region.made)
        return;
    m_regionPixels = std::move(region.pixels);
    // The region supplies its own representative point, which is taken directly, without the
    // radius handling of SetPoint.
    m_point = region.point;
    m_pointErrorShown = false;
}

bool CRmWave::ExportRegionPointsCsv(const std::string& path) const
{
    std::vector<std::string> lines;
    // The first line holds the pixel count, followed by one line per pixel, so three pixels give
    // "num, 3" and three coordinate pairs. Without a region the list stays empty and is still
    // passed on for writing.
    if (!m_regionPixels.empty()) {
        lines.reserve(m_regionPixels.size() + 1);
        lines.push_back(text::FormatC("num, %d", int(m_regionPixels.size())));
        for (const QPoint& q : m_regionPixels)
            lines.push_back(text::FormatC("%d,%d", q.x(), q.y()));
    }
    if (!text::WriteLines(path, lines, text::LineEnd::CrLf)) {
        msg::Report("Error[RmWave 0604]: File can not open! " + path);
        return false;
    }
    return true;
}

// ---- record ----

void CRmWave::GetRecord(RmWaveRecord& r) const
{
    // Starts from the defaults so that nothing from an earlier use of the caller's record remains.
    r = RmWaveRecord{};
    r.point = m_point;
    r.position = m_position;
    r.analogChannel = m_analogChannel;
    r.color = m_color;
    r.lineWidth = m_lineWidth;
    r.verticalScale = m_verticalScale;
    r.stimBits = m_stimBits;
    r.pixelCountFlag = m_isPixelCount;
    r.adcChannel = m_adcChannel;
    r.stimChannel = m_stimChannel;
}

void CRmWave::SetRecord(const RmWaveRecord& r)
{
    // Clamped into the canvas but not snapped. As long as no display block is bound, the clamp
    // assumes a box 400 wide.
    SetPosition(r.position, false);
    m_analogChannel = r.analogChannel;
    m_isAnalog = r.analogChannel != 0 ? 1 : 0;
    // Taken as stored, without SetPoint's pull-in, so the (-1,-1) of analog waves survives.
    m_point = r.point;
    m_pointErrorShown = false;
    m_verticalScale = r.verticalScale;
    m_color = r.color;
    m_lineWidth = r.lineWidth;
    // A channel from 1 to 8 makes the wave analog even if analogChannel is 0. Any other number is
    // stored as 0 and leaves the choice made from analogChannel: 0 with ADC channel 3 is analog, 0
    // with 9 is not.
    if (r.adcChannel >= 1 && r.adcChannel <= 8) {
        m_adcChannel = r.adcChannel;
        m_isAnalog = 1;
    } else {
        m_adcChannel = 0;
    }
    m_stimChannel = r.stimChannel;
    // Accepted only when the low byte is zero: 0x0100 is kept, while 0x0101 is dropped to 0.
    m_stimBits = (r.stimBits & 0xFF) == 0 ? r.stimBits : 0;
    // Only the exact value 1 switches the flag on; other stored numbers count as off.
    m_isPixelCount = r.pixelCountFlag == 1 ? 1 : 0;
}

bool CRmWave::WriteRecord(QIODevice& file) const
{
    RmWaveRecord r;
    GetRecord(r);
    return recordio::Write(file, r);
}

bool CRmWave::ReadRecord(QIODevice& file)
{
    // The record is read completely before any member changes, so a failed read leaves the wave as
    // it was.
    const auto r = recordio::Read<RmWaveRecord>(file);
    if (r)
        SetRecord(*r);
    return r.has_value();
}

void CRmWave::WriteRecord(rec::ByteWriter& out) const
{
    // Fills the record just as the device overload does, so both outputs carry the same fields.
    RmWaveRecord r;
    GetRecord(r);
    recordio::Write(out, r);
}

bool CRmWave::ReadRecord(rec::ByteReader& in)
{
    const auto r = recordio::Read<RmWaveRecord>(in);
    if (r)
        SetRecord(*r);
    return r.has_value();
}
