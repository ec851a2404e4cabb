// The sampler's row form: a row of prepared places gives, place by place and
// in each of several frames, what Apply and Sample give (0 for a place
// without a cell), whatever part of the row and wherever in the table of
// places it starts, and the same with its windows found once for the table.
#include "kernels/EveryCpuLevel.h"
#include "kernels/SampleBilinearRotated.h"

#include "data/RmRecords.h"
#include "kernels/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <vector>

// Each test below runs at every processor level the processor has.
class BilinearRotatedSamplerForms : public EveryCpuLevel {};
QV_EVERY_CPU_LEVEL(BilinearRotatedSamplerForms);

TEST_P(BilinearRotatedSamplerForms, RowOfPlacesGivesEachPlacesSample)
{
    struct Case {
        int w, h, roiX, roiY, roiW, roiH;
        double dx, dy, angle, scaleX, scaleY;
        BilinearRotatedSampler::Cell cell;
    };
    using Cell = BilinearRotatedSampler::Cell;
    // Rows longer than the sampler's gathering pieces (and not a multiple of
    // them), cells on the ROI's last row and column, places leaving the ROI,
    // both cell rules, ROIs too small for any cell.
    const Case cases[] = {
        {160, 40, 3, 2, 150, 30, 0.0, 0.0, 0.0, 1.0, 1.0, Cell::BelowNonPositive},
        {160, 40, 3, 2, 150, 30, -1.5, 0.25, 10.0, 1.0, 1.0, Cell::Floor},
        {160, 40, 0, 0, 160, 40, 2.75, -3.5, -33.0, 1.2, 0.9, Cell::Floor},
        {70, 70, 1, 1, 67, 66, 0.5, 0.5, 90.0, 0.7, 1.3, Cell::BelowNonPositive},
        {40, 30, 5, 3, 17, 9, 0.3, -0.6, 45.0, 1.0, 1.0, Cell::Floor},
        {8, 8, 2, 2, 1, 5, 0.0, 0.0, 0.0, 1.0, 1.0, Cell::Floor},
        {8, 8, 0, 7, 8, 1, 0.0, 0.0, 0.0, 1.0, 1.0, Cell::Floor},
        {300, 24, 0, 0, 300, 24, 0.0, 0.0, 4.0, 1.0, 1.0, Cell::Floor},
        {48, 40, 0, 0, 48, 40, -0.25, 0.75, 178.0, 0.95, 1.05, Cell::Floor},
    };
    std::set<int> reads;  // the ways the prepared windows read their cells
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " angle " << c.angle);
        RmGeometry g;
        g.width = std::int16_t(c.w);
        g.height = std::int16_t(c.h);
        g.roiX = std::int16_t(c.roiX);
        g.roiY = std::int16_t(c.roiY);
        g.roiWidth = std::int16_t(c.roiW);
        g.roiHeight = std::int16_t(c.roiH);
        // Values over the whole 16-bit range, neighbours of both signs; two
        // frames, each exactly as long as a frame.
        const std::size_t size = std::size_t(c.w) * std::size_t(c.h);
        std::vector<std::int16_t> frame(size), other(size);
        for (std::size_t i = 0; i < size; ++i) {
            frame[i] = std::int16_t(std::uint16_t((i * 40503u) ^ (i >> 3)));
            other[i] = std::int16_t(std::uint16_t(i * 7919u + 12345u));
        }
        const std::int16_t* frames[] = {frame.data(), other.data()};
        const BilinearRotatedSampler s(c.dx, c.dy, c.angle, c.scaleX, c.scaleY, g, c.cell);
        const std::size_t W = std::size_t(c.roiW);
        BilinearRotatedSampler::Taps taps(W * std::size_t(c.roiH));
        for (int y = 0; y < c.roiH; ++y)
            for (int x = 0; x < c.roiW; ++x)
                taps.Set(std::size_t(y) * W + std::size_t(x), s.Prepare(x, y));
        // The windows found once, a row at a time from the last (rows apart
        // are found on their own).
        BilinearRotatedSampler::RowWindows windows;
        s.SizeWindows(std::size_t(c.roiH), c.roiW, windows);
        for (int y = c.roiH - 1; y >= 0; --y)
            s.PrepareWindows(taps, windows, std::size_t(y), std::size_t(y) + 1);
        for (const BilinearRotatedSampler::Window& w : windows.windows) reads.insert(w.read);
        int valid = 0;
        for (int y = 0; y < c.roiH; ++y) {
            const std::size_t at = std::size_t(y) * W;
            std::vector<std::int32_t> row(W + 1, 12345), row2(W + 1, 12345);
            std::int32_t* rows[] = {row.data(), row2.data()};
            s.ApplyRows(frames, 2, taps, at, c.roiW, rows);
            EXPECT_EQ(row[W], 12345) << "written past the row";
            EXPECT_EQ(row2[W], 12345) << "written past the row";
            if (windows.rowLength == c.roiW) {
                std::vector<std::int32_t> prepared(W + 1, 12345), prepared2(W + 1, 12345);
                std::int32_t* preparedRows[] = {prepared.data(), prepared2.data()};
                s.ApplyRows(frames, 2, taps, windows, std::size_t(y), preparedRows);
                ASSERT_EQ(prepared, row) << "row " << y << " with its windows prepared";
                ASSERT_EQ(prepared2, row2) << "row " << y << " with its windows prepared";
            }
            for (int x = 0; x < c.roiW; ++x) {
                bool inside = false;
                const int want = s.Sample(frame.data(), x, y, inside);
                valid += inside;
                ASSERT_EQ(row[std::size_t(x)], want) << x << "," << y;
                ASSERT_EQ(row2[std::size_t(x)], s.Sample(other.data(), x, y, inside))
                    << x << "," << y;
                ASSERT_EQ(taps.valid[at + std::size_t(x)], inside ? 1 : 0);
                if (inside)
                    ASSERT_EQ(want, s.Apply(frame.data(), s.Prepare(x, y)));
            }
            // Parts of the row, starting anywhere in it.
            for (const int from : {0, 1, 7, 16, 33})
                for (const int n : {1, 5, 15, 16, 17, 40}) {
                    if (from + n > c.roiW)
                        continue;
                    std::vector<std::int32_t> part(std::size_t(n), 12345);
                    s.ApplyRow(frame.data(), taps, at + std::size_t(from), n, part.data());
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(part[std::size_t(i)], row[std::size_t(from + i)])
                            << from << "+" << i << "," << y;
                }
        }
        if (c.roiW > 2 && c.roiH > 2)
            EXPECT_GT(valid, c.roiW * c.roiH / 4);
        else
            EXPECT_EQ(valid, 0);
    }
    // The cases reach every way of reading a window: no cells, whole rows,
    // rows cut at the frame's end, cells gathered.
    if (kernels::HasAvx512())
        EXPECT_EQ(reads.size(), 4u);
}

