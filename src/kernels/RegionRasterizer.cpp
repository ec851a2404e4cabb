/*
 * Turns polygons, rectangles and ellipses with integer corners into a byte mask over a bounding
 * box, and answers queries from that mask. A setter replaces the former region: Reset sizes and
 * clears the mask, the shape's pixels are set to 1, and Trim then brings m_count up to date, which
 * IsEmpty and Bounds rely on. The polygon and ellipse tests use 64-bit integers in doubled
 * coordinates, where pixel centres are odd numbers, so no rounding decides whether a pixel
 * belongs.
 */
#include "kernels/RegionRasterizer.h"

#include <algorithm>
#include <cstdint>

namespace {

// Floor of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Integer division truncates toward zero, so a negative inexact quotient is one too high: -1 /
    // 4 gives 0 and is lowered to -1.
    std::int64_t q = a / b;
    if ((a % b) != 0 && (a < 0))
        --q;
    return q;
}

// Smallest integer >= a / b for b > 0.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// One polygon edge met by a row of pixel centres; dir is +1 where the edge runs toward larger y
// and -1 where it runs back.
struct Crossing {
    std::int64_t firstX;  // first pixel column whose centre is at or right of the crossing
    int dir;
};

}  // namespace

void RasterRegion::Reset(QRect box)
{
    // A box without width or height becomes the null QRect, which leaves the mask empty.
    m_box = box.isValid() ? box : QRect();
    m_mask.assign(std::size_t(std::max(0, m_box.width())) * std::size_t(std::max(0, m_box.height())),
                  0);
    m_count = 0;
}

// Only recounts the marked pixels; m_box keeps its size, so it can be larger than Bounds().
void RasterRegion::Trim()
{
    m_count = std::size_t(std::count(m_mask.begin(), m_mask.end(), std::uint8_t(1)));
}

bool RasterRegion::SetPolygon(std::span<const QPoint> vertices)
{
    // A null clip stands for no clipping.
    return SetPolygon(vertices, QRect());
}

bool RasterRegion::SetPolygon(std::span<const QPoint> vertices, QRect clip)
{
    if (vertices.size() < 2)
        return false;
    int xmin = vertices[0].x(), xmax = xmin, ymin = vertices[0].y(), ymax = ymin;
    for (const QPoint& p : vertices) {
        xmin = std::min(xmin, p.x());
        xmax = std::max(xmax, p.x());
        ymin = std::min(ymin, p.y());
        ymax = std::max(ymax, p.y());
    }
    // The width leaves out column xmax: its centre, xmax + 0.5, lies right of every vertex. The
    // same holds for row ymax.
    QRect box(xmin, ymin, xmax - xmin, ymax - ymin);
    if (!clip.isNull())
        box = box.intersected(clip);
    Reset(box);
    // A flat polygon, or one wholly outside the clip, is still a success with an empty region.
    if (m_mask.empty())
        return true;
    xmin = m_box.left();
    xmax = m_box.left() + m_box.width();
    ymin = m_box.top();
    ymax = m_box.top() + m_box.height();

    const int w = m_box.width();
    std::vector<Crossing> crossings;
    for (int y = ymin; y < ymax; ++y) {
        // Centre row at y + 0.5; work in doubled coordinates to stay exact.
        const std::int64_t py2 = 2 * std::int64_t(y) + 1;
        crossings.clear();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const QPoint& a = vertices[i];
            const QPoint& b = vertices[(i + 1) % vertices.size()];
            // A horizontal edge cannot separate centres within a row, and it would make the
            // divisor D zero.
            if (a.y() == b.y())
                continue;
            int dir;
            QPoint lo = a, hi = b;
            if (a.y() < b.y()) {
                dir = 1;
            } else {
                dir = -1;
                std::swap(lo, hi);
            }
            // py2 is odd and the doubled vertex rows are even, so a centre row never passes
            // through a vertex, and two edges meeting at one are not both counted by mistake.
            if (!(2 * std::int64_t(lo.y()) <= py2 && py2 < 2 * std::int64_t(hi.y())))
                continue;
            // Doubled crossing x: 2 xc = N / D.
            const std::int64_t D = std::int64_t(hi.y()) - lo.y();
            // For the edge (0,0) to (3,2) in row 0, py2 = 1, D = 2 and N = 3, so the crossing is
            // at x = 0.75. CeilDiv(1, 4) gives 1: centre 0.5 is left of it, centre 1.5 is right.
            const std::int64_t N = 2 * std::int64_t(lo.x()) * D +
                                   (py2 - 2 * std::int64_t(lo.y())) * (std::int64_t(hi.x()) - lo.x());
            // Pixel x is right of (or at) the crossing when 2x + 1 >= N / D.
            crossings.push_back({CeilDiv(N - D, 2 * D), dir});
        }
        // Crossings with equal firstX may come in either order, since the span between them is
        // empty.
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& l, const Crossing& r) { return l.firstX < r.firstX; });
        int winding = 0;
        std::uint8_t* row = m_mask.data() + std::size_t(y - ymin) * std::size_t(w);
        for (std::size_t i = 0; i < crossings.size(); ++i) {
            winding += crossings[i].dir;
            // Pixels between two neighbouring crossings are inside while the winding sum is not
            // zero.
            if (winding == 0 || i + 1 >= crossings.size())
                continue;
            // Clamping happens only here; crossings outside the clip must still be counted, or the
            // winding sum would be wrong at its left edge.
            const std::int64_t from = std::max<std::int64_t>(crossings[i].firstX, xmin);
            const std::int64_t to = std::min<std::int64_t>(crossings[i + 1].firstX, xmax);
            for (std::int64_t x = from; x < to; ++x)
                row[x - xmin] = 1;
        }
    }
    Trim();
    return true;
}

