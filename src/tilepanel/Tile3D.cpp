/*
 * Draws two panels of a measurement: tilted 3D tiles of single frames, and a 20 x 20 grid of waves
 * over the ROI picture. For 3D, the ROI is centred on a 200 x 200 plane and every tile pixel is
 * mapped back onto it; Prepare3DView renders the background into the base buffer, and Render3DTile
 * then builds a frame's bars over that base, so it must run second. Both use the document's angles
 * and buffers. For waves, BlockWaveValues turns one ROI point into a value per frame,
 * MultiWavePolyline places the values in a cell, and ThinPolyline cuts points before drawing.
 */
#include "tilepanel/Tile3D.h"

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "kernels/SampleBilinearRotated.h"
#include "kernels/SmoothDirectional3x3.h"
#include "kernels/WaveFilters.h"
#include "platform/NumericCast.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TilePanel.h"
#include "tilepanel/TileRender.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>


namespace {

constexpr double kPi = 3.141592;
constexpr int kSide = k3DTileRows;

float Rad(float deg) { return float(double(deg) * kPi / 180.0); }

void Diag(float m[16], float a, float b, float c, float d)
{
    // Clears the whole matrix, so off-diagonal terms have to be set after this call.
    std::fill(m, m + 16, 0.0f);
    m[0] = a, m[5] = b, m[10] = c, m[15] = d;
}

// The ROI of a measurement placed in the middle of a 200 x 200 image.
struct Plane {
    // Cells the ROI does not cover stay 0.
    std::vector<std::int32_t> v = std::vector<std::int32_t>(kSide * kSide, 0);
    int r0 = 0, c0 = 0, rh = 0, rw = 0;  // the ROI's rectangle in the image
    std::int32_t At(int r, int c) const { return v[std::size_t(r * kSide + c)]; }
};

// Centres the ROI and crops what does not fit. A ROI 80 wide starts at column 60; one 240 wide
// starts at -20, so its columns 20 to 219 are kept.
Plane PlaceRoi(const RmGeometry& g, const std::int16_t* frame, bool smooth)
{
    Plane p;
    p.rw = g.roiWidth;
    p.rh = g.roiHeight;
    p.r0 = 100 - g.roiHeight / 2;
    p.c0 = 100 - g.roiWidth / 2;
    for (int y = 0; y < g.roiHeight; ++y) {
        const int r = p.r0 + y;
        if (r < 0 || r >= kSide)
            continue;
        const std::int16_t* mid = frame + std::ptrdiff_t(g.roiY + y) * g.width + g.roiX;
        for (int x = 0; x < g.roiWidth; ++x) {
            const int c = p.c0 + x;
            if (c < 0 || c >= kSide)
                continue;
            // The 3 x 3 kernel reads the neighbours on all sides. Pixels on the ROI's rim keep
            // their raw value, since a ROI touching the frame's edge has no row or column beyond
            // it.
            const bool inner = x > 0 && y > 0 && x < g.roiWidth - 1 && y < g.roiHeight - 1;
            p.v[std::size_t(r * kSide + c)] =
                smooth && inner ? SmoothDirectional3x3At(mid - g.width, mid, mid + g.width, x)
                                : mid[x];
        }
    }
    return p;
}

// Where tile pixel (u, v) falls on the plane; false outside.
struct Projected {
    int row = 0, col = 0;
    double fr = 0, fc = 0;
};

bool Project(const std::array<float, 9>& m, const Plane& pl, int u, int v, Projected& out)
{
    // The matrix is the adjugate of the plane's projection: its first
    // triplet gives the homogeneous divisor, the second the plane column,
    // the third the plane row.
    const float h = m[0] * float(u) + m[1] * float(v) + m[2];
    const float q = (m[3] * float(u) + m[4] * float(v) + m[5]) / h;
    const float p = (m[6] * float(u) + m[7] * float(v) + m[8]) / h;
    // A divisor of 0 gives an infinity or NaN, which must be rejected before the conversion to
    // int.
    if (!std::isfinite(p) || !std::isfinite(q))
        return false;
    const int ip = tile::WholePart(p), iq = tile::WholePart(q);
    if (ip < -100 || ip >= 100 || iq < -100 || iq >= 100)
        return false;
    out.row = ip + 100;
    out.col = iq + 100;
    out.fr = double(p) - ip;
    out.fc = double(q) - iq;
    // Interpolate also reads the next row and column, so the cell must leave room for both within
    // the visible ROI. A ROI 80 high covers rows 60 to 139, and 138 is the last row accepted.
    const int top = std::max(pl.r0, 0), left = std::max(pl.c0, 0);
    const int bottom = std::min(pl.r0 + pl.rh - 1, kSide - 1);
    const int right = std::min(pl.c0 + pl.rw - 1, kSide - 1);
    return out.row >= top && out.row + 1 <= bottom && out.col >= left && out.col + 1 <= right;
}

// Bilinear mix of the four cells around the point, which Project has checked to exist. Cells 10,
// 20 over 30, 40 with both fractions 0.5 give 25.
int Interpolate(const Plane& pl, const Projected& at)
{
    const double a = pl.At(at.row, at.col), b = pl.At(at.row, at.col + 1);
    const double c = pl.At(at.row + 1, at.col), d = pl.At(at.row + 1, at.col + 1);
    return TruncD((1 - at.fr) * ((1 - at.fc) * a + at.fc * b) +
                  at.fr * ((1 - at.fc) * c + at.fc * d));
}

// Base and frame tiles share this matrix, which keeps the bars standing on the background they
// belong to. The elevation becomes a tilt about the x axis: 45 gives -45.
std::array<float, 9> DocMatrix(const CTovrelleDoc& doc)
{
    const float s = Scale3D(doc.m_geometry1.roiWidth, doc.m_geometry1.roiHeight);
    return BuildViewMatrix(s, s, 0, 0, 0, doc.m_rotation, doc.m_elevation - 90.0f, 0, 4, 4);
}

// Pixel (column, row from the top) of a 200 x 200 picture.
std::uint8_t* Px(DibBuffer& d, int col, int row) { return d.Pixel(col, kSide - 1 - row); }

// Runs again between steps that build on each other, such as the base and the tile over it, so
// drawing relies on a same-size Resize keeping the pixels.
void Prepare3DBuffers(CTovrelleDoc& doc)
{
    doc.m_view3DBits.Resize(kSide, kSide);
    doc.m_view3DBase.Resize(kSide, kSide);
}

}  // namespace

