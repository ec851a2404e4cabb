// Placement and line rules of the canvas, over plain rectangles and sizes.
//
// Canvas rectangles are QRect in canvas pixels. A rectangle whose right and
// bottom edges are exclusive, (l, t, r, b), is QRect(l, t, r - l, b - t);
// RightEdge() and BottomEdge() give those exclusive edges back. Two rectangles
// intersect when they share at least one pixel; an empty one meets nothing.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace view {

inline int RightEdge(const QRect& r)
{
    return r.x() + r.width();
}
inline int BottomEdge(const QRect& r)
{
    return r.y() + r.height();
}

// Spacing of the canvas grid in pixels.
inline constexpr int kGridStep = 20;

// x of the vertical grid lines that rendering rectangle r draws: from the
// multiple of 20 at or left of r's left edge while left of its right edge.
std::vector<int> GridLinesX(const QRect& r);
// y of the horizontal grid lines, likewise from r's top edge.
std::vector<int> GridLinesY(const QRect& r);

// y of the dashed page lines: i x (height / pages) for i = 1 .. pages-1, only
// for a canvas higher than 800 pixels.
std::vector<int> PageLineYs(int canvasHeight, int canvasPages);

// Size of a measurement's first image: the region size times a positive zoom,
// divided (integer division) by the magnitude of a negative one.
QSize ZoomedImageSize(int roiWidth, int roiHeight, int zoom);

// Place of a new measurement (FindPlaceForData). otherImageRects are the first-
// image rectangles of the measurements before it in the data list, in list
// order; newImage is the size of its own image. The search always ends and
// falls back to (20, 50).
QPoint FindPlaceForData(const std::vector<QRect>& otherImageRects, QSize newImage, int canvasWidth,
                        int canvasHeight);

// Row k (0..3) of PAGE_HEIGHTS that the canvas height belongs to: the row with
// canvasHeight == pages x PAGE_HEIGHTS[k]; a height matching no row (a size
// from the profile or a canvas file) takes the nearest row, the lower on a tie.
int AlignPageRow(int canvasHeight, int canvasPages);

// Position of the n-th measurement (from 0) for Canvas Data Align: down the
// pages in steps of 250 px from y 50, k + 3 per page; a new column 500 px to
// the right when all pages of a column are full.
QPoint GetAlignPosition(int n, int canvasHeight, int canvasPages);

// New scroll position that brings an image into a view of viewSize scrolled to
// scrollPos; none when the image already intersects the visible rectangle.
std::optional<QPoint> ScrollPositionToShow(const QRect& imageRect, QPoint scrollPos,
                                           QSize viewSize);

}  // namespace view
