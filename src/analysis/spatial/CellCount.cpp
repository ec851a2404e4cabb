/*
 * The counting runs in steps on one object: SetPicture stores the source, Binarize makes the black
 * and white working picture, Label finds the dark regions in it, and PaintRange marks those of a
 * chosen size. The steps share the working picture, the label map and the region list, so their
 * order matters. The size limits are shared too, by the histogram, the range drag and the
 * painting. ReadCellCountPicture supplies the bytes from a measurement.
 */
#include "analysis/spatial/CellCount.h"

#include "canvas/CRmImg.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"

#include <algorithm>
#include <cstring>

void CellCounter::SetPicture(std::vector<std::uint8_t> rgb, int w, int h)
{
    m_w = std::max(w, 0);
    m_h = std::max(h, 0);
    // A short buffer is filled up with zeros and a long one cut, so every index below w * h * 3 is
    // valid later on.
    rgb.resize(std::size_t(m_w) * std::size_t(m_h) * 3, 0);
    m_original = std::move(rgb);
    m_work = m_original;
    m_labelledCopy.clear();
    m_intensity.fill(0);
    // A picture less than 11 pixels wide or high has nothing inside the border, which leaves the
    // histogram empty and its maximum 0.
    for (int y = 5; y <= m_h - 6; ++y)
        for (int x = 5; x <= m_w - 6; ++x)
            ++m_intensity[m_original[(std::size_t(y) * m_w + x) * 3]];
    m_intensityMax = *std::max_element(m_intensity.begin(), m_intensity.end());
    m_labels.assign(std::size_t(m_w) * std::size_t(m_h), 0);
    m_regions.clear();
    m_largest = 0;
    m_sizeHist.fill(0);
    m_sizeMax = 1;
    m_lower = 5;
    m_upper = m_w;
    m_labelled = false;
}

void CellCounter::Binarize(int threshold)
{
    m_work = m_original;
    // The test is strict: at threshold 100 a value of 100 turns black and 101 white. Starting from
    // the source each time lets the threshold be changed freely.
    for (std::size_t i = 0; i + 2 < m_work.size(); i += 3) {
        const std::uint8_t v = m_work[i] > threshold ? 255 : 0;
        m_work[i] = m_work[i + 1] = m_work[i + 2] = v;
    }
}

// The region of the seed: every object pixel reached from it through inner
// pixels (pixels of the outermost rows and columns join but do not spread),
// taken in queue order per seed; the same set as repeated full passes.
int CellCounter::GrowRegion(int x0, int y0, std::int32_t label)
{
    const int w = m_w;
    // The seed is labelled at once so that its neighbours cannot take it again and count it.
    m_labels[std::size_t(y0) * w + x0] = label;
    m_queue.clear();
    if (m_h <= 2)
        return 0;
    int added = 0;
    m_queue.push_back(y0 * w + x0);
    // Indexed access is needed because the queue grows inside the loop, which may move its
    // storage.
    for (std::size_t q = 0; q < m_queue.size(); ++q) {
        const int idx = m_queue[q];
        const int y = idx / w, x = idx % w;
        // This also keeps the eight neighbour indices below within the label map.
        if (x < 1 || y < 1 || x > w - 2 || y > m_h - 2)
            continue;  // border pixels do not spread
        static constexpr int dy[8] = {1, 0, -1, 1, -1, 1, 0, -1};
        static constexpr int dx[8] = {1, 1, 1, 0, 0, -1, -1, -1};
        for (int n = 0; n < 8; ++n) {
            const int ni = (y + dy[n]) * w + x + dx[n];
            // Only unlabelled object pixels (1) are taken, and they change label before queueing,
            // so each enters the queue once.
            if (m_labels[std::size_t(ni)] == 1) {
                m_labels[std::size_t(ni)] = label;
                m_queue.push_back(ni);
                ++added;
            }
        }
    }
    return added;
}

int CellCounter::Label()
{
    m_labelled = true;
    m_regions.clear();
    std::size_t objects = 0;
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        // Anything but 255 counts as object, so Binarize belongs before each labelling: the
        // regions painted below have first byte 255 and would be background in a second run.
        m_labels[i] = m_work[i * 3] == 255 ? 0 : 1;
        objects += std::size_t(m_labels[i]);
    }
    m_largest = 0;
    if (objects == 0) {
        // Nothing found: an empty size histogram.
        m_labelledCopy = m_work;
        m_lower = 0;
        m_upper = 0;
        m_sizeHist.fill(0);
        m_sizeMax = 1;
        return 0;
    }
    // Labels start at 5, clear of the values 0 and 1 in the map, and run on without gaps because a
    // dropped region's label is used again.
    std::int32_t next = 5;
    for (int y = 1; y <= m_h - 2; ++y) {
        for (int x = 1; x <= m_w - 2; ++x) {
            if (m_labels[std::size_t(y) * m_w + x] != 1)
                continue;
            const int b = GrowRegion(x, y, next);
            // b leaves out the seed: two touching pixels give 1 and are dropped, three give 2 and
            // stay.
            if (b < 2) {
                // The queue holds the seed and every pixel it took.
                m_labels[std::size_t(y) * m_w + x] = 0;
                for (std::size_t q = 0; q < m_queue.size(); ++q)
                    m_labels[std::size_t(m_queue[q])] = 0;
                continue;
            }
            m_regions.push_back({x, y, b, next});
            m_largest = std::max(m_largest, b);
            ++next;
        }
    }
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        if (m_labels[i] >= 5) {
            m_work[i * 3] = 255;
            m_work[i * 3 + 1] = 0;
            m_work[i * 3 + 2] = 0;
        }
    }
    // Kept after the painting, so PaintRange can go back to the red regions after each choice of
    // range.
    m_labelledCopy = m_work;
    BuildSizeHistogram();
    return int(m_regions.size());
}

