// The pixels of a straight line between two pixel points: one pixel per step
// of the longer axis, both ends included. Stripes, stripe profiles and line
// regions all go through this one rasteriser.
//
// With a = (x1, y1) the anchor end and b = (x2, y2) the other, and "/" the
// integer division truncating toward zero, the box xmin..xmax x ymin..ymax of
// the two points is scanned and (x, y) is taken when x1 = x2, or y1 = y2, or
//   steep (xmax - xmin < ymax - ymin): (x1 - x2) * (y - y1) / (y1 - y2) = x - x1
//   otherwise:                          (y1 - y2) * (x - x1) / (x1 - x2) = y - y1.
// Which end is the anchor changes the rounding, so callers pass it first.
#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

enum class LineScanOrder {
    // Steep lines row by row (y outer), the others column by column (x outer).
    AlongLongerAxis,
    // Always column by column: x outer, y inner.
    ColumnsOuter,
};

// Appends the pixels of the line from `anchor` to `other` to `out`, in the
// scan order given. With a `within` rectangle only the pixels inside it are
// appended (the same pixels in the same order as a filter afterwards), and
// only that part of the line's box is scanned, so a line with an end far
// outside costs no more than one across `within`.
void RasterizeLine(QPoint anchor, QPoint other, LineScanOrder order, std::vector<QPoint>& out,
                   const QRect& within = QRect());

// Removes every later copy of a point; each point stays at its first place.
void RemoveLaterDuplicates(std::vector<QPoint>& points);
