// The multi-beat APD map rendering and picture layout.
#include "analysis/activation/ApdMultiPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Maps {
    int W, H;
    std::vector<double> values;
    std::vector<std::int16_t> mask, back;
    Maps(int w, int h) : W(w), H(h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                values.push_back(100 + 10 * x + y);
        mask.assign(std::size_t(w * h), 1);
        back.assign(std::size_t(w * h), 1280);  // grey 20 with gain 10
    }
    ApdMultiMapInput Input(int zoom) const
    {
        ApdMultiMapInput in;
        in.values = values.data();
        in.mask = mask.data();
        in.background = back.data();
        in.W = W;
        in.H = H;
        in.zoom = zoom;
        in.hi = 256;
        in.lo = 0;
        in.colorMode = 0;  // grey 255 - index: the pixel tells the value
        in.monitorGain = 10;
        return in;
    }
};

// Grey byte at picture (x, y from the top).
int At(const DibBuffer& img, int x, int yTop) { return img.Pixel(x, img.Height() - 1 - yTop)[0]; }

TEST(ApdMultiPicture, ZoomOneMarginMaskAndValues)
{
    Maps m(4, 3);
    m.mask[1 * 4 + 1] = 0;
    m.values[1 * 4 + 2] = -1;  // a valid point without an APD
    DibBuffer img = RenderApdMultiMap(m.Input(1));
    ASSERT_EQ(img.Width(), 4);
    EXPECT_EQ(At(img, 0, 0), 255 - 100);
    EXPECT_EQ(At(img, 3, 2), 255 - 132);
    EXPECT_EQ(At(img, 1, 1), 20);  // mask 0: background
    EXPECT_EQ(At(img, 2, 1), 20);  // no value: background
    ApdMultiMapInput in = m.Input(1);
    in.radius = 1;
    img = RenderApdMultiMap(in);
    EXPECT_EQ(At(img, 0, 0), 20);
    EXPECT_EQ(At(img, 3, 1), 20);
    in.radius = 0;
    in.hi = in.lo = 105;  // zero width: index 0
    img = RenderApdMultiMap(in);
    EXPECT_EQ(At(img, 3, 2), 255);
    EXPECT_EQ(At(img, 0, 0), 255);  // zoom 1 does not test the colour minimum
}

TEST(ApdMultiPicture, ZoomTwoMixingAndFallbacks)
{
    Maps m(4, 4);
    const DibBuffer img = RenderApdMultiMap(m.Input(2));
    ASSERT_EQ(img.Width(), 8);
    auto atBottom = [&](int X, int Y) { return int(img.Pixel(X, Y)[0]); };
    // Bottom row: the first region row from the bottom (fallback row).
    EXPECT_EQ(atBottom(3, 0), 255 - 113);
    // Left column: the first region column (fallback column).
    EXPECT_EQ(atBottom(0, 3), 255 - 102);
    // Right and top edges: the point itself.
    EXPECT_EQ(atBottom(7, 7), 255 - 130);
    // Inside: bilinear, weight 1 toward the next column at fx = -1.
    EXPECT_EQ(atBottom(2, 5), 255 - 110);
    // The corner has no source: value 0, background 0.
    EXPECT_EQ(atBottom(0, 0), 255);
    ApdMultiMapInput in = m.Input(2);
    in.lo = 105;
    const DibBuffer low = RenderApdMultiMap(in);
    EXPECT_EQ(int(low.Pixel(0, 3)[0]), 20);  // below the colour minimum: background
}

TEST(ApdMultiPicture, LayoutTable)
{
    struct Case {
        int W, H, Z;
        QSize size;
    };
    const Case cases[] = {{50, 40, 2, QSize(370, 400)}, {50, 135, 2, QSize(370, 400)},
                          {50, 150, 2, QSize(370, 430)}, {64, 64, 4, QSize(682, 400)}, {64, 70, 4, QSize(682, 410)}};
    for (const Case& c : cases) {
        const ApdMultiPictureLayout l = ApdMultiPictureGeometry(c.W, c.H, c.Z);
        EXPECT_EQ(l.size, c.size) << c.W << " " << c.H;
        EXPECT_EQ(l.origin1, QPoint(10, 20));
        EXPECT_EQ(l.origin2, QPoint(c.W * c.Z + 80, 20));
        EXPECT_EQ(l.bar1, QPoint(c.W * c.Z + 30, 40));
        EXPECT_EQ(l.bar2, QPoint(2 * c.W * c.Z + 100, 40));
    }
}

}  // namespace
