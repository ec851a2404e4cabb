// Bilinear resampling of a measurement's ROI about its centre into a region of
// another size: into a new measurement (ResampleFrom and the three modes), into
// a background (ResampleBackImageFrom), and in place from the old image
// (Stretch, Fit and Replicate, used by the size change).
//
// Every routine sweeps the target rows i = -(th/2) .. th/2 - 1 and columns
// j = -(tw/2) .. tw/2 - 1; the source coordinate of (i, j) is i / sy and
// j / sx. The integer part of a coordinate c is trunc(c) for c > 0 and
// trunc(c) - 1 otherwise (so ipart(0) = -1, frac(0) = 1). The products of a
// sample with the fractions fx (and fy on a vertical-only edge) are formed in
// single precision, all other products and sums in double precision.
#include "data/CRmData.h"

#include "data/CheckedStore.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// One target position mapped into the source, relative to the ROI centre. Rows and columns are
// independent, so each routine builds one table per axis and reuses it for each plane. A
// coordinate of 1.5 gives index 1 and fraction 0.5; -1.5 gives index -2 and fraction 0.5.
struct Axis {
    std::int32_t index;  // ipart of the source coordinate
    float frac;          // its fraction
};

// The source coordinates of target positions -(n/2) .. n/2 - 1 at scale s.
std::vector<Axis> SweepAxis(std::int32_t n, float s)
{
    std::vector<Axis> out;
    // Halving drops the remainder, so an odd n gives n - 1 entries: 5 yields positions -2 to 1.
    // Callers loop over the table's size, not over n.
    const std::int32_t half = n / 2;
    out.reserve(std::size_t(std::max(0, 2 * half)));
    for (std::int32_t k = -half; k < half; ++k) {
        const float c = float(k) / s;
        std::int32_t ip = std::int32_t(c);  // truncation toward zero
        // Whole negative coordinates step down as well: -2 becomes index -3 with fraction 1, which
        // puts the full weight on the neighbour at -2.
        if (!(c > 0))
            ip -= 1;
        out.push_back({ip, c - float(ip)});
    }
    return out;
}

// Bilinear value of the four samples with the suite's precision rule.
template <typename S>
inline double Bilinear(S s00, S s01, S s10, S s11, float fx, float fy)
{
    // The left and top weights are formed in double, while the right-hand products are rounded to
    // float before being widened. Doing everything in one precision can change the last bits and
    // so the stored integer.
    const double gx = 1.0 - double(fx);
    const double top = double(s00) * gx + double(float(s01) * fx);
    const double bottom = double(s10) * gx + double(float(s11) * fx);
    return top * (1.0 - double(fy)) + bottom * double(fy);
}

// Blend of two rows, for the last usable ROI column, where there is no right neighbour.
template <typename S>
inline double Vertical(S s0, S s1, float fy)
{
    return double(s0) * (1.0 - double(fy)) + double(float(s1) * fy);
}

// Blend of two columns, for the last usable ROI row, where there is no row below.
template <typename S>
inline double Horizontal(S s0, S s1, float fx)
{
    return double(s0) * (1.0 - double(fx)) + double(float(s1) * fx);
}

// The source and target of one plane (background or frame).
struct PlaneJob {
    // Both pointers are borrowed and point at a plane's first sample; the two planes may differ in
    // size.
    const std::int16_t* src;
    std::int16_t* dst;
};

// Runs fn(job) for the background and every frame (planes of `planeSamples`
// samples made), frames in parallel.
template <typename Fn>
void ForEachPlane(const std::vector<PlaneJob>& jobs, std::size_t planeSamples, Fn fn)
{
    const std::ptrdiff_t n = std::ptrdiff_t(jobs.size());
    // An exception may not leave an OpenMP region, so each job runs through the guard, and Rethrow
    // is called after the threads have joined.
    platform::RegionGuard guard;
#pragma omp parallel for schedule(dynamic, 1) if (platform::ParallelPays(n, double(planeSamples) * platform::kNsPerSampleFiltered))
    for (std::ptrdiff_t k = 0; k < n; ++k) guard.Run([&] { fn(jobs[std::size_t(k)]); });
    guard.Rethrow();
}