namespace {

struct HandCell {
    std::int16_t v00, v01, v10, v11;
    float fx, fy;
};

// Lays the cells out side by side in a two-row frame, `spacing` columns
// apart (2: sixteen of them within 32 columns, the windowed reads; 5 and
// more: the gathered ones), and checks that a row of their places, some
// left without a cell, gives Blend's value for each: place i uses cell
// i % n, every fourth place from `invalidFrom` has no cell.
void ExpectRowOfCellsAsBlend(const std::vector<HandCell>& cells, int spacing, int rounds)
{
    const int n = int(cells.size());
    const int W = spacing * n;
    std::vector<std::int16_t> frame(2 * std::size_t(W));
    for (int i = 0; i < n; ++i) {
        const std::size_t at = std::size_t(spacing * i);
        frame[at] = cells[std::size_t(i)].v00;
        frame[at + 1] = cells[std::size_t(i)].v01;
        frame[std::size_t(W) + at] = cells[std::size_t(i)].v10;
        frame[std::size_t(W) + at + 1] = cells[std::size_t(i)].v11;
    }
    RmGeometry g;
    g.width = std::int16_t(W);
    g.height = 2;
    g.roiWidth = std::int16_t(W);
    g.roiHeight = 2;
    const BilinearRotatedSampler s(0, 0, 0, g);
    std::vector<BilinearRotatedSampler::Tap> made;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < n; ++i) {
            BilinearRotatedSampler::Tap t;
            t.offset = spacing * i;
            t.fx = cells[std::size_t(i)].fx;
            t.fy = cells[std::size_t(i)].fy;
            t.valid = (round + i) % 4 != 3;
            made.push_back(t);
        }
    BilinearRotatedSampler::Taps taps(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) taps.Set(i, made[i]);
    std::vector<std::int32_t> out(made.size());
    s.ApplyRow(frame.data(), taps, 0, int(made.size()), out.data());
    for (std::size_t i = 0; i < made.size(); ++i) {
        const BilinearRotatedSampler::Tap& t = made[i];
        const HandCell& c = cells[std::size_t(t.offset / spacing)];
        const int want =
            t.valid ? BilinearRotatedSampler::Blend(c.v00, c.v01, c.v10, c.v11, t.fx, t.fy) : 0;
        ASSERT_EQ(want, t.valid ? s.Apply(frame.data(), t) : 0);
        ASSERT_EQ(out[i], want) << "cell " << t.offset / spacing << " spacing " << spacing << ": "
                                << c.v00 << " " << c.v01 << " " << c.v10 << " " << c.v11 << " at "
                                << t.fx << ", " << t.fy;
    }
}

}  // namespace

