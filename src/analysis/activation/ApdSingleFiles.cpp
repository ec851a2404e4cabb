/*
 * Turns the single-beat APD tables into pixels, picture positions and CSV text. RenderApdMapImage
 * colours one map at a time: points with a value go through ApdColorIndex, the others show the
 * grey background, and the same colour indices, grouped into levels, feed the contour lines.
 * ApdPictureGeometry works from sizes alone, so its positions must agree with the code that draws
 * the bars and labels. ApdMapsCsvLines writes the frame tables directly, without the colour
 * ranges.
 */
#include "analysis/activation/ApdSingleFiles.h"

#include "analysis/activation/ApdSingle.h"
#include "kernels/ContourLines.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

int ApdColorIndex(double v, int colorMax, int colorMin)
{
    if (colorMax == colorMin)
        return 0;
    // Taking colorMax as double first keeps the difference of two distant limits from overflowing
    // int. With limits 100 and 612 one index spans 2 frames, so v = 301 gives 100.5 and index 100.
    const double q = (v - colorMin) / ((double(colorMax) - colorMin) * 0.00390625);
    if (!std::isfinite(q))
        return 0;
    // Clamped while still a double, because converting a quotient beyond the int range would be
    // undefined.
    return int(std::clamp(std::trunc(q), 0.0, 255.0));
}

DibBuffer RenderApdMapImage(const ApdMapImageInput& in)
{
    const int z = std::clamp(in.zoom, 1, 4);
    const int W = in.W, H = in.H, Wz = W * z, Hz = H * z;
    DibBuffer img(Wz, Hz);
    if (W <= 0 || H <= 0 || !in.map)
        return img;
    std::vector<std::int32_t> level(std::size_t(Wz) * std::size_t(Hz), 0);  // top row first
    auto grey = [&](double b) {
        const std::int64_t bi = std::int64_t(std::trunc(b));
        const std::int64_t den = std::int64_t(in.valueScale) * 64;
        // The two divisions truncate one after the other. With b = 1000, offset 0, gain 64 and
        // scale 1 this is 64000 / 64 / 10 = 100.
        const std::int64_t g = den == 0 ? 0 : ((bi + in.monitorOffset) * in.monitorGain) / den / 10;
        return std::uint8_t(std::clamp<std::int64_t>(g, 0, 255));
    };
    auto put = [&](int x, int yTop, bool valid, double v, double b) {
        std::uint8_t* px = img.Pixel(x, Hz - 1 - yTop);
        if (!valid) {
            px[0] = px[1] = px[2] = grey(b);
            return;
        }
        const int idx = ApdColorIndex(v, in.colorMax, in.colorMin);
        if (in.colorMode == 1 && in.palette) {
            const std::uint8_t* e = in.palette->Entry(idx);
            px[0] = e[0], px[1] = e[1], px[2] = e[2];
        } else {
            px[0] = px[1] = px[2] = std::uint8_t(255 - idx);
        }
        // Indices 0 .. 255 fall into levels 0 .. 5, 43 indices to a level and 41 in the last.
        // Points without a value returned above and keep level 0.
        level[std::size_t(yTop) * Wz + x] = idx / 43;
    };
    auto back = [&](int x, int y) -> double {
        return in.background ? in.background[std::size_t(y) * W + x] : 0.0;
    };
    if (z == 1) {
        const int r = in.radius;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::int32_t v = in.map[std::size_t(y) * W + x];
                const bool edge = x < r || y < r || x >= W - r || y >= H - r;
                put(x, y, !edge && v >= 0, v, back(x, y));
            }
    } else {
        // Neighbours past the border repeat the border pixel; at the right edge the blend asks for
        // column W.
        auto at = [&](const auto& get, int r0, int c0) {
            return double(get(std::clamp(c0, 0, W - 1), std::clamp(r0, 0, H - 1)));
        };
        auto mapAt = [&](int x, int y) { return in.map[std::size_t(y) * W + x]; };
        for (int i = 0; i < Hz; ++i) {          // row from the bottom
            for (int c = 0; c < Wz; ++c) {
                // Positions count from the centre, so the left and lower halves are negative and
                // need floor, not truncation. For W = 100 and zoom 2, c = 1 gives fx = -49.5, ix =
                // -50 and tx = 0.5: halfway between columns 0 and 1.
                const float fx = float(c - Wz / 2) / float(z);
                const float fy = float(i - Hz / 2) / float(z);
                const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                const double tx = double(fx - float(ix)), ty = double(fy - float(iy));
                // Map rows run downward while fy grows upward, so the neighbour in the direction
                // of ty is r0 - 1.
                const int c0 = W / 2 + ix, r0 = H - 1 - H / 2 - iy;
                auto mix = [&](const auto& get) {
                    return ((1 - tx) * at(get, r0, c0) + tx * at(get, r0, c0 + 1)) * (1 - ty) +
                           ((1 - tx) * at(get, r0 - 1, c0) + tx * at(get, r0 - 1, c0 + 1)) * ty;
                };
                // A neighbour of -1 pulls the blend down: 100 and -1 at equal weights give 49.5,
                // cut to 49, which shows background when dataMin is 60.
                const double v = std::trunc(mix(mapAt));
                const double b = mix(back);
                put(c, Hz - 1 - i, v >= in.dataMin, v, b);
            }
        }
    }
    // Needs the finished level table, and its black must come after the map's pixels.
    if (in.contourLines)
        DrawContourLines(level.data(), Wz, Hz, [&](int x, int y) {
            std::uint8_t* px = img.Pixel(x, Hz - 1 - y);
            px[0] = px[1] = px[2] = 0;
        });
    return img;
}

