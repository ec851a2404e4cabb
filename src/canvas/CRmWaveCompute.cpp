// CRmWave: the values of a wave from the frames with the display filters,
// the merge partner's values, the pixel count and the threshold region.
#include "canvas/CRmWave.h"

#include "kernels/PixelWave.h"
#include "kernels/SampleBilinearRotated.h"
#include "kernels/WaveFilters.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"

#include <algorithm>
#include <cmath>
#include <new>

using wavefilters::CellRuns;
using wavefilters::FrameSource;
using wavefilters::WaveTerms;

using pixelwave::EffectiveRadius;

// Fills a wave's value per frame, from one point's neighbourhood or from a set of region pixels,
// and builds a second series by sampling the merge partner's frames at shifted, zoomed and rotated
// positions. A non-empty m_regionPixels takes precedence over m_point in both series. Compute
// keeps a pointer to the info block in m_info, and the merge and threshold-region methods read it
// later, so the block must outlive them. Pixel-count waves pass through Compute untouched;
// CountOverThreshold fills the same two buffers for them. Setting or clearing the threshold region
// changes the pixel list and then runs Compute again.
void CRmWave::Compute(const RmInfoBlock& block)
{
    // Reset before any return, so a wave that leaves early has the marker of a single pixel, not
    // the radius of an earlier run.
    m_radius = 0;
    if (m_isPixelCount)
        return;
    m_info = &block;
    m_isCircle = block.circle;
    // An analog wave leaves here only while it has no point; with a point set it goes on and is
    // computed from the frames.
    if ((m_analogChannel >= 1 && m_analogChannel <= 18 && m_point == QPoint(-1, -1)) ||
        m_stimBits != 0 || m_stimChannel != 0 || (m_adcChannel >= 1 && m_adcChannel <= 8))
        return;
    if (m_values.empty() || !m_frames || !m_geometry)
        return;

    const FrameSource src = FrameSource::FromGeometry(m_frames, *m_geometry);
    const pixelwave::PixelWaveSettings settings =
        pixelwave::PixelWaveSettings::From(block, *m_geometry);
    // The smaller count bounds both the writes to m_values and the reads from the frames.
    const int n = std::min<int>(int(m_values.size()), src.frameCount);

    if (!m_regionPixels.empty()) {
        const pixelwave::WaveInfo info = pixelwave::ComputeRegion(
            src, m_background, settings, m_regionPixels, m_values.data(), n);
        if (!info.inside)
            std::fill(m_values.begin(), m_values.end(), 0.0);
        m_averagedPixels = info.averagedPixels;
        m_backgroundValue = info.backgroundValue;
    } else {
        if (m_point == QPoint(-1, -1))
            return;
        const pixelwave::WaveInfo info =
            pixelwave::ComputePoint(src, m_background, settings, m_point, m_values.data(), n);
        if (!info.inside) {
            // A point outside the ROI (restored without the clamp) has no
            // values; the drawing reports it.
            std::fill(m_values.begin(), m_values.end(), 0.0);
            return;
        }
        m_radius = info.radius;
        // The point reported by the computation is stored back, so the marker and the merged
        // series use the same centre as these values.
        m_point = info.point;
        m_averagedPixels = info.averagedPixels;
        m_backgroundValue = info.backgroundValue;
    }

    if (block.mergeOn && block.mergePartner) {
        // The buffer is allocated once and reused by later calls. If the allocation fails, the
        // wave's own values are already complete and only the overlay is missing.
        if (m_mergeValues.empty()) {
            const int count = m_geometry->frameCount;
            if (!AllocateValues(m_mergeValues, count)) {
                msg::Report("Error[RM 0391]: Memory Error for wave display for Merge");
                return;
            }
        }
        ComputeMergedValues();
    }
}

void CRmWave::ComputeAllPixels(const std::int16_t* frames, const std::int16_t* background,
                               const RmGeometry& geometry, const RmInfoBlock& block,
                               std::vector<double>& out)
{
    pixelwave::ComputeAllPixels(frames, background, geometry,
                                pixelwave::PixelWaveSettings::From(block, geometry), out);
}