void MultiplyMatrix4x4(const float a[16], const float b[16], float r[16])
{
    // The product is built aside because BuildViewMatrix passes the same array as operand and
    // result.
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            t[i * 4 + j] = s;
        }
    std::copy(t, t + 16, r);
}

// Multiplies the steps from left to right for row vectors, so each new factor acts after the
// earlier ones and translations sit in elements 12 to 14. The result maps tile pixels back to the
// plane, the direction Project needs. e is a divisor and must not be 0.
std::array<float, 9> BuildViewMatrix(float sx, float sy, float tx, float ty, float tz, float a,
                                     float b, float c, float d, float e)
{
    float q[16], m[16];
    // Shrinks pixels to units, 100 pixels to 1, and turns y upwards; the last factor undoes both.
    Diag(q, 0.01f, -0.01f, 1, 1);
    Diag(m, sx, sy, 1, 1);
    MultiplyMatrix4x4(q, m, q);
    Diag(m, 1, 1, 1, 1);
    m[12] = tx, m[13] = ty, m[14] = tz;
    MultiplyMatrix4x4(q, m, q);
    const float ca = std::cos(Rad(a)), sa = std::sin(Rad(a));
    Diag(m, ca, ca, 1, 1);
    m[1] = sa, m[4] = -sa;
    MultiplyMatrix4x4(q, m, q);
    const float cb = std::cos(Rad(b)), sb = std::sin(Rad(b));
    Diag(m, 1, cb, cb, 1);
    m[6] = sb, m[9] = -sb;
    MultiplyMatrix4x4(q, m, q);
    const float cc = std::cos(Rad(c)), sc = std::sin(Rad(c));
    Diag(m, cc, 1, cc, 1);
    // tz enters a second time here, after the rotations. DocMatrix passes 0, so its view is not
    // moved.
    m[2] = sc, m[8] = -sc, m[14] = tz;
    MultiplyMatrix4x4(q, m, q);
    // Turns z round and moves it d away from the eye.
    Diag(m, 1, 1, -1, 1);
    m[14] = d;
    MultiplyMatrix4x4(q, m, q);
    // Makes the divisor w equal to z / e. With d = e = 4, a point at height 0 gets w = 1 and keeps
    // its size, while a raised point gets a smaller w and appears larger.
    Diag(m, 1, 1, 1.0f / e, 0);
    m[11] = 1.0f / e, m[14] = -1;
    MultiplyMatrix4x4(q, m, q);
    Diag(m, 100, -100, 1, 1);
    MultiplyMatrix4x4(q, m, q);
    // The plane has z = 0, so the z row and column drop out and a 3 x 3 matrix is left to invert.
    // Its determinant is not divided out, because it cancels when Project divides by h.
    return {q[7] * q[1] - q[5] * q[3],   q[3] * q[4] - q[7] * q[0],   q[5] * q[0] - q[1] * q[4],
            q[5] * q[15] - q[7] * q[13], q[7] * q[12] - q[4] * q[15], q[4] * q[13] - q[5] * q[12],
            q[3] * q[13] - q[1] * q[15], q[15] * q[0] - q[3] * q[12], q[1] * q[12] - q[0] * q[13]};
}

