// Contour lines, the line rasteriser and the spatial box mean.
#include "kernels/ContourLines.h"
#include "kernels/LineRasterizer.h"
#include "kernels/SpatialBoxMean.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

using Marks = std::set<std::pair<int, int>>;

template <typename T>
Marks ContourMarks(const std::vector<T>& map, int W, int H)
{
    Marks m;
    DrawContourLines(map.data(), W, H, [&](int x, int y) { m.insert({x, y}); });
    return m;
}

TEST(ContourLines, EdgeCases)
{
    // Uniform map marks nothing.
    EXPECT_TRUE(ContourMarks(std::vector<std::int32_t>(25, 7), 5, 5).empty());
    // Maps narrower or lower than 3 pixels mark nothing.
    EXPECT_TRUE(ContourMarks(std::vector<std::uint8_t>{0, 1, 1, 0}, 2, 2).empty());
    EXPECT_TRUE(ContourMarks(std::vector<std::uint8_t>{0, 1, 0, 1, 0, 1, 0, 1}, 4, 2).empty());

    // An isolated 1 marks itself and its upper-left neighbours that are interior.
    std::vector<std::uint8_t> iso(36, 0);
    iso[3 * 6 + 3] = 1;
    EXPECT_EQ(ContourMarks(iso, 6, 6), (Marks{{3, 3}, {2, 3}, {3, 2}, {2, 2}}));
    // At (1, 1) only (1, 1) itself is interior.
    std::vector<std::uint8_t> corner(25, 0);
    corner[1 * 5 + 1] = 1;
    EXPECT_EQ(ContourMarks(corner, 5, 5), (Marks{{1, 1}}));
}

// The kernel form of the rule: G1 = K1 * M, G2 = K2 * M, boundary when
// G1^2 + G2^2 > 0 (in 64 bits), over random maps of both element types.
template <typename T>
Marks KernelMarks(const std::vector<T>& m, int W, int H)
{
    const int K1[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    const int K2[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    Marks out;
    for (int y = 1; y <= H - 2; ++y)
        for (int x = 1; x <= W - 2; ++x) {
            std::int64_t g1 = 0, g2 = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    const std::int64_t v = m[std::size_t(y - 1 + a) * W + (x - 1 + b)];
                    g1 += K1[a][b] * v;
                    g2 += K2[a][b] * v;
                }
            // Squares of differences of int32 values fit in unsigned 64 bits.
            const unsigned long long s1 = (unsigned long long)(g1 < 0 ? -g1 : g1);
            const unsigned long long s2 = (unsigned long long)(g2 < 0 ? -g2 : g2);
            if (s1 * s1 + s2 * s2 > 0)
                out.insert({x, y});
        }
    return out;
}

TEST(ContourLines, RandomMapsMatchTheKernelForm)
{
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 20; ++round) {
        const int W = 3 + int(next() % 17), H = 3 + int(next() % 13);
        std::vector<std::uint8_t> mask(std::size_t(W) * H);
        std::vector<std::int32_t> levels(std::size_t(W) * H);
        for (std::size_t i = 0; i < mask.size(); ++i) {
            mask[i] = std::uint8_t(next() % 2);
            // Few levels so that equal neighbours occur; extremes included.
            const std::uint32_t r = next() % 5;
            levels[i] = r == 4 ? std::numeric_limits<std::int32_t>::min() : std::int32_t(r) - 1;
        }
        EXPECT_EQ(ContourMarks(mask, W, H), KernelMarks(mask, W, H)) << round;
        EXPECT_EQ(ContourMarks(levels, W, H), KernelMarks(levels, W, H)) << round;
    }
}

TEST(ContourLines, StepsMarkTheUpperOrLeftSide)
{
    const int W = 6, H = 5;
    std::vector<std::int32_t> vert(W * H), horiz(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            vert[y * W + x] = x > 2 ? -100000 : 3;  // step between columns 2 and 3
            horiz[y * W + x] = y > 1 ? 2000000000 : 0;  // step between rows 1 and 2
        }
    Marks v, h;
    for (int y = 1; y <= H - 2; ++y)
        v.insert({2, y});
    for (int x = 1; x <= W - 2; ++x)
        h.insert({x, 1});
    EXPECT_EQ(ContourMarks(vert, W, H), v);
    EXPECT_EQ(ContourMarks(horiz, W, H), h);
}

std::vector<QPoint> Line(QPoint a, QPoint b, LineScanOrder order)
{
    std::vector<QPoint> out;
    RasterizeLine(a, b, order, out);
    return out;
}

