// The one-measurement creators: by step, reversal, rotation, binning, frame
// replacement and the size change of a new measurement.
#include "derive/Creators.h"
#include "derive/Derivation.h"

#include "DeriveFixture.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using derivefx::At;
using derivefx::Make;
using derivefx::DataShape;

// 10 x 8 image, ROI (1, 1, 7, 5), 23 frames of distinct values.
DataShape RoiSpec()
{
    // The ROI covers x 1 to 7 and y 1 to 5, so a border remains on all four sides and the tests
    // can tell what happens outside it. Its sides are odd and not multiples of 4, which leaves
    // remainders when binning or rotating. The values stay within 16 bits, so a wrapped sum comes
    // from the creator under test.
    DataShape s;
    s.roiX = 1;
    s.roiY = 1;
    s.roiWidth = 7;
    s.roiHeight = 5;
    s.frames = 23;
    s.channels = 2;
    s.samplesPerFrame = 3;
    s.value = [](int k, int x, int y) {
        return std::int16_t(k < 0 ? 500 + x * y : 1000 * (k % 7) - 37 * x + 11 * y * k);
    };
    return s;
}

bool InRoi(const RmGeometry& g, int x, int y)
{
    // The far edges are exclusive: with x from 1 and width 7, column 7 is inside and column 8 is
    // not.
    return x >= g.roiX && x < g.roiX + g.roiWidth && y >= g.roiY && y < g.roiY + g.roiHeight;
}

std::unique_ptr<CRmData> Derive(const CRmData& src, const derive::Creator& c)
{
    // The creator gets the new measurement first and the source second. If it fails, the result is
    // null, which the tests check before using it.
    return derive::RunDerivation(src, "D", {}, c);
}

}  // namespace

TEST(StepCreators, FrameCounts)
{
    struct Case {
        int F, s, e, k, grouped, extracted;
    };
    // Only full steps count. In 0..22 by 5, frame 20 lies in the range but starts a group of
    // three, so extraction leaves it out as well.
    const Case cases[] = {
        {23, 10, 19, 4, 2, 2},                        // 10..13, 14..17; extraction 10, 14
        {23, 0, 22, 5, 4, 4},                         // 4 x 5 = 20 frames; extraction 0, 5, 10, 15
        {23, 0, 22, 1, 23, 23}, {23, 5, 6, 4, 0, 0},  // range shorter than one step
        {10, 8, 12, 2, 1, 1},  // end beyond the frames: the last group is dropped
        {10, 0, 9, 0, 0, 0},   // step 0 never divides
    };
    for (const Case& c : cases) {
        EXPECT_EQ(derive::GroupedFrameCount(c.F, c.s, c.e, c.k), c.grouped) << c.s << ".." << c.e;
        EXPECT_EQ(derive::ExtractedFrameCount(c.F, c.s, c.e, c.k), c.extracted)
            << c.s << ".." << c.e;
    }
}