// One side over 100 is enough for the small scale: 100 x 100 gets 1.5, 101 x 60 gets 0.75.
float Scale3D(int roiW, int roiH) { return roiW > 100 || roiH > 100 ? 0.75f : 1.5f; }

void Prepare3DView(CTovrelleDoc& doc)
{
    // Writes the change back to the document: the tilt becomes -1 degree instead of 0, and
    // Render3DTile makes the same change so the two agree.
    if (doc.m_elevation == 90.0f)
        doc.m_elevation = 89.0f;
    Prepare3DBuffers(doc);
    doc.m_view3DBase.Fill(255);
    if (!doc.IsAttached())
        return;
    const tile::TileTerms t = tile::TileTerms::Make(doc.m_info1, doc.m_geometry1);
    const Plane pl = PlaceRoi(doc.m_geometry1, doc.m_backView1, false);
    const std::array<float, 9> m = DocMatrix(doc);
    // Walking the tile's pixels and looking each up on the plane leaves no holes, which drawing
    // plane cells forwards could do.
    for (int v = -100; v < 100; ++v)
        for (int u = -100; u < 100; ++u) {
            Projected at;
            if (!Project(m, pl, u, v, at))
                continue;
            const int g = t.Grey(Interpolate(pl, at));
            std::uint8_t* px = Px(doc.m_view3DBase, u + 100, v + 100);
            px[0] = px[1] = px[2] = std::uint8_t(g);
        }
}