void CellCounter::BuildSizeHistogram()
{
    m_lower = 0;
    m_upper = m_largest;
    BuildSizeHistogramOfRange();
}

void CellCounter::BuildSizeHistogramOfRange()
{
    m_sizeHist.fill(0);
    const std::int64_t span = std::int64_t(m_upper) - m_lower;
    for (const CellRegion& r : m_regions) {
        if (r.size < m_lower || r.size > m_upper)
            continue;
        // With limits 0 .. 50 a size of 10 falls in bin 10 * 255 / 50 = 51 and 50 in bin 255. The
        // 64-bit product cannot overflow for large regions, and equal limits put everything in bin
        // 0.
        const std::int64_t bin = span > 0 ? (std::int64_t(r.size) - m_lower) * 255 / span : 0;
        ++m_sizeHist[std::size_t(std::clamp<std::int64_t>(bin, 0, 255))];
    }
    m_sizeMax = *std::max_element(m_sizeHist.begin(), m_sizeHist.end());
    if (m_sizeMax == 0)
        m_sizeMax = 1;
}

void CellCounter::NarrowSizeRange(int startX, int currentX, int left)
{
    if (currentX < startX) {
        BuildSizeHistogram();
        return;
    }
    const std::int64_t lo = m_lower, hi = m_upper;
    // Both ends are worked out from the old limits, the histogram being 256 pixels wide. With left
    // 20 and limits 0 .. 512, a drag from 84 to 148 gives 64 * 512 / 256 = 128 and 256.
    std::int64_t nlo = lo + (std::int64_t(startX) - left) * (hi - lo) / 256;
    std::int64_t nhi = lo + (std::int64_t(currentX) - left) * (hi - lo) / 256;
    if (nlo < 0)
        nlo = 0;
    if (nhi > m_largest)
        nhi = m_largest;
    // A range of one value is widened by 1, so the next drag still has a span to divide.
    if (nlo == nhi)
        nhi = nlo + 1;
    m_lower = std::int32_t(nlo);
    m_upper = std::int32_t(nhi);
    BuildSizeHistogramOfRange();
}

int CellCounter::PaintRange(std::uint32_t lower, std::uint32_t upper, bool overwriteOriginal)
{
    // The limits are stored even when nothing has been labelled yet.
    m_lower = std::int32_t(lower);
    m_upper = std::int32_t(upper);
    if (!m_labelled)
        return 0;
    m_work = overwriteOriginal ? m_original : m_labelledCopy;
    int count = 0;
    std::vector<std::uint8_t> inRange;
    for (const CellRegion& r : m_regions) {
        if (std::uint32_t(r.size) >= lower && std::uint32_t(r.size) <= upper) {
            ++count;
            // Flags are indexed by label, so the pass over the pixels needs no search of the
            // regions. Labels 0 and 1 are never flagged, which leaves background and loose object
            // pixels alone.
            if (std::size_t(r.label) >= inRange.size())
                inRange.resize(std::size_t(r.label) + 1, 0);
            inRange[std::size_t(r.label)] = 1;
        }
    }
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        const auto l = std::size_t(m_labels[i]);
        if (l < inRange.size() && inRange[l]) {
            m_work[i * 3] = 0;
            m_work[i * 3 + 1] = 0;
            m_work[i * 3 + 2] = 255;
        }
    }
    return count;
}

bool ReadCellCountPicture(CRmData& d, std::vector<std::uint8_t>& rgb, int& w, int& h)
{
    CRmImg* img = d.GetMainImage();
    if (!img)
        return false;
    // The image is rendered with the current display settings before either bitmap is read.
    img->Update(d.m_info);
    const bool smooth = d.m_info.interpolation != 0 && d.m_info.zoom > 0;
    const DibBuffer& dib = smooth ? img->GetZoomedBitmap() : img->GetBitmap();
    w = dib.Width();
    h = dib.Height();
    rgb.assign(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 3, 0);
    // Copying row by row keeps any padding at the end of the bitmap's rows out of the packed
    // buffer.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgb.data() + std::size_t(y) * std::size_t(w) * 3, dib.Row(y), std::size_t(w) * 3);
    return true;
}
