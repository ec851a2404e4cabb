/*
 * Turns the multi-beat tables into a picture of two coloured maps with bars, limits and units. The
 * composer formats the limits first, because their text widths decide the layout and the layout
 * decides the image size. It then fills one input record and renders it twice, changing only the
 * values and the colour range between the mean and the SD. The renderer picks background grey or a
 * colour for each pixel, notes a colour band beside it, and draws contours from those bands at the
 * end.
 */
#include "analysis/activation/ApdMultiPicture.h"

#include "analysis/activation/MapColourBar.h"
#include "analysis/activation/ApdMulti.h"
#include "analysis/activation/ApdSingleFiles.h"
#include "analysis/activation/ApdSinglePicture.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "kernels/ContourLines.h"
#include "platform/TextFile.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int ColorIndex(double x, double hi, double lo)
{
    // The factor is 1/256, so lo to hi is cut into 256 steps: with lo 0 and hi 100 a value of 50
    // gives index 128. A value equal to hi gives 256 and is clamped to 255.
    const double q = (x - lo) / ((hi - lo) * 0.00390625);
    // A zero-width range gives index 0; nothing that is not finite becomes an integer.
    if (!std::isfinite(q))
        return 0;
    return int(std::clamp(std::trunc(q), 0.0, 255.0));
}

}  // namespace

DibBuffer RenderApdMultiMap(const ApdMultiMapInput& in)
{
    const int Z = std::clamp(in.zoom, 1, 4), W = in.W, H = in.H, Wz = W * Z, Hz = H * Z;
    DibBuffer img(Wz, Hz);
    if (W <= 0 || H <= 0 || !in.values)
        return img;
    // Background pixels are never written here, so for the contours they count as band 0, the same
    // as the lowest colours.
    std::vector<std::int32_t> level(std::size_t(Wz) * std::size_t(Hz), 0);  // top row first
    auto grey = [&](double b) {
        // The scale is held at 1 or more so the division cannot fail, and the product is 64-bit.
        // Background 100 with offset 0, gain 640 and scale 1 gives 100.
        const std::int64_t den = std::int64_t(std::max(in.valueScale, 1)) * 64;
        const std::int64_t g = ((std::int64_t(b) + in.monitorOffset) * in.monitorGain / den) / 10;
        return std::uint8_t(std::clamp<std::int64_t>(g, 0, 255));
    };
    auto put = [&](int X, int Y, bool back, double v, double b) {  // Y from the bottom
        std::uint8_t* px = img.Pixel(X, Y);
        if (back) {
            px[0] = px[1] = px[2] = grey(b);
            return;
        }
        const int u = ColorIndex(v, in.hi, in.lo);
        if (in.colorMode == 1 && in.palette) {
            const std::uint8_t* e = in.palette->Entry(u);
            px[0] = e[0], px[1] = e[1], px[2] = e[2];
        } else {
            px[0] = px[1] = px[2] = std::uint8_t(255 - u);
        }
        // The image counts rows from the bottom and the bands from the top, hence the flip.
        // Dividing by 43 makes six bands, 0 to 5, as 255 / 43 is 5.
        level[std::size_t(Hz - 1 - Y) * Wz + X] = u / 43;
    };
    // rb counts rows from the bottom, while the values and the background are stored with the top
    // row first.
    auto val = [&](int c, int rb) { return in.values[std::size_t(H - 1 - rb) * W + c]; };
    auto bg = [&](int c, int rb) -> double {
        return in.background ? in.background[std::size_t(H - 1 - rb) * W + c] : 0.0;
    };
    if (Z == 1) {
        const int r = std::max(in.radius, 0);
        for (int y = H - 1; y >= 0; --y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = std::size_t(y) * W + x;
                // A rim as wide as the radius shows background on all four sides, whatever its
                // values are.
                const bool edge = x < r || y < r || x > W - r - 1 || y > H - r - 1;
                const bool masked = in.mask && !in.mask[i];
                // A valid point without a value shows the background, as at
                // the larger zooms.
                put(x, H - 1 - y, edge || masked || in.values[i] < 0, in.values[i], bg(x, H - 1 - y));
            }
    } else {
        for (int Y = 0; Y < Hz; ++Y)
            for (int X = 0; X < Wz; ++X) {
                // Each target pixel is traced back to a source position measured from the centre.
                // With Z 2 and W 100, X 101 gives fx 0.5, so column 50 and its right neighbour
                // weigh half each.
                const float fx = float(X - Wz / 2) / float(Z), fy = float(Y - Hz / 2) / float(Z);
                // For zero and below, i is one less than the truncated value, so dx stays in 0 to
                // 1. At fx 0 this gives i -1 and dx 1, which puts the full weight on column W / 2.
                const int i = fx > 0 ? int(fx) : int(fx) - 1, j = fy > 0 ? int(fy) : int(fy) - 1;
                const double dx = double(fx) - i, dy = double(fy) - j;
                const int c = i + W / 2, rb = j + H / 2;
                double v = 0, b = 0;
                // Blending reads the next column and row too, so it stops one short of the far
                // edges; the branches below take a single value there.
                if (j >= -(H / 2) && j < H / 2 - 1 && i >= -(W / 2) && i < W / 2 - 1) {
                    v = (1 - dx) * (1 - dy) * val(c, rb) + dx * (1 - dy) * val(c + 1, rb) +
                        (1 - dx) * dy * val(c, rb + 1) + dx * dy * val(c + 1, rb + 1);
                    b = std::trunc((1 - dx) * (1 - dy) * bg(c, rb) + dx * (1 - dy) * bg(c + 1, rb) +
                                   (1 - dx) * dy * bg(c, rb + 1) + dx * dy * bg(c + 1, rb + 1));
                } else if (j >= -(H / 2) && j < H / 2 && i >= -(W / 2) && i < W / 2) {
                    v = val(c, rb);
                    b = bg(c, rb);
                } else if (j == -(H / 2) - 1 && c >= 0 && c < W && rb + 1 >= 0 && rb + 1 < H) {
                    v = val(c, rb + 1);
                    b = bg(c, rb + 1);
                } else if (i == -(W / 2) - 1 && c + 1 >= 0 && c + 1 < W && rb >= 0 && rb < H) {
                    v = val(c + 1, rb);
                    b = bg(c + 1, rb);
                }
                // The mask is not read at these zooms. A blend with a neighbour's -1 may drop
                // under 0 or under lo, and the pixel then shows background.
                put(X, Y, v < 0 || v < in.lo, v, b);
            }
    }
    // This has to follow the pixel loops, since the lines are found from the finished bands and
    // painted black over the colours.
    if (in.contourLines)
        DrawContourLines(level.data(), Wz, Hz, [&](int x, int y) {
            std::uint8_t* px = img.Pixel(x, Hz - 1 - y);
            px[0] = px[1] = px[2] = 0;
        });
    return img;
}