// Builds the tile from the top row down, drawing bars over the rows already done. A frame out of
// range or a missing attachment returns false with the tile white. The base must already hold this
// view's background.
bool Render3DTile(CTovrelleDoc& doc, int k, bool first, long* barSteps)
{
    if (doc.m_elevation == 90.0f)
        doc.m_elevation = 89.0f;
    Prepare3DBuffers(doc);
    doc.m_view3DBits.Fill(255);
    if (!doc.IsAttached() || k < 0 || k >= int(doc.m_geometry1.frameCount))
        return false;
    const RmGeometry& g = doc.m_geometry1;
    const tile::TileTerms t = tile::TileTerms::Make(doc.m_info1, g);
    const Plane pl = PlaceRoi(
        g, doc.m_frameView1 + std::size_t(k) * std::size_t(g.width) * std::size_t(g.height),
        t.filterMode != 1);
    const std::array<float, 9> m = DocMatrix(doc);
    const std::int64_t e = TruncD(doc.m_elevation);
    const ColorTable& table = doc.m_colorTable;
    // One entry per tile column: the depth of the last negative pixel above, or 0 when the last
    // mapped pixel was not negative.
    std::int64_t depth[kSide] = {};
    // Writes level `level` at tile (row, col) when its byte offset lies
    // within the limit.
    auto put = [&](int row, int col, std::int64_t level, int limit) {
        // The offset counts from the top left, 3 bytes per pixel. Limit 118803 is pixel 39601, so
        // rows 0 to 197 pass and two pixels of row 198; limit 119997 is pixel 39999, the last of
        // the tile.
        const long off = 3L * (long(row) * kSide + col);
        // The column has its own test because an offset alone would let it run into the
        // neighbouring row.
        if (off < 0 || off > limit || col < 0 || col >= kSide || row >= kSide)
            return;
        const std::uint8_t* c = table.Entry(int(std::clamp<std::int64_t>(level, 0, 255)));
        std::uint8_t* px = Px(doc.m_view3DBits, col, row);
        px[0] = c[0], px[1] = c[1], px[2] = c[2];
    };
    long steps = 0;
    for (int v = -100; v < 100; ++v)
        for (int u = -100; u < 100; ++u) {
            Projected at;
            if (!Project(m, pl, u, v, at))
                continue;
            const int h = Interpolate(pl, at);
            // The level is signed and unclamped here, as its distance from the base sets the bar's
            // length; put clamps it for the colour lookup.
            const std::int64_t L = std::int64_t(TruncD((h + t.offset) * t.G / t.denom)) + t.base;
            const int col = u + 100;
            std::int64_t& rec = depth[col];
            // Levels within T of the base count as flat. With base 128 and T 10, level 139 raises
            // a bar of 11, while 118 to 138 show the background.
            if (L > t.base + t.T) {
                steps += Draw3DBar(0, L - t.base, 90 - e, v + 100, [&](int row, std::int64_t j) {
                    put(row, col, t.base + j, 118803);
                });
                rec = 0;
            } else if (!t.eliminateNeg && L < t.base - t.T) {
                const std::int64_t d = L - t.base;
                // A pit's wall continues from the depth reached above it. After -30, a depth of
                // -50 draws from -30 to -50; after -30, a depth of -20 draws just -20; with no pit
                // above, the wall starts at 0.
                const std::int64_t from = rec < 0 && rec < d ? d : (rec < 0 ? rec : 0);
                if (from >= d)
                    steps += Draw3DBar(from, d, 90 - e, v + 100, [&](int row, std::int64_t j) {
                        put(row, col, t.base + j, 119997);
                    });
                rec = d;
            } else {
                const long off = 3L * (long(v + 100) * kSide + col);
                // Flat pixels past this limit are not copied and keep the white fill or what a bar
                // drew there.
                if (off <= 118803) {
                    const std::uint8_t* b = Px(doc.m_view3DBase, col, v + 100);
                    std::uint8_t* px = Px(doc.m_view3DBits, col, v + 100);
                    px[0] = b[0], px[1] = b[1], px[2] = b[2];
                }
                rec = 0;
            }
        }
    if (barSteps)
        *barSteps = steps;
    // Comes after the bars so that they cannot cover the scale, and before the blending, which
    // therefore also affects it.
    if (first)
        BuildColorScaleImage(doc);
    // Mode 2 averages the tile with its background byte by byte: 200 over 100 gives 150. Both
    // buffers are read by stored row, so their orientation does not matter.
    if (t.filterMode == 2)
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide * 3; ++c) {
                std::uint8_t& x = doc.m_view3DBits.Row(r)[c];
                x = std::uint8_t((x + doc.m_view3DBase.Row(r)[c]) / 2);
            }
    return true;
}

// Draws over the present tile without clearing it. The scale fills rows 28 to 155, from table
// entry 255 at the top to entry 1 at the bottom.
void BuildColorScaleImage(CTovrelleDoc& doc)
{
    Prepare3DBuffers(doc);
    auto set = [&](int row, int col, const std::uint8_t* c) {
        std::uint8_t* px = Px(doc.m_view3DBits, col, row);
        px[0] = c[0], px[1] = c[1], px[2] = c[2];
    };
    const std::uint8_t black[3] = {0, 0, 0};
    for (int i = 0; i <= 254; i += 2) {
        const int row = 28 + i / 2;
        for (int c = 190; c < 200; ++c) set(row, c, doc.m_colorTable.Entry(255 - i));
        set(row, 189, black);
        // These rows are 24 levels apart around 128, which gets a longer line below; i = 32 falls
        // on row 44.
        const bool tick = i == 32 || i == 56 || i == 80 || i == 104 || i == 152 || i == 176 ||
                          i == 200 || i == 224;
        if (tick)
            for (int c = 190; c < 200; ++c) set(row, c, black);
        if (i == 128)
            for (int c = 185; c < 200; ++c) set(row, c, black);
    }
}