TEST(StepCreators, TogetherSumsInsideTheRoiAndKeepsTheGroupsFirstFrameOutside)
{
    DataShape s = RoiSpec();
    // Frames 10 and 11 both fall into the first group, so at (3, 2) their sum of 40000 exceeds 16
    // bits there and nowhere else.
    s.value = [](int k, int x, int y) {
        if (k >= 10 && k <= 11 && x == 3 && y == 2)
            return std::int16_t(20000);
        return std::int16_t(k < 0 ? 7 : 3 * k + x - y);
    };
    s.averaging = 2;
    auto src = Make(s);
    // The last argument of the creator decides about the averaging number: with 1 it stays 2, with
    // 0 it becomes 2 x 4 = 8. The pixels are the same either way.
    for (int kept : {0, 1}) {
        auto made = Derive(*src, [&](CRmData& m, const CRmData& so) {
            return derive::CreateTogetherByStep(m, so, 10, 19, 4, kept);
        });
        ASSERT_TRUE(made);
        const RmGeometry& g = made->m_geometry;
        EXPECT_EQ(g.frameCount, 2);
        // The analog layout must shrink with the frames. Samples lie channel by channel, at
        // (channel x frames + frame) x 3 + sample: the first sample of channel 1 in output frame 1
        // is at (2 + 1) x 3 = 9 and comes from (23 + 14) x 3 = 111.
        EXPECT_EQ(made->m_analogLayout.frameCount, 2);
        // The end frame and the cursor must lie within the two new frames, not at positions of the
        // 23 source frames.
        EXPECT_EQ(made->m_info.endFrame, 1);
        EXPECT_EQ(made->m_info.frameCursors[0], 0);
        EXPECT_FLOAT_EQ(g.samplingTime, 4.0f);
        EXPECT_FLOAT_EQ(g.averaging, kept ? 2.0f : 8.0f);
        for (int i = 0; i < 2; ++i)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x) {
                    // Output frame i starts from source frame 10 + 4i. Inside the ROI the next
                    // three are added, so the groups are 10..13 and 14..17, and frames 18 and 19
                    // are not used.
                    int expect = At(*src, 10 + 4 * i, x, y);
                    if (InRoi(g, x, y))
                        for (int m = 1; m < 4; ++m) expect += At(*src, 10 + 4 * i + m, x, y);
                    // The sum is built as int and narrowed once at the end, so an overflow wraps
                    // round instead of being clipped.
                    EXPECT_EQ(At(*made, i, x, y), std::int16_t(expect))
                        << i << " " << x << "," << y;
                }
        // Worked out: 40000 wraps to -25536, frames 12 and 13 add 37 and 40, and the result is
        // -25459.
        EXPECT_EQ(At(*made, 0, 3, 2), std::int16_t(-25536 + (3 * 12 + 3 - 2) + (3 * 13 + 3 - 2)));
        // The analog samples of each output frame are those of its group's first frame.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_EQ(made->m_analogData[(c * 2 + i) * 3 + j],
                              src->m_analogData[(c * 23 + 10 + 4 * i) * 3 + j]);
    }
}

TEST(StepCreators, TwoFramesOf20000GiveMinus25536)
{
    // 20000 + 20000 = 40000, and 40000 - 65536 = -25536. Sums by step wrap, unlike those of the
    // averaging file, which are clipped.
    DataShape s;
    s.frames = 2;
    s.value = [](int k, int, int) { return std::int16_t(k < 0 ? 0 : 20000); };
    auto src = Make(s);
    auto made = Derive(*src, [](CRmData& m, const CRmData& so) {
        return derive::CreateTogetherByStep(m, so, 0, 1, 2, 0);
    });
    ASSERT_TRUE(made);
    EXPECT_EQ(At(*made, 0, 4, 4), -25536);
}

TEST(StepCreators, ExtractionAndMaxMin)
{
    auto src = Make(RoiSpec());
    // The 23 frames hold five full steps of 4, so frames 0, 4, 8, 12 and 16 are taken. Frame 20
    // would start a step that ends after the range.
    auto ex = Derive(*src, [](CRmData& m, const CRmData& so) {
        return derive::CreateExtractByStep(m, so, 0, 22, 4);
    });
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->m_geometry.frameCount, 5);
    EXPECT_FLOAT_EQ(ex->m_geometry.samplingTime, 4.0f);
    // Nothing is summed, so the averaging number stays 1 although the sampling time is that of
    // four source frames.
    EXPECT_FLOAT_EQ(ex->m_geometry.averaging, 1.0f);
    for (int i = 0; i < 5; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) EXPECT_EQ(At(*ex, i, x, y), At(*src, 4 * i, x, y));
    // Plane -1 is the background; it is carried over unchanged.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(At(*ex, -1, x, y), At(*src, -1, x, y));

    for (int maximum : {1, 0}) {
        auto mm = Derive(*src, [&](CRmData& m, const CRmData& so) {
            // The range 2..20 has 19 frames, which makes six groups of 3 from 2..4 to 17..19;
            // frame 20 is left over.
            return derive::CreateMaxMinByStep(m, so, 2, 20, 3, maximum);
        });
        ASSERT_TRUE(mm);
        ASSERT_EQ(mm->m_geometry.frameCount, 6);
        for (int i = 0; i < 6; ++i)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x) {
                    // Outside the ROI the first frame of the group stays as it is. Inside, the
                    // extreme is found for each pixel by itself, so neighbouring pixels may come
                    // from different frames.
                    std::int16_t e = At(*src, 2 + 3 * i, x, y);
                    if (InRoi(src->m_geometry, x, y))
                        for (int m = 1; m < 3; ++m) {
                            const std::int16_t v = At(*src, 2 + 3 * i + m, x, y);
                            e = maximum ? std::max(e, v) : std::min(e, v);
                        }
                    EXPECT_EQ(At(*mm, i, x, y), e);
                }
    }
}