void RasterRegion::SetRectangle(QPoint a, QPoint b)
{
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bo = std::max(a.y(), b.y());
    Reset(QRect(l, t, r - l, bo - t));
    std::fill(m_mask.begin(), m_mask.end(), std::uint8_t(1));
    Trim();
}

void RasterRegion::SetEllipse(QPoint a, QPoint b)
{
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bo = std::max(a.y(), b.y());
    Reset(QRect(l, t, r - l, bo - t));
    if (m_mask.empty())
        return;
    // Doubled coordinates: X = 2x + 1 - (l + r), semi-axes doubled A, B.
    const std::int64_t A = r - l, B = bo - t;
    const std::int64_t AB2 = A * A * B * B;
    const int w = m_box.width();
    for (int y = t; y < bo; ++y) {
        const std::int64_t Y = 2 * std::int64_t(y) + 1 - (std::int64_t(t) + bo);
        for (int x = l; x < r; ++x) {
            const std::int64_t X = 2 * std::int64_t(x) + 1 - (std::int64_t(l) + r);
            // This is X²/A² + Y²/B² < 1 multiplied out. In a 4 x 4 box AB2 is 256: the corner
            // pixel (X = Y = -3) gives 288 and stays out, its neighbour (X = -1, Y = -3) gives 160
            // and is in.
            if (X * X * B * B + Y * Y * A * A < AB2)
                m_mask[std::size_t(y - t) * std::size_t(w) + std::size_t(x - l)] = 1;
        }
    }
    Trim();
}

bool RasterRegion::Contains(QPoint p) const
{
    if (m_mask.empty() || !m_box.contains(p))
        return false;
    return m_mask[std::size_t(p.y() - m_box.top()) * std::size_t(m_box.width()) +
                  std::size_t(p.x() - m_box.left())] != 0;
}

QRect RasterRegion::Bounds() const
{
    // Without this check an empty region would return the inverted start values set below.
    if (m_count == 0)
        return QRect();
    int l = m_box.right(), r = m_box.left(), t = m_box.bottom(), b = m_box.top();
    for (int y = m_box.top(); y <= m_box.bottom(); ++y)
        for (int x = m_box.left(); x <= m_box.right(); ++x)
            if (Contains(QPoint(x, y))) {
                l = std::min(l, x), r = std::max(r, x);
                t = std::min(t, y), b = std::max(b, y);
            }
    // The two-point QRect includes both corners, unlike the half-open corners given to the
    // setters.
    return QRect(QPoint(l, t), QPoint(r, b));
}

std::vector<QPoint> RasterRegion::PixelsColumnMajor() const
{
    std::vector<QPoint> out;
    out.reserve(m_count);
    if (m_mask.empty())
        return out;
    for (int x = m_box.left(); x <= m_box.right(); ++x)
        for (int y = m_box.top(); y <= m_box.bottom(); ++y)
            if (Contains(QPoint(x, y)))
                out.emplace_back(x, y);
    return out;
}

std::vector<QPoint> RasterRegion::PixelsRowMajor() const
{
    std::vector<QPoint> out;
    out.reserve(m_count);
    if (m_mask.empty())
        return out;
    for (int y = m_box.top(); y <= m_box.bottom(); ++y)
        for (int x = m_box.left(); x <= m_box.right(); ++x)
            if (Contains(QPoint(x, y)))
                out.emplace_back(x, y);
    return out;
}
