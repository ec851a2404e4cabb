#include "data/ImageZoom.h"

#include <gtest/gtest.h>

namespace {

// Image to screen and back for magnifying, shrinking and zero zooms; a zoom
// of 0 maps as 1; divisions truncate toward zero.
TEST(ImageZoom, MapsBothWaysAndZeroCountsAsOne)
{
    struct Case {
        int zoom, v, screen, image;
        double scale;
    };
    const Case cases[] = {
        {1, 7, 7, 7, 1.0},     {3, 7, 21, 2, 3.0},     {-2, 7, 3, 14, 0.5},
        {-4, 9, 2, 36, 0.25},  {0, 7, 7, 7, 1.0},      {2, -5, -10, -2, 2.0},
        {-2, -5, -2, -10, 0.5}, {0, -3, -3, -3, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(imagezoom::ToScreen(c.v, c.zoom), c.screen);
        EXPECT_EQ(imagezoom::ToImage(c.v, c.zoom), c.image);
        EXPECT_DOUBLE_EQ(imagezoom::Scale(c.zoom), c.scale);
        EXPECT_EQ(imagezoom::ToScreen(QPoint(c.v, 1), c.zoom),
                  QPoint(c.screen, imagezoom::ToScreen(1, c.zoom)));
        EXPECT_EQ(imagezoom::ToImage(QPoint(1, c.v), c.zoom),
                  QPoint(imagezoom::ToImage(1, c.zoom), c.image));
    }
    // A pixel's screen offset maps back to the pixel at every zoom it can
    // be shown at without loss.
    for (int zoom : {0, 1, 2, 3, 4})
        for (int v = 0; v < 20; ++v)
            EXPECT_EQ(imagezoom::ToImage(imagezoom::ToScreen(v, zoom), zoom), v) << zoom;
}

}  // namespace