TEST(StepCreators, RefusalsBeforeTheSequence)
{
    auto src = Make(RoiSpec());
    struct Case {
        int s, e, k;
        const char* text;  // null: accepted
    };
    // With 23 frames the last index is 22, so an end of 23 is one too far and 22 is accepted.
    const Case cases[] = {
        {0, 22, 0, "Error[RM 0368]: Step num must be 1 or more!"},
        {10, 9, 2, "Error[RM 0369]: Start Frm No. must not be after End Frm No.!"},
        {0, 23, 2, "Error[RM 0373]: End Frm No. is beyond the frames of the data!"},
        {0, 22, 2, nullptr},
    };
    for (const Case& c : cases) {
        msg::ScopedMessageCapture cap;
        EXPECT_EQ(derive::CheckStepRequest(*src, c.s, c.e, c.k), c.text == nullptr);
        // A refusal gives exactly one message, and an accepted request gives none.
        EXPECT_EQ(cap.Messages(),
                  c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    }
    // A range shorter than one step makes no measurement.
    msg::ScopedMessageCapture cap;
    // The two frames 5 and 6 hold no full step of 4, so the creator itself gives up and Derive
    // returns null.
    EXPECT_FALSE(Derive(*src, [](CRmData& m, const CRmData& so) {
        return derive::CreateTogetherByStep(m, so, 5, 6, 4, 0);
    }));
    EXPECT_EQ(cap.Messages().back(), "Error[RM 0366]: Create Together by Step num Memory Error!");
    // The last argument picks Max or Min in the name, 0 standing for Min as it does in
    // CreateMaxMinByStep. It leaves no trace in the "Together" name.
    EXPECT_EQ(derive::StepBaseName("X", derive::EXTRACT_MODE_MAXMIN, 8, 0), "X_MinExtract8");
    EXPECT_EQ(derive::StepBaseName("X", derive::EXTRACT_MODE_TOGETHER, 2, 0), "X_Together2");
}

TEST(GeometryCreators, ReversalMirrorsTheRoiAndClearsTheRest)
{
    auto src = Make(RoiSpec());
    const RmGeometry& g = src->m_geometry;
    // Choice 0 mirrors left to right, 1 top to bottom, and 2 does both, which is a turn by 180
    // degrees.
    for (int choice : {0, 1, 2}) {
        auto made = Derive(*src, [&](CRmData& m, const CRmData& so) {
            return derive::CreateReversedData(m, so, choice);
        });
        ASSERT_TRUE(made);
        for (int k = -1; k < 23; ++k)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x) {
                    // Pixels outside the ROI are expected to be 0 in every plane, the background
                    // (k = -1) included.
                    std::int16_t e = 0;
                    if (InRoi(g, x, y)) {
                        // Mirroring is about the middle of the ROI, not of the image: column 1
                        // takes column 7, and column 4 stays in place. For the rows below, 1 takes
                        // 5 and 3 stays.
                        const int sx = choice != 1 ? 1 + 7 - 1 - (x - 1) : x;
                        const int sy = choice != 0 ? 1 + 5 - 1 - (y - 1) : y;
                        e = At(*src, k, sx, sy);
                    }
                    ASSERT_EQ(At(*made, k, x, y), e) << choice << " " << k << " " << x << "," << y;
                }
        // The reversal is one of space, so the analog samples keep their order in time.
        EXPECT_EQ(made->m_analogData, src->m_analogData);
    }
    EXPECT_EQ(derive::ReverseBaseName("X", 2), "X_Rotate180");
}

