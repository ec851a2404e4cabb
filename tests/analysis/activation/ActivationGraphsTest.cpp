// Colour bar, stripe graph and pixel-count graph geometry.
#include "analysis/activation/ActivationGraphs.h"
#include "analysis/activation/ActivationStripe.h"

#include <gtest/gtest.h>

namespace {

ColorTable Ramp()
{
    ColorTable t;
    for (int i = 0; i < 256; ++i)
        t.SetRgb(i, std::uint8_t(i), 0, std::uint8_t(255 - i));
    return t;
}

TEST(ActivationGraphs, ColorBarSizesAndLevels)
{
    const ColorTable pal = Ramp();
    struct Case {
        int W, H;
        bool vertical;
        int sourceLength, barW, barH;
        QPoint at;
    };
    for (const Case& c : {Case{300, 300, true, 256, 10, 300, {290, 0}},
                          Case{300, 200, true, 200, 10, 200, {290, 0}},
                          Case{203, 50, false, 200, 200, 10, {0, 40}},
                          Case{512, 50, false, 256, 512, 10, {0, 40}}}) {
        const ActivationColorBar b = MakeActivationColorBar(c.W, c.H, c.vertical, 1, pal);
        EXPECT_EQ(b.sourceLength, c.sourceLength) << c.W << "x" << c.H;
        EXPECT_EQ(b.bar.Width(), c.barW);
        EXPECT_EQ(b.bar.Height(), c.barH);
        EXPECT_EQ(b.at, c.at);
    }
    // Vertical, 200 rows unscaled: row i from the bottom has level i * 255 / 200.
    const ActivationColorBar v = MakeActivationColorBar(300, 200, true, 1, pal);
    for (int i : {0, 1, 100, 199})
        EXPECT_EQ(v.bar.Pixel(3, i)[2], pal.Red(i * 255 / 200)) << i;
    // 300 rows: 256 levels stretched, level 0 at the bottom and 255 at the top.
    const ActivationColorBar s = MakeActivationColorBar(300, 300, true, 0, pal);
    EXPECT_EQ(s.bar.Pixel(0, 0)[0], 255);    // mono: grey 255 - 0
    EXPECT_EQ(s.bar.Pixel(0, 299)[0], 0);    // grey 255 - 255
    // Horizontal under 256: n = 4 * trunc(W / 4) columns, level i * 255 / n.
    const ActivationColorBar h = MakeActivationColorBar(203, 50, false, 1, pal);
    EXPECT_EQ(h.frameTo, QPoint(200, 50));
    EXPECT_EQ(h.bar.Pixel(199, 0)[2], pal.Red(199 * 255 / 200));
    // Composed onto the picture at the bottom edge.
    DibBuffer pic(203, 50);
    const DibBuffer out = ComposeActivationPicture(pic, &h);
    EXPECT_EQ(out.Pixel(199, 0)[2], pal.Red(199 * 255 / 200));  // bottom row
    EXPECT_EQ(out.Pixel(199, 10)[2], 0);                         // above the bar
    EXPECT_EQ(out.Pixel(201, 0)[2], 0);                          // right of it
}

TEST(ActivationGraphs, StripeGraphPointsAndPens)
{
    ActivationStripe s;
    s.points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    s.profile = {10, -1, 16, 13};
    s.length = 3;
    s.maxFrame = 16;
    s.minFrame = 10;
    const StripeGraph g = MakeStripeGraph(s);
    EXPECT_EQ(g.first, QPoint(60, 160));
    ASSERT_EQ(g.segments.size(), 3u);
    // -1: a line to the axis with the pen in use, then black.
    EXPECT_EQ(g.segments[0].to, QPoint(170, 160));
    EXPECT_TRUE(g.segments[0].curvePen);
    EXPECT_EQ(g.segments[1].to, QPoint(280, 10));  // 160 - 6 * 25
    EXPECT_TRUE(g.segments[1].curvePen);
    EXPECT_EQ(g.segments[2].to, QPoint(390, 85));
    EXPECT_EQ(g.last, QPoint(390, 85));
    // A -1 after a -1 draws in black.
    s.profile = {10, -1, -1, 13};
    EXPECT_FALSE(MakeStripeGraph(s).segments[1].curvePen);
    // All points on one frame: on the axis; a one-point stripe: boxes at x = 60.
    s.profile = {12, 12, 12, 12};
    s.maxFrame = s.minFrame = 12;
    for (const GraphSegment& seg : MakeStripeGraph(s).segments)
        EXPECT_EQ(seg.to.y(), 160);
    ActivationStripe one;
    one.points = {{4, 4}};
    one.profile = {7};
    one.maxFrame = one.minFrame = 7;
    const StripeGraph g1 = MakeStripeGraph(one);
    EXPECT_TRUE(g1.segments.empty());
    EXPECT_EQ(g1.first, QPoint(60, 160));
    EXPECT_EQ(g1.last, QPoint(60, 160));
}

TEST(ActivationGraphs, PixelCountGraph)
{
    // Normal order holds the last step first; the graph starts with the start frame.
    const PixelCountGraph g = MakePixelCountGraph({30, 15, 0}, false);
    EXPECT_EQ(g.peak, 30);
    EXPECT_EQ(g.width, 330);
    EXPECT_EQ(g.points, (std::vector<QPoint>{{60, 160}, {225, 85}, {390, 10}}));
    const PixelCountGraph inv = MakePixelCountGraph({30, 15, 0}, true);
    EXPECT_EQ(inv.points, (std::vector<QPoint>{{60, 10}, {225, 85}, {390, 160}}));
    // Guards: one step is one point; all zero counts lie on the axis; none draws nothing.
    EXPECT_EQ(MakePixelCountGraph({5}, false).points, (std::vector<QPoint>{{60, 10}}));
    EXPECT_EQ(MakePixelCountGraph({0, 0}, true).points, (std::vector<QPoint>{{60, 160}, {390, 160}}));
    EXPECT_TRUE(MakePixelCountGraph({}, true).points.empty());
    // 7 steps: x = trunc(k * 55 + 60).
    EXPECT_EQ(MakePixelCountGraph(std::vector<std::int32_t>(7, 1), true).points[6], QPoint(390, 10));
}

}  // namespace
