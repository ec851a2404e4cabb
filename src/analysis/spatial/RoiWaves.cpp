/*
 * Turns drawn outlines into pixel sets, reduces the measurement's frames to one wave per region,
 * and formats the results as text lines. An outline goes through RoiPixelSet, whose pixels
 * ComputeRoiWave sums frame by frame; the two CSV builders then smooth and print them. Waves stay
 * undivided by the pixel count until they are printed or compared, so whoever uses a sum must
 * divide it. The average file starts from these sums, while the per-pixel file goes back to the
 * raw frames and smooths each pixel by itself. The functions share no state and hand everything
 * over through arguments.
 */
#include "analysis/spatial/RoiWaves.h"

#include "canvas/CRmWave.h"
#include "canvas/LineRasterizer.h"
#include "data/CRmData.h"
#include "kernels/RegionRasterizer.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Shared by ComputeRoiWave and RoiEachCsvLines so that the average and per-pixel files are scaled
// alike.
float Divisor(const CRmData& d)
{
    const float c = float(d.m_geometry.valueScale) * d.m_geometry.averaging;
    // A header without scale or averaging would divide by zero: count it as 1.
    return (c != 0.0f && std::isfinite(c)) ? c : 1.0f;
}

std::string TimeCell(int frame, const RoiFileInfo& info)
{
    // Time counts from t0Frame, so earlier frames are negative: with t0Frame 10 and a sampling
    // time of 0.5, frame 8 prints as "-1.00, ".
    return text::FormatC("%.2f, ", double(float(frame - info.t0Frame) * info.samplingTime));
}

std::vector<std::string> HeaderLines(const RoiFileInfo& info)
{
    // The title goes through "%s" so that a percent sign in it is printed and not taken as a
    // format.
    return {text::FormatC("%s", info.title.c_str()), text::FormatC("frm_num,%d", info.frameCount),
            text::FormatC("average,%.2f", double(info.averaging)),
            text::FormatC("Tcnst-Filter,%d", info.tcnst)};
}

}  // namespace

std::optional<std::vector<QPoint>> RoiPixelSet(const RoiOutline& roi, int roiW, int roiH)
{
    std::vector<QPoint> out;
    const auto& v = roi.vertices;
    if (roi.kind == ROI_SHAPE_LINE) {
        // Writing i + 1 < size keeps the unsigned count from wrapping on an empty outline. A line
        // of one vertex gives an empty set, not nullopt.
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            RasterizeLine(v[i], v[i + 1], LineScanOrder::ColumnsOuter, out);
        // Neighbouring segments share a vertex; left in twice, that pixel would count double in
        // the sum and in the average.
        RemoveLaterDuplicates(out);
    } else {
        RasterRegion region;
        if (roi.kind == ROI_SHAPE_POLYGON) {
            if (!region.SetPolygon(v)) {
                msg::Report("Error[DLG 0602]: can not create polygon");
                return std::nullopt;
            }
        } else if (v.size() >= 3 && roi.kind == ROI_SHAPE_RECTANGLE) {
            // Vertices 0 and 2 are opposite corners and fix the whole shape; the other two are not
            // read.
            region.SetRectangle(v[0], v[2]);
        } else if (v.size() >= 3 && roi.kind == ROI_SHAPE_OVAL) {
            region.SetEllipse(v[0], v[2]);
        } else {
            msg::Report("Error[DLG 0602]: can not create region");
            return std::nullopt;
        }
        out = region.PixelsColumnMajor();
    }
    // ComputeRoiWave does no bounds check of its own, so the clipping has to happen here: a point
    // at x = roiW would address a pixel beyond the region's right edge. The set may end up empty
    // and is still a valid result.
    std::erase_if(out, [&](QPoint p) {
        return p.x() < 0 || p.y() < 0 || p.x() >= roiW || p.y() >= roiH;
    });
    return out;
}