void Draw3DPanel(QPainter& p, CTovrelleDoc& doc, const TileFrameSetup& setup)
{
    if (setup.series == 0 && setup.list.empty())
        return;
    // Once is enough for the whole panel, since the background depends on the view and not on the
    // frame.
    Prepare3DView(doc);
    p.setFont(PanelDefaultFont());
    p.setPen(Qt::black);
    // A step below 1 would repeat a frame or run backwards.
    const int step = std::max(setup.step, 1);
    std::vector<int> frames;
    // Up to 20 tiles in rows of 5. A series from 10 with step 2 shows frames 10 to 48; a shorter
    // list leaves places empty.
    for (int i = 0; i < 20; ++i) {
        if (setup.series)
            frames.push_back(setup.start + i * step);
        else if (std::size_t(i) < setup.list.size())
            frames.push_back(setup.list[std::size_t(i)]);
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int r = int(i) / 5, c = int(i) % 5;
        Render3DTile(doc, frames[i], i == 0);
        // A tile stays in its 200 x 170 place, above its caption.
        p.save();
        p.setClipRect(QRect(12 + 200 * c, 180 * r, 200, 170));
        p.drawImage(QPoint(12 + 200 * c, 180 * r), doc.m_view3DBits.ToQImage());
        p.restore();
    }
    const QFontMetrics fm(p.font());
    // Captions get a second pass, so text taller than the 10-pixel gap is not covered by the next
    // row's tile. Each ends at its tile's right edge.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int r = int(i) / 5, c = int(i) % 5;
        const QString t = QString::fromStdString(
            TileCaption(frames[i], doc.m_info1.t0Frame, doc.m_geometry1.samplingTime));
        p.drawText(QPoint(212 + 200 * c - fm.horizontalAdvance(t), 170 + 180 * r + fm.ascent()), t);
    }
}

// The zoom is the largest that fits 740 pixels, at most 8, rounded to a whole number. A 100 x 60
// ROI gives 7.4 and so 7.
int MultiWaveScale(int roiW, int roiH)
{
    const double S = std::min({740.0 / std::max(roiW, 1), 740.0 / std::max(roiH, 1), 8.0});
    return TruncD(S + 0.5);
}