TEST(GeometryCreators, RotationTurnsTheFirstRowsOfAMultipleOf4)
{
    // ROI 7 wide and 6 high at (1, 1) of a 10 x 8 image: the new ROI is 4 wide.
    DataShape s = RoiSpec();
    // The turned ROI is as wide as the source ROI is high, cut down to a multiple of 4: 6 - 6 % 4
    // = 4. Source rows 5 and 6 are therefore lost.
    s.roiHeight = 6;
    auto src = Make(s);
    auto right = Derive(
        *src, [](CRmData& m, const CRmData& so) { return derive::CreateRotatedData(m, so, 1); });
    ASSERT_TRUE(right);
    const RmGeometry& g = right->m_geometry;
    // The image sides swap in full, 10 x 8 to 8 x 10; only the ROI is cut.
    EXPECT_EQ(g.width, 8);
    EXPECT_EQ(g.height, 10);
    EXPECT_EQ(g.roiX, 1);
    EXPECT_EQ(g.roiY, 1);
    EXPECT_EQ(g.roiWidth, 4);
    EXPECT_EQ(g.roiHeight, 7);
    for (int k = -1; k < 23; ++k)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 8; ++x) {
                std::int16_t e = 0;
                if (x >= 1 && x < 5 && y >= 1 && y < 8) {
                    // In the turned image a counts columns and b counts rows from the ROI's
                    // corner. The pixel at (1, 1) has a = b = 0 and comes from (1, 4), the lowest
                    // of the four kept rows in the first column, which is a turn clockwise.
                    const int a = x - 1, b = y - 1;
                    e = At(*src, k, 1 + b, 1 + 4 - 1 - a);
                }
                ASSERT_EQ(At(*right, k, x, y), e) << k << " " << x << "," << y;
            }

    // Whole-image ROI of multiples of 4: right then left gives the source back.
    DataShape w;
    w.width = 12;
    w.height = 8;
    w.frames = 3;
    auto whole = Make(w);
    auto r = Derive(
        *whole, [](CRmData& m, const CRmData& so) { return derive::CreateRotatedData(m, so, 1); });
    ASSERT_TRUE(r);
    EXPECT_EQ(At(*r, 0, 7, 0), At(*whole, 0, 0, 0));  // top-left becomes top-right
    auto back = Derive(
        *r, [](CRmData& m, const CRmData& so) { return derive::CreateRotatedData(m, so, 0); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_geometry.width, 12);
    // m_frameBytes counts bytes, so half of it is the number of 16-bit values.
    EXPECT_EQ(
        std::vector<std::int16_t>(back->m_frames, back->m_frames + back->m_frameBytes / 2),
        std::vector<std::int16_t>(whole->m_frames, whole->m_frames + whole->m_frameBytes / 2));
}