void ComputeRoiWave(const CRmData& d, std::span<const QPoint> pixels, std::vector<double>& sum,
                    std::int16_t& backAverage)
{
    const RmGeometry& g = d.m_geometry;
    const int frames = d.GetFrameCount();
    // The wave has one entry per frame even when there is no frame data, and then stays at zero. A
    // negative count is held at 0 before it turns into a huge unsigned size.
    sum.assign(std::size_t(std::max(frames, 0)), 0.0);
    std::vector<std::ptrdiff_t> offsets;
    offsets.reserve(pixels.size());
    // Region coordinates become indices into a full frame once, before the frame loop. With width
    // 100, roiX 10 and roiY 20, point (3, 2) gives 22 * 100 + 13 = 2213.
    for (const QPoint& p : pixels)
        offsets.push_back(std::ptrdiff_t(g.roiY + p.y()) * g.width + g.roiX + p.x());
    // Widened before multiplying, so that large frames and the frame offsets built on them do not
    // overflow int.
    const std::ptrdiff_t frameWords = std::ptrdiff_t(g.width) * g.height;
    const float c = Divisor(d);
    const std::int16_t* src = d.m_frames;
    if (src) {
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(offsets.size()) * platform::kNsPerSampleFiltered))
        // Each iteration writes only its own element of sum and keeps its total in a local, so the
        // threads need no lock.
        for (int i = 0; i < frames; ++i) {
            const std::int16_t* f = src + std::ptrdiff_t(i) * frameWords;
            std::int64_t s = 0;  // exact: the order of the terms does not matter
            for (std::ptrdiff_t o : offsets)
                s += f[o];
            sum[std::size_t(i)] = double(s) / double(c);
        }
    }
    std::int64_t b = 0;
    if (d.m_background) {
        for (std::ptrdiff_t o : offsets)
            b += d.m_background[o];
    }
    // The emptiness test must come before the division. Integer division truncates toward zero, so
    // a total of -7 over 2 pixels gives -3; a mean of 16-bit values fits 16 bits again. The
    // background is not divided by the scale.
    backAverage = pixels.empty() ? std::int16_t(0) : std::int16_t(b / std::int64_t(pixels.size()));
}

void TcnstFilter(std::span<const double> x, int first, int last, int tcnst, std::span<double> y)
{
    // tcnst 1 gives g = 0 and copies the input; 10 gives 0.9, the strongest smoothing in the range
    // RoiWavesOp accepts. With tcnst 6, g is 0.5 and the input 0, 10 becomes 0, 5.
    const float g = float(tcnst - 1) / 10.0f;
    // The shorter span limits the range; an empty one makes last -1, and the test below returns
    // before anything is written.
    last = std::min(last, int(std::min(x.size(), y.size())) - 1);
    if (first < 0 || first > last)
        return;
    y[std::size_t(first)] = x[std::size_t(first)];
    // Each output needs the one before it, so this loop has to run in frame order.
    for (int i = first + 1; i <= last; ++i)
        y[std::size_t(i)] = (1.0 - double(g)) * x[std::size_t(i)] + double(g) * y[std::size_t(i - 1)];
}

std::optional<double> RoiCorrelation(std::span<const double> f1, int n1, std::span<const double> fk,
                                     int nk, int start, int end)
{
    end = std::min(end, int(std::min(f1.size(), fk.size())) - 1);
    start = std::max(start, 0);
    // A pixel count of 0 is refused here because both counts are divisors below.
    if (start > end || n1 == 0 || nk == 0)
        return std::nullopt;
    const int m = end - start + 1;
    double ma = 0, mb = 0;
    // The first pass finds the means of the per-pixel waves, the second sums the products of the
    // deviations from them.
    for (int i = start; i <= end; ++i) {
        ma += f1[std::size_t(i)] / n1;
        mb += fk[std::size_t(i)] / nk;
    }
    ma /= m;
    mb /= m;
    double sab = 0, saa = 0, sbb = 0;
    for (int i = start; i <= end; ++i) {
        const double a = f1[std::size_t(i)] / n1 - ma;
        const double b = fk[std::size_t(i)] / nk - mb;
        sab += a * b;
        saa += a * a;
        sbb += b * b;
    }
    const double den = std::sqrt(sbb) * std::sqrt(saa);
    // A constant wave has no deviation, and neither has a range of one frame; both end here
    // instead of dividing by zero.
    if (den == 0.0)
        return std::nullopt;
    return sab / den;
}

