// The stripe cores: the setup record, the path walk and markers, the velocity
// read-out and frame bars, the profile pixels and width, the relief arrays
// and spin limits, and the view matrices. The setup record's bytes follow
// docs/FORMATS.md ("StripeMapSetup").
#include "analysis/spatial/StripeMap.h"
#include "analysis/spatial/StripeProfile.h"
#include "analysis/spatial/StripeSetup.h"
#include "analysis/spatial/Surface3D.h"
#include "analysis/spatial/ViewMatrix.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"
#include "platform/ByteRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

StripeMapSetup SampleSetup()
{
    StripeMapSetup s;
    s.current = 4;
    for (int i = 0; i < kStripeCount; ++i) {
        s.kinds[std::size_t(i)] = 1 + i % 3;
        for (int j = 0; j < 3; ++j) {
            const int b = 100 * i + 10 * j;
            s.segments[std::size_t(i)][std::size_t(j)] = {
                QPoint(b + 1, b + 2), QPoint(b + 3, -b - 4), QPoint(-5, 6), QPoint(7, -8 - i)};
        }
        StripeMapViewSettings& m = s.maps[std::size_t(i)];
        m.waveDisplay = i % 2;
        m.colorBar = 1 - i % 2;
        m.frameLine = 1;
        m.rotX = std::int16_t(-5 * i);
        m.rotY = std::int16_t(10 * i);
        m.distance = -2.5f - float(i);
        m.aspect = 0.1f * float(i + 1);
        m.umPerPixel = 1.25f * float(i + 1);
    }
    return s;
}

}  // namespace

TEST(StripeMapSetup, PacksAtTheStatedOffsetsAndRoundTrips)
{
    const StripeMapSetup s = SampleSetup();
    std::vector<std::uint8_t> bytes(StripeMapSetup::kSize, 0xEE);
    s.Pack(bytes);
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 0), 4);
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 4 + 4 * 5), 3);                 // kind of stripe 5
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 28 + 48 * 2 + 16 * 1), 211);    // stripe 2, seg 1 start x
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 36 + 48 * 2 + 16 * 1 + 4), -214);  // its end y
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 324 + 48 * 5 + 16 * 2 + 4), -13);  // 2nd offset y
    EXPECT_EQ(rec::Get<std::int16_t>(bytes, 616 + 28 * 3), -15);
    EXPECT_EQ(rec::Get<std::int16_t>(bytes, 618 + 28 * 3), 30);
    EXPECT_FLOAT_EQ(rec::Get<float>(bytes, 628 + 28 * 5), 7.5f);  // last field ends at 772
    const auto back = StripeMapSetup::Unpack(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
}

TEST(StripeMapSetup, RefusesRecordsThatCannotBeApplied)
{
    std::vector<std::uint8_t> good(StripeMapSetup::kSize, 0);
    SampleSetup().Pack(good);
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t at;
        int kind;  // 0: int32, 1: float
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"one byte short", 771, 0, 0, 4},
        {"current stripe 6", 772, 0, 0, 6},
        {"current stripe -1", 772, 0, 0, -1},
        {"kind 0", 772, 4 + 4 * 2, 0, 0},
        {"kind 4", 772, 4, 0, 4},
        {"distance not a number", 772, 620 + 28 * 1, 1, nan},
        {"aspect infinite", 772, 624, 1, std::numeric_limits<double>::infinity()},
        {"um per pixel not a number", 772, 628 + 28 * 5, 1, nan},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b(good.begin(), good.begin() + std::ptrdiff_t(c.size));
        if (c.size == 772) {
            if (c.kind == 0)
                rec::Put<std::int32_t>(b, c.at, std::int32_t(c.value));
            else
                rec::Put<float>(b, c.at, float(c.value));
        }
        EXPECT_FALSE(StripeMapSetup::Unpack(b)) << c.what;
    }
    // A longer file is read by its first 772 bytes.
    std::vector<std::uint8_t> longer = good;
    longer.push_back(1);
    EXPECT_TRUE(StripeMapSetup::Unpack(longer));
}

