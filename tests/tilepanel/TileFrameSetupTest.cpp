// Frame setups of a tile window: their first values, the free list typed
// into the dialog, and the frame list file "-Tile.csv".
#include "tilepanel/TileFrameSetup.h"

#include "data/RmRecords.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how the three frame setups of a tile window get their first values, how typed numbers
// become a free list, and how the setups pass through the frame list file. A setup is either a
// series, given by start and step, or a free list of frames; index 0 is the large images, 1 the
// small ones and 2 the 3D tiles. Writing and reading are tested on real files in a temporary
// folder, the reading rules on lines passed straight to Apply. This helper builds the list
// expected from a series.
std::vector<int> Series(int start, int step, int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(start + i * step);
    return v;
}

}  // namespace

// The step is the frame range divided by the number of positions, rounded down but at least 1: for
// 0..511, 511 / 12 gives 42, 511 / 54 gives 9 and 511 / 20 gives 25. The list fills every position
// and is not cut at the end frame: with 0..10 and step 1, the 54 small positions run up to frame
// 53.
TEST(TileFrameSetup, FirstSetupsFollowTheGridOfTheIntegerScale)
{
    struct Case {
        const char* what;
        int roiW, roiH, start, end;
        int n[3], step[3];
    };
    const Case cases[] = {
        {"ROI 100, frames 0..511", 100, 100, 0, 511, {12, 54, 20}, {42, 9, 25}},
        {"short range: step at least 1", 100, 100, 0, 10, {12, 54, 20}, {1, 1, 1}},
        {"ROI 128: scale 1, 35 positions", 128, 128, 5, 400, {35, 35, 20}, {11, 11, 19}},
        {"ROI 10: scale 4", 10, 10, 0, 1000, {264, 264, 20}, {3, 3, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RmInfoBlock info;
        info.startFrame = std::uint16_t(c.start);
        info.endFrame = std::uint16_t(c.end);
        RmGeometry g;
        g.roiWidth = std::int16_t(c.roiW);
        g.roiHeight = std::int16_t(c.roiH);
        const TileFrameSetups s = InitialFrameSetups(info, g);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(s[std::size_t(m)].series, 1);
            EXPECT_EQ(s[std::size_t(m)].start, c.start);
            EXPECT_EQ(s[std::size_t(m)].step, c.step[m]) << m;
            EXPECT_EQ(s[std::size_t(m)].list, Series(c.start, c.step[m], c.n[m])) << m;
        }
    }
}

TEST(TileFrameSetup, FreeListTextAndNumbers)
{
    // The line "x" adds no entry, and the 11 at the end is not taken either.
    EXPECT_EQ(ParseFreeListText("5\r\nx\r\n9\r\n11\r\n"), (std::vector<int>{5, 9}));
    // Leading blanks and words after the number are accepted, and the last line needs no line end.
    EXPECT_EQ(ParseFreeListText(" 3 frames\r\n7\r\n12"), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(ParseFreeListText("x\r\n"), std::vector<int>{});
    EXPECT_EQ(ParseFreeListText(""), std::vector<int>{});
    EXPECT_EQ(FormatFreeListText({3, -7}), "3\r\n-7\r\n");
    int v = 99;
    EXPECT_TRUE(ParseSignedNumber(" -12 ", v));
    EXPECT_EQ(v, -12);
    // Unlike a free list line, the whole text must be one number that fits an int; only blanks
    // around it are allowed. On failure the caller's value stays, hence the 99 set before each
    // try.
    for (const char* bad : {"", "abc", "12x", "99999999999"}) {
        v = 99;
        EXPECT_FALSE(ParseSignedNumber(bad, v)) << bad;
        EXPECT_EQ(v, 99);
    }
}

TEST(TileFrameListFile, WritesTheThreeBlocksByteForByte)
{
    TileFrameSetups s;
    // A series is stored as start and step alone; its list {10, 15} does not reach the file.
    s[0] = {1, 10, 5, {10, 15}};
    s[1] = {0, 0, 1, {3, 7, 12}};
    // An empty free list still writes its line, so the block keeps its shape and reads back as
    // empty.
    s[2] = {0, 0, 1, {}};
    testenv::TempDir dir;
    ASSERT_TRUE(TileFrameListFile::Write(dir / "a-Tile.csv", s));
    EXPECT_EQ(testenv::ReadFile(dir / "a-Tile.csv"),
              "LargeSize-Image\r\nSeries Setup\r\n10, 5, Start Frm, StepFrm\r\n\r\n\r\n"
              "SmallSize-Image\r\nFree Setup\r\n3,7,12,\r\n\r\n\r\n"
              "3D-Image\r\nFree Setup\r\n\r\n\r\n\r\n");
    TileFrameSetups back;
    ASSERT_TRUE(TileFrameListFile::Read(dir / "a-Tile.csv", back));
    EXPECT_EQ(back[0].series, 1);
    EXPECT_EQ(back[0].start, 10);
    EXPECT_EQ(back[0].step, 5);
    EXPECT_EQ(back[1].series, 0);
    EXPECT_EQ(back[1].list, (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(back[2].series, 0);
    EXPECT_TRUE(back[2].list.empty());
    EXPECT_FALSE(TileFrameListFile::Read(dir / "missing.csv", back));
}

TEST(TileFrameListFile, ReadingRules)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        TileFrameSetup large, small;
    };
    // The list {1} serves as a marker: it shows whether a block replaced the list or left it
    // alone.
    const TileFrameSetup untouched{1, 0, 1, {1}};
    // A free number counts only once a comma ends it, so "3,7,12" gives {3, 7}. A free block
    // replaces the list, even by an empty one, and keeps start and step; a series block sets start
    // and step and keeps the list. A series line with one number changes nothing, not even the
    // start.
    const Case cases[] = {
        {"free list without a final comma", {"SmallSize-Image", "Free Setup", "3,7,12"},
         untouched, {0, 0, 1, {3, 7}}},
        {"setup before any mode name is ignored",
         {"Series Setup", "4, 2, Start Frm, StepFrm", "LargeSize-Image", "Free Setup", "8,"},
         {0, 0, 1, {8}}, untouched},
        {"series needs both numbers", {"LargeSize-Image", "Series Setup", "4"},
         {1, 0, 1, {1}}, untouched},
        {"free list skips what is not a number", {"SmallSize-Image", "Free Setup", "2,x,6,"},
         untouched, {0, 0, 1, {2, 6}}},
        {"blocks in any order", {"SmallSize-Image", "Series Setup", "7,3,", "LargeSize-Image",
                                 "Free Setup", ""},
         {0, 0, 1, {}}, {1, 7, 3, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TileFrameSetups s;
        s.fill(untouched);
        TileFrameListFile::Apply(c.lines, s);
        EXPECT_EQ(s[0], c.large);
        EXPECT_EQ(s[1], c.small);
        // No case names the 3D block, so it must stay as filled.
        EXPECT_EQ(s[2], untouched);
    }
}

// A frame list padded with zeros to 2 GiB (a hole, no room on disk) reads its
// blocks within a data memory far below the file's size.
TEST(TileFrameListFile, AListOfGigabytesReadsItsBlocks)
{
    testenv::TempDir dir;
    const auto path = dir / "a-Tile.csv";
    testenv::WriteFile(path, std::string("SmallSize-Image\r\nFree Setup\r\n3,7,12,\r\n\r\n\r\n"));
    // The shift is done in uintmax_t because 2 << 30 does not fit a 32-bit int.
    std::filesystem::resize_file(path, std::uintmax_t(2) << 30);
    TileFrameSetups s;
    const TileFrameSetup untouched{1, 0, 1, {1}};
    s.fill(untouched);
    {
        // The limit is 1 GiB, half the file's size, so loading the file whole would fail. The
        // inner block lifts it before the results are compared.
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        ASSERT_TRUE(TileFrameListFile::Read(path, s));
    }
    EXPECT_EQ(s[1], (TileFrameSetup{0, 0, 1, {3, 7, 12}}));
    EXPECT_EQ(s[0], untouched);
}

// Only the last extension is cut, so "heart.v2" survives. A name without a dot contributes
// nothing, and the suffix stands alone.
TEST(TileFrameListFile, ProposedNameReplacesTheExtension)
{
    EXPECT_EQ(TileFrameListFile::ProposedName("/d/heart.v2.gsd"), "/d/heart.v2-Tile.csv");
    EXPECT_EQ(TileFrameListFile::ProposedName("noext"), "-Tile.csv");
}