// Returns one scaled value per frame, or none without the needed views. The point is in ROI
// coordinates, and its position and softCubic select one of three ways to smooth.
std::vector<int> BlockWaveValues(const CTovrelleDoc& doc, int x, int y, bool partner)
{
    const RmInfoBlock& info = doc.m_info1;
    const RmGeometry& g = partner ? doc.m_geometry2 : doc.m_geometry1;
    const RmGeometry& g1 = doc.m_geometry1;
    const int start = info.startFrame, end = info.endFrame;
    const int frameCount = std::min<int>(g1.frameCount, partner ? g.frameCount : g1.frameCount);
    // The end frame is exclusive and bounded by the shorter recording when merging: start 10, end
    // 60 and 50 frames give 40 values.
    const int n = std::min(end, frameCount) - start;
    std::vector<int> values;
    if (n <= 0 || !doc.IsAttached() || (partner && !doc.HasPartnerViews()))
        return values;
    values.reserve(std::size_t(n));
    const int w = g1.roiWidth, h = g1.roiHeight;
    // The gain is negated when inverse is 0, and the partner is also scaled by the merge gain.
    const double W = double(info.inverse == 0 ? -info.waveGain : info.waveGain) *
                     (partner ? info.mergeParams.gain : 1.0);
    const double o = info.imageOffset;
    const double D = 32.0 * double(g.averaging) * double(g.valueScale);
    // The shift's whole part moves the pixel coordinates in the lambda below, while its fraction
    // goes into the sampler together with the rotation.
    int X = 0, Y = 0;
    double fx = 0, fy = 0;
    tile::SplitShift(info.mergeParams.xShift, X, fx);
    tile::SplitShift(info.mergeParams.yShift, Y, fy);
    const BilinearRotatedSampler sampler(fx, fy, -info.mergeParams.rotation, g);
    // Pixel (px, py) of the measurement's ROI in frame k (the partner's
    // sampled under the merge placement).
    auto pixel = [&](int k, int px, int py) -> int {
        if (partner) {
            bool valid = false;
            const std::int16_t* f =
                doc.m_frameView2 + std::size_t(k) * std::size_t(g.width) * std::size_t(g.height);
            return sampler.Sample(f, px + X, py + Y, valid);
        }
        const std::int16_t* f =
            doc.m_frameView1 + std::size_t(k) * std::size_t(g.width) * std::size_t(g.height);
        return f[std::ptrdiff_t(g.roiY + py) * g.width + g.roiX + px];
    };
    const bool border = x <= 0 || y <= 0 || x >= w - 1 || y >= h - 1;
    if (info.softCubic && !border) {
        for (int k = start; k < start + n; ++k) {
            // The centre weighs as much as its four neighbours together, then the frames before
            // and after are mixed in 1-2-1. A smoothed 100 between raw 80 and 140 becomes 105.
            // Frames near the ends skip the second step; the frameCount test keeps the read inside
            // the recording.
            int c = (pixel(k, x - 1, y) + 4 * pixel(k, x, y) + pixel(k, x + 1, y) +
                     pixel(k, x, y - 1) + pixel(k, x, y + 1)) / 8;
            if (k > 0 && k < end - 2 && k + 1 < frameCount)
                c = (pixel(k - 1, x, y) + 2 * c + pixel(k + 1, x, y)) / 4;
            values.push_back(TruncD((c + o) * W / D));
        }
    } else if (!info.softCubic && x >= 0 && x < w - 1 && y >= 0 && y < h - 1) {
        // The averaging area never reaches past the ROI.
        int r = std::clamp(info.spatialRadius, 0, wavefilters::kMaxRadius);
        // Limits the area to the ROI's size: 8 pixels wide allows radius 3, an area of 7.
        r = std::min({r, (w - 1) / 2, (h - 1) / 2});
        // Near an edge the area moves inwards instead of shrinking. At width 20 and radius 3, x =
        // 18 is averaged around 16.
        int cx = x, cy = y;
        if (cx + r > w - 1)
            cx = w - 1 - r;
        if (cy + r > h - 1)
            cy = h - 1 - r;
        if (cx < r)
            cx = r;
        if (cy < r)
            cy = r;
        // The masks begin at radius 1, stored at index 0, so radius 0 has no disc.
        const bool disc = info.circle != 0 && r > 0;
        const DiscMask* mask = disc ? &DISC_MASKS[std::size_t(r - 1)] : nullptr;
        const double alpha = (info.waveFilterTime - 1) / 10.0;
        double previous = 0;
        for (int k = start; k < start + n; ++k) {
            double S = 0;
            int N = 0;
            // With a disc the last row and column are left out. The mask is a 51 x 51 grid centred
            // on 25, 25.
            const int hi = disc ? r - 1 : r;
            for (int dy = -r; dy <= hi; ++dy)
                for (int dx = -r; dx <= hi; ++dx) {
                    if (mask && !(*mask)[std::size_t((dy + 25) * 51 + dx + 25)])
                        continue;
                    S += pixel(k, cx + dx, cy + dy) + o;
                    ++N;
                }
            const double u = N > 0 ? double(TruncD(S * W / (32.0 * N * g.averaging * g.valueScale)))
                                   : 0.0;
            // Each value leans on the one before it, and the first frame starts the chain. Filter
            // time 1 gives alpha 0 and no smoothing; 6 gives 0.5, so 60 after 40 becomes 50.
            const double v = k == start ? u : (1.0 - alpha) * u + alpha * previous;
            previous = TruncD(v);
            values.push_back(TruncD(v));
        }
    } else {
        // Points the branches above leave out, such as the soft filter on the rim, use the single
        // pixel without averaging.
        for (int k = start; k < start + n; ++k)
            values.push_back(TruncD((pixel(k, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)) + o) *
                                    W / D));
    }
    // MultiWavePolyline halves the values, so this limit is what holds a wave without start shift
    // to 100 pixels either way.
    for (int& v : values) v = std::clamp(v, -200, 200);
    return values;
}

QPolygon MultiWavePolyline(const std::vector<int>& v, int X, int Y, int cw, bool fromStart)
{
    QPolygon line;
    const int n = int(v.size());
    if (n == 0)
        return line;
    // With fromStart the wave is moved so that its first point lies on Y: a first value of 60
    // would sit 30 higher and is shifted down by 30.
    const int shift = fromStart ? v[0] / 2 : 0;
    line.reserve(n);
    line << QPoint(X, Y - v[0] / 2 + shift);
    // Spreads the points over the cell in integer steps, the last staying short of X + cw. With cw
    // = 37 and 50 values, point 25 lands at X + 18.
    for (int i = 1; i < n; ++i)
        line << QPoint(X + (i * cw * 100 / n) / 100, Y - v[std::size_t(i)] / 2 + shift);
    return line;
}

