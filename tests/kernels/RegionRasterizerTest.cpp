#include "kernels/RegionRasterizer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using Pixels = std::vector<QPoint>;

std::set<std::pair<int, int>> AsSet(const Pixels& p)
{
    std::set<std::pair<int, int>> s;
    for (const QPoint& q : p)
        s.insert({q.x(), q.y()});
    return s;
}

// Winding number of a polygon around a point given in doubled coordinates
// (exact for pixel centres); the point must not lie on an edge.
int Winding(const std::vector<QPoint>& v, long long px2, long long py2)
{
    int wn = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const QPoint a = v[i], b = v[(i + 1) % v.size()];
        const long long ax = 2LL * a.x(), ay = 2LL * a.y(), bx = 2LL * b.x(), by = 2LL * b.y();
        const long long cross = (bx - ax) * (py2 - ay) - (px2 - ax) * (by - ay);
        if (ay <= py2) {
            if (by > py2 && cross > 0)
                ++wn;
        } else if (by <= py2 && cross < 0) {
            --wn;
        }
    }
    return wn;
}

bool OnEdge(const std::vector<QPoint>& v, long long px2, long long py2)
{
    for (std::size_t i = 0; i < v.size(); ++i) {
        const QPoint a = v[i], b = v[(i + 1) % v.size()];
        const long long ax = 2LL * a.x(), ay = 2LL * a.y(), bx = 2LL * b.x(), by = 2LL * b.y();
        const long long cross = (bx - ax) * (py2 - ay) - (px2 - ax) * (by - ay);
        if (cross == 0 && std::min(ax, bx) <= px2 && px2 <= std::max(ax, bx) &&
            std::min(ay, by) <= py2 && py2 <= std::max(ay, by))
            return true;
    }
    return false;
}

