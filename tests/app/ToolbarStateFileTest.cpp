/*
 * Checks the toolbar flag file from both ends. One test writes flags through the per-user calls
 * and compares the path, the exact bytes and the flags read back. The other puts hand-written
 * bytes in a file and passes its path to the reader, to pin down how short, long and odd files are
 * understood.
 */
#include "app/ToolbarStateFile.h"

#include "platform/Folders.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolbarStateFileTest, RoundTripWrites61CrLfLines)
{
    testenv::ScopedDataRoot root;
    ToolbarStateFile::Flags flags{};
    for (int j = 0; j < kToolbarCommandCount; ++j) flags[std::size_t(j)] = (j % 3 == 0) ? 1 : 0;
    flags[1] = 5;  // any non-zero flag is written as 1
    ASSERT_TRUE(ToolbarStateFile::WriteForUser("ZQ", flags));
    const auto path = folders::IniFolder() / "ZQ_toolbar.txt";
    EXPECT_EQ(path.parent_path().parent_path(), folders::DataRoot());
    EXPECT_EQ(ToolbarStateFile::PathFor("ZQ"), path);
    std::string want;
    for (int j = 0; j < kToolbarCommandCount; ++j)
        want += (j % 3 == 0 || j == 1) ? "1\r\n" : "0\r\n";
    EXPECT_EQ(testenv::ReadFile(path), want);

    const auto back = ToolbarStateFile::ReadForUser("ZQ");
    ASSERT_TRUE(back);
    // Compared as on or off, not by value: flag 1 went in as 5 and its line holds 1.
    for (int j = 0; j < kToolbarCommandCount; ++j)
        EXPECT_EQ((*back)[std::size_t(j)] != 0, flags[std::size_t(j)] != 0) << j;

    EXPECT_TRUE(ToolbarStateFile::RemoveForUser("ZQ"));
    EXPECT_FALSE(ToolbarStateFile::ReadForUser("ZQ"));
}

TEST(ToolbarStateFileTest, ReaderRules)
{
    testenv::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> first;  // expected leading flags
        int onCount;
    };
    // Four lines more than the 61 flags, so the on count must stop at 61.
    std::string sixtyFiveOnes;
    for (int j = 0; j < 65; ++j) sixtyFiveOnes += "1\n";
    // In the second case the lines give 0, 7, 0 and -1; 7 and -1 are non-zero, so two flags count
    // as on.
    const Case cases[] = {
        {"short file: missing lines hidden", "1\n1\n", {1, 1, 0, 0}, 2},
        {"empty and odd lines count as 0 or their number", "\n7\nx\n-1\r\r\n", {0, 7, 0, -1}, 2},
        {"lines past the 61st ignored", sixtyFiveOnes, {1, 1}, 61},
        {"empty file: an empty toolbar", "", {0}, 0},
        {"last line without LF", "0\n1", {0, 1}, 1},
    };
    for (const Case& c : cases) {
        const auto path = dir / "t.txt";
        testenv::WriteFile(path, c.bytes);
        const auto flags = ToolbarStateFile::Read(path);
        ASSERT_TRUE(flags) << c.what;
        for (std::size_t k = 0; k < c.first.size(); ++k)
            EXPECT_EQ((*flags)[k], c.first[k]) << c.what << " line " << k;
        int on = 0;
        for (int f : *flags) on += f != 0;
        EXPECT_EQ(on, c.onCount) << c.what;
    }
    // No file gives no flags, while an empty file gives a set of zeros.
    EXPECT_FALSE(ToolbarStateFile::Read(dir / "missing.txt"));
}

}  // namespace
