// The creator frame of the extraction creators (copies, analog frames,
// progress, messages), the region of a shape and the polygon file.
#include "derive/Extraction.h"
#include "derive/Derivation.h"

#include "DeriveFixture.h"
#include "platform/MessageReport.h"
#include "processing/Progress.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

using derivefx::At;
using derivefx::Make;
using derivefx::DataShape;

// The ROI covers columns 2 to 6 and rows 1 to 4, leaving a margin on every side. Inside it x + 10
// * y is at least 12, so no frame sample there is 0 and a removed one can be told from a kept one.
DataShape Small()
{
    DataShape s;
    s.width = 9;
    s.height = 7;
    s.roiX = 2;
    s.roiY = 1;
    s.roiWidth = 5;
    s.roiHeight = 4;
    s.frames = 6;
    s.channels = 2;
    s.samplesPerFrame = 3;
    s.analogFrames = 8;  // more analog frames than frames
    // Even frames are negative and odd ones positive, so a sample taken from a neighbouring frame
    // differs wherever x + 10 * y is not 0.
    s.value = [](int k, int x, int y) {
        return std::int16_t(k < 0 ? 100 + x : (k % 2 ? 1 : -1) * (x + 10 * y));
    };
    return s;
}

}  // namespace

// With an empty region the whole ROI must turn to 0 while everything around it is copied from the
// source.
TEST(ExtractionFrame, CopiesOutsideTheRoiAnalogAndReportsProgress)
{
    auto src = Make(Small());
    ASSERT_TRUE(src);
    processing::ScopedHeadlessProgress progress;
    // One byte for each ROI sample, row by row; 0 removes the sample at that place in the frames.
    const std::vector<std::uint8_t> none(5 * 4, 0);
    auto made = derive::RunDerivation(*src, "X-ExtractROI", {}, [&](CRmData& m, const CRmData& s) {
        return derive::CreateExtractRoiData(m, s, none);
    });
    ASSERT_TRUE(made);
    for (int k = 0; k < 6; ++k)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool roi = x >= 2 && x < 7 && y >= 1 && y < 5;
                ASSERT_EQ(At(*made, k, x, y), roi ? 0 : At(*src, k, x, y)) << k << x << y;
            }
    // This point lies inside the ROI, yet the background keeps its value of 103: removal touches
    // the frames only.
    EXPECT_EQ(At(*made, -1, 3, 2), At(*src, -1, 3, 2));
    // The analog frames of the new measurement are the first min(8, 6).
    EXPECT_EQ(made->m_analogLayout.frameCount, 6);
    ASSERT_EQ(made->m_analogData.size(), 2u * 6 * 3);
    // Channel 1 starts at 18 in the result but at 24 in the source, because the shorter frame
    // count moves it. Copying the first 36 samples in one piece would put 18 here instead of 1000.
    EXPECT_EQ(made->m_analogData[6 * 3], src->m_analogData[8 * 3]);  // channel 1 starts
    EXPECT_EQ(made->m_sourcePath, src->GetPath());
    EXPECT_EQ(progress.Record().calculations, 1);
    // The ROI has 5 * 4 = 20 samples, and the last reported value is 19, one below the maximum.
    EXPECT_EQ(progress.Record().maximum, 20);
    EXPECT_EQ(progress.Record().last, 19);
}

TEST(ExtractionFrame, KeepsWhatLiesOutsideAnyRoi)
{
    // The stretches outside the ROI between its rows are copied whole: ROIs
    // at each edge, spanning the width, one row, one column, none, and one
    // reaching past the image (held inside it). The region keeps the
    // samples where (column + row) % 3 != 0.
    struct Case {
        int roiX, roiY, roiWidth, roiHeight;
    };
    const Case cases[] = {
        {2, 1, 5, 4}, {0, 0, 4, 3}, {5, 4, 4, 3}, {0, 2, 9, 3}, {0, 0, 9, 7},
        {3, 2, 4, 1}, {4, 1, 1, 5}, {3, 3, 0, 2}, {6, 5, 30, 30},
    };
    for (const Case& c : cases) {
        DataShape s = Small();
        s.roiX = c.roiX;
        s.roiY = c.roiY;
        s.roiWidth = c.roiWidth;
        s.roiHeight = c.roiHeight;
        auto src = Make(s);
        ASSERT_TRUE(src);
        // The region is sized by the ROI held inside the image: {6, 5, 30, 30} leaves 3 columns
        // and 2 rows. A width of 0 gives an empty region, and then every sample must be kept.
        const int w = std::min(c.roiWidth, 9 - c.roiX), h = std::min(c.roiHeight, 7 - c.roiY);
        std::vector<std::uint8_t> region(std::size_t(w) * std::size_t(h));
        // Removed samples lie on diagonals, so a region applied one column or one row off would
        // zero the wrong samples.
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col) region[std::size_t(r * w + col)] = (col + r) % 3 != 0;
        auto made = derive::RunDerivation(*src, "X", {}, [&](CRmData& m, const CRmData& so) {
            return derive::CreateExtractRoiData(m, so, region);
        });
        ASSERT_TRUE(made);
        // Starts at -1 to check the background as well, which must equal the source even inside
        // the ROI.
        for (int k = -1; k < 6; ++k)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x) {
                    const int col = x - c.roiX, r = y - c.roiY;
                    const bool inside = k >= 0 && col >= 0 && col < w && r >= 0 && r < h;
                    const bool kept = !inside || (col + r) % 3 != 0;
                    ASSERT_EQ(At(*made, k, x, y), kept ? At(*src, k, x, y) : 0)
                        << "ROI " << c.roiX << "," << c.roiY << " " << c.roiWidth << "x"
                        << c.roiHeight << " plane " << k << " at " << x << "," << y;
                }
    }
}