TEST(LineRasterizer, OnePixelPerStepOfTheLongerAxis)
{
    // (0,0)-(9,3): one point per column, y = trunc(3x / 9).
    const std::vector<QPoint> l = Line({0, 0}, {9, 3}, LineScanOrder::AlongLongerAxis);
    ASSERT_EQ(l.size(), 10u);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(l[x], QPoint(x, 3 * x / 9));
    // (0,0)-(4,1): five points, y = trunc(x / 4).
    EXPECT_EQ(Line({0, 0}, {4, 1}, LineScanOrder::ColumnsOuter),
              (std::vector<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}));
    // Equal points give one pixel; an axis-parallel line all of its pixels.
    EXPECT_EQ(Line({2, 2}, {2, 2}, LineScanOrder::AlongLongerAxis), (std::vector<QPoint>{{2, 2}}));
    EXPECT_EQ(Line({1, 4}, {1, 1}, LineScanOrder::AlongLongerAxis),
              (std::vector<QPoint>{{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
}

TEST(LineRasterizer, ScanOrderAndAnchorRounding)
{
    // A steep line: row by row along the longer axis, or column by column.
    const std::vector<QPoint> rows = Line({0, 0}, {2, 5}, LineScanOrder::AlongLongerAxis);
    const std::vector<QPoint> cols = Line({0, 0}, {2, 5}, LineScanOrder::ColumnsOuter);
    ASSERT_EQ(rows.size(), 6u);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(rows[y], QPoint(2 * y / 5, y));
    // The same pixels, column by column.
    auto asSet = [](const std::vector<QPoint>& v) {
        Marks m;
        for (const QPoint& p : v)
            m.insert({p.x(), p.y()});
        return m;
    };
    EXPECT_EQ(asSet(rows), asSet(cols));
    EXPECT_EQ(cols.front(), QPoint(0, 0));
    EXPECT_EQ(cols.back(), QPoint(2, 5));
    // The anchor decides the rounding: from (0,0) the middle of (0,0)-(3,2)
    // is (1,0), from (3,2) it is (1,1).
    EXPECT_EQ(Line({0, 0}, {3, 2}, LineScanOrder::AlongLongerAxis)[1], QPoint(1, 0));
    EXPECT_EQ(Line({3, 2}, {0, 0}, LineScanOrder::AlongLongerAxis)[1], QPoint(1, 1));
}

TEST(LineRasterizer, RemoveLaterDuplicatesKeepsFirstPlaces)
{
    std::vector<QPoint> p{{1, 1}, {2, 2}, {1, 1}, {3, 3}, {2, 2}, {-1, 5}, {-1, 5}};
    RemoveLaterDuplicates(p);
    EXPECT_EQ(p, (std::vector<QPoint>{{1, 1}, {2, 2}, {3, 3}, {-1, 5}}));
}

TEST(SpatialBoxMean, CutWindowsAndTruncation)
{
    struct Case {
        const char* what;
        int W, H, r;
        std::vector<std::int16_t> in, want;
    };
    const std::vector<Case> cases{
        {"constant frame unchanged", 3, 3, 1, std::vector<std::int16_t>(9, -7),
         std::vector<std::int16_t>(9, -7)},
        // Corner mean of 4 values -1, 0, 0, 0 is 0 (toward zero), edge of 6, centre of 9.
        {"corner 4, edge 6, centre 9", 3, 3, 1, {-1, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"sums", 3, 2, 1, {1, 2, 3, 4, 5, 6}, {3, 3, 4, 3, 3, 4}},
        {"9x9 on 2x2 is the mean of all", 2, 2, 4, {10, 20, 30, 41}, {25, 25, 25, 25}},
        {"negative truncation", 2, 1, 1, {-3, 0}, {-1, -1}},
        {"half-width 0 copies", 2, 1, 0, {-3, 9}, {-3, 9}},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> out(c.in.size(), 99);
        SpatialBoxMean(c.in.data(), c.W, c.W, c.H, c.r, out.data(), c.W);
        EXPECT_EQ(out, c.want) << c.what;
        // In place gives the same.
        std::vector<std::int16_t> same = c.in;
        SpatialBoxMean(same.data(), c.W, c.W, c.H, c.r, same.data(), c.W);
        EXPECT_EQ(same, c.want) << c.what << " (in place)";
    }
    EXPECT_EQ(SpatialFilterHalfWidth(3), 1);
    EXPECT_EQ(SpatialFilterHalfWidth(9), 4);
    EXPECT_EQ(SpatialFilterHalfWidth(4), 0);
}

TEST(SpatialBoxMean, RegionInsideALargerFrame)
{
    // Only the region is read and written; the stride steps over the rest.
    std::vector<std::int16_t> frame{100, 100, 100, 100,  //
                                    100, 2, 4, 100,      //
                                    100, 6, 8, 100};
    std::vector<std::int16_t> out(4);
    SpatialBoxMean(frame.data() + 5, 4, 2, 2, 1, out.data(), 2);
    EXPECT_EQ(out, (std::vector<std::int16_t>{5, 5, 5, 5}));
}

}  // namespace