// Pairs source and target planes, background first. A pair with a null pointer on either side is
// left out, so a caller can process the background or the frames alone. The image sizes are in
// samples, not bytes.
std::vector<PlaneJob> Planes(const std::int16_t* srcBack, const std::int16_t* srcFrames,
                             std::size_t srcImage, std::int16_t* dstBack, std::int16_t* dstFrames,
                             std::size_t dstImage, std::int32_t frames)
{
    std::vector<PlaneJob> jobs;
    jobs.reserve(std::size_t(std::max(0, frames)) + 1);
    if (srcBack && dstBack)
        jobs.push_back({srcBack, dstBack});
    // Source and target advance by their own plane size: with a source image of 100 x 80, frame 2
    // starts at sample 16000. The index is widened before multiplying so that long recordings do
    // not overflow 32 bits.
    if (srcFrames && dstFrames)
        for (std::int32_t k = 0; k < frames; ++k)
            jobs.push_back(
                {srcFrames + std::size_t(k) * srcImage, dstFrames + std::size_t(k) * dstImage});
    return jobs;
}

// The stride is the full image width, because ROI rows lie inside the larger image and are not
// packed.
struct Roi {
    std::int32_t x0, y0, w, h, stride;
};

Roi RoiOf(const RmGeometry& g)
{
    return {g.roiX, g.roiY, g.roiWidth, g.roiHeight, g.width};
}

// A non-empty ROI that lies inside its image.
bool RoiUsable(const RmGeometry& g)
{
    // The bilinear routines index the source without a bounds check per sample; this test,
    // together with their index ranges, keeps those reads inside the image.
    return g.roiWidth > 0 && g.roiHeight > 0 && g.roiX >= 0 && g.roiY >= 0 &&
           g.roiX + g.roiWidth <= g.width && g.roiY + g.roiHeight <= g.height;
}

}  // namespace

// ---- into a new measurement -------------------------------------------------

std::int32_t CRmData::ResampleFrom(const CRmData& source, float sx, float sy)
{
    const RmGeometry& sg = source.m_geometry;
    const Roi r = RoiOf(sg);
    const std::int32_t tw = m_geometry.roiWidth, th = m_geometry.roiHeight;
    const std::int32_t stride = m_geometry.width;
    // Returning 1 here means nothing was written, so the result does not tell a caller whether
    // resampling took place. The target ROI must fit the image size because rows are written from
    // the image's corner.
    if (!m_frames || !m_background || !source.m_frames || !source.m_background || tw <= 0 ||
        th <= 0 || tw > m_geometry.width || th > m_geometry.height || !RoiUsable(sg))
        return 1;
    const std::vector<Axis> rows = SweepAxis(th, sy), cols = SweepAxis(tw, sx);
    const std::int32_t h2 = r.h / 2, w2 = r.w / 2;
    // Source row and column that belong to coordinate 0. With x0 = 10 and a width of 100, B is 60,
    // and index -50 reaches column 10.
    const std::int32_t C = r.y0 + h2, B = r.x0 + w2;
    // Target frames beyond the shorter recording are not touched.
    const std::int32_t frames = std::min<std::int32_t>(m_geometry.frameCount, sg.frameCount);
    const auto jobs =
        Planes(source.m_background, source.m_frames, std::size_t(sg.width) * std::size_t(sg.height),
               m_background, m_frames, std::size_t(m_geometry.width) * m_geometry.height, frames);

    // The axis tables are only read here and each job writes its own plane, so the threads need no
    // locking.
    ForEachPlane(jobs, std::size_t(tw) * std::size_t(th), [&](const PlaneJob& job) {
        for (std::size_t ii = 0; ii < rows.size(); ++ii) {
            const Axis a = rows[ii];
            const std::int32_t E = a.index;
            // The target's roiX and roiY are not added: output starts at column 0 of target row
            // ii.
            std::int16_t* out = job.dst + std::size_t(ii) * stride;
            const bool rowOut = E < -h2 || E > h2 - 1;
            const std::int16_t* s0 = rowOut ? nullptr : job.src + std::size_t(C + E) * r.stride;
            // A null s1 marks the last usable row and selects the horizontal blend below. For a
            // ROI height of 80, h2 is 40 and that row has index 39.
            const std::int16_t* s1 = (rowOut || E == h2 - 1) ? nullptr : s0 + r.stride;
            for (std::size_t jj = 0; jj < cols.size(); ++jj) {
                const Axis b = cols[jj];
                const std::int32_t G = b.index;
                std::int16_t v = 0;
                if (!rowOut && G >= -w2 && G <= w2 - 1) {
                    const std::int32_t c = B + G;
                    // Four samples are blended where both neighbours exist, two along the last row
                    // or column. The corner where both run out matches no branch and stays 0.
                    if (s1 && G < w2 - 1)
                        v = rm::StoreInt16(
                            Bilinear(s0[c], s0[c + 1], s1[c], s1[c + 1], b.frac, a.frac));
                    else if (s1)
                        v = rm::StoreInt16(Vertical(s0[c], s1[c], a.frac));
                    else if (G < w2 - 1)
                        v = rm::StoreInt16(Horizontal(s0[c], s0[c + 1], b.frac));
                }
                // Zeros are stored too, so positions outside the source replace whatever the
                // target held.
                out[jj] = v;
            }
        }
    });
    return 1;
}

