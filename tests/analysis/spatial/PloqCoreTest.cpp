// The two-data comparison: placement of the second data's points, the
// click that moves one, the averages and the CSV lines.
#include "analysis/spatial/PloqCore.h"

#include <gtest/gtest.h>

TEST(PloqCore, PlacementBelowAboveRightLeft)
{
    struct Case {
        QPoint base;
        double d;
        QPoint expected;
    };
    // Region 20 x 10.
    for (const Case& c : {Case{{10, 2}, 5.7, {10, 7}},     // below
                          Case{{10, 8}, 5.7, {10, 2}},     // above
                          Case{{2, 5}, 9.5, {11, 5}},      // right
                          Case{{15, 5}, 9.5, {5, 5}},      // left
                          Case{{10, 5}, 12.0, {-2, 5}}})   // left, outside the image
        EXPECT_EQ(PloqPlacePoint(c.base, c.d, 20, 10), c.expected) << c.base.x() << "," << c.base.y();
}

TEST(PloqCore, ClickMovesTheNearestDistance)
{
    const std::vector<double> d = {5.0, 10.0, 20.0};
    EXPECT_EQ(PloqNearestPoint(d, {0, 0}, {0, 11}), 1);
    EXPECT_EQ(PloqNearestPoint(d, {0, 0}, {14, 0}), 1);  // 4 from 10, 6 from 20
    EXPECT_EQ(PloqNearestPoint(d, {0, 0}, {0, 26}), std::nullopt);  // 6 from 20: none
    EXPECT_EQ(PloqNearestPoint(d, {0, 0}, {0, 25}), 2);
    EXPECT_EQ(PloqPointAtAngle({10, 10}, {10, 30}, 5.0), QPoint(10, 15));
    EXPECT_EQ(PloqPointAtAngle({10, 10}, {0, 10}, 5.0), QPoint(5, 10));
}

TEST(PloqCore, AveragesAndCsvWithTheFirstDataLonger)
{
    PloqHalf up;
    up.points = {{1, 2}, {3, 4}};
    up.waves = {{1, 2, 3, 4}, {3, 4, 5, 6}};
    up.frames = 4;
    up.average = PloqAverage(up.waves, 4);
    EXPECT_EQ(up.average, (std::vector<double>{2, 3, 4, 5}));
    PloqHalf low;
    low.points = {{5, 6}, {7, 8}};
    low.waves = {{10, 20}, {30, 40}};
    low.frames = 2;
    low.average = PloqAverage(low.waves, 2);
    const auto lines = PloqCsvLines(up, &low);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[1][2],[3][4],Average,,[5][6],[7][8],Average,,");
    EXPECT_EQ(lines[1], "1.00,3.00,2.00,,10.00,30.00,20.00,,");
    EXPECT_EQ(lines[3], "3.00,5.00,4.00,,");
    // Without a fixed second data: the upper columns only.
    const auto alone = PloqCsvLines(up, nullptr);
    EXPECT_EQ(alone[0], "[1][2],[3][4],Average,,Average,,");
    EXPECT_EQ(alone[2], "2.00,4.00,3.00,,");
}
