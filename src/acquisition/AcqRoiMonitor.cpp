/*
 * Checks typed regions of interest and lets the mouse move them on the live image. Typed edits are
 * read as numbers, compared with the image size and stored together or not at all. For the mouse,
 * a press is first turned into a handle number, and that number is then passed with each new
 * position to move the handle; AcqImageGeometry converts between client and image pixels.
 */
#include "acquisition/AcqRoiMonitor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

std::optional<int> ReadUnsignedText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        // The limit is tested after each digit, so value is at most 1000000 before the next
        // multiplication and a long row of digits cannot overflow. Reading stops at the first
        // other character: "12px" gives 12.
        value = value * 10 + (text[i] - '0');
        if (value > 1000000)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return int(value);
}

namespace {

bool InRange(const std::optional<int>& v, int limit)
{
    return v && *v >= 0 && *v < limit;
}

bool Near(int ax, int ay, int bx, int by, int d)
{
    return std::abs(ax - bx) <= d && std::abs(ay - by) <= d;
}

}  // namespace

std::string SetRoiRectangle(AcqRoi& roi, int w, int h, std::string_view left, std::string_view top,
                            std::string_view right, std::string_view bottom)
{
    const auto l = ReadUnsignedText(left), t = ReadUnsignedText(top);
    const auto r = ReadUnsignedText(right), b = ReadUnsignedText(bottom);
    if (!InRange(l, w))
        return "Error:Left-Top(X)";
    if (!InRange(t, h))
        return "Error:Left-Top(Y)";
    if (!InRange(r, w))
        return "Error:Right-Bottom(X)";
    if (!InRange(b, h))
        return "Error:Right-Bottom(Y)";
    roi.x1 = std::min(*l, *r);
    roi.x2 = std::max(*l, *r);
    roi.y1 = std::min(*t, *b);
    roi.y2 = std::max(*t, *b);
    return "";
}

std::string SetRoiCircle(AcqRoi& roi, int w, int h, std::string_view cx, std::string_view cy,
                         std::string_view radius)
{
    const auto x = ReadUnsignedText(cx), y = ReadUnsignedText(cy), r = ReadUnsignedText(radius);
    if (!InRange(x, w))
        return "Error:Center(X)";
    if (!InRange(y, h))
        return "Error:Center(Y)";
    // With w = 100 and radius 10, a centre x of 10 to 89 passes; 90 would reach pixel 100, one
    // past the last.
    if (!r || *r > 25 || *x - *r < 0 || *x + *r >= w || *y - *r < 0 || *y + *r >= h)
        return "Error:Raduis(0-25)";
    roi.cx = *x;
    roi.cy = *y;
    roi.radius = *r;
    return "";
}

int PickRoiHandle(const AcqRoi& roi, const AcqImageGeometry& g, int mx, int my)
{
    if (!g.Inside(mx, my))
        return 0;
    int px, py;
    if (roi.kind == 1) {
        g.PixelToClient(roi.cx, roi.cy, px, py);
        return Near(mx, my, px, py, 5) ? 3 : 0;
    }
    g.PixelToClient(roi.x1, roi.y1, px, py);
    // The first corner is tried first and wins when both corners are near the press.
    if (Near(mx, my, px, py, 4))
        return 1;
    g.PixelToClient(roi.x2, roi.y2, px, py);
    return Near(mx, my, px, py, 4) ? 2 : 0;
}

bool DragRoiHandle(AcqRoi& roi, const AcqImageGeometry& g, int handle, int mx, int my)
{
    if (handle == 0 || !g.Inside(mx, my))
        return false;
    int x, y;
    g.ClientToPixel(mx, my, x, y);
    if (handle == 3) {
        int ax, ay, bx, by;
        g.PixelToClient(x - roi.radius, y - roi.radius, ax, ay);
        g.PixelToClient(x + roi.radius, y + roi.radius, bx, by);
        // Two opposite corners of the circle's square are tested before anything is stored, so a
        // refused move leaves the old centre.
        if (!g.Inside(ax, ay) || !g.Inside(bx, by))
            return false;
        roi.cx = x;
        roi.cy = y;
        return true;
    }
    if (handle == 1) {
        roi.x1 = x;
        roi.y1 = y;
    } else {
        roi.x2 = x;
        roi.y2 = y;
    }
    // A corner dragged past the other trades places with it, x and y separately: x1 = 10, x2 = 20
    // with handle 1 moved to 30 gives 20 and 30.
    if (roi.x2 < roi.x1)
        std::swap(roi.x1, roi.x2);
    if (roi.y2 < roi.y1)
        std::swap(roi.y1, roi.y2);
    return true;
}