// Stretches the background alone, with separate scales per axis, from the source's ROI into this
// measurement's ROI. It returns without writing if either background is missing or either ROI is
// unusable.
void CRmData::ResampleBackImageFrom(const CRmData& source)
{
    const Roi r = RoiOf(source.m_geometry);
    const RmGeometry& g = m_geometry;
    const std::int32_t tw = g.roiWidth, th = g.roiHeight;
    if (!m_background || !source.m_background || !RoiUsable(g) || !RoiUsable(source.m_geometry))
        return;
    const float sx = float(tw) / float(r.w), sy = float(th) / float(r.h);
    const std::vector<Axis> rows = SweepAxis(th, sy), cols = SweepAxis(tw, sx);
    const std::int32_t h2 = r.h / 2, w2 = r.w / 2;
    const std::int32_t C = r.y0 + h2, B = r.x0 + w2;
    // Samples are read as unsigned here, so a stored bit pattern of 40000 enters the blend as
    // 40000 and not as -25536.
    const auto* src = reinterpret_cast<const std::uint16_t*>(source.m_background);
    for (std::size_t ii = 0; ii < rows.size(); ++ii) {
        const Axis a = rows[ii];
        const std::int32_t E = a.index;
        // The ROI offset is added here, and the RoiUsable test on the target keeps these writes
        // inside its image.
        std::int16_t* out =
            m_background + std::size_t(g.roiY + std::int32_t(ii)) * g.width + g.roiX;
        // Stops one index earlier than ResampleFrom because the row below is always needed: with
        // h2 = 40, rows -40 to 38 are blended and the rest become 0.
        const bool rowIn = E >= -h2 && E <= h2 - 2;
        const std::uint16_t* s0 = rowIn ? src + std::size_t(C + E) * r.stride : nullptr;
        for (std::size_t jj = 0; jj < cols.size(); ++jj) {
            const Axis b = cols[jj];
            const std::int32_t G = b.index;
            std::int16_t v = 0;
            if (rowIn && G >= -w2 && G <= w2 - 2) {
                const std::int32_t c = B + G;
                v = rm::StoreInt16(Bilinear(s0[c], s0[c + 1], s0[c + r.stride],
                                            s0[c + r.stride + 1], b.frac, a.frac));
            }
            out[jj] = v;
        }
    }
}

// ---- in place, from the old image ------------------------------------------

