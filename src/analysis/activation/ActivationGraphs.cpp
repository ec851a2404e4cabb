/*
 * Turns activation results into pixel geometry: the colour bar and its pasting onto a picture, the
 * polyline of a stripe profile and the points of the pixel counts per step. The functions share no
 * state; the one hand-over is the ActivationColorBar, whose position and pixels
 * ComposeActivationPicture copies. Positions count rows from the top while DibBuffer counts them
 * from the bottom, so rows are flipped where the two meet. Both graphs use an axis at y = 160 that
 * starts at x = 60.
 */
#include "analysis/activation/ActivationGraphs.h"

#include "analysis/activation/ActivationStripe.h"
#include "analysis/activation/MapColourBar.h"

#include <algorithm>
#include <cmath>

namespace {

void SetLevel(std::uint8_t* px, int level, int colorMode, const ColorTable& palette)
{
    PutMapColour(px, level, colorMode != 0, palette);
}

}  // namespace

ActivationColorBar MakeActivationColorBar(int dispW, int dispH, bool vertical, int colorMode,
                                          const ColorTable& palette)
{
    ActivationColorBar b;
    if (dispW <= 0 || dispH <= 0)
        return b;
    if (!vertical) {
        if (dispW < 256) {
            // The width is rounded down to a multiple of four: 103 gives 100 columns, with levels
            // from 0 to 99 * 255 / 100 = 252. Widths of 1 to 3 give no columns.
            const int n = 4 * (dispW / 4);
            b.sourceLength = n;
            b.bar = DibBuffer(n, 10);
            for (int i = 0; i < n; ++i)
                for (int row = 0; row < 10; ++row)
                    SetLevel(b.bar.Pixel(i, row), i * 255 / std::max(n, 1), colorMode, palette);
            b.frameTo = QPoint(n, dispH);
        } else {
            DibBuffer src(256, 10);
            for (int i = 0; i < 256; ++i)
                for (int row = 0; row < 10; ++row)
                    SetLevel(src.Pixel(i, row), i, colorMode, palette);
            b.sourceLength = 256;
            b.bar = src.StretchNearest(dispW, 10);
            b.frameTo = QPoint(dispW, dispH);
        }
        b.at = QPoint(0, dispH - 10);
        b.frameFrom = QPoint(0, dispH - 10);
        return b;
    }
    if (dispH < 256) {
        b.sourceLength = dispH;
        b.bar = DibBuffer(10, dispH);
        for (int i = 0; i < dispH; ++i)  // DIB row i is row i from the bottom
            for (int x = 0; x < 10; ++x)
                SetLevel(b.bar.Pixel(x, i), i * 255 / dispH, colorMode, palette);
    } else {
        DibBuffer src(10, 256);
        for (int i = 0; i < 256; ++i)
            for (int x = 0; x < 10; ++x)
                SetLevel(src.Pixel(x, i), i, colorMode, palette);
        b.sourceLength = 256;
        b.bar = src.StretchNearest(10, dispH);
    }
    b.at = QPoint(dispW - 10, 0);
    b.frameFrom = QPoint(dispW - 10, 0);
    b.frameTo = QPoint(dispW, dispH);
    return b;
}

DibBuffer ComposeActivationPicture(const DibBuffer& picture, const ActivationColorBar* bar)
{
    DibBuffer out = picture;
    if (!bar || bar->bar.Empty())
        return out;
    const int H = out.Height();
    for (int y = 0; y < bar->bar.Height(); ++y) {
        // Top-down row on the picture.
        const int py = bar->at.y() + y;
        // A picture less than 10 pixels high puts the bar's top above it (at.y is negative), so
        // bar pixels outside are skipped.
        if (py < 0 || py >= H)
            continue;
        for (int x = 0; x < bar->bar.Width(); ++x) {
            const int px = bar->at.x() + x;
            if (px < 0 || px >= out.Width())
                continue;
            const std::uint8_t* s = bar->bar.Pixel(x, bar->bar.Height() - 1 - y);
            std::uint8_t* d = out.Pixel(px, H - 1 - py);
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    }
    return out;
}

StripeGraph MakeStripeGraph(const ActivationStripe& s)
{
    StripeGraph g;
    if (s.points.empty())
        return g;
    const int span = s.maxFrame - s.minFrame;
    const double a = span > 0 ? 150.0 / span : 0.0;
    const double w = s.length > 0 ? 330.0 / s.length : 0.0;
    // Frames 10 to 40 give a = 5, so frame 25 lies at 160 - 75 = 85; an entry of -1 (no
    // activation) stays on the axis.
    auto yOf = [&](std::int32_t e) {
        return e == -1 ? 160 : 160 - int(std::trunc((e - s.minFrame) * a));
    };
    // The profile is read with the index of the points, so it must hold at least as many entries.
    QPoint cur(60, yOf(s.profile[0]));
    g.first = cur;
    bool curve = true;
    const QPoint p0 = s.points.front();
    for (std::size_t i = 1; i < s.points.size(); ++i) {
        const double dx = s.points[i].x() - p0.x(), dy = s.points[i].y() - p0.y();
        const int x = 60 + int(std::trunc(std::sqrt(dx * dx + dy * dy) * w));
        const std::int32_t e = s.profile[i];
        // The first -1 after the start or after an activated point still gets the curve pen;
        // further ones in a row get the black pen until a point is activated again.
        if (e == -1) {
            const QPoint to(x, 160);
            g.segments.push_back({cur, to, curve});
            cur = to;
            curve = false;
        } else {
            curve = true;
            const QPoint to(x, yOf(e));
            g.segments.push_back({cur, to, true});
            cur = to;
        }
    }
    g.last = cur;
    return g;
}

PixelCountGraph MakePixelCountGraph(const std::vector<std::int32_t>& counts, bool inverse)
{
    PixelCountGraph g;
    const int n = int(counts.size());
    for (std::int32_t c : counts)
        g.peak = std::max(g.peak, c);
    if (n == 0)
        return g;
    const double dx = n > 1 ? 330.0 / (n - 1) : 0.0;
    g.width = n > 1 ? int(std::trunc((n - 1) * dx + 0.5)) : 330;
    for (int k = 0; k < n; ++k) {
        // Without inverse the counts run from the last step back to the first, so the index is
        // mirrored. The 64-bit c keeps c * 150 from overflowing: with a peak of 200, a count of 50
        // gives 160 - 37 = 123.
        const std::int64_t c = inverse ? counts[std::size_t(k)] : counts[std::size_t(n - 1 - k)];
        const int y = g.peak > 0 ? 160 - int(c * 150 / g.peak) : 160;
        g.points.emplace_back(int(std::trunc(k * dx + 60.0)), y);
    }
    return g;
}
