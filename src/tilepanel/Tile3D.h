// The 3D mode (20 frames as relief surfaces over the tilted background) and
// the Multi wave mode (a 20 x 20 grid of pixel waves over the background) of
// a tile window.
#pragma once

#include "tilepanel/TileFrameSetup.h"

#include <QPolygon>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

class CTovrelleDoc;
class QPainter;

// The rows (and columns) of a 3D tile.
inline constexpr int k3DTileRows = 200;

// Row-major 4 x 4 product r = a b.
void MultiplyMatrix4x4(const float a[16], const float b[16], float r[16]);
// The 3 x 3 matrix that maps a tile pixel (from the tile centre) to
// homogeneous plane coordinates, from the product of scale, translation,
// rotations about z (a), x (b) and y (c), depth d and perspective distance e.
std::array<float, 9> BuildViewMatrix(float sx, float sy, float tx, float ty, float tz, float a,
                                     float b, float c, float d, float e);
// The scale of the 3D mode: 1.5, or 0.75 for a ROI wider or higher than 100.
float Scale3D(int roiW, int roiH);

// Projects the background into doc.m_view3DBase (an elevation of 90 becomes 89).
void Prepare3DView(CTovrelleDoc& doc);
// Draws frame k as a relief into doc.m_view3DBits; `first` adds the colour
// scale. false (tile left white) for a frame the measurement does not have.
// `barSteps` (optional) receives the number of bar rows written, which the
// tile's 200 rows bound for each pixel whatever the display values.
bool Render3DTile(CTovrelleDoc& doc, int k, bool first, long* barSteps = nullptr);
// One bar of the relief: levels j from `from` to `to` (both >= 0 rising,
// both <= 0 falling), level j on row row0 - trunc(slope j / 90); a later
// level covers an earlier one on the same row. Calls write(row, j) once for
// each row of the 200-row tile the bar reaches, with the last level on it,
// and returns the number of rows written.
// (A template: it runs for every pixel of every frame, and the writer is
// called without an indirection.)
template <class Write>
long Draw3DBar(std::int64_t from, std::int64_t to, std::int64_t slope, std::int64_t row0, Write&& write)
{
    // Level j lands on row row0 - trunc(slope j / 90). A bar's levels share
    // one sign, so with m = |j| (counted in the loop's order) the row is
    // row0 - sign x floor(w m / 90), w = |slope|, sign that of slope for a
    // rising bar and the opposite for a falling one. Rather than every
    // level, each step k = floor(w m / 90) whose row lies in the tile is
    // visited once, with its last level: the levels m from
    // ceil(90 k / w) to floor((90 k + 89) / w), within the bar.
    const bool rising = to > from || (to == from && from >= 0);
    const std::int64_t m0 = rising ? from : -from, m1 = rising ? to : -to;
    if (m0 < 0)
        return 0;  // not a bar of one sign
    const std::int64_t signed_ = rising ? slope : -slope;
    const std::int64_t sign = signed_ > 0 ? 1 : (signed_ < 0 ? -1 : 0);
    const std::int64_t w = signed_ * sign;
    auto level = [&](std::int64_t m) { return rising ? m : -m; };
    if (w == 0) {
        if (row0 < 0 || row0 >= k3DTileRows)
            return 0;
        write(int(row0), level(m1));
        return 1;
    }
    // Steps of the bar, and steps whose rows lie in the tile.
    std::int64_t kLo = w * m0 / 90, kHi = w * m1 / 90;
    const std::int64_t r1 = sign * (row0 - (k3DTileRows - 1)), r2 = sign * row0;
    kLo = std::max(kLo, std::min(r1, r2));
    kHi = std::min(kHi, std::max(r1, r2));
    long writes = 0;
    for (std::int64_t k = kLo; k <= kHi; ++k) {
        const std::int64_t first = std::max(m0, (90 * k + w - 1) / w);
        const std::int64_t last = std::min(m1, (90 * k + 89) / w);
        if (first > last)
            continue;
        write(int(row0 - sign * k), level(last));
        ++writes;
    }
    return writes;
}
void BuildColorScaleImage(CTovrelleDoc& doc);

// The Multi wave scale: J = trunc(min(740 / w, 740 / h, 8) + 0.5).
int MultiWaveScale(int roiW, int roiH);
// One cell's wave values (start to end frame - 1 of the display block), each
// limited to -200..200; the partner's (merged display) when `partner`.
std::vector<int> BlockWaveValues(const CTovrelleDoc& doc, int x, int y, bool partner);

// The polyline of one cell's wave at the cell's screen point (X, Y), cw
// wide: (X, Y - v0/2), then (X + (i cw 100 / n) / 100, Y - vi/2); shifted
// by + v0/2 with `fromStart` (the subtract-start switch).
QPolygon MultiWavePolyline(const std::vector<int>& values, int X, int Y, int cw, bool fromStart);
// The same line with fewer points: with many more values than pixels of
// width, most points share their column with the next. Each run of points
// in one column (but the last run) keeps its first point, its two extremes
// in the order they come and its last point: a one-pixel pen draws exactly
// the pixels of the whole line.
QPolygon ThinPolyline(const QPolygon& line);

// The 3D panel: 4 rows of 5 tiles from the 3D frame setup.
void Draw3DPanel(QPainter& p, CTovrelleDoc& doc, const TileFrameSetup& setup);
// The Multi wave panel over the start to end frame of the display block.
void DrawMultiWavePanel(QPainter& p, CTovrelleDoc& doc);