std::optional<double> RoiOverlap(std::span<const double> fa, int na, std::span<const double> fb,
                                 int nb, int start, int end)
{
    end = std::min(end, int(std::min(fa.size(), fb.size())) - 1);
    start = std::max(start, 0);
    if (start > end || na == 0 || nb == 0)
        return std::nullopt;
    // Only the first wave forms the denominator, so swapping the arguments gives another result.
    // For a = 2, -1, 3 and b = 1, -4, -2 the shared part is 1 + 1 + 0 = 2 out of 6, or 0.333. The
    // result lies between 0 and 1.
    double num = 0, den = 0;
    for (int i = start; i <= end; ++i) {
        const double a = fa[std::size_t(i)] / na;
        const double b = fb[std::size_t(i)] / nb;
        den += std::fabs(a);
        if ((a >= 0 && b >= 0) || (a < 0 && b < 0))
            num += std::min(std::fabs(a), std::fabs(b));
    }
    if (den == 0.0)
        return std::nullopt;
    return num / den;
}

std::vector<std::string> RoiOutlineLines(const std::array<RoiOutline, kRoiCount>& rois)
{
    std::vector<std::string> lines;
    // All 64 records are written, empty ones with a count of 0. ReadRoiOutline relies on the two
    // blank lines after each record.
    for (int k = 0; k < kRoiCount; ++k) {
        const RoiOutline& r = rois[std::size_t(k)];
        lines.push_back(text::FormatC("%d, %d, %d", k + 1, int(r.kind), int(r.vertices.size())));
        for (const QPoint& p : r.vertices)
            lines.push_back(text::FormatC("%d,%d", p.x(), p.y()));
        lines.emplace_back();
        lines.emplace_back();
    }
    return lines;
}

std::vector<int> ReadRoiOutline(const std::vector<std::string>& lines, int roiW, int roiH,
                                std::array<RoiOutline, kRoiCount>& rois)
{
    std::vector<int> computed;
    // Cursor into the lines, shared by the header, vertex and blank-line steps; each of them must
    // advance it.
    std::size_t li = 0;
    for (int rec = 0; rec < kRoiCount && li < lines.size(); ++rec) {
        // Every number is held in int's range as it is read; the region
        // number is clamped before it is counted from 0, and the point count
        // is bounded by the lines that follow.
        int h[3] = {0, 0, 0};
        if (text::ScanIntsC(lines[li++], h) != 3 || h[1] < ROI_SHAPE_LINE || h[1] > ROI_SHAPE_OVAL) {
            msg::Report("Error[DLG 0606]: File can not normal! ");
            break;
        }
        // Region 0 is taken as region 1 and 70 as region 64. When a number occurs twice, the later
        // record replaces the earlier vertices and the index is returned twice.
        const int r = std::clamp(h[0], 1, kRoiCount) - 1;
        RoiOutline& roi = rois[std::size_t(r)];
        roi.kind = std::int16_t(h[1]);
        roi.vertices.clear();
        // A header that claims 1000 points with 5 lines left reads 5; a negative count reads none.
        const std::size_t count = std::min(std::size_t(std::max(h[2], 0)), lines.size() - li);
        for (std::size_t j = 0; j < count; ++j) {
            int p[2] = {0, 0};
            if (text::ScanIntsC(lines[li++], p) != 2) {
                msg::Report("Error[DLG 0607]: File can not normal! ");
                break;
            }
            // The inner max keeps the upper limit from falling below 0 for an empty ROI, which
            // std::clamp does not allow.
            roi.vertices.emplace_back(std::clamp(p[0], 0, std::max(roiW - 1, 0)),
                                      std::clamp(p[1], 0, std::max(roiH - 1, 0)));
        }
        // The header's count decides, not the vertices kept, so a record whose vertex lines failed
        // is still listed.
        if (h[2] > 0)
            computed.push_back(r);
        // Skips the two blank lines. This may step past the end, which the loop condition catches.
        li += 2;
    }
    return computed;
}

RoiFileInfo RoiFileInfoOf(const CRmData& d, int tcnst, bool diff)
{
    RoiFileInfo info;
    info.title = d.m_info.title;
    info.frameCount = d.GetFrameCount();
    info.averaging = d.m_geometry.averaging;
    info.samplingTime = d.m_geometry.samplingTime;
    info.t0Frame = d.m_info.t0Frame;
    info.tcnst = tcnst;
    info.diff = diff;
    return info;
}

