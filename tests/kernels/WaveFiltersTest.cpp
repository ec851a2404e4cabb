/*
 * Pins down the wave filters' building blocks with small hand-checked inputs. The disc masks come
 * first, by cell count and by shape, and then serve as the reference for the row runs, so a change
 * to a mask must also reach the runs. The smoothing, threshold and truncation helpers are checked
 * at the ends of their ranges, and region growing on a drawn 7 by 7 picture. The tests share no
 * state beyond the constant masks.
 */
#include "kernels/WaveFilters.h"

#include "canvas/CRmWave.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace wavefilters;

// A mask is a 51 by 51 grid stored row by row with the disc's centre in the middle: (0, 0) is
// index 25 * 51 + 25 = 1300. r must lie in 1 to 25 and both offsets in -25 to 25, as nothing is
// checked here.
bool Cell(int r, int dx, int dy) { return DISC_MASKS[std::size_t(r - 1)][std::size_t((dy + 25) * 51 + dx + 25)] != 0; }

TEST(WaveFiltersTest, DiscMaskSizes)
{
    const int expect[] = {5, 13, 29, 51, 79};
    for (int r = 1; r <= 5; ++r) {
        const auto& m = DISC_MASKS[std::size_t(r - 1)];
        // The sum equals the cell count only while set cells hold exactly 1; another non-zero
        // value would fail here though Cell() accepts it.
        EXPECT_EQ(std::accumulate(m.begin(), m.end(), 0), expect[r - 1]) << r;
        EXPECT_EQ(DiscCellCount(r), expect[r - 1]);
    }
    EXPECT_EQ(DiscCellCount(25), 1977);
    // Radius 0 has no mask, yet counts as the single centre cell.
    EXPECT_EQ(DiscCellCount(0), 1);
}

TEST(WaveFiltersTest, DiscMaskShape)
{
    for (int r = 1; r <= 25; ++r) {
        EXPECT_TRUE(Cell(r, 0, 0));
        for (int dy = -25; dy <= 25; ++dy)
            for (int dx = -25; dx <= 25; ++dx) {
                // Outside the square of side 2r + 1 the grid must be empty; the symmetry checks
                // below then concern only cells inside it.
                if (std::abs(dy) > r || std::abs(dx) > r) {
                    EXPECT_FALSE(Cell(r, dx, dy)) << r << " " << dx << " " << dy;
                    continue;
                }
                // These rows are left out because they have 6 cells, not 7, and so cannot mirror
                // in dx.
                const bool oddRow = (r == 4 && std::abs(dy) == 3) || (r == 5 && std::abs(dy) == 4);
                if (!oddRow) {
                    // Symmetric in dx and dy elsewhere.
                    EXPECT_EQ(Cell(r, dx, dy), Cell(r, -dx, dy));
                    EXPECT_EQ(Cell(r, dx, dy), Cell(r, dx, -dy));
                }
            }
    }
    // The two short rows run from -3 to +2.
    for (const int dy : {-3, 3}) {
        EXPECT_TRUE(Cell(4, -3, dy));
        EXPECT_TRUE(Cell(4, 2, dy));
        EXPECT_FALSE(Cell(4, 3, dy));
    }
    for (const int dy : {-4, 4}) {
        EXPECT_TRUE(Cell(5, -3, dy));
        EXPECT_TRUE(Cell(5, 2, dy));
        EXPECT_FALSE(Cell(5, 3, dy));
    }
    // Radius 1 is the cross; the last row of radius 24 has 5 cells.
    EXPECT_FALSE(Cell(1, 1, 1));
    EXPECT_TRUE(Cell(1, 0, 1));
    EXPECT_TRUE(Cell(24, 2, 24));
    EXPECT_FALSE(Cell(24, 3, 24));
}