TEST(GeometryCreators, RotationEqualsThePlainTurnForAnyRoi)
{
    // The turn goes in 8 x 8 blocks with the rest one value at a time: ROIs
    // whose sides are and are not multiples of 8, at the image's edges, one
    // column or row, and held inside the image, against the turn done one
    // value at a time (every plane, the rest of the turned plane 0).
    struct Case {
        int width, height, roiX, roiY, roiWidth, roiHeight;
    };
    const Case cases[] = {
        {40, 24, 0, 0, 40, 24},    // whole blocks only
        {37, 29, 0, 0, 37, 29},    // whole image, neither side a multiple of 8
        {33, 21, 9, 5, 24, 16},    // at the right and bottom edges
        {33, 21, 0, 0, 17, 13},    // at the top-left corner
        {64, 48, 3, 5, 50, 41},    // blocks and both remainders inside the image
        {20, 18, 5, 2, 1, 12},     // one column
        {20, 18, 3, 7, 12, 1},     // one row: no turned column (fewer than 4 rows)
        {20, 18, 2, 3, 16, 4},     // 4 rows: one turned column block short of 8
        {20, 18, 12, 10, 30, 30},  // reaching past the image: held inside it
    };
    for (const Case& c : cases) {
        DataShape s;
        s.width = c.width;
        s.height = c.height;
        s.roiX = c.roiX;
        s.roiY = c.roiY;
        s.roiWidth = c.roiWidth;
        s.roiHeight = c.roiHeight;
        s.frames = 3;
        s.value = [](int k, int x, int y) {
            // The factor k + 2 is 1 for the background and grows from there, so planes differ from
            // each other. Large values wrap in the cast, which does no harm because the expected
            // values are read from the same source.
            return std::int16_t((k + 2) * 20011 + x * 389 - y * 7919);
        };
        auto src = Make(s);
        ASSERT_TRUE(src);
        const int x0 = c.roiX, y0 = c.roiY;
        // Repeats the limits that the creator has to keep. For the last case the ROI of 30 x 30 at
        // (12, 10) is held to 8 x 8 inside the 20 x 18 image.
        const int w = std::min(c.roiWidth, c.width - x0), h = std::min(c.roiHeight, c.height - y0);
        // The kept rows, rounded down to a multiple of 4: 29 gives 28, 13 gives 12, and 1 gives 0,
        // in which case the whole turned plane must be 0.
        const int gw = h - h % 4;
        for (int right : {1, 0}) {
            auto made = Derive(*src, [&](CRmData& m, const CRmData& so) {
                return derive::CreateRotatedData(m, so, right);
            });
            ASSERT_TRUE(made);
            ASSERT_EQ(made->m_geometry.width, c.height);
            ASSERT_EQ(made->m_geometry.height, c.width);
            for (int k = -1; k < 3; ++k)
                for (int y = 0; y < c.width; ++y)
                    for (int x = 0; x < c.height; ++x) {
                        // The ROI's corner swaps its coordinates, too: the turned ROI starts at
                        // (y0, x0), so rows are counted from x0 and columns from y0.
                        const int b = y - x0, a = x - y0;
                        std::int16_t e = 0;
                        // A right turn reads the kept rows from the bottom up, a left turn reads
                        // the columns from right to left. Both use the first gw rows, so the same
                        // source rows are lost in either direction.
                        if (b >= 0 && b < w && a >= 0 && a < gw)
                            e = right ? At(*src, k, x0 + b, y0 + gw - 1 - a)
                                      : At(*src, k, x0 + w - 1 - b, y0 + a);
                        // Stopping at the first wrong pixel keeps one misplaced block from
                        // printing thousands of failures; the text names the case, the direction
                        // and the place.
                        ASSERT_EQ(At(*made, k, x, y), e)
                            << c.width << "x" << c.height << " ROI " << c.roiX << "," << c.roiY
                            << " " << c.roiWidth << "x" << c.roiHeight << " right " << right
                            << " plane " << k << " at " << x << "," << y;
                    }
        }
    }
}

TEST(GeometryCreators, BinningSumsBlocksAndKeepsOddEdgesAndBackground)
{
    DataShape s = RoiSpec();  // ROI 7 x 5: last column and row of the ROI stay
    s.value = [](int k, int x, int y) {
        // These four pixels form the first block of the ROI in frame 0. Their sum of 40000 does
        // not fit 16 bits and must wrap to -25536.
        if (k == 0 && x >= 1 && x <= 2 && y >= 1 && y <= 2)
            return std::int16_t(10000);
        return std::int16_t(k < 0 ? 300 + x : k + x * y);
    };
    auto src = Make(s);
    auto made = Derive(*src, derive::CreateBinning2x2);
    ASSERT_TRUE(made);
    for (int k = 0; k < 23; ++k)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                std::int16_t e = At(*src, k, x, y);
                // Of the 7 x 5 ROI the blocks cover 6 x 4 pixels. Column 7 and row 5 have no
                // partner and keep their source values, as does the area outside the ROI.
                if (x >= 1 && x < 7 && y >= 1 && y < 5) {
                    // Finds the block's top-left pixel, counted from the ROI's corner: x = 4 gives
                    // 4 - 3 % 2 = 3, so columns 3 and 4 share a block. The image keeps its size,
                    // and all four pixels of a block get the same sum.
                    const int bx = x - (x - 1) % 2, by = y - (y - 1) % 2;
                    e = std::int16_t(At(*src, k, bx, by) + At(*src, k, bx + 1, by) +
                                     At(*src, k, bx, by + 1) + At(*src, k, bx + 1, by + 1));
                }
                ASSERT_EQ(At(*made, k, x, y), e) << k << " " << x << "," << y;
            }
    EXPECT_EQ(At(*made, 0, 2, 2), -25536);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(At(*made, -1, x, y), At(*src, -1, x, y));
}

