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

// Only the first line is read, and only the file's first 1024 bytes: a file
// padded to 2 GiB (a hole) reads its values within a memory cap far below
// its size. Numbers beyond int's range are held at its ends, not cut to
// their low 32 bits.
TEST(GainInfo, ReadsTheFirstLineOnlyWithBoundedNumbers)
{
    testenv::TempDir dir;
    const auto path = dir / GainInfoFile;
    testenv::WriteFile(path, "7,8,9,10,11,12\r\n13,14\r\n");
    std::filesystem::resize_file(path, std::uintmax_t(2) << 30);
    GainInfo g;
    {
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        ASSERT_TRUE(gaininfo::ReadFile(path, g));
    }
    EXPECT_EQ(g, (GainInfo{7, 8, 9, 10, 11, 12}));

    EXPECT_TRUE(gaininfo::ParseLine("4294967301,-4294967301, 99999999999999999999", g));
    EXPECT_EQ(g, (GainInfo{2147483647, -2147483648, 2147483647, 10, 11, 12}));
}
