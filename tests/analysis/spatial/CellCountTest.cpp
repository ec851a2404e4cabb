// Cell counting: labelling of dark 8-connected regions with the seed order,
// the border rule and the dropped specks; size histogram and range; painting.
#include "analysis/spatial/CellCount.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A picture from rows of text: '#' dark (0), '.' light (255).
CellCounter FromRows(const std::vector<std::string>& rows)
{
    const int h = int(rows.size()), w = int(rows[0].size());
    std::vector<std::uint8_t> rgb(std::size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[std::size_t((y * w + x) * 3 + c)] = rows[std::size_t(y)][std::size_t(x)] == '#' ? 0 : 255;
    CellCounter counter;
    counter.SetPicture(std::move(rgb), w, h);
    counter.Binarize(127);
    return counter;
}

std::vector<int> Sizes(const CellCounter& c)
{
    std::vector<int> out;
    for (const auto& r : c.Regions())
        out.push_back(r.size);
    return out;
}

}  // namespace

TEST(CellCount, SpecksDroppedDiagonalsJoinedBorderRule)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<int> sizes;
    };
    const std::vector<Case> cases = {
        {"single pixel and a pair dropped", {"........", ".#...##.", "........", "........"}, {}},
        {"three in a row: size 2", {".......", ".###...", ".......", "......."}, {2}},
        {"diagonal triple: size 2", {".......", ".#.....", "..#....", "...#...", "......."}, {2}},
        {"only in the outer row: never counted", {"#######", ".......", ".......", "......."}, {}},
        {"reaching the border from inside takes its border pixels",
         {"..##...", "..#....", "..#....", "......."}, {3}},
        {"no dark pixel", {"....", "....", "...."}, {}},
        {"two regions in seed order", {"........", ".##...#.", ".#...##.", "........"}, {2, 2}},
    };
    for (const Case& c : cases) {
        CellCounter counter = FromRows(c.rows);
        EXPECT_EQ(counter.Label(), int(c.sizes.size())) << c.what;
        EXPECT_EQ(Sizes(counter), c.sizes) << c.what;
    }
}

TEST(CellCount, LabelsPaintAndRanges)
{
    CellCounter c = FromRows({"..........", ".###...##.", "........#.", ".#......#.",
                              ".#.####...", ".#.#......", ".........."});
    ASSERT_EQ(c.Label(), 4);
    EXPECT_EQ(Sizes(c), (std::vector<int>{2, 3, 2, 4}));
    EXPECT_EQ(c.Regions()[0].label, 5);
    EXPECT_EQ(c.Regions()[3].label, 8);
    EXPECT_EQ(c.LargestSize(), 4);
    // Labelled pixels painted (255, 0, 0).
    const auto& work = c.Working();
    EXPECT_EQ(work[std::size_t((1 * 10 + 1) * 3)], 255);
    EXPECT_EQ(work[std::size_t((1 * 10 + 1) * 3 + 2)], 0);
    // Full range 0..4; bins (size * 255 / 4).
    EXPECT_EQ(c.Lower(), 0);
    EXPECT_EQ(c.Upper(), 4);
    EXPECT_EQ(c.SizeHistogram()[127], 2);
    EXPECT_EQ(c.SizeHistogram()[191], 1);
    EXPECT_EQ(c.SizeHistogram()[255], 1);
    EXPECT_EQ(c.SizeMax(), 2);
    // Range drag from 128 to 256 over a histogram at 0: 2..4.
    c.NarrowSizeRange(128, 256, 0);
    EXPECT_EQ(c.Lower(), 2);
    EXPECT_EQ(c.Upper(), 4);
    // Equal limits: upper = lower + 1.
    c.NarrowSizeRange(192, 193, 0);
    EXPECT_EQ(c.Lower(), 3);
    EXPECT_EQ(c.Upper(), 4);
    // Right to left restores the full range.
    c.NarrowSizeRange(200, 100, 0);
    EXPECT_EQ(c.Lower(), 0);
    EXPECT_EQ(c.Upper(), 4);
    // "Set" counts and paints the regions in range (0, 0, 255), on the source picture when asked.
    EXPECT_EQ(c.PaintRange(3, 4, false), 2);
    EXPECT_EQ(c.Working()[std::size_t((4 * 10 + 3) * 3 + 2)], 255);
    EXPECT_EQ(c.Working()[std::size_t((1 * 10 + 1) * 3)], 255);  // size 2: stays blue
    EXPECT_EQ(c.PaintRange(3, 4, true), 2);
    EXPECT_EQ(c.Working()[std::size_t((1 * 10 + 1) * 3)], 0);    // original dark pixel
}

TEST(CellCount, BeforeLabellingAndEmptyPictures)
{
    CellCounter c = FromRows({"......", ".###..", "......"});
    EXPECT_EQ(c.Lower(), 5);
    EXPECT_EQ(c.Upper(), 6);  // the working width
    EXPECT_EQ(c.PaintRange(0, 100, false), 0);
    CellCounter empty = FromRows({"....", "....", "...."});
    EXPECT_EQ(empty.Label(), 0);
    EXPECT_EQ(empty.SizeMax(), 1);
    EXPECT_EQ(empty.SizeHistogram()[0], 0);
    // Pictures of at most 10 pixels leave the intensity histogram empty.
    EXPECT_EQ(c.IntensityMax(), 0);
}

TEST(CellCount, ThresholdOutsideTheHistogram)
{
    CellCounter c = FromRows({"..#.", ".##.", "...."});
    c.Binarize(-1);
    EXPECT_EQ(c.Working()[6], 255);  // everything white
    c.Binarize(255);
    EXPECT_EQ(c.Working()[0], 0);    // everything black
}