TEST(FrameReplacement, StraightLineBetweenTheNeighbouringFrames)
{
    struct Case {
        std::int16_t before, after;
        int start, count;
        std::vector<std::int16_t> expect;
    };
    // The gap is divided into count + 1 equal parts: 0 to 100 over three frames gives steps of 25.
    // The last row would give -0.5 and expects 0, so fractions are not rounded down.
    const Case cases[] = {
        {100, 200, 10, 1, {150}},
        {0, 100, 10, 3, {25, 50, 75}},
        {0, -3, 10, 2, {-1, -2}},
        {0, -1, 10, 1, {0}},
    };
    for (const Case& c : cases) {
        DataShape s = RoiSpec();
        s.frames = 20;
        // The end is inclusive; one frame from 10 has start and end 10, with frames 9 and 11 as
        // the neighbours.
        const int end = c.start + c.count - 1;
        // The two neighbours hold one constant value over the whole image, so the expected line is
        // the same for each pixel. The frames to be replaced start near 1000, far from it, so a
        // frame left untouched would show.
        s.value = [&](int k, int x, int y) {
            if (k == c.start - 1)
                return c.before;
            if (k == end + 1)
                return c.after;
            return std::int16_t(k < 0 ? 5 : 1000 + k + x + y);
        };
        auto src = Make(s);
        auto made = Derive(*src, [&](CRmData& m, const CRmData& so) {
            return derive::CreateFrameReplacedData(m, so, c.start, end);
        });
        ASSERT_TRUE(made);
        for (int j = 0; j < c.count; ++j) {
            EXPECT_EQ(At(*made, c.start + j, 3, 3), c.expect[std::size_t(j)]);
            EXPECT_EQ(At(*made, c.start + j, 0, 0),
                      At(*src, c.start + j, 0, 0));  // outside the ROI
        }
        // The neighbours are only read; they must come out unchanged.
        EXPECT_EQ(At(*made, c.start - 1, 3, 3), c.before);
        EXPECT_EQ(At(*made, end + 1, 3, 3), c.after);
    }
}