ApdPictureLayout ApdPictureGeometry(int W, int H, int zoom, bool vertical, std::array<int, 3> overflow)
{
    ApdPictureLayout l;
    const int Wz = W * zoom, Hz = H * zoom;
    std::array<QPoint, 3> block;
    if (!vertical) {
        const int o0 = overflow[0], o1 = overflow[1], o2 = overflow[2];
        // The height has no jump at 270, as 270 + 130 is also 400. For Wz = 100 without overflow
        // the blocks start at x 0, 170 and 340 in a width of 540.
        l.size = QSize(3 * Wz + 240 + o0 + o1 + o2, Hz < 270 ? 400 : Hz + 130);
        block = {QPoint(0, 20), QPoint(Wz + 70 + o0, 20), QPoint(2 * Wz + 140 + o0 + o1, 20)};
    } else {
        // At least 300 per block, because the colour bar takes 256 rows and its unit label starts
        // at 265, however low the map is.
        const int h = std::max(Hz + 50, 300);
        l.size = QSize(Wz + 250 + *std::max_element(overflow.begin(), overflow.end()), 3 * h + 60);
        block = {QPoint(0, 20), QPoint(0, h + 20), QPoint(0, 2 * h + 20)};
    }
    for (int k = 0; k < 3; ++k) {
        l.mapOrigins[std::size_t(k)] = block[std::size_t(k)] + QPoint(10, 0);
        l.barAnchors[std::size_t(k)] = block[std::size_t(k)] + QPoint(Wz + 30, 20);
    }
    return l;
}

std::vector<std::string> ApdMapsCsvLines(const CRmData& d, const ApdSingleTables& t,
                                         const ApdSingleSettings& s)
{
    const float dt = d.m_geometry.samplingTime;
    const int a = d.m_info.startFrame, e = d.m_info.endFrame;
    std::vector<std::string> lines{
        d.GetName(),
        text::FormatC("start frm, %d, %.2f(msec) ", a, double(float(a) * dt)),
        text::FormatC("end frm, %d, %.2f(msec) ", e, double(float(e) * dt)),
    };
    if (!s.manualBaseline)
        lines.push_back("BaseLine setting, Auto");
    else
        lines.push_back(text::FormatC("BaseLine setting, Range(%.2f-%.2f)",
                                      double(float(s.baselineStart) * dt),
                                      double(float(s.baselineEnd) * dt)) +
                        (s.baselineMean ? "Mean" : "Min"));
    static const char* rules[4] = {"maximal dV/dt", "half-maximal amplitude", "maximal amplitude",
                                   "half-maximal dV/dt"};
    // The names follow the order of ApdActivationRule; a mode outside 1 .. 4 takes the nearest
    // name instead of reading past the array.
    lines.push_back(std::string("Activation Time mode, ") +
                    rules[std::clamp(s.activationMode, 1, 4) - 1]);
    lines.push_back(text::FormatC("Repolarization Time(%%), %d%%", s.repolPercent));
    // Values are raw frames, -1 included, and the comma after each one also ends the row.
    auto block = [&](const char* title, const std::vector<std::int32_t>& m) {
        lines.emplace_back(title);
        for (int y = 0; y < t.H; ++y) {
            std::string row;
            for (int x = 0; x < t.W; ++x)
                row += text::FormatC("%d,", m[t.Index(x, y)]);
            lines.push_back(std::move(row));
        }
    };
    block("Activation Time(frm)", t.activation);
    block("Repolarization Time(frm)", t.repol);
    block("APD Time(frm)", t.apd);
    return lines;
}