// Works out one gain-scaled average per frame of the partner. The buffer is zeroed before the
// checks on frames, channel and position, so a return at one of those leaves a flat overlay and
// not stale values.
void CRmWave::ComputeMergedValues()
{
    if (!m_info || !m_info->mergePartner || m_mergeValues.empty() || !m_geometry)
        return;
    const CRmData& q = *m_info->mergePartner;
    const RmInfoBlock& block = *m_info;
    const RmMergeParams& mp = block.mergeParams;
    // A zoom of zero counts as no zoom.
    const double zx = mp.zoomX == 0 ? 1.0 : mp.zoomX;
    const double zy = mp.zoomY == 0 ? 1.0 : mp.zoomY;
    const double angle = -mp.rotation;
    // Splits the negated shift into a whole part, added to x and subtracted from y, and a fraction
    // from 0 up to 1 for the sampler. For example, xShift 2.3 gives floor(-2.3) = -3 and a
    // fraction of 0.7.
    const double ix0d = std::floor(-mp.xShift), iy0d = std::floor(-mp.yShift);
    const int ix0 = TruncD(ix0d), iy0 = TruncD(iy0d);
    const double fx = -mp.xShift - ix0d, fy = -mp.yShift - iy0d;
    const double G = mp.gain;
    m_isCircle = block.circle;

    const int N = int(m_mergeValues.size());
    std::fill(m_mergeValues.begin(), m_mergeValues.end(), 0.0);
    if (!q.m_frames)
        return;
    const RmGeometry& g2 = q.m_geometry;
    const int N2 = g2.frameCount;
    // Frames past the partner's end stay zero: with 100 values and 80 partner frames, last is 79.
    const int last = std::min(N - 1, N2 - 1);
    if (m_analogChannel >= 1 && m_isAnalog)
        return;
    if (last < 0)
        return;

    const WaveTerms t2 = WaveTerms::Make(block, g2);
    const BilinearRotatedSampler sampler(fx, fy, angle, zx, zy, g2);
    const std::size_t frameWords = std::size_t(g2.width) * std::size_t(g2.height);
    auto Q = [&](int k, int x, int y) {
        bool valid = false;
        // The frame offset is formed in pointer width, because frame number times frame size can
        // exceed an int in long recordings.
        return sampler.Sample(q.m_frames + std::ptrdiff_t(k) * std::ptrdiff_t(frameWords), x, y,
                              valid);
    };
    double* out = m_mergeValues.data();
    const double offT = double(t2.offCTrunc);

    if (!m_regionPixels.empty()) {
        const double div = double(t2.CellsC(int(m_regionPixels.size())));
        for (int k = 0; k <= last; ++k) {
            std::int64_t sum = 0;
            // The offset is added once per pixel, inside the 64-bit sum, so it is averaged
            // together with the samples.
            for (const QPoint& p : m_regionPixels)
                sum += std::int64_t(Q(k, p.x() + ix0, p.y() - iy0)) + t2.offCTrunc;
            out[k] = G * double(sum) / div;
        }
        return;
    }

    int xq = m_point.x() + ix0, yq = m_point.y() - iy0;
    const int roiW2 = g2.roiWidth, roiH2 = g2.roiHeight;
    // Needs a margin of one pixel, which keeps the four neighbours of the soft cubic branch inside
    // the region. With a width of 128, x from 1 to 126 passes.
    const bool interior = xq > 0 && xq < roiW2 - 1 && yq > 0 && yq < roiH2 - 1;
    if (!interior)
        return;  // zeros
    if (!block.softCubic) {
        const int r = EffectiveRadius(block.spatialRadius, roiW2, roiH2);
        m_radius = r;
        const QPoint pq = pixelwave::PullIn(QPoint(xq, yq), r, roiW2, roiH2);
        xq = pq.x();
        yq = pq.y();
        const CellRuns cells =
            r == 0 ? wavefilters::SquareCells(0)
                   : (block.circle ? wavefilters::DiscCells(r) : wavefilters::SquareCells(r));
        const double div = r == 0 ? double(t2.c) : double(t2.CellsC(cells.cells));
        for (int k = 0; k <= last; ++k) {
            std::int64_t sum = 0;
            // Row i of the cell runs lies at dy = i - radius, and from and to are both inclusive.
            // With radius 2, i runs from 0 to 4 and dy from -2 to 2.
            for (int i = 0; i <= 2 * cells.radius; ++i)
                for (int dx = cells.from[std::size_t(i)]; dx <= cells.to[std::size_t(i)]; ++dx)
                    sum += std::int64_t(Q(k, xq + dx, yq + i - cells.radius)) + t2.offCTrunc;
            out[k] = G * double(sum) / div;
        }
        // Filters in place over the computed frames only, so the zeros after last do not enter the
        // filter.
        wavefilters::LowPass(out, last + 1, t2.alpha);
    } else {
        for (int k = 0; k <= last; ++k) {
            // The centre weighs 4 and each neighbour 1, 8 in total. The division by 8 is an
            // integer one and truncates toward zero, so a sum of -15 gives -1.
            const std::int32_t S = Q(k, xq + 1, yq) + Q(k, xq - 1, yq) + 4 * Q(k, xq, yq) +
                                   Q(k, xq, yq - 1) + Q(k, xq, yq + 1);
            double v = double(S / 8);
            // Smooths in time with weights 1, 2, 1 over 4. The neighbouring frames give their
            // plain centre sample, not their spatial average: 10 before, 14 after and v = 20 give
            // 16.
            if (k > 0 && k < last - 1)
                v = (double(Q(k - 1, xq, yq)) + double(Q(k + 1, xq, yq)) + 2.0 * v) * 0.25;
            out[k] = G * (offT + v) / double(t2.c);
        }
    }
}

