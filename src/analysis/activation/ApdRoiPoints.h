// The region of interest of the multi-beat APD: the region point file of
// the region wave window (64 regions: header "number, shape, count", then
// "x, y" lines), read as untrusted text, and the pixels of a line region.
#pragma once

#include <QPoint>

#include <optional>
#include <string>
#include <vector>

struct ApdRoiRegion {
    int slot = 0;   // 0 .. 63
    int shape = 0;  // 0 line, 1 polygon, 2 rectangle, 3 oval
    std::vector<QPoint> vertices;  // kept within the W x H region
    std::vector<QPoint> pixels;    // a line region's pixels
};

// The first region with points (the region of interest), or nothing. A
// header that is not three integers shows "Error[DLG 0606]: File can not
// normal! " and ends the reading; a point line that is not two integers
// shows "Error[DLG 0607]: File can not normal! " and ends that region's
// points. Numbers are whole decimal integers with blanks allowed around them.
std::optional<ApdRoiRegion> ReadApdRoiPoints(const std::vector<std::string>& lines, int W, int H);

// The pixels of the line through the points, each once, inside W x H.
std::vector<QPoint> RasterizeRoiOutline(const std::vector<QPoint>& points, int W, int H);