ApdMultiPictureLayout ApdMultiPictureGeometry(int W, int H, int zoom, int meanOverflow, int sdOverflow)
{
    const int Wz = W * zoom, Hz = H * zoom;
    ApdMultiPictureLayout l;
    // Two 100 x 100 maps at zoom 1 without overflow give 370 x 400; at zoom 3 they give 770 x 430.
    l.size = QSize(Wz * 2 + 170 + meanOverflow + sdOverflow, Hz < 270 ? 400 : Hz + 130);
    l.origin1 = QPoint(10, 20);
    // The 80 is the left margin 10, a gap of 10, the bar's 10 and 50 for its labels. The composer
    // places the bar and labels by the same sums, so both must change together.
    l.origin2 = QPoint(Wz + 80 + meanOverflow, 20);
    l.bar1 = QPoint(Wz + 30, 40);
    l.bar2 = QPoint(2 * Wz + 100 + meanOverflow, 40);
    return l;
}

TwoMapLabelOverflow TwoMapLabelRoom(const QFont& font, const std::string& meanUpper, const std::string& meanLower,
                                    const std::string& sdUpper, const std::string& sdLower)
{
    return {BarLabelOverflow(font, {meanUpper, meanLower, "msec"}, 50), BarLabelOverflow(font, {sdUpper, sdLower}, 70)};
}

