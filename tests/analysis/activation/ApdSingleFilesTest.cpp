// Single-beat APD map picture pieces and the maps CSV.
#include "ActivationFixture.h"

#include "analysis/activation/ApdSingle.h"
#include "analysis/activation/ApdSingleFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The index is the value's place between min and max scaled to 0..255 and rounded to nearest: 15
// in 10..20 gives 127.5, so 128, and 19.99 gives 254.7, so 255. Values below min stay at 0, and a
// range of zero width gives 0 even for 99, so nothing divides by zero.
TEST(ApdSingleFiles, ColourIndexTable)
{
    struct Case {
        double v;
        int max, min, want;
    };
    for (Case c : {Case{10, 10, 10, 0}, Case{99, 10, 10, 0}, Case{20, 20, 10, 255},
                   Case{5, 20, 10, 0}, Case{15, 20, 10, 128}, Case{10, 20, 10, 0},
                   Case{19.99, 20, 10, 255}, Case{12, 20, 10, 51}})
        EXPECT_EQ(ApdColorIndex(c.v, c.max, c.min), c.want) << c.v << " in " << c.min << ".." << c.max;
}

TEST(ApdSingleFiles, PictureLayout)
{
    // Stacked maps are 256 pixels wide and high here, and each starts 306 below the one before:
    // 20, 326, 632. The bar stands 20 right of its map's edge (10 + 256 + 20 = 286) and 20 below
    // its top.
    const ApdPictureLayout v = ApdPictureGeometry(128, 128, 2, true);
    EXPECT_EQ(v.size, QSize(506, 978));
    EXPECT_EQ(v.mapOrigins[0], QPoint(10, 20));
    EXPECT_EQ(v.mapOrigins[1], QPoint(10, 326));
    EXPECT_EQ(v.mapOrigins[2], QPoint(10, 632));
    EXPECT_EQ(v.barAnchors[1], QPoint(286, 346));
    // Side by side, the maps step by their width plus 70, so the third starts at 2 * 150 + 10 =
    // 310.
    const ApdPictureLayout h = ApdPictureGeometry(80, 100, 1, false);
    EXPECT_EQ(h.size, QSize(480, 400));
    EXPECT_EQ(h.mapOrigins[2], QPoint(2 * 80 + 150, 20));
    // A map 300 pixels high needs more than the 400 that the 100 pixel map above was given.
    EXPECT_EQ(ApdPictureGeometry(80, 150, 2, false).size, QSize(720, 430));
}

TEST(ApdSingleFiles, MapImageZoomOneAndThree)
{
    // Red carries the index while green and blue stay constant, so byte 2 of a pixel reads back
    // the colour index.
    ColorTable pal;
    for (int i = 0; i < 256; ++i)
        pal.SetRgb(i, std::uint8_t(i), 1, 2);
    // 3 x 2: values 10 .. 20, one without a value.
    const std::vector<std::int32_t> map{10, 20, -1, 15, 12, 11};
    const std::vector<std::int16_t> back(6, 1280);
    // The input only points at the map, palette and background, so they must outlive each render.
    // It is also reused below: a changed field stays in force for later renders.
    ApdMapImageInput in;
    in.map = map.data();
    in.W = 3;
    in.H = 2;
    in.colorMax = 20;
    in.colorMin = 10;
    in.dataMin = 10;
    in.palette = &pal;
    in.background = back.data();
    in.monitorGain = 10;
    DibBuffer img = RenderApdMapImage(in);
    ASSERT_EQ(img.Width(), 3);
    // Map row 0 is the top of the picture (DIB row 1).
    EXPECT_EQ(img.Pixel(0, 1)[2], 0);    // 10: index 0
    EXPECT_EQ(img.Pixel(1, 1)[2], 255);  // 20: index 255
    EXPECT_EQ(img.Pixel(2, 1)[0], 20);   // no value: background grey 20
    // Equal blue and red bytes show plain grey; a palette colour would have blue 2.
    EXPECT_EQ(img.Pixel(2, 1)[2], 20);
    EXPECT_EQ(img.Pixel(0, 0)[2], 128);  // 15
    // Grey mode: high values dark.
    in.colorMode = 0;
    EXPECT_EQ(RenderApdMapImage(in).Pixel(1, 1)[0], 0);
    // An averaging radius of 1 leaves every pixel of this region on the edge.
    in.radius = 1;
    EXPECT_EQ(RenderApdMapImage(in).Pixel(1, 1)[0], 20);
    // Zoom 3 on an odd width: 9 pixels a row, rows padded to 28 bytes.
    in.radius = 0;
    in.zoom = 3;
    const DibBuffer z3 = RenderApdMapImage(in);
    EXPECT_EQ(z3.Width(), 9);
    EXPECT_EQ(z3.Height(), 6);
    // 9 pixels of 3 bytes make 27, rounded up to a multiple of 4.
    EXPECT_EQ(z3.Stride(), 28u);
}

TEST(ApdSingleFiles, MapsCsvLines)
{
    testenv::ScopedDataRoot root;
    auto d = actfix::Make(3, 2, 10, [](int, int, int) { return 0; });
    d->m_info.startFrame = 2;
    d->m_info.endFrame = 8;
    d->m_geometry.samplingTime = 0.5f;
    ApdSingleTables t;
    t.Allocate(*d);
    // No maps are computed: this one value is set by hand, and the other entries keep the -1 from
    // Allocate.
    t.apd[t.Index(1, 0)] = 17;
    ApdSingleSettings s;
    s.repolPercent = 90;
    std::vector<std::string> lines = ApdMapsCsvLines(*d, t, s);
    // Six header lines, then three maps of one title and two rows each, which puts the APD title
    // at 6 + 2 * 3 = 12.
    ASSERT_EQ(lines.size(), 6u + 3u * 3u);
    EXPECT_EQ(lines[0], "heart");
    EXPECT_EQ(lines[1], "start frm, 2, 1.00(msec) ");
    EXPECT_EQ(lines[2], "end frm, 8, 4.00(msec) ");
    EXPECT_EQ(lines[3], "BaseLine setting, Auto");
    EXPECT_EQ(lines[4], "Activation Time mode, maximal amplitude");
    EXPECT_EQ(lines[5], "Repolarization Time(%), 90%");
    EXPECT_EQ(lines[6], "Activation Time(frm)");
    EXPECT_EQ(lines[12], "APD Time(frm)");
    EXPECT_EQ(lines[13], "-1,17,-1,");
    EXPECT_EQ(lines[14], "-1,-1,-1,");
    s.manualBaseline = true;
    s.baselineMean = true;
    // The range is set in frames but printed as time: 4 and 6 at 0.5 ms give 2.00 and 3.00.
    s.baselineStart = 4;
    s.baselineEnd = 6;
    s.activationMode = kApdHalfDvdt;
    lines = ApdMapsCsvLines(*d, t, s);
    EXPECT_EQ(lines[3], "BaseLine setting, Range(2.00-3.00)Mean");
    EXPECT_EQ(lines[4], "Activation Time mode, half-maximal dV/dt");
}

}  // namespace
