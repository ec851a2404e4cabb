// Region pixel sets, the smoothing filter, the comparison measures and the
// outline file.
#include "analysis/spatial/RoiWaves.h"

#include "canvas/CRmWave.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

RoiOutline Roi(int kind, std::vector<QPoint> v) { return RoiOutline{std::int16_t(kind), std::move(v)}; }

// Takes two opposite corners in either order and lists the four corners going round the box: (2,2)
// and (5,4) give (2,2), (2,4), (5,4), (5,2). Ovals are described by the same four points.
RoiOutline Rect(int kind, QPoint a, QPoint c)
{
    return Roi(kind, {a, QPoint(a.x(), c.y()), c, QPoint(c.x(), a.y())});
}

}  // namespace

TEST(RoiPixelSet, LinesAndRectangles)
{
    struct Case {
        const char* what;
        RoiOutline roi;
        std::vector<QPoint> expected;
    };
    // The expected points are in column order, x first and then y, whatever way the line was
    // drawn, because the vectors are compared element by element. Lines include both end points
    // and round the row down: at x = 3 the shallow line is at 0.75 and takes row 0. Rectangles
    // leave out their right and bottom edges, so (2,2) to (5,4) covers x 2 to 4 and y 2 to 3.
    const std::vector<Case> cases = {
        {"shallow line, one point per column", Roi(ROI_SHAPE_LINE, {{0, 0}, {4, 1}}),
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {"vertical line upwards", Roi(ROI_SHAPE_LINE, {{3, 5}, {3, 1}}),
         {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        {"line back over itself counts each pixel once",
         Roi(ROI_SHAPE_LINE, {{1, 1}, {4, 1}, {2, 1}}), {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"one vertex adds nothing", Roi(ROI_SHAPE_LINE, {{2, 2}}), {}},
        {"rectangle", Rect(ROI_SHAPE_RECTANGLE, {2, 2}, {5, 4}),
         {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 2}, {4, 3}}},
        {"rectangle with swapped corners", Rect(ROI_SHAPE_RECTANGLE, {5, 4}, {2, 2}),
         {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 2}, {4, 3}}},
        {"partly outside keeps the inside", Rect(ROI_SHAPE_RECTANGLE, {-2, 8}, {1, 12}),
         {{-0, 8}, {0, 9}}},
        {"wholly outside is empty", Rect(ROI_SHAPE_RECTANGLE, {20, 20}, {25, 25}), {}},
        {"line leaving the ROI", Roi(ROI_SHAPE_LINE, {{8, 0}, {12, 0}}), {{8, 0}, {9, 0}}},
    };
    for (const Case& c : cases) {
        const auto got = RoiPixelSet(c.roi, 10, 10);
        // A region wholly outside still returns a value, an empty set; no value at all means that
        // the region could not be made.
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(*got, c.expected) << c.what;
    }
}

TEST(RoiPixelSet, AreasMatchTheCanvasRegionWave)
{
    // The canvas wave of the same vertices takes the same pixels, column by column.
    for (const RoiOutline& roi :
         {Roi(ROI_SHAPE_POLYGON, {{1, 1}, {8, 2}, {5, 8}, {1, 1}}),
          Rect(ROI_SHAPE_OVAL, {1, 1}, {9, 7}), Rect(ROI_SHAPE_RECTANGLE, {3, 1}, {6, 6})}) {
        const auto got = RoiPixelSet(roi, 10, 10);
        ASSERT_TRUE(got);
        CRmWave w(nullptr, nullptr, QPoint(1, 1), 0, 0, false, RmGeometry{});
        w.SetRegion(roi.vertices, roi.kind);
        // The order has to agree as well as the pixels, since the two lists are compared element
        // by element.
        EXPECT_EQ(*got, w.GetRegionPixels());
        EXPECT_TRUE(std::is_sorted(got->begin(), got->end(), [](QPoint a, QPoint b) {
            return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
        }));
    }
}

TEST(RoiPixelSet, RegionsThatCannotBeMadeReport)
{
    // Has to be in place before the calls, so that their messages are collected here in the order
    // they are reported.
    msg::ScopedMessageCapture capture;
    EXPECT_FALSE(RoiPixelSet(Roi(ROI_SHAPE_POLYGON, {{1, 1}}), 10, 10));
    EXPECT_FALSE(RoiPixelSet(Roi(ROI_SHAPE_OVAL, {{1, 1}, {2, 2}}), 10, 10));
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0], "Error[DLG 0602]: can not create polygon");
    EXPECT_EQ(capture.Messages()[1], "Error[DLG 0602]: can not create region");
}