// Places made by hand: cells and fractions whose truncated value changes
// by one where a product is fused with the following sum (rounded once
// instead of twice), among invalid places, over a row longer than a vector.
TEST_P(BilinearRotatedSamplerForms, RowOfPlacesRoundsAsBlend)
{
    const std::vector<HandCell> cells = {
        {46, 74, 90, -67, 0.1f, 0.4f},       {-93, -33, -19, -9, 0.96f, 0.4f},
        {-2, 79, -41, 95, 0.2f, 0.4f},       {43, 147, -76, -137, 0.4f, 0.16f},
        {-71, -18, -69, -36, 0.4f, 0.7f},    {-86, -73, 42, -20, 0.32f, 0.21f},
        {-133, -3, -123, -193, 0.44f, 0.4f},
    };
    for (const int spacing : {2, 5}) ExpectRowOfCellsAsBlend(cells, spacing, 5);
    // The rule's own values for two of the cells.
    EXPECT_EQ(BilinearRotatedSampler::Blend(46, 74, 90, -67, 0.1f, 0.4f), 59);
    EXPECT_EQ(BilinearRotatedSampler::Blend(-86, -73, 42, -20, 0.32f, 0.21f), -59);
}

// The row's samples are computed in single precision and, only where that
// value lies near a whole number, again as Blend computes them. Cells made
// by hand whose single-precision value truncates to another whole number
// than Blend's (flat cells whose value comes out a hair below or above the
// cells' value, values over the whole 16-bit range, tiny fractions), the
// fractions' edges 0 and 1 and fractions outside them, then random cells,
// flat and not: every place gives Blend's value, in the windowed and the
// gathered reads.
TEST_P(BilinearRotatedSamplerForms, RowOfPlacesTruncatesAsBlendNearWholeValues)
{
    std::vector<HandCell> cells = {
        // Single precision gives the whole value, Blend just below or above.
        {36, 36, 36, 36, 0.16441828f, 0.490720958f},
        {-132, -132, -132, -132, 0.872598827f, 0.533637941f},
        {-96, -96, -96, -94, 1.32913399e-07f, 0.640556991f},
        {64, 65, 64, 62, 2.05975283e-07f, 0.669147015f},
        {-5, -5, -5, -5, 0.253421336f, 0.0411775894f},
        {-1, 0, -1, 3, 1.89262614e-08f, 0.0449323691f},
        // Single precision a hair off the whole value, Blend on its other side.
        {195, 194, 195, 197, 6.79935965e-07f, 0.142860234f},
        {-274, -275, -274, -274, 9.37725531e-07f, 0.665073633f},
        {101, 101, 101, 101, 0.956648052f, 0.345694572f},
        {-125, -125, -125, -125, 0.253244787f, 0.389207274f},
        {-3442, -3442, -3442, -3442, 0.313993603f, 0.126168579f},
        {1720, 1720, 1720, 1720, 0.923602879f, 0.00142451492f},
        {-18897, -18897, -18897, -18897, 0.200110137f, 0.0733665526f},
        {26940, 14309, -27226, -1533, 4.58624555e-07f, 0.096591875f},
        {-31506, 26393, -18258, 29160, 9.6667145e-07f, 0.0106389783f},
        {29711, -5318, 22757, -29687, 0.42714861f, 0.0346987471f},
        {1143, -28567, -15, -10022, 0.683596015f, 0.0577242747f},
        {381, -247, 324, -30, 0.154888347f, 0.668250442f},
        {-381, 366, -348, 140, 0.381413132f, 0.0899220407f},
        // Edges of the fractions and of the values; fractions outside [0, 1].
        {32767, 32767, 32767, 32767, 0.5f, 0.5f},
        {-32768, -32768, -32768, -32768, 0.3f, 0.7f},
        {-32768, 32767, 32767, -32768, 0.5f, 0.5f},
        {-32768, 32767, -32768, 32767, 1.0f, 1.0f},
        {7, 9, -3, 12, 0.0f, 0.0f},
        {7, 9, -3, 12, 1.0f, 0.0f},
        {7, 9, -3, 12, 0.0f, 1.0f},
        {0, 0, 0, 0, 0.25f, 0.75f},
        {0, 1, 0, -1, 0.5f, 0.5f},
        {100, 200, 300, 400, 1.5f, 0.25f},
        {100, 200, 300, 400, 0.25f, -0.5f},
        // Far outside: single precision's error is no longer bounded by the
        // values, and truncates these to the next whole number.
        {16, -15, -3, 17, 249.53952f, 0.193643317f},
        {12, 4, -11, 17, 0.958415389f, 78.6465149f},
    };
    // The first cells' values as Blend gives them: below the flat 36, on
    // the other side of 195 from the single-precision 195.000015.
    EXPECT_EQ(BilinearRotatedSampler::Blend(36, 36, 36, 36, 0.16441828f, 0.490720958f), 35);
    EXPECT_EQ(BilinearRotatedSampler::Blend(195, 194, 195, 197, 6.79935965e-07f, 0.142860234f),
              194);
    for (const int spacing : {2, 7}) ExpectRowOfCellsAsBlend(cells, spacing, 3);

    // Random cells: flat or nearly (the values differing by up to 2), small
    // and over the whole range; fractions anywhere in [0, 1) and tiny ones.
    std::mt19937 random(20261215);
    auto fraction = [&] { return float(random() >> 8) * 0x1p-24f; };
    cells.clear();
    for (int i = 0; i < 6000; ++i) {
        const int kind = i % 4;
        const int range = kind == 0 ? 65536 : kind == 1 ? 1000 : kind == 2 ? 65536 : 8;
        const int base = int(random() % std::uint32_t(range)) - range / 2;
        auto value = [&] {
            const int v = kind < 2 ? base + int(random() % 5u) - 2
                                   : int(random() % std::uint32_t(range)) - range / 2;
            return std::int16_t(std::clamp(v, -32768, 32767));
        };
        HandCell c{value(), value(), value(), value(), fraction(), fraction()};
        if (i % 3 == 0)
            c.fx = std::ldexp(c.fx, -20);
        cells.push_back(c);
    }
    // In frames of 1000 cells (a frame is at most 32767 values wide).
    for (std::size_t from = 0; from < cells.size(); from += 1000) {
        const std::vector<HandCell> part(cells.begin() + std::ptrdiff_t(from),
                                         cells.begin() + std::ptrdiff_t(from + 1000));
        for (const int spacing : {2, 7}) ExpectRowOfCellsAsBlend(part, spacing, 1);
    }
}