TEST(StripePath, WalksEveryPieceFromItsStart)
{
    // A horizontal line: 30 samples from x = 10; the end is not sampled.
    auto w = StripeWalk(MakeStripePath(1, {{10, 20}, {40, 20}}));
    ASSERT_EQ(w.size(), 30u);
    EXPECT_DOUBLE_EQ(w.front().first, 10.0);
    EXPECT_DOUBLE_EQ(w.back().first, 39.0);
    for (auto [x, y] : w) EXPECT_DOUBLE_EQ(y, 20.0);
    // Drawn upward: from the start point toward smaller y.
    w = StripeWalk(MakeStripePath(1, {{5, 20}, {5, 10}}));
    ASSERT_EQ(w.size(), 10u);
    EXPECT_DOUBLE_EQ(w[0].second, 20.0);
    EXPECT_DOUBLE_EQ(w[9].second, 11.0);
    // Zero-length pieces still give their start sample; the walk keeps L.
    std::vector<QPoint> curve(21, QPoint(3, 3));
    for (int i = 10; i < 21; ++i) curve[std::size_t(i)] = QPoint(3 + (i - 9), 3);
    const StripePath p = MakeStripePath(3, curve);
    EXPECT_EQ(p.length, 11);
    EXPECT_EQ(StripeWalk(p).size(), 11u);
    EXPECT_DOUBLE_EQ(StripeWalk(p)[10].first, 4.0);  // ten zero-length starts, then x = 4
    // Nothing to walk: one point, or every point equal.
    EXPECT_EQ(MakeStripePath(1, {{1, 1}, {1, 1}}).length, 0);
    EXPECT_TRUE(StripeWalk(MakeStripePath(1, {{1, 1}, {1, 1}})).empty());
}

TEST(StripePath, MarkersAndListPoints)
{
    const StripePath line = MakeStripePath(1, {{10, 20}, {40, 20}});
    EXPECT_EQ(StripeMarkerPoint(line, StripeDefaultMarker(0, line.length)), QPoint(10, 20));
    EXPECT_EQ(StripeMarkerPoint(line, StripeDefaultMarker(1, line.length)), QPoint(25, 20));
    EXPECT_EQ(StripeMarkerPoint(line, StripeDefaultMarker(2, line.length)), QPoint(40, 20));
    // A path of pieces: q on the second piece.
    std::vector<QPoint> pts;
    for (int i = 0; i < 21; ++i) pts.emplace_back(i < 11 ? 2 * i : 20, i < 11 ? 0 : 2 * (i - 10));
    const StripePath bent = MakeStripePath(3, pts);
    EXPECT_EQ(bent.length, 40);
    EXPECT_EQ(StripeMarkerPoint(bent, 25), QPoint(20, 5));
    EXPECT_EQ(StripeMarkerPoint(bent, 99), QPoint(20, 20));
    // Kind 1 lists twenty points of the line (truncating) and its end.
    const auto list = StripeListPoints(MakeStripePath(1, {{0, 0}, {-10, 7}}));
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(list[3], QPoint(-1, 1));  // -30/20, 21/20
    EXPECT_EQ(list[20], QPoint(-10, 7));
}

TEST(StripeMapControls, VelocityTextAndFrameBars)
{
    const QRect map(QPoint(100, 50), QPoint(300, 250));  // 200 x 200
    // 100 path pixels of 200 over 100 rows; 10 frames of 20 over 100 columns.
    EXPECT_EQ(StripeVelocityText({100, 50}, {200, 150}, 200, 0, 20, map, 0.5f, 2.0f),
              "2.50 um/ms\r\n(50.00 um / 20.00 ms)");
    EXPECT_EQ(StripeVelocityText({120, 50}, {120, 150}, 200, 0, 20, map, 1.0f, 2.0f),
              "Error\r\n(100.00 um / 0.00 ms)");
    EXPECT_EQ(StripeVelocityText({1, 1}, {9, 9}, 200, 0, 20, QRect(QPoint(5, 5), QPoint(5, 5)), 1.0f, 2.0f),
              "Error\r\n(0.00 um / 0.00 ms)");

    struct Case {
        int value;
        view::control::ScrollCode code;
        int thumb;
        int expected;
    };
    const std::vector<Case> cases = {
        {0, view::control::ScrollCode::LineUp, 0, 0},   {5, view::control::ScrollCode::LineUp, 0, 4},
        {96, view::control::ScrollCode::LineDown, 0, 97}, {97, view::control::ScrollCode::LineDown, 0, 97},
        {10, view::control::ScrollCode::PageUp, 0, 10}, {11, view::control::ScrollCode::PageUp, 0, 1},
        {87, view::control::ScrollCode::PageDown, 0, 97}, {88, view::control::ScrollCode::PageDown, 0, 88},
        {3, view::control::ScrollCode::ThumbPosition, 99, 98},     {3, view::control::ScrollCode::ThumbTrack, -4, 0},
        {42, view::control::ScrollCode::Other, 7, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepStripeFrame(c.value, c.code, c.thumb, 100), c.expected)
            << c.value << " code " << int(c.code);
    int S = 10, E = 20;
    SetStripeRange(true, 25, S, E);
    EXPECT_EQ(S, 25);
    EXPECT_EQ(E, 25);
    SetStripeRange(false, 5, S, E);
    EXPECT_EQ(S, 5);
    EXPECT_EQ(E, 5);
    EXPECT_EQ(StepMapRotation(80, -2, 85), 85);
    EXPECT_FLOAT_EQ(StepMapDistance(-2.5f, 2), -2.0f);
    EXPECT_FLOAT_EQ(StepMapAspect(0.2f, -3), 0.1f);
    EXPECT_FLOAT_EQ(StepMapAspect(9.95f, 1), 10.0f);
}

TEST(StripeProfilePixels, ScanOrderDuplicatesAndTheRoi)
{
    struct Case {
        const char* what;
        int kind;
        std::vector<QPoint> path;
        std::vector<QPoint> expected;
    };
    std::vector<QPoint> bezierBack(21, QPoint(2, 2));
    bezierBack[1] = QPoint(4, 2);  // out and back over the same pixels
    const std::vector<Case> cases = {
        {"drawn leftwards, listed by increasing x", 1, {{10, 5}, {3, 5}},
         {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}}},
        {"equal points give one pixel", 1, {{4, 4}, {4, 4}}, {{4, 4}}},
        {"steep, row by row", 1, {{0, 0}, {1, 4}}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}}},
        {"outside the ROI left out", 1, {{-2, 1}, {2, 1}}, {{0, 1}, {1, 1}, {2, 1}}},
        {"a pixel stays at its first place", 3, bezierBack, {{2, 2}, {3, 2}, {4, 2}}},
        {"unknown kind", 7, {{0, 0}, {3, 0}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectStripePixels(c.kind, c.path, 12, 8), c.expected) << c.what;
    int lo = 0, hi = 0;
    StripeFilterWindow(6, lo, hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 2);
    StripeFilterWindow(5, lo, hi);
    EXPECT_EQ(hi - lo + 1, 11);
}