TEST(RoiWaves, TcnstFilterFromTheFirstFrame)
{
    const std::vector<double> x = {10, 20, 30, 40};
    std::vector<double> y(4, -1);
    TcnstFilter(x, 0, 3, 1, y);
    EXPECT_EQ(y, x);
    // Reuses y from the call above, which is why y[0] is expected to hold 10 and not the initial
    // -1. The first filtered frame is copied, then each output is 0.9 of the input plus 0.1 of the
    // previous output: y[2] = 27 + 2 = 29 and y[3] = 36 + 2.9 = 38.9.
    TcnstFilter(x, 1, 3, 2, y);
    EXPECT_DOUBLE_EQ(y[1], 20);
    EXPECT_NEAR(y[2], 0.9 * 30 + 0.1 * 20, 1e-6);
    EXPECT_NEAR(y[3], 0.9 * 40 + 0.1 * y[2], 1e-6);
    EXPECT_DOUBLE_EQ(y[0], 10);  // before the first frame: left alone
}

TEST(RoiWaves, CorrelationAndOverlaps)
{
    const std::vector<double> a = {2, 4, -2, 6, 0}, b = {3, 3, 3, -3, 9};
    const auto r = RoiCorrelation(a, 2, b, 3, 0, 4);
    // Both scaled waves have mean 1. Their deviations are 0,1,-2,2,-1 and 0,0,0,-2,2, so r = -6 /
    // sqrt(10 * 8) = -0.6708.
    ASSERT_TRUE(r);
    // a/2 = 1,2,-1,3,0 and b/3 = 1,1,1,-1,3: same data scaled, r of the averages.
    EXPECT_NEAR(*r, -0.6708203932499368, 1e-12);  // np.corrcoef
    // |a| = 1,2,1,3,0 (sum 7); same sign at 0, 1, 4: min 1 + 1 + 0.
    EXPECT_NEAR(*RoiOverlap(a, 2, b, 3, 0, 4), 2.0 / 7.0, 1e-12);
    // Swapping the waves keeps the result here because the absolute values of b/3 also add up to 7
    // (1+1+1+1+3).
    EXPECT_NEAR(*RoiOverlap(b, 3, a, 2, 0, 4), 2.0 / 7.0, 1e-12);
    // Constant wave or empty range: no value.
    const std::vector<double> flat = {5, 5, 5, 5, 5};
    EXPECT_FALSE(RoiCorrelation(a, 2, flat, 1, 0, 4));
    EXPECT_FALSE(RoiCorrelation(a, 2, b, 3, 3, 2));
    // With an all-zero first wave there is no absolute sum to divide by, so no value comes back
    // even though b is not flat.
    EXPECT_FALSE(RoiOverlap(std::vector<double>(5, 0.0), 1, b, 3, 0, 4));
}

TEST(RoiOutlineFile, RoundTripOfAllRegions)
{
    std::array<RoiOutline, kRoiCount> rois;
    for (int k = 0; k < kRoiCount; ++k) {
        // Kinds cycle through 0 to 3 and vertex counts through 0 to 4, so every fifth region is
        // empty. The coordinates stay below 64 and 48, so the clamping on reading cannot change
        // them.
        rois[std::size_t(k)].kind = std::int16_t(k % 4);
        for (int j = 0; j < k % 5; ++j)
            rois[std::size_t(k)].vertices.emplace_back(k % 30 + j, (k * 7 + j) % 40);
    }
    const auto lines = RoiOutlineLines(rois);
    EXPECT_EQ(lines[0], "1, 0, 0");
    EXPECT_EQ(lines[3], "2, 1, 1");
    EXPECT_EQ(lines[4], "1,7");
    std::array<RoiOutline, kRoiCount> back;
    const auto computed = ReadRoiOutline(lines, 64, 48, back);
    for (int k = 0; k < kRoiCount; ++k) {
        EXPECT_EQ(back[std::size_t(k)].kind, rois[std::size_t(k)].kind) << k;
        EXPECT_EQ(back[std::size_t(k)].vertices, rois[std::size_t(k)].vertices) << k;
    }
    EXPECT_EQ(computed.size(), std::size_t(std::count_if(rois.begin(), rois.end(), [](const auto& r) {
                  return !r.vertices.empty();
              })));
}