// The aligned sampler of the two-measurement operations: the whole shift
// enters the place (c + shift), so a shift of 2.5 reads halfway between
// columns c + 2 and c + 3; a place on the ROI's first row or column keeps its
// cell (the floor); the border rule looks at the whole-pixel point; a shift
// that is no number, a zoom of 0 or a ROI outside the frame give no sample.
TEST(AlignedSampler, WholeShiftFloorCellsAndBorder)
{
    RmGeometry g;
    g.width = 12;
    g.height = 9;
    g.roiX = 1;
    g.roiY = 1;
    g.roiWidth = 10;
    g.roiHeight = 8;
    std::vector<std::int16_t> frame(std::size_t(g.width) * g.height);
    // 10 x column + 100 x row of the ROI (a plane: bilinear samples are exact).
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            frame[std::size_t(y) * g.width + x] = std::int16_t(10 * (x - 1) + 100 * (y - 1));
    struct Case {
        double shiftX, shiftY, rotation, zoomX, zoomY;
        int c, r;
        bool valid;
        int value;
        bool insideBorder;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {2.5, 0, 0, 1, 1, 3, 2, true, 55 + 200, true},     // halfway between columns 5 and 6
        {-0.25, 1.5, 0, 1, 1, 4, 2, true, 37 + 350, true},  // 3.75, 3.5
        {0, 0, 0, 1, 1, 0, 0, true, 0, false},              // the ROI's corner: its own cell
        {-1, 0, 0, 1, 1, 1, 3, true, 300, false},           // whole-pixel point on column 0
        {0, 0, 0, 1, 1, 9, 3, false, 0, false},             // the last column has no right cell
        {0, 0, 0, 0.5, 0.5, 4, 2, true, 30, true},          // zoom 0.5: (4, 2) lands on (3, 0)
        {0, 0, 0, 2, 2, 0, 0, true, 25 + 200, false},       // zoom 2: (0, 0) reads (2.5, 2)
        {nan, 0, 0, 1, 1, 4, 4, false, 0, false},
        {0, 0, 0, 0, 1, 4, 4, false, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.shiftX << " " << k.shiftY << " zoom " << k.zoomX
                                        << " at " << k.c << "," << k.r);
        const AlignedSampler s(k.shiftX, k.shiftY, k.rotation, k.zoomX, k.zoomY, g);
        bool valid = !k.valid;
        EXPECT_EQ(s.Sample(frame.data(), k.c, k.r, valid), k.value);
        EXPECT_EQ(valid, k.valid);
        EXPECT_EQ(s.InsideBorder(k.c, k.r), k.insideBorder);
        const BilinearRotatedSampler::Tap tap = s.Prepare(k.c, k.r);
        EXPECT_EQ(tap.valid, k.valid);
        if (tap.valid)
            EXPECT_EQ(s.Cells()->Apply(frame.data(), tap), k.value);
    }
    // A ROI that does not lie inside the frame is never read.
    RmGeometry outside = g;
    outside.roiX = 3;
    const AlignedSampler none(0, 0, 0, 1, 1, outside);
    bool valid = true;
    EXPECT_EQ(none.Sample(frame.data(), 4, 4, valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(none.Cells(), nullptr);
}