std::int32_t CRmData::StretchFromBuffers(std::int32_t tw, std::int32_t th,
                                         const std::int16_t* background, const std::int16_t* frames,
                                         float sx, float sy, std::int16_t* dstBackground,
                                         std::int16_t* dstFrames) const
{
    // The source layout comes from this measurement's geometry, while the target planes are packed
    // tw x th without margins. The object itself is not changed; the caller owns the buffers and
    // installs them afterwards.
    const RmGeometry& g = m_geometry;
    const Roi r = RoiOf(g);
    if (tw <= 0 || th <= 0 || !RoiUsable(g))
        return 1;
    const std::vector<Axis> rows = SweepAxis(th, sy), cols = SweepAxis(tw, sx);
    const std::int32_t h2 = r.h / 2, w2 = r.w / 2;
    // Holds a sample and its successor inside the ROI, so edges are repeated and not filled with
    // 0. With lo = 10 and n = 100, position 9 gives 10 and 11, while 109 or anything above gives
    // 109 twice.
    auto clampPair = [](std::int32_t p, std::int32_t lo, std::int32_t n, std::int32_t& p0,
                        std::int32_t& p1) {
        p0 = std::max(p, lo);
        if (p0 >= lo + n)
            p0 = lo + n - 1;
        p1 = p0 + 1;
        if (p1 >= lo + n)
            p1 = lo + n - 1;
    };
    // Column pairs are the same for each row and plane, so they are worked out once before the
    // parallel loop.
    std::vector<std::int32_t> c0(cols.size()), c1(cols.size());
    for (std::size_t jj = 0; jj < cols.size(); ++jj)
        clampPair(r.x0 + w2 + cols[jj].index, r.x0, r.w, c0[jj], c1[jj]);
    const auto jobs = Planes(background, frames, std::size_t(g.width) * g.height, dstBackground,
                             dstFrames, std::size_t(tw) * std::size_t(th), g.frameCount);
    ForEachPlane(jobs, std::size_t(tw) * std::size_t(th), [&](const PlaneJob& job) {
        for (std::size_t ii = 0; ii < rows.size(); ++ii) {
            std::int32_t r0, r1;
            clampPair(r.y0 + h2 + rows[ii].index, r.y0, r.h, r0, r1);
            const std::int16_t* s0 = job.src + std::size_t(r0) * r.stride;
            const std::int16_t* s1 = job.src + std::size_t(r1) * r.stride;
            std::int16_t* out = job.dst + ii * std::size_t(tw);
            const float fy = rows[ii].frac;
            for (std::size_t jj = 0; jj < cols.size(); ++jj)
                out[jj] = rm::StoreInt16(
                    Bilinear(s0[c0[jj]], s0[c1[jj]], s1[c0[jj]], s1[c1[jj]], cols[jj].frac, fy));
        }
    });
    return 1;
}

// Same buffers as StretchFromBuffers, but positions outside the source become 0 instead of
// repeating the edge. The size change passes one common scale for both axes, which keeps the
// proportions and is why uncovered borders can arise.
std::int32_t CRmData::FitFromBuffers(std::int32_t tw, std::int32_t th,
                                     const std::int16_t* background, const std::int16_t* frames,
                                     float sx, float sy, std::int16_t* dstBackground,
                                     std::int16_t* dstFrames) const
{
    const RmGeometry& g = m_geometry;
    const Roi r = RoiOf(g);
    if (tw <= 0 || th <= 0 || !RoiUsable(g))
        return 1;
    const std::vector<Axis> rows = SweepAxis(th, sy), cols = SweepAxis(tw, sx);
    const std::int32_t h2 = r.h / 2, w2 = r.w / 2;
    const auto jobs = Planes(background, frames, std::size_t(g.width) * g.height, dstBackground,
                             dstFrames, std::size_t(tw) * std::size_t(th), g.frameCount);
    ForEachPlane(jobs, std::size_t(tw) * std::size_t(th), [&](const PlaneJob& job) {
        for (std::size_t ii = 0; ii < rows.size(); ++ii) {
            const std::int32_t E = rows[ii].index;
            std::int16_t* out = job.dst + ii * std::size_t(tw);
            const bool rowIn = E >= -h2 && E <= h2 - 2;
            const std::int16_t* s0 =
                rowIn ? job.src + std::size_t(r.y0 + h2 + E) * r.stride : nullptr;
            for (std::size_t jj = 0; jj < cols.size(); ++jj) {
                const std::int32_t G = cols[jj].index;
                std::int16_t v = 0;
                // Both the right and the lower neighbour must exist, hence the limit of w2 - 2;
                // there is no blend along a single direction here.
                if (rowIn && G >= -w2 && G <= w2 - 2) {
                    const std::int32_t c = r.x0 + w2 + G;
                    v = rm::StoreInt16(Bilinear(s0[c], s0[c + 1], s0[c + r.stride],
                                                s0[c + r.stride + 1], cols[jj].frac,
                                                rows[ii].frac));
                }
                out[jj] = v;
            }
        }
    });
    return 1;
}

