// The sampler's row form: a row of prepared places gives, place by place and
// in each of several frames, what Apply and Sample give (0 for a place
// without a cell), whatever part of the row and wherever in the table of
// places it starts.
#include "kernels/SampleBilinearRotated.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

TEST(BilinearRotatedSampler, RowOfPlacesGivesEachPlacesSample)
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
        int valid = 0;
        for (int y = 0; y < c.roiH; ++y) {
            const std::size_t at = std::size_t(y) * W;
            std::vector<std::int32_t> row(W + 1, 12345), row2(W + 1, 12345);
            std::int32_t* rows[] = {row.data(), row2.data()};
            s.ApplyRows(frames, 2, taps, at, c.roiW, rows);
            EXPECT_EQ(row[W], 12345) << "written past the row";
            EXPECT_EQ(row2[W], 12345) << "written past the row";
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
}

// Places made by hand: cells and fractions whose truncated value changes by
// one where a product is fused with the following sum (rounded once instead
// of twice), among invalid places, over a row longer than a vector.
TEST(BilinearRotatedSampler, RowOfPlacesRoundsAsBlend)
{
    struct Cell {
        std::int16_t v00, v01, v10, v11;
        float fx, fy;
    };
    const Cell cells[] = {
        {46, 74, 90, -67, 0.1f, 0.4f},       {-93, -33, -19, -9, 0.96f, 0.4f},
        {-2, 79, -41, 95, 0.2f, 0.4f},       {43, 147, -76, -137, 0.4f, 0.16f},
        {-71, -18, -69, -36, 0.4f, 0.7f},    {-86, -73, 42, -20, 0.32f, 0.21f},
        {-133, -3, -123, -193, 0.44f, 0.4f},
    };
    const int n = int(std::size(cells));
    const int W = 2 * n;
    std::vector<std::int16_t> frame(2 * std::size_t(W));
    for (int i = 0; i < n; ++i) {
        frame[std::size_t(2 * i)] = cells[i].v00;
        frame[std::size_t(2 * i + 1)] = cells[i].v01;
        frame[std::size_t(W + 2 * i)] = cells[i].v10;
        frame[std::size_t(W + 2 * i + 1)] = cells[i].v11;
    }
    RmGeometry g;
    g.width = std::int16_t(W);
    g.height = 2;
    g.roiWidth = std::int16_t(W);
    g.roiHeight = 2;
    const BilinearRotatedSampler s(0, 0, 0, g);
    std::vector<BilinearRotatedSampler::Tap> made;
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < n; ++i) {
            BilinearRotatedSampler::Tap t;
            t.offset = 2 * i;
            t.fx = cells[i].fx;
            t.fy = cells[i].fy;
            t.valid = (round + i) % 4 != 3;
            made.push_back(t);
        }
    BilinearRotatedSampler::Taps taps(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) taps.Set(i, made[i]);
    std::vector<std::int32_t> out(made.size());
    s.ApplyRow(frame.data(), taps, 0, int(made.size()), out.data());
    for (std::size_t i = 0; i < made.size(); ++i) {
        const BilinearRotatedSampler::Tap& t = made[i];
        const int want = t.valid ? s.Apply(frame.data(), t) : 0;
        ASSERT_EQ(out[i], want) << "cell " << t.offset / 2;
    }
    // The rule's own values for two of the cells.
    EXPECT_EQ(BilinearRotatedSampler::Blend(46, 74, 90, -67, 0.1f, 0.4f), 59);
    EXPECT_EQ(BilinearRotatedSampler::Blend(-86, -73, 42, -20, 0.32f, 0.21f), -59);
}