TEST(RoiOutlineFile, NumbersClampedAndBadLinesReported)
{
    msg::ScopedMessageCapture capture;
    std::array<RoiOutline, kRoiCount> rois;
    const std::vector<std::string> lines = {
        "0, 2, 2", "-5,3", "99,99", "", "",     // record 0 -> region 1, points clamped
        "65, 0, 3", "1,1", "x", "", "",         // 65 -> region 64; bad vertex line ends it
        "3, 7, 0", "", "",                      // kind outside 0..3 ends the reading
        "4, 1, 1", "2,2", "", ""};
    const auto computed = ReadRoiOutline(lines, 20, 10, rois);
    // The result lists zero-based indices, so file region 64 appears as 63. That region stays in
    // the list although its record broke off, because one vertex had been read by then.
    EXPECT_EQ(computed, (std::vector<int>{0, 63}));
    EXPECT_EQ(rois[0].kind, ROI_SHAPE_RECTANGLE);
    EXPECT_EQ(rois[0].vertices, (std::vector<QPoint>{{0, 3}, {19, 9}}));
    EXPECT_EQ(rois[63].vertices, (std::vector<QPoint>{{1, 1}}));
    // Region 4 has a valid record in the file, but it comes after the bad kind that stopped the
    // reading.
    EXPECT_TRUE(rois[3].vertices.empty());
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0], "Error[DLG 0607]: File can not normal! ");
    EXPECT_EQ(capture.Messages()[1], "Error[DLG 0606]: File can not normal! ");
}

// Numbers at and beyond the ends of int's range: the region number -2^31 is
// region 1 and 2^31 - 1 region 64, coordinates beyond 32 bits reach the
// ROI's edges (not their low 32 bits), a point count beyond the file reads
// the points that are there, and a negative one reads none.
TEST(RoiOutlineFile, NumbersBeyondIntRangeAreBounded)
{
    msg::ScopedMessageCapture capture;
    std::array<RoiOutline, kRoiCount> rois;
    const std::vector<std::string> lines = {
        "-2147483648, 1, 2", "4294967301,4294967296", "-4294967301,-1", "", "",
        "5, 2, -2147483648", "", "",
        "2147483647, 3, 99999999999", "1,1"};
    const auto computed = ReadRoiOutline(lines, 20, 10, rois);
    EXPECT_EQ(computed, (std::vector<int>{0, 63}));
    EXPECT_EQ(rois[0].kind, ROI_SHAPE_POLYGON);
    // 4294967301 is 2^32 + 5, so keeping just the low 32 bits would give x = 5 and not the right
    // edge, 19.
    EXPECT_EQ(rois[0].vertices, (std::vector<QPoint>{{19, 9}, {0, 0}}));
    EXPECT_EQ(rois[4].kind, ROI_SHAPE_RECTANGLE);
    // The kind is stored even when no points are read, but a region without vertices is left out
    // of the computed list.
    EXPECT_TRUE(rois[4].vertices.empty());
    EXPECT_EQ(rois[63].kind, ROI_SHAPE_OVAL);
    EXPECT_EQ(rois[63].vertices, (std::vector<QPoint>{{1, 1}}));
    // Running out of lines before the stated point count is reached ends the record silently,
    // unlike a vertex line that cannot be parsed.
    EXPECT_TRUE(capture.Messages().empty()) << ::testing::PrintToString(capture.Messages());
}
