// The pixel set of a region shape: polygon (nonzero winding), rectangle or
// the ellipse inscribed in a rectangle. Every window that turns a drawn
// shape into region pixels goes through this one rasteriser.
//
// Rule: pixel (x, y) belongs to the region when its centre (x + 0.5, y + 0.5)
// lies inside the shape. A centre exactly on an edge follows the top-left
// convention: it is inside on a left or top edge and outside on a right or
// bottom edge (edges are taken half-open in y, a crossing at the centre's x
// counts as left of it). So the rectangle from (x0, y0) to (x2, y2) holds
// exactly the pixels x0 <= x < x2, y0 <= y < y2, and two polygons that share
// an edge never share a pixel. A centre on the ellipse's curve is outside.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <span>
#include <vector>

class RasterRegion {
public:
    // An empty region.
    RasterRegion() = default;

    // Polygon through all vertices (closed from the last to the first),
    // nonzero winding rule. Fewer than two vertices: false, region unchanged.
    bool SetPolygon(std::span<const QPoint> vertices);
    // The same, keeping only the pixels inside `clip` (the pixels that are
    // kept are the same as without the clip), so that a polygon with far-off
    // vertices costs no more than the clip rectangle.
    bool SetPolygon(std::span<const QPoint> vertices, QRect clip);
    // Rectangle between two opposite corners (normalised), corners on the
    // pixel grid: pixels min.x <= x < max.x, min.y <= y < max.y.
    void SetRectangle(QPoint a, QPoint b);
    // Ellipse inscribed in the rectangle between two opposite corners.
    void SetEllipse(QPoint a, QPoint b);

    bool IsEmpty() const { return m_count == 0; }
    std::size_t PixelCount() const { return m_count; }
    // Smallest pixel rectangle that holds every region pixel (empty QRect
    // when the region is empty).
    QRect Bounds() const;
    bool Contains(QPoint p) const;

    // The region pixels, column by column (x outer, ascending; y inner).
    std::vector<QPoint> PixelsColumnMajor() const;
    // The region pixels, row by row (y outer, ascending; x inner).
    std::vector<QPoint> PixelsRowMajor() const;

private:
    void Reset(QRect box);
    void Trim();

    QRect m_box;                     // pixels covered by m_mask
    std::vector<std::uint8_t> m_mask;  // m_box.width() x m_box.height(), row-major
    std::size_t m_count = 0;
};