// The thresholds cover every outcome. The sums b + v run from -32768 to 98302, so -32768 selects
// no pair, -32767 just the lowest one, 98302 all but the highest and 98303 all of them.
TEST(ExtractionFrame, IntensityEqualsThePlainComparisonAtTheBounds)
{
    // Every background value (as 0 .. 65535) against every sample and
    // threshold near where the comparison b + v < threshold turns, and at
    // the ends of both ranges: the result is -b where it holds, else v.
    const std::int16_t backs[] = {0, 1, 3000, 32767, -32768, -2, -1};
    const std::int16_t samples[] = {-32768, -32767, -3001, -1, 0, 1, 2999, 3000, 32766, 32767};
    const std::int64_t thresholds[] = {-1000000, -100001, -100000, -32769, -32768, -32767, -1,
                                       0,        1,       2999,    3000,   3001,   32767,  32768,
                                       65535,    65536,   98302,   98303,  100000, 1000000};
    DataShape s;
    s.width = 7;
    s.height = 1;
    s.frames = 10;
    // The column picks the background and the frame picks the sample, so one 7 x 1 measurement of
    // 10 frames holds all 70 pairs.
    s.value = [&](int k, int x, int) { return k < 0 ? backs[x] : samples[k]; };
    auto src = Make(s);
    ASSERT_TRUE(src);
    for (std::int64_t threshold : thresholds) {
        auto made = derive::RunDerivation(*src, "X", {}, [&](CRmData& m, const CRmData& so) {
            return derive::CreateExtractIntensityData(m, so, threshold);
        });
        ASSERT_TRUE(made);
        // The expected result uses the threshold held to -100000 .. 100000. Both limits lie beyond
        // every possible sum, so holding it there changes no outcome.
        const std::int64_t limit = std::clamp<std::int64_t>(threshold, -100000, 100000);
        for (int k = 0; k < 10; ++k)
            for (int x = 0; x < 7; ++x) {
                // The background is stored signed but read as unsigned: -1 counts as 65535 and
                // -32768 as 32768.
                const std::int64_t b = std::uint16_t(backs[x]), v = samples[k];
                // The negated background wraps to 16 bits: 3000 gives -3000, while 65535 gives 1.
                // For b = 3000, v = -3001 and threshold 0 the sum is -1, so -3000 is expected.
                const std::int16_t e = b + v < limit ? std::int16_t(std::uint16_t(-b)) : samples[k];
                ASSERT_EQ(At(*made, k, x, 0), e)
                    << "threshold " << threshold << " background " << b << " sample " << v;
            }
    }
}

TEST(ExtractionFrame, AllocationFailureShowsItsMessages)
{
    auto src = Make(Small());
    ASSERT_TRUE(src);
    msg::ScopedMessageCapture capture;
    auto made = derive::RunDerivation(*src, "X", {}, [&](CRmData& m, const CRmData& s) {
        // Set on the new measurement before the creator runs, which makes its allocation fail; the
        // source keeps its 6 frames.
        m.m_geometry.frameCount = 0;
        return derive::CreateExtractIntensityData(m, s, 0);
    });
    EXPECT_FALSE(made);
    ASSERT_FALSE(capture.Messages().empty());
    EXPECT_NE(capture.Messages().back().find("Error[RM 0364]: Create ReverseData  Memory Error!"),
              std::string::npos);
}