void CRmWave::CountOverThreshold(const RmInfoBlock& block)
{
    m_info = &block;
    if (m_values.empty() || !m_frames || !m_geometry)
        return;
    const FrameSource src = FrameSource::FromGeometry(m_frames, *m_geometry);
    const int n = std::min<int>(int(m_values.size()), src.frameCount);
    std::fill(m_values.begin(), m_values.end(), 0.0);
    const bool real = block.real != 0;
    const wavefilters::LevelTerms lt = wavefilters::LevelTerms::Make(block, *m_geometry);
    if (!real) {
#pragma omp parallel for schedule(static) if (platform::ParallelPays(n, double(src.roiW) * src.roiH * platform::kNsPerSampleMoved))
        // Each pass writes only its own element, so the frames can be shared among threads without
        // locking.
        for (int k = 0; k < n; ++k)
            m_values[std::size_t(k)] = double(wavefilters::CountOverThreshold(src, k, lt));
    }

    // The merge buffer is not allocated here; an empty one is skipped.
    if (block.mergeOn && block.mergePartner && !m_mergeValues.empty()) {
        std::fill(m_mergeValues.begin(), m_mergeValues.end(), 0.0);
        const CRmData& q = *block.mergePartner;
        if (!q.m_frames || real)
            return;
        const FrameSource src2 = FrameSource::FromGeometry(q.m_frames, q.m_geometry);
        const wavefilters::LevelTerms lt2 = wavefilters::LevelTerms::Make(block, q.m_geometry);
        // The wave's own frame count also limits the overlay: 100 merge values, 90 own frames and
        // 120 partner frames give 90 counts.
        const int n2 = std::min<int>({int(m_mergeValues.size()), src.frameCount, src2.frameCount});
#pragma omp parallel for schedule(static) if (platform::ParallelPays(n2, double(src2.roiW) * src2.roiH * platform::kNsPerSampleMoved))
        for (int k = 0; k < n2; ++k)
            m_mergeValues[std::size_t(k)] = double(wavefilters::CountOverThreshold(src2, k, lt2));
    }
}

