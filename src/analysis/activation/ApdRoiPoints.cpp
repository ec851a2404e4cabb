/*
 * Turns the text lines of a region file into the first region that has points, and a list of
 * points into the pixels of a line. The reader walks the lines with one running index and clamps
 * the slot, point count and coordinates it parses, so a large count in the text cannot make it
 * read past the last line. A region of shape 0 goes on to the rasteriser; other shapes return with
 * vertices only.
 */
#include "analysis/activation/ApdRoiPoints.h"

#include "platform/MessageReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Exactly `count` comma-separated integers, blanks around each; a line of
// more than 200 characters or a number beyond 9 digits is refused.
bool Ints(const std::string& line, std::size_t count, std::vector<long>& out)
{
    out.clear();
    if (line.size() > 200)
        return false;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blanks = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
    };
    for (std::size_t k = 0; k < count; ++k) {
        blanks();
        bool neg = false;
        if (i < n && (line[i] == '-' || line[i] == '+'))
            neg = line[i++] == '-';
        const std::size_t start = i;
        long v = 0;
        while (i < n && line[i] >= '0' && line[i] <= '9' && i - start < 9)
            v = v * 10 + (line[i++] - '0');
        // The digit loop stops after nine digits, so a digit still waiting here means the number
        // is too long. The largest value, 999999999, fits a 32-bit long.
        if (i == start || (i < n && line[i] >= '0' && line[i] <= '9'))
            return false;
        out.push_back(neg ? -v : v);
        blanks();
        if (k + 1 < count) {
            if (i >= n || line[i] != ',')
                return false;
            ++i;
        }
    }
    return i == n;
}

}  // namespace

std::optional<ApdRoiRegion> ReadApdRoiPoints(const std::vector<std::string>& lines, int W, int H)
{
    std::vector<long> v;
    std::size_t i = 0;
    for (int region = 0; region < 64 && i < lines.size(); ++region) {
        if (!Ints(lines[i++], 3, v)) {
            msg::Report("Error[DLG 0606]: File can not normal! ");
            return std::nullopt;
        }
        ApdRoiRegion r;
        // The file counts slots from 1: 1 becomes 0, and 100 is pulled down to 63.
        r.slot = int(std::clamp<long>(v[0] - 1, 0, 63));
        r.shape = int(v[1]);
        // The count is bounded by the lines the file has.
        const long count = std::clamp<long>(v[2], 0, long(lines.size() - i));
        // Each point line overwrites v, so slot, shape and count must be taken from the header
        // before this loop.
        for (long k = 0; k < count; ++k) {
            if (!Ints(lines[i++], 2, v)) {
                msg::Report("Error[DLG 0607]: File can not normal! ");
                break;
            }
            r.vertices.emplace_back(int(std::clamp<long>(v[0], 0, std::max(W - 1, 0))),
                                    int(std::clamp<long>(v[1], 0, std::max(H - 1, 0))));
        }
        if (!r.vertices.empty()) {
            if (r.shape == 0)
                r.pixels = RasterizeRoiOutline(r.vertices, W, H);
            return r;
        }
        i += 2;  // the two lines after a region without points
    }
    return std::nullopt;
}

std::vector<QPoint> RasterizeRoiOutline(const std::vector<QPoint>& pts, int W, int H)
{
    std::vector<QPoint> out;
    // Only neighbouring points are joined: nothing links the last to the first, and a single point
    // gives no pixels.
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        const long x1 = pts[k].x(), y1 = pts[k].y(), x2 = pts[k + 1].x(), y2 = pts[k + 1].y();
        // Also true for a repeated point, which gives one pixel and skips the division by zero
        // below.
        const bool straight = x1 == x2 || y1 == y2;
        if (std::labs(x2 - x1) < std::labs(y2 - y1)) {
            for (long y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                for (long x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                    if (straight || (x1 - x2) * (y - y1) / (y1 - y2) == x - x1)
                        out.emplace_back(int(x), int(y));
        } else {
            // One pixel per x, with the y offset truncated: (0,0) to (4,2) gives y = 0, 0, 1, 1,
            // 2.
            for (long x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                for (long y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                    if (straight || (y1 - y2) * (x - x1) / (x1 - x2) == y - y1)
                        out.emplace_back(int(x), int(y));
        }
    }
    // Each pixel once (the first stays), and only inside the region.
    std::set<std::pair<int, int>> seen;
    std::vector<QPoint> unique;
    for (const QPoint& p : out)
        if (p.x() >= 0 && p.y() >= 0 && p.x() < W && p.y() < H && seen.insert({p.x(), p.y()}).second)
            unique.push_back(p);
    return unique;
}