std::vector<std::string> RoiAverageCsvLines(const RoiFileInfo& info,
                                            std::span<const RoiData> regions)
{
    auto lines = HeaderLines(info);
    std::string names = "time(msec),", backs = "back ave,";
    // filtered and used grow together: index u means the same region in both.
    std::vector<std::vector<double>> filtered;
    std::vector<const RoiData*> used;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const RoiData& r = regions[k];
        if (r.pixels.empty())
            continue;
        used.push_back(&r);
        // Numbered by position in regions, so skipped empty regions leave gaps and the numbers
        // still match the outline.
        names += text::FormatC("wave%d(pixCnt=%d),", int(k) + 1, int(r.pixels.size()));
        backs += text::FormatC("%d,", int(r.backAverage));
        std::vector<double> y(r.sum.size(), 0.0);
        TcnstFilter(r.sum, 0, int(r.sum.size()) - 1, info.tcnst, y);
        filtered.push_back(std::move(y));
    }
    lines.push_back(names);
    lines.push_back(backs);
    for (int i = 0; i < info.frameCount; ++i) {
        std::string line = TimeCell(i, info);
        for (std::size_t u = 0; u < used.size(); ++u) {
            const auto& y = filtered[u];
            // A wave shorter than frameCount is continued with zeros.
            double v = std::size_t(i) < y.size() ? y[std::size_t(i)] : 0.0;
            v /= double(used[u]->pixels.size());
            // backAverage is already a per-pixel mean, so it is added after the division. A sum of
            // 600 over 4 pixels with background 1000 prints 150.000, or 1150.000 for intensity.
            if (!info.diff)
                v += used[u]->backAverage;
            line += text::FormatC("%.3f,", v);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> RoiEachCsvLines(const RoiFileInfo& info, const CRmData& d,
                                         std::span<const RoiData> regions)
{
    auto lines = HeaderLines(info);
    lines.emplace_back();
    const RmGeometry& g = d.m_geometry;
    const std::ptrdiff_t frameWords = std::ptrdiff_t(g.width) * g.height;
    const float c = Divisor(d);
    // The same constant as in TcnstFilter, here applied while the rows are written, since a row
    // holds one frame of all pixels.
    const float gk = float(info.tcnst - 1) / 10.0f;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const RoiData& r = regions[k];
        if (r.pixels.empty())
            continue;
        lines.push_back(text::FormatC("[ROI %d], %dpix", int(k) + 1, int(r.pixels.size())));
        std::string head = "time(msec),", back = "back,";
        std::vector<std::ptrdiff_t> offsets;
        std::vector<int> bg;
        for (const QPoint& p : r.pixels) {
            head += text::FormatC("[%d][%d],", p.x(), p.y());
            const std::ptrdiff_t o = std::ptrdiff_t(g.roiY + p.y()) * g.width + g.roiX + p.x();
            offsets.push_back(o);
            bg.push_back(d.m_background ? d.m_background[o] : 0);
            back += text::FormatC("%d,", bg.back());
        }
        lines.push_back(head);
        lines.push_back(back);
        // Holds the last smoothed value of each pixel, which saves keeping whole waves.
        std::vector<double> prev(offsets.size(), 0.0);
        for (int j = 0; j < info.frameCount; ++j) {
            std::string line = TimeCell(j, info);
            for (std::size_t p = 0; p < offsets.size(); ++p) {
                double v = d.m_frames ? double(d.m_frames[std::ptrdiff_t(j) * frameWords + offsets[p]]) /
                                            double(c)
                                      : 0.0;
                // Added before the smoothing, so prev includes the background as well; a constant
                // offset passes through the filter unchanged.
                if (!info.diff)
                    v += bg[p];
                // Frame 0 is taken unfiltered and starts the recursion.
                if (j > 0)
                    v = double(gk) * prev[p] + (1.0 - double(gk)) * v;
                prev[p] = v;
                line += text::FormatC("%.3f,", v);
            }
            lines.push_back(std::move(line));
        }
        lines.emplace_back();
        lines.emplace_back();
    }
    return lines;
}