TEST(FrameReplacement, DialogCountAndRangeChecks)
{
    struct CountCase {
        const char* text;
        int count;
    };
    // The typed count is held between 1 and 5: "9" and "6" give 5, while "0" and a text that is no
    // number give 1.
    for (const CountCase& c : {CountCase{"9", 5}, CountCase{"6", 5}, CountCase{"5", 5},
                               CountCase{"0", 1}, CountCase{"abc", 1}, CountCase{"3", 3}})
        EXPECT_EQ(derive::FrameReplaceCount(c.text), c.count) << c.text;

    DataShape s;
    s.frames = 100;
    auto src = Make(s);
    struct RangeCase {
        int start, end;
        const char* text;
    };
    // A replaced range needs a frame on each side to draw the line between. With 100 frames, 0 has
    // none before it and 99 none after it; 98 alone is accepted, having 97 and 99. In 97..99 the
    // start is fine, so the end is named.
    const RangeCase cases[] = {
        {0, 0, "Error[RM 0337]: Start frm No."},
        {99, 99, "Error[RM 0337]: Start frm No."},
        {97, 99, "Error[RM 0338]: End frm No."},
        {98, 98, nullptr},
        {1, 5, nullptr},
    };
    for (const RangeCase& c : cases) {
        msg::ScopedMessageCapture cap;
        EXPECT_EQ(derive::CheckFrameReplaceRange(*src, c.start, c.end), c.text == nullptr);
        EXPECT_EQ(cap.Messages(),
                  c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    }
}

TEST(SizeChangedData, NewMeasurementResampledAndRetimed)
{
    DataShape s;
    s.width = 8;
    s.height = 6;
    s.frames = 10;
    s.channels = 1;
    auto src = Make(s);
    src->m_geometry.origRoiWidth = 4;  // the as-loaded values are not used by a new measurement
    // The settings belong to the new measurement, so it is made first, then given its settings,
    // and only then filled from the source.
    auto made = derive::NewDerivedData(*src, "X_modify", {});
    made->m_resizeSettings.sizeMode = 0;
    made->m_resizeSettings.width = 16;
    made->m_resizeSettings.height = 12;
    made->m_resizeSettings.method = derive::SIZE_MODE_SCALING;
    made->m_resizeSettings.timeMode = derive::FRAME_MODE_SAMPLING;
    made->m_resizeSettings.samplingTime = 2.5f;
    msg::ScopedMessageCapture cap;
    // On failure the first captured message is printed, so the log shows why the creator refused.
    ASSERT_EQ(derive::CreateSizeChangedData(*made, *src), 1)
        << (cap.Messages().empty() ? "" : cap.Messages()[0]);
    const RmGeometry& g = made->m_geometry;
    EXPECT_EQ(g.width, 16);
    EXPECT_EQ(g.roiWidth, 16);
    EXPECT_EQ(g.height, 12);
    EXPECT_EQ(g.roiX, 0);
    // Re-timing by 2.5 leaves 10 / 2.5 = 4 frames, and the averaging number becomes 2.5.
    EXPECT_EQ(g.frameCount, 4);
    EXPECT_FLOAT_EQ(g.averaging, 2.5f);
    // The source path is empty, so the new measurement is not tied to the file of its source.
    EXPECT_TRUE(made->m_sourcePath.empty());
    EXPECT_EQ(made->m_info.pointScale, 1);

    struct Refusal {
        std::int16_t sizeMode, width, height, timeMode, method;
        std::uint16_t frames;
        float sampling;
        bool ok;
    };
    // A width of 0, a negative height, a frame count of 0 and sampling times of 0 or below are
    // each refused in a row of their own. The last row shows that method 2 is accepted where
    // method 3 is not.
    const Refusal cases[] = {
        {0, 0, 12, 1, 0, 100, 1.0f, false},
        {0, 16, -4, 1, 0, 100, 1.0f, false},
        {1, 0, 0, 0, 0, 0, 1.0f, false},
        {1, 0, 0, 2, 0, 100, 0.0f, false},
        {1, 0, 0, 2, 0, 100, -1.0f, false},
        {0, 16, 12, 1, 3, 100, 1.0f, false},  // replicate cannot make new data
        {0, 16, 12, 2, 2, 100, 0.5f, true},
    };
    for (const Refusal& c : cases) {
        RmResizeSettings r;
        r.sizeMode = c.sizeMode;
        r.width = c.width;
        r.height = c.height;
        r.timeMode = c.timeMode;
        r.method = c.method;
        r.frameCount = c.frames;
        r.samplingTime = c.sampling;
        // The outer capture is still in scope; this inner one collects the messages of one case,
        // so each refusal can be checked for exactly one message.
        msg::ScopedMessageCapture refusal;
        EXPECT_EQ(derive::CheckSizeChangeRequest(r), c.ok);
        EXPECT_EQ(refusal.Messages().size(), c.ok ? 0u : 1u);
    }
    // The replication refusal has a tag of its own, not one of the readers'.
    RmResizeSettings replicate;
    replicate.sizeMode = 0;
    replicate.width = 16;
    replicate.height = 12;
    replicate.timeMode = 1;
    replicate.method = 3;
    msg::ScopedMessageCapture refusal;
    EXPECT_FALSE(derive::CheckSizeChangeRequest(replicate));
    EXPECT_EQ(refusal.Messages(), std::vector<std::string>{
                                      "Error[RM 0327]: Data size modify: replication can not make new data"});
    // Rounds up to the next multiple of 4 and leaves a width that already is one alone.
    EXPECT_EQ(derive::RoundWidthUp4(102), 104);
    EXPECT_EQ(derive::RoundWidthUp4(104), 104);
}
