// The pixel replacement work: neighbour average and "Median", replacing and
// restoring pixels, the first point, the history lines and file.
#include "derive/PixelReplace.h"

#include "DeriveFixture.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using derivefx::At;
using derivefx::Make;
using derivefx::DataShape;

TEST(PixelReplace, AverageAndMedianOfTheNeighbours)
{
    struct Case {
        std::vector<std::int16_t> values;
        std::int16_t average, median;
    };
    const Case cases[] = {
        {{1, 2, 2, 3, 3, 3, 4, 4}, 3, 3},  // 22 / 8 + 0.5
        {{1, 1, 1, 2, 2}, 1, 1},           // 7 / 5 + 0.5
        {{-3, -2}, -2, -2},                // -2.5 + 0.5 truncates to -2
        {{9, 1, 8, 2, 7, 3, 6, 4}, 5, 3},  // one pass: 1 8 2 7 3 6 4 9
    };
    for (const Case& c : cases) {
        EXPECT_EQ(derive::NeighbourAverage(c.values), c.average);
        EXPECT_EQ(derive::NeighbourMedian(c.values), c.median);
    }
}

TEST(PixelReplace, NeighboursStayInsideTheRoiAndEarlierReplacementsCount)
{
    DataShape s;
    s.roiX = 2;
    s.roiY = 1;
    s.roiWidth = 5;
    s.roiHeight = 4;
    s.frames = 3;
    // ROI pixel (c, r) of frame k holds 10 c + r + 100 k; outside the ROI 30000.
    s.value = [](int k, int x, int y) {
        const bool in = x >= 2 && x < 7 && y >= 1 && y < 5;
        return std::int16_t(in ? 10 * (x - 2) + (y - 1) + 100 * k : 30000);
    };
    auto src = Make(s);
    auto copy = Make(s);
    // The corner (0, 0) has 3 neighbours: 1, 10, 11 -> (22 / 3 + 0.5) = 7.
    auto corner = derive::ComputeReplacementCurve(*copy, 0, 0, true);
    ASSERT_EQ(corner.size(), 3u);
    EXPECT_EQ(corner[0], 7);
    EXPECT_EQ(corner[2], 207);
    // The edge (2, 0) has 5: 10, 30, 11, 21, 31 -> 103 / 5 + 0.5 = 21.
    EXPECT_EQ(derive::ComputeReplacementCurve(*copy, 2, 0, true)[0], 21);

    // Replacing (1, 1) then (2, 1): the second sees the first's new values.
    auto b1 = derive::ComputeReplacementCurve(*copy, 1, 1, false);
    derive::ReplacePixel(*copy, 1, 1, b1);
    EXPECT_EQ(At(*copy, 1, 3, 2), b1[1]);
    const auto b2 = derive::ComputeReplacementCurve(*copy, 2, 1, true);
    const std::vector<std::int16_t> n = {At(*copy, 0, 3, 1), At(*copy, 0, 4, 1), At(*copy, 0, 5, 1),
                                         At(*copy, 0, 3, 2), At(*copy, 0, 5, 2), At(*copy, 0, 3, 3),
                                         At(*copy, 0, 4, 3), At(*copy, 0, 5, 3)};
    EXPECT_EQ(b2[0], derive::NeighbourAverage(n));
    derive::ReplacePixel(*copy, 2, 1, b2);

    // Undo of the first point restores all its frames; the second stays.
    derive::RestorePixel(*copy, *src, 1, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(At(*copy, k, 3, 2), At(*src, k, 3, 2));
        EXPECT_EQ(At(*copy, k, 4, 2), b2[std::size_t(k)]);
    }
}

TEST(PixelReplace, FirstPointHistoryLinesAndFile)
{
    DataShape s;
    s.width = 10;
    s.height = 40;  // height / 2 = 20 lies below a ROI of 6 rows
    s.roiY = 2;
    s.roiHeight = 6;
    s.roiWidth = 8;
    auto d = Make(s);
    EXPECT_EQ(derive::InitialReplacePoint(*d), std::make_pair(4, 5));

    EXPECT_EQ(derive::ReplaceHistoryLine(5, 12), "  5,  12");
    const auto p = derive::ParseReplaceHistoryLine("  5,  12");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, std::make_pair(5, 12));
    EXPECT_FALSE(derive::ParseReplaceHistoryLine("x"));
    EXPECT_EQ(derive::ReplaceHistoryFileName(true, "X_Replaced", "X_Replaced.gsd"),
              "X_Replaced-ReplacePix.csv");
    EXPECT_EQ(derive::ReplaceHistoryFileName(false, "X_Replaced", "/d/run.1/X.gsd"),
              "/d/run.1/X-ReplacePix.csv");

    testenv::TempDir dir;
    const std::string path = (dir / "h.csv").string();
    ASSERT_TRUE(derive::SaveReplaceHistory(path, {"  5,  12", " 10,   3"}));
    EXPECT_EQ(testenv::ReadFile(path), "  5,  12\r\n 10,   3\r\n");
    msg::ScopedMessageCapture cap;
    const std::string bad = (dir / "missing" / "h.csv").string();
    EXPECT_FALSE(derive::SaveReplaceHistory(bad, {"a"}));
    EXPECT_EQ(cap.Messages(),
              std::vector<std::string>{"Error[DLG 656]: File can not open! " + bad});
}
