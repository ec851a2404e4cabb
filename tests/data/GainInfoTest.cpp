#include "data/GainInfo.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(GainInfo, LineWrittenAndReadBack)
{
    testenv::TempDir dir;
    const GainInfo start{5, 50, 50, 1, 0, 0};
    ASSERT_TRUE(gaininfo::WriteFile(dir / GainInfoFile, start));
    EXPECT_EQ(testenv::ReadFile(dir / GainInfoFile), "5,50,50,1,0,0\r\n");
    GainInfo back;
    ASSERT_TRUE(gaininfo::ReadFile(dir / GainInfoFile, back));
    EXPECT_EQ(back, start);
    EXPECT_EQ(gaininfo::FormatLine(GainInfo{100, 1000, 9, 511, -30, -30}),
              "100,1000,9,511,-30,-30");
}

TEST(GainInfo, PartialLinesKeepTheRestAndEmptyLinesFail)
{
    GainInfo g{1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(gaininfo::ParseLine("9,8", g));
    EXPECT_EQ(g, (GainInfo{9, 8, 3, 4, 5, 6}));
    EXPECT_FALSE(gaininfo::ParseLine("", g));
    EXPECT_FALSE(gaininfo::ParseLine("x,1", g));
    EXPECT_EQ(g, (GainInfo{9, 8, 3, 4, 5, 6}));
    GainInfo none;
    EXPECT_FALSE(gaininfo::ReadFile("/nonexistent/gainInf.txt", none));
}
