/*
 * Computes the wave of a point, of a region or of every ROI pixel, together with the background
 * value and pixel count behind it. ComputePoint picks the filter for one pixel, and PointWave and
 * ComputeAllPixels both go through it, except that square averaging of all pixels takes a faster
 * row-wise routine. Regions are first turned into a pixel list by MakeRegionShape and then
 * averaged by RegionWave. VerticalScale gives the factor for showing a wave.
 */
#include "kernels/PixelWave.h"

#include "data/RmRecords.h"
#include "kernels/RegionRasterizer.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"

#include <algorithm>

namespace pixelwave {

using wavefilters::CellRuns;

PixelWaveSettings PixelWaveSettings::From(const RmInfoBlock& block, const RmGeometry& geometry)
{
    PixelWaveSettings s;
    s.spatialRadius = block.spatialRadius;
    s.circle = block.circle != 0;
    s.softCubic = block.softCubic != 0;
    s.real = block.real != 0;
    s.terms = WaveTerms::Make(block, geometry);
    s.divFlags = block.divFlags;
    s.waveGain = block.waveGain;
    s.fmax = block.fmax;
    s.divValue = block.divValue;
    return s;
}

// Limits the radius so that a window of 2r + 1 pixels fits the ROI both ways. A radius of 5 in an
// ROI 8 wide and 20 high becomes min(5, 7 / 2, 19 / 2) = 3, a window of 7. An ROI one pixel wide
// or high gives 0, and so does a negative radius.
int EffectiveRadius(int r, int roiW, int roiH)
{
    r = std::clamp(r, 0, wavefilters::kMaxRadius);
    r = std::min(r, std::max(0, (roiW - 1) / 2));
    r = std::min(r, std::max(0, (roiH - 1) / 2));
    return r;
}

// The shift ComputePoint gives an interior point, found without computing a wave; soft cubic
// filtering leaves the point where it is.
QPoint MovedPoint(const PixelWaveSettings& s, int roiW, int roiH, QPoint p)
{
    if (s.softCubic)
        return p;
    return PullIn(p, EffectiveRadius(s.spatialRadius, roiW, roiH), roiW, roiH);
}

// Chooses among three filters: soft cubic or averaging for interior points, and the raw pixel for
// points inside the ROI that src.Interior rejects, whatever the settings. A point outside the ROI
// gives n zeros. `out` must have room for n values.
WaveInfo ComputePoint(const FrameSource& src, const std::int16_t* background,
                      const PixelWaveSettings& s, QPoint p, double* out, int n)
{
    WaveInfo info;
    info.point = p;
    int x = p.x(), y = p.y();
    if (!src.Inside(x, y)) {
        std::fill(out, out + std::max(0, n), 0.0);
        return info;
    }
    info.inside = true;
    const WaveTerms& t = s.terms;
    // Without a background this reads 0, so the "real" setting then adds nothing.
    auto bgAt = [&](int bx, int by) -> std::int16_t {
        return background ? src.Background(background, bx, by) : std::int16_t(0);
    };
    if (s.softCubic && src.Interior(x, y)) {
        // The stored 16 bits are taken as unsigned: a stored -1 adds 65535.
        const double realAdd = s.real ? double(std::uint16_t(bgAt(x, y))) : 0.0;
        wavefilters::SoftCubicPath(src, x, y, t, realAdd, out, n);
        info.averagedPixels = 7;
        info.backgroundValue =
            background ? wavefilters::SoftBackground(src, background, x, y) : 0.0;
    } else if (!s.softCubic && src.Interior(x, y)) {
        const int r = EffectiveRadius(s.spatialRadius, src.roiW, src.roiH);
        info.radius = r;
        info.point = PullIn(p, r, src.roiW, src.roiH);
        // From here on the moved point is used, so the background and the average belong to the
        // same centre.
        x = info.point.x();
        y = info.point.y();
        const double realAdd = s.real ? double(std::uint16_t(bgAt(x, y))) : 0.0;
        // At radius 0 the circle setting makes no difference, which RowWise relies on.
        const CellRuns cells =
            r == 0 ? wavefilters::SquareCells(0)
                   : (s.circle ? wavefilters::DiscCells(r) : wavefilters::SquareCells(r));
        wavefilters::AveragePath(src, x, y, cells, t, realAdd, out, n);
        info.averagedPixels = cells.cells;
        if (r == 0)
            info.backgroundValue = double(std::uint16_t(bgAt(x, y)));
        else
            info.backgroundValue =
                background ? wavefilters::CellsBackground(src, background, x, y, cells) : 0.0;
    } else {
        const double realAdd = s.real ? double(std::uint16_t(bgAt(x, y))) : 0.0;
        wavefilters::RawPath(src, x, y, t, realAdd, out, n);
        info.averagedPixels = 1;
        info.backgroundValue = double(std::uint16_t(bgAt(x, y)));
    }
    return info;
}

// Of the settings only the terms are used here: radius, circle, soft cubic and "real" have no
// effect on a region. A point listed twice is kept twice and counted twice in averagedPixels.
WaveInfo ComputeRegion(const FrameSource& src, const std::int16_t* background,
                       const PixelWaveSettings& s, std::span<const QPoint> pixels, double* out,
                       int n)
{
    WaveInfo info;
    // Pixels outside the ROI (a line region may be given any points) are
    // left out rather than read outside the frames.
    std::vector<QPoint> inside;
    inside.reserve(pixels.size());
    for (const QPoint& q : pixels)
        if (src.Inside(q.x(), q.y()))
            inside.push_back(q);
    if (inside.empty()) {
        std::fill(out, out + std::max(0, n), 0.0);
        return info;
    }
    info.inside = true;
    info.point = inside.front();
    wavefilters::RegionPath(src, inside, s.terms, out, n);
    info.averagedPixels = int(inside.size());
    info.backgroundValue =
        background ? wavefilters::RegionBackground(src, background, inside) : 0.0;
    return info;
}

std::vector<double> PointWave(const std::int16_t* frames, const std::int16_t* background,
                              const RmGeometry& geometry, const PixelWaveSettings& s, QPoint p,
                              WaveInfo* info)
{
    // Sized and zeroed up front, so missing frames still give a wave of the full length.
    std::vector<double> values(std::size_t(std::max<int>(0, geometry.frameCount)), 0.0);
    WaveInfo found;
    found.point = p;
    if (frames && !values.empty())
        found = ComputePoint(FrameSource::FromGeometry(frames, geometry), background, s, p,
                             values.data(), int(values.size()));
    if (info)
        *info = found;
    return values;
}

// Shape 0 takes the points as the pixels themselves, 1 as a polygon's corners, 2 as a rectangle
// and any other value as an ellipse. On failure the result is returned before `made` is set, so
// callers must check it.
RegionShape MakeRegionShape(const std::vector<QPoint>& points, std::int32_t shape)
{
    RegionShape r;
    const QPoint first = points.empty() ? QPoint(0, 0) : points.front();
    if (shape == 0) {
        r.made = true;
        r.pixels = points;
        r.point = first;
        return r;
    }
    RasterRegion region;
    if (shape == 1) {
        if (!region.SetPolygon(points)) {
            msg::Report("Error[RM 0398] : can not create polygon");
            return r;
        }
    } else {
        // Points 0 and 2 are the opposite corners used below; point 1 is not read but must be
        // there.
        if (points.size() < 3) {
            msg::Report("Error[RM 0398] : can not create rigon");
            return r;
        }
        if (shape == 2)
            region.SetRectangle(points[0], points[2]);
        else
            region.SetEllipse(points[0], points[2]);
    }
    r.made = true;
    r.pixels = region.PixelsColumnMajor();
    r.point = first;
    // The region's point should be one of its own: a first corner lying outside gives way to the
    // first pixel. A region without pixels keeps the corner, which RegionWave then uses as a
    // single point.
    if (!region.Contains(first) && !r.pixels.empty())
        r.point = r.pixels.front();
    return r;
}

std::vector<double> RegionWave(const std::int16_t* frames, const std::int16_t* background,
                               const RmGeometry& geometry, const PixelWaveSettings& s,
                               const RegionShape& region, WaveInfo* info)
{
    if (region.pixels.empty())
        return PointWave(frames, background, geometry, s, region.point, info);
    std::vector<double> values(std::size_t(std::max<int>(0, geometry.frameCount)), 0.0);
    WaveInfo found;
    found.point = region.point;
    if (frames && !values.empty()) {
        found = ComputeRegion(FrameSource::FromGeometry(frames, geometry), background, s,
                              region.pixels, values.data(), int(values.size()));
        // ComputeRegion reports the first pixel inside the ROI; the shape's own point is put back.
        found.point = region.point;
    }
    if (info)
        *info = found;
    return values;
}

// Tests the limited radius, not the set one: a circle of radius 4 in an ROI 1 pixel high shrinks
// to 0 and still goes row by row.
bool RowWise(const PixelWaveSettings& s, int roiW, int roiH)
{
    return !s.softCubic && (EffectiveRadius(s.spatialRadius, roiW, roiH) == 0 || !s.circle);
}

void ComputeAllPixels(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& geometry, const PixelWaveSettings& s,
                      std::vector<double>& out)
{
    const int w = std::max<int>(0, geometry.roiWidth), h = std::max<int>(0, geometry.roiHeight);
    const int n = geometry.frameCount;
    // Every value is written below: a buffer of the right size is reused as it is.
    const std::size_t size = std::size_t(w) * std::size_t(h) * std::size_t(n);
    // Only a change of size costs a refill, so a caller passing the same vector again saves the
    // allocation.
    if (out.size() != size)
        out.assign(size, 0.0);
    if (!frames || out.empty()) {
        std::fill(out.begin(), out.end(), 0.0);
        return;
    }
    const FrameSource src = FrameSource::FromGeometry(frames, geometry);
    if (RowWise(s, w, h)) {
        wavefilters::SquareAverageAllPixels(src, background,
                                            EffectiveRadius(s.spatialRadius, w, h), s.terms,
                                            s.real, out.data(), n);
        return;
    }
#pragma omp parallel for schedule(dynamic, 16) if (platform::ParallelPays(std::int64_t(w) * h, n * platform::kNsPerSampleFiltered))
    // With w = 10, i = 23 is pixel (3, 2), and with n = 100 its wave starts at value 2300. Each
    // pass writes only its own n values, so the threads need no locking. The offset is multiplied
    // in ptrdiff_t because it can exceed int.
    for (int i = 0; i < w * h; ++i)
        ComputePoint(src, background, s, QPoint(i % w, i / w),
                     out.data() + std::ptrdiff_t(i) * std::ptrdiff_t(n), n);
}

// With bit 0 of divFlags clear the scale is the plain wave gain. Otherwise it is 80000 / (F *
// divValue): F = 2000 and divValue = 4 give 10.
double VerticalScale(const PixelWaveSettings& s, const std::int16_t* background,
                     const RmGeometry& geometry, QPoint p)
{
    if (!(s.divFlags & 1))
        return double(s.waveGain);
    std::int32_t F = s.fmax;
    // An fmax of 0 means F comes from the background at p.
    if (F == 0 && background) {
        // Null frames will do, since only the geometry and the separate background are needed
        // here.
        const FrameSource src = FrameSource::FromGeometry(nullptr, geometry);
        if (p.x() < 0 || p.y() < 0)
            p = QPoint(0, 0);
        if (src.Inside(p.x(), p.y()))
            F = src.Background(background, p.x(), p.y());
    }
    const float product = float(F) * s.divValue;
    return 80000.0 / double(product);
}

}  // namespace pixelwave