TEST(RegionRasterizerTest, RectangleHoldsTheHalfOpenPixels)
{
    RasterRegion r;
    r.SetRectangle(QPoint(5, 5), QPoint(2, 3));  // corners in any order
    EXPECT_EQ(r.PixelsColumnMajor(),
              (Pixels{{2, 3}, {2, 4}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}));
    EXPECT_EQ(r.PixelsRowMajor(), (Pixels{{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(r.Bounds(), QRect(2, 3, 3, 2));
    r.SetRectangle(QPoint(4, 4), QPoint(4, 9));
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_TRUE(r.PixelsColumnMajor().empty());
}

TEST(RegionRasterizerTest, PolygonOfTheRectangleEqualsTheRectangle)
{
    RasterRegion poly, rect;
    const std::vector<QPoint> v{{1, 2}, {7, 2}, {7, 6}, {1, 6}};
    ASSERT_TRUE(poly.SetPolygon(v));
    rect.SetRectangle(QPoint(1, 2), QPoint(7, 6));
    EXPECT_EQ(poly.PixelsColumnMajor(), rect.PixelsColumnMajor());
}

TEST(RegionRasterizerTest, NonzeroWindingFillsTheStarCentre)
{
    // A pentagram: even-odd would leave its centre empty, nonzero fills it.
    const std::vector<QPoint> star{{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    RasterRegion r;
    ASSERT_TRUE(r.SetPolygon(star));
    EXPECT_TRUE(r.Contains(QPoint(10, 10)));
    EXPECT_EQ(Winding(star, 21, 21), 2);
    // Twice the same square the same way round: still once each pixel.
    RasterRegion twice;
    ASSERT_TRUE(twice.SetPolygon(std::vector<QPoint>{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0},
                                                     {3, 0}, {3, 3}, {0, 3}}));
    EXPECT_EQ(twice.PixelCount(), 9u);
}

TEST(RegionRasterizerTest, PolygonsAgainstAnExactWindingTest)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-3, 24);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<QPoint> v(std::size_t(3 + trial % 6));
        for (QPoint& p : v)
            p = QPoint(coord(rng), coord(rng));
        RasterRegion r;
        ASSERT_TRUE(r.SetPolygon(v));
        std::size_t checked = 0;
        for (int y = -4; y < 26; ++y)
            for (int x = -4; x < 26; ++x) {
                const long long px2 = 2LL * x + 1, py2 = 2LL * y + 1;
                if (OnEdge(v, px2, py2))
                    continue;  // the tie rule is tested below
                EXPECT_EQ(r.Contains(QPoint(x, y)), Winding(v, px2, py2) != 0)
                    << "trial " << trial << " pixel " << x << "," << y;
                ++checked;
            }
        EXPECT_GT(checked, 0u);
    }
}

TEST(RegionRasterizerTest, SharedEdgesSplitThePixels)
{
    // Two triangles of a square share its diagonal: every pixel of the
    // square belongs to exactly one of them.
    RasterRegion a, b, square;
    ASSERT_TRUE(a.SetPolygon(std::vector<QPoint>{{0, 0}, {8, 0}, {0, 8}}));
    ASSERT_TRUE(b.SetPolygon(std::vector<QPoint>{{8, 0}, {8, 8}, {0, 8}}));
    square.SetRectangle(QPoint(0, 0), QPoint(8, 8));
    const auto sa = AsSet(a.PixelsRowMajor()), sb = AsSet(b.PixelsRowMajor());
    for (const auto& p : sa)
        EXPECT_EQ(sb.count(p), 0u);
    EXPECT_EQ(sa.size() + sb.size(), square.PixelCount());
    // A centre on a left edge is inside, on a right edge outside: the
    // diagonal from (0, 0) to (8, 8) passes every centre (x + 0.5, x + 0.5).
    RasterRegion lower;
    ASSERT_TRUE(lower.SetPolygon(std::vector<QPoint>{{0, 0}, {8, 8}, {0, 8}}));
    RasterRegion upper;
    ASSERT_TRUE(upper.SetPolygon(std::vector<QPoint>{{0, 0}, {8, 0}, {8, 8}}));
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(lower.Contains(QPoint(i, i)), upper.Contains(QPoint(i, i))) << i;
}

TEST(RegionRasterizerTest, EllipseInscribedInTheRectangle)
{
    RasterRegion e;
    e.SetEllipse(QPoint(0, 0), QPoint(10, 6));
    // Symmetric about both centre lines, inside the rectangle.
    const auto s = AsSet(e.PixelsRowMajor());
    for (const auto& [x, y] : s) {
        EXPECT_TRUE(x >= 0 && x < 10 && y >= 0 && y < 6);
        EXPECT_EQ(s.count({9 - x, y}), 1u);
        EXPECT_EQ(s.count({x, 5 - y}), 1u);
    }
    EXPECT_TRUE(e.Contains(QPoint(0, 2)));  // centre (0.5, 2.5) lies inside
    EXPECT_FALSE(e.Contains(QPoint(0, 0)));
    EXPECT_TRUE(e.Contains(QPoint(5, 0)));
    // Exact count: centres with ((2x + 1 - 10) / 10)^2 + ((2y + 1 - 6) / 6)^2 < 1.
    std::size_t n = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const long long X = 2 * x + 1 - 10, Y = 2 * y + 1 - 6;
            n += X * X * 36 + Y * Y * 100 < 3600;
        }
    EXPECT_EQ(e.PixelCount(), n);
    RasterRegion flat;
    flat.SetEllipse(QPoint(3, 3), QPoint(9, 3));
    EXPECT_TRUE(flat.IsEmpty());
}

TEST(RegionRasterizerTest, TooFewVertices)
{
    RasterRegion r;
    r.SetRectangle(QPoint(0, 0), QPoint(2, 2));
    EXPECT_FALSE(r.SetPolygon(std::vector<QPoint>{{1, 1}}));
    EXPECT_EQ(r.PixelCount(), 4u);  // unchanged
    EXPECT_TRUE(r.SetPolygon(std::vector<QPoint>{{1, 1}, {5, 5}}));
    EXPECT_TRUE(r.IsEmpty());
}

}  // namespace
