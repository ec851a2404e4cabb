// The region point file of the multi-beat APD region of interest.
#include "analysis/activation/ApdRoiPoints.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

namespace {

TEST(ApdRoiPoints, FileTable)
{
    msg::ScopedMessageCapture messages;
    // The first region has no points: its two lines are skipped and the
    // second region is used; its number 70 goes to slot 63, its points are
    // kept inside the 20 x 10 region.
    auto r = ReadApdRoiPoints({"1, 1, 0", "", "", "70, 2, 2", "3, 4", "25,-3", ""}, 20, 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->slot, 63);
    EXPECT_EQ(r->shape, 2);
    EXPECT_EQ(r->vertices, (std::vector<QPoint>{QPoint(3, 4), QPoint(19, 0)}));
    EXPECT_TRUE(r->pixels.empty());
    EXPECT_TRUE(messages.Messages().empty());
    r = ReadApdRoiPoints({"0,0,2", "1,1", "1,3"}, 20, 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->slot, 0);
    EXPECT_EQ(r->pixels, (std::vector<QPoint>{QPoint(1, 1), QPoint(1, 2), QPoint(1, 3)}));
    struct Bad {
        std::vector<std::string> lines;
        const char* message;
        bool region;
    };
    const Bad bad[] = {
        {{"1,0"}, "Error[DLG 0606]: File can not normal! ", false},
        {{"1,0,x"}, "Error[DLG 0606]: File can not normal! ", false},
        {{"1,0,2,5"}, "Error[DLG 0606]: File can not normal! ", false},
        {{"1,0,2", "1,1", "2;2"}, "Error[DLG 0607]: File can not normal! ", true},  // the point before stays
        {{"1,0,2", "1 1", "2,2"}, "Error[DLG 0607]: File can not normal! ", false},
        {{"1,0,1", "99999999999,2"}, "Error[DLG 0607]: File can not normal! ", false},
        {{std::string(300, '1')}, "Error[DLG 0606]: File can not normal! ", false},
    };
    for (const Bad& b : bad) {
        messages.Clear();
        r = ReadApdRoiPoints(b.lines, 20, 10);
        EXPECT_EQ(r.has_value(), b.region) << b.lines[0];
        ASSERT_FALSE(messages.Messages().empty()) << b.lines[0];
        EXPECT_EQ(messages.Messages()[0], b.message);
    }
    // A count beyond the file's lines reads what is there; no region: nothing.
    messages.Clear();
    r = ReadApdRoiPoints({"1,1,1000000", "2,2"}, 20, 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->vertices.size(), 1u);
    EXPECT_FALSE(ReadApdRoiPoints({"1,1,0", "", ""}, 20, 10));
    EXPECT_FALSE(ReadApdRoiPoints({}, 20, 10));
}

TEST(ApdRoiPoints, LineRegionsListSharedPixelsOnce)
{
    // Steep and flat segments, a shared end point and a point outside.
    const std::vector<QPoint> p = RasterizeRoiOutline({QPoint(0, 0), QPoint(2, 4), QPoint(6, 5)}, 6, 6);
    const std::vector<QPoint> want{QPoint(0, 0), QPoint(0, 1), QPoint(1, 2), QPoint(1, 3), QPoint(2, 4),
                                   QPoint(3, 4), QPoint(4, 4), QPoint(5, 4)};
    EXPECT_EQ(p, want);
    EXPECT_TRUE(RasterizeRoiOutline({QPoint(3, 3)}, 6, 6).empty());
    const std::vector<QPoint> back = RasterizeRoiOutline({QPoint(1, 1), QPoint(4, 1), QPoint(1, 1)}, 6, 6);
    EXPECT_EQ(back.size(), 4u);
}

}  // namespace