// Repeats samples by whole factors without blending, so stored values are copied unchanged.
std::int32_t CRmData::ReplicateFromBuffers(std::int32_t tw, std::int32_t th,
                                           const std::int16_t* background,
                                           const std::int16_t* frames, std::int16_t* dstBackground,
                                           std::int16_t* dstFrames) const
{
    const RmGeometry& g = m_geometry;
    if (tw <= 0 || th <= 0 || g.roiWidth <= 0 || g.roiHeight <= 0 || g.width <= 0 || g.height <= 0)
        return 1;
    // The division rounds down, and the minimum of 1 prevents a later division by zero when the
    // target is smaller than the ROI.
    const std::int32_t fy = std::max(1, th / g.roiHeight), fx = std::max(1, tw / g.roiWidth);
    // Counted from the old image's corner; a target that is not a whole
    // multiple of the ROI would read past the old image, so the source
    // position is held inside it.
    std::vector<std::int32_t> col(std::size_t(tw), 0);
    // For a 100-wide image and ROI with a target of 250, the factor is 2: columns 0 and 1 read
    // column 0, and column 249 asks for 124 and is held at 99.
    for (std::int32_t c = 0; c < tw; ++c) col[std::size_t(c)] = std::min(c / fx, g.width - 1);
    const auto jobs = Planes(background, frames, std::size_t(g.width) * g.height, dstBackground,
                             dstFrames, std::size_t(tw) * std::size_t(th), g.frameCount);
    ForEachPlane(jobs, std::size_t(tw) * std::size_t(th), [&](const PlaneJob& job) {
        for (std::int32_t rr = 0; rr < th; ++rr) {
            const std::int16_t* s =
                job.src + std::size_t(std::min(rr / fy, g.height - 1)) * std::size_t(g.width);
            std::int16_t* out = job.dst + std::size_t(rr) * std::size_t(tw);
            for (std::int32_t c = 0; c < tw; ++c) out[c] = s[col[std::size_t(c)]];
        }
    });
    return 1;
}

// ---- by the resampling mode -------------------------------------------------

namespace {

struct Scales {
    float x, y;
};

// An empty source ROI is harmless to this float division, and ResampleFrom returns before using
// the scales.
Scales StretchScales(const RmGeometry& target, const RmGeometry& source)
{
    return {float(target.roiWidth) / float(source.roiWidth),
            float(target.roiHeight) / float(source.roiHeight)};
}

}  // namespace

// Each axis gets its own scale, so the ROI fills the target but its proportions may change.
std::int32_t CRmData::ResampleStretch(const CRmData& source)
{
    const Scales s = StretchScales(m_geometry, source.m_geometry);
    return ResampleFrom(source, s.x, s.y);
}

// The larger scale fills both axes and cuts off what overhangs. A 100 x 50 ROI into 200 x 200 has
// scales 2 and 4; with 4, only about the middle 50 source columns are reached.
std::int32_t CRmData::ResampleInscribe(const CRmData& source)
{
    const Scales s = StretchScales(m_geometry, source.m_geometry);
    const float k = std::max(s.x, s.y);
    return ResampleFrom(source, k, k);
}

// The smaller scale keeps the whole picture in view. In the same 100 x 50 into 200 x 200 case the
// scale is 2, so the picture is about 100 rows high and the rows above and below it are 0.
std::int32_t CRmData::ResampleCircumscribe(const CRmData& source)
{
    const Scales s = StretchScales(m_geometry, source.m_geometry);
    const float k = std::min(s.x, s.y);
    return ResampleFrom(source, k, k);
}

std::int32_t CRmData::ResampleByMode(const CRmData& source)
{
    if (source.m_geometry.roiWidth <= 0 || source.m_geometry.roiHeight <= 0)
        return 1;
    // The method is taken from this measurement's settings, not from the source's.
    switch (m_resizeSettings.method) {
        case 0:
            return ResampleStretch(source);
        case 1:
            return ResampleInscribe(source);
        case 2:
            return ResampleCircumscribe(source);
        default:
            return 1;  // replicate: nothing is resampled for a new measurement
    }
}