double CRmWave::GetVerticalScale(const RmInfoBlock& block) const
{
    // Without a geometry, a default one and no background stand in, so the caller still gets a
    // scale.
    if (!m_geometry)
        return pixelwave::VerticalScale(pixelwave::PixelWaveSettings::From(block, RmGeometry{}),
                                        nullptr, RmGeometry{}, m_point);
    return pixelwave::VerticalScale(pixelwave::PixelWaveSettings::From(block, *m_geometry),
                                    m_background, *m_geometry, m_point);
}

void CRmWave::SetThresholdRegion(std::int32_t frame)
{
    if (m_isAnalog || m_roiShape != -1 || !m_geometry)
        return;
    const std::size_t size = std::size_t(std::max<int>(0, m_geometry->roiWidth)) *
                             std::size_t(std::max<int>(0, m_geometry->roiHeight));
    try {
        // The new mask is built aside and swapped in, so a failed allocation leaves the previous
        // mask and region as they were.
        std::vector<std::uint8_t> mask(size, 0);
        m_regionMask.swap(mask);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[RM 0396]: Region Set Memory Error");
        return;
    }
    // The result can be ignored: if no pixel reaches the threshold, the pixel list is empty and
    // Compute falls back to the point.
    GrowThresholdRegion(frame);
    if (m_info)
        Compute(*m_info);
}

void CRmWave::ClearThresholdRegion()
{
    if (m_isAnalog || m_roiShape != -1)
        return;
    m_regionMask.clear();
    m_regionPixels.clear();
    if (m_info)
        Compute(*m_info);
}

// Returns 1 if at least one pixel of the frame reaches the threshold, otherwise 0. The old list is
// dropped first, so each 0 comes with an empty region.
std::int32_t CRmWave::GrowThresholdRegion(std::int32_t frame)
{
    m_regionPixels.clear();
    if (!m_geometry || !m_frames || !m_info)
        return 0;
    const FrameSource src = FrameSource::FromGeometry(m_frames, *m_geometry);
    const int w = std::max(0, src.roiW), h = std::max(0, src.roiH);
    m_regionMask.assign(std::size_t(w) * std::size_t(h), 0);
    if (frame < 0 || frame >= src.frameCount)
        return 0;
    const RmInfoBlock& block = *m_info;
    const WaveTerms t = WaveTerms::Make(block, *m_geometry);
    // Without inverse the gain is negated, so a negative sample gives a positive level: -100 with
    // gain 50 and no offset gives 5000.
    const std::int32_t g = block.inverse ? block.imageGain : -block.imageGain;
    const float c32 = t.c * 32.0f;
    const std::int32_t base = block.displayBase, thr = block.threshold;
    bool any = false;
    for (int y = 0; y < h; ++y) {
        const std::int16_t* row = m_frames + src.Index(frame, 0, y);
        for (int x = 0; x < w; ++x) {
            // Multiplying as unsigned makes an overflow wrap, where a signed one would be
            // undefined: 50000 x 50000 becomes -1794967296.
            const std::int32_t prod = std::int32_t(std::uint32_t(std::int32_t(row[x]) +
                                                                 block.imageOffset) *
                                                   std::uint32_t(g));
            // In 64 bits: a level of a tiny averaging saturates at int's top.
            const std::int64_t L = std::int64_t(TruncF(float(prod) / c32)) + base;
            // The base stands on both sides, so the truncated level alone decides. With t.c = 4, a
            // product of 5000 gives 5000 / 128 = 39, which passes a threshold of 30 for any base.
            if (L >= std::int64_t(base) + thr) {
                m_regionMask[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
                any = true;
            }
        }
    }
    if (!any)
        return 0;
    wavefilters::GrowRegionMask(m_regionMask, w, h, m_point);
    // Only cells that hold WAVE_REGION_SEED after the growing from m_point enter the list, row by
    // row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (m_regionMask[std::size_t(y) * std::size_t(w) + std::size_t(x)] ==
                WAVE_REGION_SEED)
                m_regionPixels.emplace_back(x, y);
    return 1;
}