TEST(WaveFiltersTest, CellRunsFollowTheMasks)
{
    for (int r = 1; r <= 25; ++r) {
        const CellRuns c = DiscCells(r);
        int total = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // Rows are indexed from 0 at dy = -r, and both ends of a run belong to it.
                const bool in = dx >= c.from[std::size_t(dy + r)] && dx <= c.to[std::size_t(dy + r)];
                EXPECT_EQ(in, Cell(r, dx, dy));
                total += in;
            }
        EXPECT_EQ(total, c.cells);
        EXPECT_EQ(SquareCells(r).cells, (2 * r + 1) * (2 * r + 1));
    }
}

TEST(WaveFiltersTest, LowPassEndsAndThreshold)
{
    std::vector<double> v{1, 5, 9, 2};
    LowPass(v.data(), 4, 1.0f);  // alpha 1: every value is the first
    EXPECT_EQ(v, (std::vector<double>{1, 1, 1, 1}));
    std::vector<double> w{1, 5, 9, 2};
    LowPass(w.data(), 4, 0.0f);
    EXPECT_EQ(w, (std::vector<double>{1, 5, 9, 2}));
    // Both bounds are inclusive: 128 + 20 = 148 and 128 - 20 = 108 count as beyond, and upperOnly
    // drops the lower one.
    EXPECT_TRUE(IsBeyondThreshold(148, 128, 20, false));
    EXPECT_FALSE(IsBeyondThreshold(147, 128, 20, false));
    EXPECT_TRUE(IsBeyondThreshold(108, 128, 20, false));
    EXPECT_FALSE(IsBeyondThreshold(108, 128, 20, true));
    // Centre and threshold from a stored or received block may be anything:
    // the bounds do not wrap around.
    struct Extreme {
        std::int32_t L, centre, thr;
        bool upperOnly, beyond;
    };
    // In 32 bits the first case's upper bound would wrap to -2 and 0 would count as beyond it. The
    // second is beyond through its lower bound, INT32_MAX - INT32_MAX = 0.
    for (const Extreme e : {Extreme{0, INT32_MAX, INT32_MAX, true, false},
                            Extreme{0, INT32_MAX, INT32_MAX, false, true},
                            Extreme{-1, INT32_MIN, INT32_MIN, true, true},
                            Extreme{0, 128, INT32_MAX, false, false}})
        EXPECT_EQ(IsBeyondThreshold(e.L, e.centre, e.thr, e.upperOnly), e.beyond)
            << e.L << " " << e.centre << " " << e.thr;
    EXPECT_EQ(TruncF(-2.9f), -2);
    // Values outside the int range clamp to its ends, where a plain cast would be undefined.
    EXPECT_EQ(TruncD(1e300), INT32_MAX);
    EXPECT_EQ(TruncD(-1e300), INT32_MIN);
}

TEST(WaveFiltersTest, GrowRegionPasses)
{
    // A snake that turns back: the passes repeat until nothing is marked.
    const int w = 7, h = 7;
    std::vector<std::uint8_t> mask(w * h, 0);
    const char* rows[] = {"0000000", "0111110", "0000010", "0111110", "0100000", "0111111",
                          "0000000"};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask[std::size_t(y * w + x)] = rows[y][x] == '1';
    // The seed is the snake's lower left end, so the region must grow upwards and along rows in
    // both directions. The cell at (6, 5) lies on the border and is still marked from its inner
    // neighbour.
    GrowRegionMask(mask, w, h, QPoint(1, 5));
    int grown = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool over = rows[y][x] == '1';
            EXPECT_EQ(mask[std::size_t(y * w + x)], over ? WAVE_REGION_SEED : 0) << x << "," << y;
            grown += over;
        }
    EXPECT_EQ(grown, 18);
    // A seed on the border is never expanded.
    std::vector<std::uint8_t> edge(w * h, 1);
    // All 49 cells are set, yet only the seed itself takes the mark.
    GrowRegionMask(edge, w, h, QPoint(0, 3));
    EXPECT_EQ(std::count(edge.begin(), edge.end(), WAVE_REGION_SEED), 1);
}

}  // namespace
