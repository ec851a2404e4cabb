// The numbers of the panel: tile grids, captions, colour-bar ticks and
// labels, the printed page.
#include "tilepanel/TilePanel.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <string>

TEST(TilePanelLayout, GridsOfLargeAndSmall)
{
    struct Case {
        const char* what;
        TileMode mode;
        int roi;
        double scale;
        int tw, nc, nr, gx, gy;
    };
    // The tile width is ROI x scale, as in 256 x 0.78125 = 200. The gaps share out what the tiles
    // leave of a 1024 x 760 panel, rounded down: for 100 Large (1024 - 4 x 200) / 5 gives 44 and
    // (760 - 3 x 200) / 4 gives 40.
    const Case cases[] = {
        {"100 Large", TILE_MODE_LARGE, 100, 2.0, 200, 4, 3, 44, 40},
        {"128 Large", TILE_MODE_LARGE, 128, 1.5625, 200, 4, 3, 44, 40},
        {"256 Large: smaller than the ROI", TILE_MODE_LARGE, 256, 0.78125, 200, 4, 3, 44, 40},
        {"100 Small", TILE_MODE_SMALL, 100, 1.0, 100, 9, 6, 12, 22},
        {"10 Small: scale 4", TILE_MODE_SMALL, 10, 4.0, 40, 22, 12, 6, 21},
    };
    // The ROI is square in each case, so the expected height is the width again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TileGrid g = TileGridFor(c.mode, c.roi, c.roi);
        EXPECT_DOUBLE_EQ(g.scale, c.scale);
        EXPECT_EQ(g.tw, c.tw);
        EXPECT_EQ(g.th, c.tw);
        EXPECT_EQ(g.nc, c.nc);
        EXPECT_EQ(g.nr, c.nr);
        EXPECT_EQ(g.gx, c.gx);
        EXPECT_EQ(g.gy, c.gy);
    }
    EXPECT_EQ(TileGridFor(TILE_MODE_SMALL, 10, 10).nc * TileGridFor(TILE_MODE_SMALL, 10, 10).nr,
              264);
}

TEST(TilePanelLayout, CaptionsTicksAndBarLabels)
{
    // The time is (frame - t0) x sampling time: (30 - 10) x 0.5 = 10.00, and a frame before t0
    // gives a negative time.
    EXPECT_EQ(TileCaption(30, 10, 0.5f), "30:10.00ms");
    EXPECT_EQ(TileCaption(3, 10, 0.5f), "3:-3.50ms");
    // A received t0 far from the frame does not wrap around.
    EXPECT_EQ(TileCaption(INT32_MAX, INT32_MIN, 1.0f), "2147483647:4294967295.00ms");
    // At height 256 the ticks lie 50 apart; other heights scale them by height / 256, rounded
    // down.
    const int ticks[5] = {228, 178, 128, 78, 28};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(ColorBarTickY(10, 256, j), 10 + ticks[j]);
    EXPECT_EQ(ColorBarTickY(0, 100, 0), 89);  // 22800 / 256

    RmInfoBlock info;
    info.imageGain = 50;
    const char* plain[5] = {"64", "32", "0", "-32", "-64"};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(ColorBarLabel(info, j), plain[j]);
    info.fmax = 1000;
    // With fmax set, the same levels become percentages of it: 64 x 100 / 1000 = 6.400.
    const char* percent[5] = {"6.400", "3.200", "0.000", "-3.200", "-6.400"};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(ColorBarLabel(info, j), percent[j]);
    info.imageGain = 0;  // no division by zero: no labels
    EXPECT_EQ(ColorBarLabel(info, 0), "");
}

TEST(TilePanelLayout, PrintedPagePlacement)
{
    // The width decides the scale in portrait: 4800 / 1024 = 4.6875, and 760 x 4.6875 = 3562.5 is
    // cut to 3562.
    const PrintPlacement portrait = PlacePrint(4800, 6600, 100);
    EXPECT_FALSE(portrait.landscape);
    EXPECT_DOUBLE_EQ(portrait.scale, 4.6875);
    EXPECT_EQ(portrait.width, 4800);
    EXPECT_EQ(portrait.height, 3562);
    EXPECT_EQ(portrait.left, 0);
    // Here the available height decides. Filling the width would need 760 x 6600 / 1024, about
    // 4898, which is more than 4500; the narrower picture is then centred.
    const PrintPlacement landscape = PlacePrint(6600, 4800, 100);
    EXPECT_TRUE(landscape.landscape);
    EXPECT_EQ(landscape.available, 4500);
    EXPECT_DOUBLE_EQ(landscape.scale, 4500.0 / 760);
    EXPECT_EQ(landscape.width, int(1024 * (4500.0 / 760)));
    EXPECT_EQ(landscape.left, (6600 - landscape.width) / 2);
}