// Reduces a run of more than 4 points sharing an x to its first, highest, lowest and last, which
// cover the same pixels. Heights 5, 9, 2, 7, 6 become 5, 9, 2, 6.
QPolygon ThinPolyline(const QPolygon& line)
{
    const int n = int(line.size());
    QPolygon out;
    out.reserve(std::min(n, 64));
    int i = 0;
    while (i < n) {
        int j = i + 1;
        while (j < n && line[j].x() == line[i].x()) ++j;
        if (j == n || j - i <= 4) {
            // The last run keeps every point, so the line ends as it did.
            for (int k = i; k < j; ++k) out << line[k];
        } else {
            int lo = i, hi = i;
            for (int k = i + 1; k < j; ++k) {
                if (line[k].y() < line[lo].y())
                    lo = k;
                if (line[k].y() > line[hi].y())
                    hi = k;
            }
            out << line[i];
            // Taking the smaller index first keeps the points in time order; an extreme that is
            // also an end of the run is not added twice.
            for (int k : {std::min(lo, hi), std::max(lo, hi)})
                if (k != i && k != j - 1)
                    out << line[k];
            out << line[j - 1];
        }
        i = j;
    }
    return out;
}

void DrawMultiWavePanel(QPainter& p, CTovrelleDoc& doc)
{
    const RmGeometry& g = doc.m_geometry1;
    const int w = g.roiWidth, h = g.roiHeight;
    if (w <= 0 || h <= 0)
        return;
    const int J = MultiWaveScale(w, h);
    if (doc.WantsOverlay())
        doc.LoadOverlayPicture(J);
    DibBuffer image;
    if (doc.WantsOverlay())
        image = doc.m_overlayImage;
    else if (doc.IsAttached())
        tile::RenderBackgroundGrey(doc.Input(), doc.m_info1.interpolation ? J : 0, image);
    // The picture may come in its own size or already zoomed; stretching brings both to the size
    // the grid below assumes.
    if (!image.Empty())
        p.drawImage(QPoint(50, 50), image.StretchNearest(J * w, J * h).ToQImage());
    const int cw = TruncD(double(J) * w / 20);
    const bool merged = doc.m_info1.mergeOn && doc.m_info1Partner != 0;
    p.setBrush(Qt::NoBrush);
    // The waves (up to 100 pixels above and below their cell points) stay
    // inside the image's frame, clear of the scale marks and the panel's
    // edge; the cell markers are drawn unclipped.
    const QRect frame(50, 50, J * w, J * h);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            // Grid points are found in ROI pixels first, so each marker sits on the pixel its wave
            // reads. At width 100 and zoom 7, column 3 is x = 15, drawn at 155.
            const int x = (j * w) / 20, y = (i * h) / 20;
            const int X = TruncD(double(x) * J) + 50, Y = TruncD(double(y) * J) + 50;
            p.save();
            p.setClipRect(frame, Qt::IntersectClip);
            p.setPen(QColor(255, 0, 0));
            p.drawPolyline(ThinPolyline(
                MultiWavePolyline(BlockWaveValues(doc, x, y, false), X, Y, cw, doc.m_info1.zero)));
            // If the partner's views are absent, its values are empty and the green line has no
            // points.
            if (merged) {
                p.setPen(QColor(0, 255, 0));
                p.drawPolyline(ThinPolyline(MultiWavePolyline(BlockWaveValues(doc, x, y, true), X,
                                                              Y, cw, doc.m_info1.zero)));
            }
            p.restore();
            p.setPen(QColor(0, 0, 255));
            p.drawRect(X - 1, Y - 1, 2, 2);
        }
    p.setPen(Qt::black);
    p.drawLine(40, 50, 40, 50 + J * h / 20);
    p.drawLine(50, 40, 50 + cw, 40);
    p.setFont(PanelViewFont());
    // The label gives the time one cell's width stands for: 200 frames at a sampling time of 0.5
    // read "100.00ms".
    const QFontMetrics fm(p.font());
    const QString t = QString::fromStdString(text::FormatC(
        "%.2fms", double(doc.m_info1.endFrame - doc.m_info1.startFrame) * g.samplingTime));
    p.drawText(QPoint(cw / 2 + 50 - fm.horizontalAdvance(t) / 2, 40 - fm.descent()), t);
}
