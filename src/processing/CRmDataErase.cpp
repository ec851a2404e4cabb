// The erase map of a measurement: region pixels whose every frame sample was
// set to 0 in Data Erase Mode, with the copy that Undo puts back.
#include "data/CRmData.h"


#include <algorithm>

namespace {

// A negative width or height counts as 0; cast directly to size_t it would become a huge map size.
std::size_t RegionPixels(const RmGeometry& g)
{
    return std::size_t(std::max(0, int(g.roiWidth))) * std::size_t(std::max(0, int(g.roiHeight)));
}

// Sets every frame sample of region pixel (column, row) to 0.
void ZeroPixel(CRmData& d, int column, int row)
{
    const RmGeometry& g = d.m_geometry;
    const std::size_t frame = std::size_t(g.width) * std::size_t(g.height);
    // In a frame 100 wide with the region at (10, 5), column 2 of row 3 is sample (5 + 3) * 100 +
    // 12 = 812 of each frame. Nothing is checked here: the callers keep column and row inside the
    // region.
    const std::size_t at = std::size_t(g.roiY + row) * std::size_t(g.width) + std::size_t(g.roiX + column);
    for (std::size_t k = 0, n = g.frameCount; k < n; ++k) d.m_frames[k * frame + at] = 0;
}

}  // namespace

void CRmData::ClearEraseMap()
{
    const std::size_t n = RegionPixels(m_geometry);
    if (m_eraseMap.size() == n) {
        std::fill(m_eraseMap.begin(), m_eraseMap.end(), 0);
    } else {
        m_eraseMap.assign(n, 0);
        m_eraseMapUndo.assign(n, 0);
    }
    if (m_eraseMapUndo.size() != n)
        m_eraseMapUndo.assign(n, 0);
}

void CRmData::BeginEraseMode()
{
    // Only arms the copy: EraseBlock takes it at the first newly marked pixel, so a mode in which
    // nothing is erased leaves the previous undo copy alone.
    m_eraseCopyArmed = 1;
}

// Zeroes the square whose top-left corner is `pixel`, in region coordinates, and returns how many
// pixels were newly marked; the same block erased twice gives 0 the second time.
std::int32_t CRmData::EraseBlock(QPoint pixel)
{
    if (!m_frames)
        return 0;
    const std::size_t n = RegionPixels(m_geometry);
    if (m_eraseMap.size() != n) {
        m_eraseMap.assign(n, 0);
        m_eraseMapUndo.assign(n, 0);
    }
    int h = 4;
    switch (GetZoom()) {
        case 1: h = 8; break;
        case 2: h = 4; break;
        case 3: h = 3; break;
        case 4: h = 2; break;
        case -2: h = 16; break;
        case -4: h = 32; break;
        default: h = 4; break;
    }
    const int w = m_geometry.roiWidth, ht = m_geometry.roiHeight;
    // Clips the square to the region: x = -3 with a side of 8 leaves columns 0 to 4.
    const int r0 = std::max(pixel.y(), 0), r1 = std::min(ht, pixel.y() + h);
    const int c0 = std::max(pixel.x(), 0), c1 = std::min(w, pixel.x() + h);
    std::int32_t erased = 0;
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            std::int32_t& mark = m_eraseMap[std::size_t(r) * std::size_t(w) + std::size_t(c)];
            if (mark != 0)
                continue;
            if (m_eraseCopyArmed) {
                // The first erased pixel of the mode: the frames and the map
                // as they were when the mode began.
                SaveUndoCopy();
                // Must come before the pixel is marked; RestoreUndo puts this map back together
                // with the frames when the last history entry is HIST_ERASED_PARTIALLY.
                m_eraseMapUndo = m_eraseMap;
                m_eraseCopyArmed = 0;
            }
            ZeroPixel(*this, c, r);
            mark = 1;
            ++erased;
        }
    }
    return erased;
}

std::int32_t CRmData::HasErasedPixels() const
{
    return std::any_of(m_eraseMap.begin(), m_eraseMap.end(), [](std::int32_t v) { return v != 0; })
               ? 1
               : 0;
}

// Zeroes the marked pixels again in the present frames and leaves the map as it is. The undo copy
// is taken first, even when the map's size does not match the region and no pixel is erased.
void CRmData::ApplyEraseMap()
{
    if (!m_frames)
        return;
    SaveUndoCopy();
    if (m_eraseMap.size() != RegionPixels(m_geometry))
        return;
    const int w = m_geometry.roiWidth;
    for (int r = 0; r < m_geometry.roiHeight; ++r)
        for (int c = 0; c < w; ++c)
            if (m_eraseMap[std::size_t(r) * std::size_t(w) + std::size_t(c)] != 0)
                ZeroPixel(*this, c, r);
}