TEST(StripeProfileWidth, HalfMaximumAcrossTheOutermostPixels)
{
    std::vector<QPoint> px;
    std::vector<double> v;
    const double sigma = 6.0;
    for (int i = 0; i < 81; ++i) {
        px.emplace_back(i, 3);
        // Shown negated without the invert switch: a dip is the peak.
        v.push_back(-100.0 * std::exp(-0.5 * std::pow((i - 40) / sigma, 2)));
    }
    int L = 0, R = 0;
    const double w = ComputeStripeFwhm(v, false, px, 0.5f, &L, &R);
    EXPECT_NEAR(w / 0.5, 2.355 * sigma, 1.0);
    EXPECT_EQ(R - L, int(std::lround(w / 0.5)));
    // With the invert switch the same profile has its peak at the edges.
    EXPECT_DOUBLE_EQ(ComputeStripeFwhm(v, true, px, 1.0f), -1.0);
    // A peak at the first pixel, one pixel, no pixels.
    EXPECT_DOUBLE_EQ(ComputeStripeFwhm({-9, -3, -1}, false, {{0, 0}, {1, 0}, {2, 0}}, 1.0f), -1.0);
    EXPECT_DOUBLE_EQ(ComputeStripeFwhm({-9}, false, {{0, 0}}, 1.0f, &L, &R), -1.0);
    EXPECT_EQ(L, -1);
    EXPECT_EQ(R, 0);
    EXPECT_DOUBLE_EQ(ComputeStripeFwhm({}, false, {}, 1.0f), -1.0);
    // A diagonal: the straight distance, not a pixel count.
    EXPECT_NEAR(ComputeStripeFwhm({0, -4, -8, -4, 0}, false,
                                  {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 1.0f),
                2.0 * std::sqrt(2.0), 1e-12);
}

TEST(Surface3D, FlatOrColouredAndTheArrays)
{
    RmInfoBlock info;
    info.displayBase = 128;
    info.threshold = 20;
    struct Case {
        int v;
        bool removeNegative;
        bool flat;
    };
    const std::vector<Case> cases = {
        {148, false, false}, {147, false, true}, {109, false, true},
        {108, false, false}, {108, true, true},  {-30000, true, true},
    };
    for (const Case& c : cases) {
        info.eliminateNeg = c.removeNegative ? 1 : 0;
        EXPECT_EQ(SurfaceIsFlat(c.v, info), c.flat) << c.v << " " << c.removeNegative;
    }
    info.eliminateNeg = 0;
    ColorTable table;
    table.SetRgb(200, 10, 20, 30);
    table.SetRgb(255, 1, 2, 3);
    const std::vector<std::int16_t> levels = {200, 128, 400, 130, 128, 128};  // 3 x 2
    const std::vector<std::uint8_t> grey = {0, 0, 0, 51, 51, 51, 0, 0, 0,
                                            102, 102, 102, 0, 0, 0, 0, 0, 0};
    SurfaceArrays a;
    BuildSurfaceArrays(levels, grey, 3, 2, info, table, a);
    ASSERT_EQ(a.strips, 1);
    ASSERT_EQ(a.perStrip, 6);
    ASSERT_EQ(a.xyz.size(), 18u);
    // Vertex 0 = pixel (0, 0), coloured by entry 200 as R, G, B.
    EXPECT_FLOAT_EQ(a.xyz[0], -0.01f);
    EXPECT_FLOAT_EQ(a.xyz[1], 0.01f);
    EXPECT_FLOAT_EQ(a.xyz[2], 72.0f / 255.0f);
    EXPECT_FLOAT_EQ(a.rgb[0], 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(a.rgb[2], 30.0f / 255.0f);
    // Vertex 1 = pixel (0, 1): flat, grey 102, z = 0.
    EXPECT_FLOAT_EQ(a.xyz[4], 0.0f);
    EXPECT_FLOAT_EQ(a.rgb[3], 0.4f);
    EXPECT_FLOAT_EQ(a.xyz[5], 0.0f);
    // Vertex 4 = pixel (2, 0): 400 takes entry 255 but keeps its own height.
    EXPECT_FLOAT_EQ(a.rgb[12], 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(a.xyz[14], 272.0f / 255.0f);

    // The map mesh: flat between B - T and B + T on the background profile,
    // coloured at height (c - 128) / 128, or 0 in 2D.
    StripeMapSamples s;
    s.length = 2;
    s.rows = 2;
    s.back = {300, 51};
    s.map = {128, 200, 100, -5};
    BuildStripeMeshArrays(s, info, table, 2.0f, false, a);
    ASSERT_EQ(a.xyz.size(), 12u);
    EXPECT_FLOAT_EQ(a.rgb[0], 1.0f);                 // flat, background clamped to 255
    EXPECT_FLOAT_EQ(a.xyz[5], 72.0f / 128.0f);       // (k 0, p 1) = 200
    EXPECT_FLOAT_EQ(a.xyz[6], 0.0f);                 // k 1: (1 - 1) x 2 / 100
    EXPECT_FLOAT_EQ(a.xyz[0], -0.02f);               // k 0: (0 - 1) x 2 / 100
    EXPECT_FLOAT_EQ(a.xyz[11], -1.0f);               // -5 held at colour 0
    info.eliminateNeg = 1;
    BuildStripeMeshArrays(s, info, table, 1.0f, true, a);
    EXPECT_FLOAT_EQ(a.xyz[11], 0.0f);
    EXPECT_FLOAT_EQ(a.rgb[9], 51.0f / 255.0f);  // -5 is flat now

    // Spins and the movie length.
    EXPECT_EQ(StepSurfaceRotationY(-25, -20), 75);
    EXPECT_EQ(StepSurfaceRotationY(80, -2), 85);
    EXPECT_EQ(StepSurfaceRotationX(30, 30), -80);
    EXPECT_FLOAT_EQ(StepSurfaceDistance(-3.5f, 5), -1.0f);
    EXPECT_FLOAT_EQ(StepSurfaceDistance(-49.0f, -3), -50.0f);
    EXPECT_EQ(SurfaceMovieFrames(0, 99, 2), 50);
    EXPECT_EQ(SurfaceMovieFrames(5, 9, 0), 5);
    EXPECT_EQ(SurfaceMovieFrames(9, 5, 1), 0);
}

TEST(ViewMatrix, ProjectsAndUnprojectsTheFaceOnView)
{
    const Mat4 proj = PerspectiveMatrix(30.0, 1.0, 0.1, 100.0);
    const Mat4 mv = ReliefModelView(-3.5, 0, 0);
    const Viewport vp{0, 0, 480, 680};
    // The origin lies in the middle; the eye at z = 3.5 looks along -z.
    const auto c = ProjectPoint({0, 0, 0}, mv, proj, vp);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[0], 240.0, 1e-9);
    EXPECT_NEAR((*c)[1], 340.0, 1e-9);
    const auto right = ProjectPoint({0.1, 0.2, 0}, mv, proj, vp);
    EXPECT_GT((*right)[0], 240.0);
    EXPECT_GT((*right)[1], 340.0);
    const auto back = UnprojectPoint(*right, mv, proj, vp);
    ASSERT_TRUE(back);
    EXPECT_NEAR((*back)[0], 0.1, 1e-9);
    EXPECT_NEAR((*back)[1], 0.2, 1e-9);
    EXPECT_NEAR((*back)[2], 0.0, 1e-9);
    // A rotation about Y by 90 degrees turns x into depth.
    const auto side = ProjectPoint({0.3, 0, 0}, ReliefModelView(-3.5, 0, 90), proj, vp);
    EXPECT_NEAR((*side)[0], 240.0, 1e-9);
    EXPECT_FALSE(InvertMatrix(Mat4{}));
}