ApdMultiPicture ComposeApdMultiPicture(const CRmData& d, const ApdMultiTables& t, const ColorTable& palette,
                                       int zoom, int colorMode, bool contourLines)
{
    ApdMultiPicture out;
    const int Z = std::clamp(zoom, 1, 4), W = t.W, H = t.H, Wz = W * Z;
    const double dt = d.m_geometry.samplingTime;
    QFont label("Microsoft Sans Serif");
    label.setPixelSize(16);
    const std::string upper[2] = {text::FormatC("%.2f", dt * t.meanRangeMax), text::FormatC("%.2f", dt * t.sdRangeMax)};
    const std::string lower[2] = {text::FormatC("%.2f", dt * t.meanRangeMin), text::FormatC("%.2f", dt * t.sdRangeMin)};
    const TwoMapLabelOverflow overflow = TwoMapLabelRoom(label, upper[0], lower[0], upper[1], lower[1]);
    out.layout = ApdMultiPictureGeometry(W, H, Z, overflow.mean, overflow.sd);
    out.image = imagefile::NewImage(out.layout.size, QImage::Format_RGB32);
    out.image.fill(Qt::white);
    if (W <= 0 || H <= 0)
        return out;
    const std::vector<std::int16_t> back = RegionBackground(d);
    std::vector<double> mean(std::size_t(W) * H), sd(std::size_t(W) * H);
    // The slots after the first W * H hold no map point, so the loop runs over the map's size and
    // not over perSlot.
    for (std::size_t i = 0; i < mean.size(); ++i) {
        mean[i] = t.perSlot[i].mean;
        sd[i] = t.perSlot[i].sd;
    }
    ApdMultiMapInput in;
    // The record only points at these arrays, so they must stay alive until both maps are
    // rendered.
    in.mask = t.validMask.data();
    in.background = back.data();
    in.W = W;
    in.H = H;
    in.zoom = Z;
    in.radius = d.m_info.spatialRadius;
    in.colorMode = colorMode;
    in.palette = &palette;
    in.monitorOffset = d.m_info.monitorOffset;
    in.monitorGain = d.m_info.monitorGain;
    in.valueScale = d.m_geometry.valueScale;
    in.contourLines = contourLines;
    DibBuffer bar;
    RenderMapColourBar(colorMode == 1, palette, bar);
    const QImage barImage = bar.ToQImage().scaled(10, 256);
    QPainter p(&out.image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(Qt::black);
    QFont small("Microsoft Sans Serif");
    small.setPixelSize(12);
    auto text = [&](QPoint at, const std::string& s) {
        p.drawText(QRect(at, QSize(1000, 40)), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(s));
    };
    for (int k = 0; k < 2; ++k) {
        in.values = k == 0 ? mean.data() : sd.data();
        in.hi = k == 0 ? t.meanRangeMax : t.sdRangeMax;
        in.lo = k == 0 ? t.meanRangeMin : t.sdRangeMin;
        const int x0 = k == 0 ? out.layout.origin1.x() : out.layout.origin2.x();  // map
        const int bx = x0 + Wz + 10;                                                  // bar
        p.setFont(small);
        // A title wider than its map's block is narrowed to end before the
        // next title or the picture's edge.
        const int titleRight = k == 0 ? out.layout.origin2.x() - 4 : out.image.width() - 2;
        const int titleX = k == 0 ? 20 : x0;
        DrawTextInRoom(p, titleX, QFontMetrics(small).ascent(),
                       QString(k == 0 ? "APD Map(Mean)" : "APD Map(Standard Deviation)"), titleX, titleRight);
        p.drawImage(QPoint(x0, 20), RenderApdMultiMap(in).ToQImage());
        p.drawImage(QPoint(bx, 20), barImage);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(bx, 20, 10, 256).adjusted(0, 0, -1, -1));
        p.setFont(label);
        text(QPoint(bx + 10, 20), upper[k]);
        text(QPoint(bx + 10, 270), lower[k]);
        if (k == 0)
            text(QPoint(bx + 10, 285), "msec");
        if (contourLines)
            for (int y : {233, 190, 147, 104, 61})
                p.drawLine(bx - 5, y, bx + 9, y);
    }
    return out;
}