TEST(ExtractionFrame, EachSdWithAnEmptyRangeRemovesNothing)
{
    auto src = Make(Small());
    ASSERT_TRUE(src);
    // The first range ends before it starts and the second lies wholly before frame 0, so neither
    // selects a frame.
    for (auto [s, e] : {std::pair{4, 2}, std::pair{-3, -1}}) {
        // The bindings are copied by name because C++17 does not let a lambda capture structured
        // bindings directly. The source parameter is called so, as s is the range start here.
        auto made =
            derive::RunDerivation(*src, "X", {}, [&, s = s, e = e](CRmData& m, const CRmData& so) {
                return derive::CreateThresholdByEachSdData(m, so, s, e, 9);
            });
        ASSERT_TRUE(made);
        // Compares all frames byte for byte, the ROI included.
        EXPECT_EQ(std::memcmp(made->m_frames, src->m_frames, src->m_frameBytes), 0);
    }
}

TEST(RegionShapes, RectangleCircleAndPolygonFailure)
{
    derive::RegionShape rect;
    // The corners are the shape's defaults. The far edges are exclusive: 59 is inside and 60
    // outside, in both directions. The mask is indexed as y * width + x.
    rect.kind = derive::RegionShape::Rectangle;  // (10, 10)-(60, 60)
    auto m = derive::RegionMask(rect, 70, 70);
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[10 * 70 + 10], 1);
    EXPECT_EQ((*m)[59 * 70 + 59], 1);
    EXPECT_EQ((*m)[60 * 70 + 59], 0);
    EXPECT_EQ((*m)[59 * 70 + 60], 0);
    EXPECT_EQ((*m)[9 * 70 + 30], 0);

    derive::RegionShape circle;
    circle.kind = derive::RegionShape::Circle;
    circle.cx = 10;
    circle.cy = 10;
    circle.radius = 5;
    m = derive::RegionMask(circle, 30, 30);
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[10 * 30 + 10], 1);
    // (5, 5) is about 7.07 from the centre, beyond the radius of 5, so a mask filling the bounding
    // box would fail here.
    EXPECT_EQ((*m)[5 * 30 + 5], 0);  // the corner of its box

    msg::ScopedMessageCapture capture;
    derive::RegionShape poly;
    // Two points enclose no area, so no mask comes back and exactly one message is reported.
    poly.vertices = {QPoint(1, 1), QPoint(8, 8)};
    EXPECT_FALSE(derive::RegionMask(poly, 10, 10));
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_NE(capture.Messages()[0].find("Error[DLG 0602]: can not create polygon"),
              std::string::npos);
}

TEST(PolygonFile, RoundTripAndOutsideInput)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("p-Remove-Polygon.csv").toStdString();
    // A negative coordinate and a last point equal to the first must both survive the round trip;
    // duplicates are not merged.
    const std::vector<QPoint> v = {QPoint(3, 4), QPoint(-2, 50), QPoint(60, 7), QPoint(3, 4)};
    ASSERT_TRUE(derive::WritePolygonFile(path, v));
    {
        // Binary mode keeps the line ends as written, so the check sees \r\n on every platform.
        // The block closes the file before it is read back.
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes, "3,4\r\n-2,50\r\n60,7\r\n3,4\r\n");
    }
    auto read = derive::ReadPolygonFile(path);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.vertices, v);

    struct Case {
        const char* bytes;
        bool ok;
        std::size_t kept;
    };
    // Reading stops at the first bad line and keeps the vertices before it: in the second case 5,6
    // stays, and the valid 7,8 after the empty line is not read.
    const Case cases[] = {
        {"  5,6 trailing text\r\n7,8\r\n", true, 2},  // blanks before, text after
        {"5,6\r\n\r\n7,8\r\n", false, 1},             // an empty line
        {"5;6\r\n", false, 0},                        // no comma
        {"5,99999999999999\r\n", false, 0},           // beyond the coordinate limit
    };
    msg::ScopedMessageCapture capture;
    for (const Case& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before ReadPolygonFile opens it. Each case replaces the previous contents.
        std::ofstream(path, std::ios::binary) << c.bytes;
        read = derive::ReadPolygonFile(path);
        EXPECT_EQ(read.ok, c.ok) << c.bytes;
        EXPECT_EQ(read.vertices.size(), c.kept) << c.bytes;
    }
    EXPECT_NE(capture.Messages().back().find("Error[DLG 0661]: File format Error! " + path),
              std::string::npos);
    // A missing file is told apart from a malformed one by opened and by its own message.
    read = derive::ReadPolygonFile(dir.filePath("missing.csv").toStdString());
    EXPECT_FALSE(read.opened);
    EXPECT_NE(capture.Messages().back().find("Error[DLG 0660]: File can not open! "),
              std::string::npos);
}
