/*
 * Draws a line by testing every pixel of its bounding box against a truncated integer slope
 * formula, and thins point lists in place.
 */
#include "kernels/LineRasterizer.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace {

// With anchor (0,0) and other end (4,2), column 3 gives -2 * 3 / -4 = 1, so (3,1) is taken. With
// the ends swapped it gives 2 * -1 / 4 = 0, so (3,2) is taken.
bool OnLine(QPoint a, QPoint b, bool steep, int x, int y)
{
    // Also keeps the divisors below from being zero.
    if (a.x() == b.x() || a.y() == b.y())
        return true;
    if (steep) {
        const std::int64_t q = (std::int64_t(a.x()) - b.x()) * (std::int64_t(y) - a.y()) /
                               (std::int64_t(a.y()) - b.y());
        return q == std::int64_t(x) - a.x();
    }
    const std::int64_t q =
        (std::int64_t(a.y()) - b.y()) * (std::int64_t(x) - a.x()) / (std::int64_t(a.x()) - b.x());
    return q == std::int64_t(y) - a.y();
}

}  // namespace

void RasterizeLine(QPoint anchor, QPoint other, LineScanOrder order, std::vector<QPoint>& out,
                   const QRect& within)
{
    // Taken from the whole line before clipping, so that `within` cannot change which formula is
    // used.
    const bool steep = std::int64_t(std::max(anchor.x(), other.x())) - std::min(anchor.x(), other.x()) <
                       std::int64_t(std::max(anchor.y(), other.y())) - std::min(anchor.y(), other.y());
    int xmin = std::min(anchor.x(), other.x()), xmax = std::max(anchor.x(), other.x());
    int ymin = std::min(anchor.y(), other.y()), ymax = std::max(anchor.y(), other.y());
    // Only the default null rectangle means no clipping; other empty rectangles leave nothing to
    // scan.
    if (!within.isNull()) {
        xmin = std::max(xmin, within.left());
        xmax = std::min(xmax, within.right());
        ymin = std::max(ymin, within.top());
        ymax = std::min(ymax, within.bottom());
        if (xmin > xmax || ymin > ymax)
            return;
    }
    if (steep && order == LineScanOrder::AlongLongerAxis) {
        for (int y = ymin; y <= ymax; ++y)
            for (int x = xmin; x <= xmax; ++x)
                if (OnLine(anchor, other, true, x, y))
                    out.emplace_back(x, y);
        return;
    }
    for (int x = xmin; x <= xmax; ++x)
        for (int y = ymin; y <= ymax; ++y)
            if (OnLine(anchor, other, steep, x, y))
                out.emplace_back(x, y);
}

void RemoveLaterDuplicates(std::vector<QPoint>& points)
{
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(points.size());
    std::size_t k = 0;
    for (const QPoint& p : points) {
        // The step through uint32 stops a negative y from sign-extending over the x half.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(p.x())) << 32) | std::uint32_t(p.y());
        // k never passes the point being read, so writing back into the same vector loses nothing.
        if (seen.insert(key).second)
            points[k++] = p;
    }
    points.resize(k);
}
