// The 16-bit row form of the directional smoothing against the
// single-neighbourhood rule, and where it declines.
#include "kernels/EveryCpuLevel.h"
#include "kernels/SmoothDirectional16.h"
#include "kernels/SmoothDirectional3x3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Holds the output of SmoothDirectional3x3Row16 on generated rows, column by column, to
// SmoothDirectional3x3At as the reference. The tests share MakeRows: one walks a table of widths
// and value ranges, one plants extreme 3x3 patches at each interior column, and one plants a
// single value outside -8192 to 8191 and expects false. Output is compared only once the return
// value is known to be true. Rows keeps the lines above, at and below the smoothed one as separate
// arrays of equal length.
struct Rows {
    std::vector<std::int16_t> up, mid, down;
};

// Three rows of n values from `value(row, column, seed step)`.
template <typename Value>
Rows MakeRows(int n, Value value)
{
    Rows r{std::vector<std::int16_t>(std::size_t(n)), std::vector<std::int16_t>(std::size_t(n)),
           std::vector<std::int16_t>(std::size_t(n))};
    // The fixed seed makes the rows depend only on n and `value`, so a failing case repeats
    // exactly.
    std::uint32_t seed = 12345;
    for (int k = 0; k < n; ++k)
        for (auto* row : {&r.up, &r.mid, &r.down}) {
            // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after
            // few steps, so the callback gets the upper 24 bits.
            seed = seed * 1664525u + 1013904223u;
            (*row)[std::size_t(k)] = std::int16_t(value(k, seed >> 8));
        }
    return r;
}

}  // namespace

// Each test below runs at every processor level the processor has.
class SmoothDirectional16Forms : public EveryCpuLevel {};
QV_EVERY_CPU_LEVEL(SmoothDirectional16Forms);

TEST_P(SmoothDirectional16Forms, MatchesTheNeighbourhoodRuleOrDeclines)
{
    // Values over the whole accepted range, at its ends, in flat areas with
    // ties and beyond 1000 apart (no direction close enough); widths with a
    // last piece that overlaps the one before it, and the shortest accepted.
    struct Case {
        const char* name;
        int n;
        // Takes the column and the random draw. The draw is unsigned, so the lambdas convert the
        // remainder to int before subtracting; otherwise negative values would wrap.
        int (*value)(int k, std::uint32_t r);
        bool accepted;
    };
    // "far apart" draws multiples of 1500 from -4500 to 4500, so unequal values differ by more
    // than 1000; "near ties" draws 500, 833, 1166 or 1499, at most 999 apart.
    const Case cases[] = {
        {"small noise", 67, [](int, std::uint32_t r) { return int(r % 401) - 200; }, true},
        {"whole range", 256, [](int, std::uint32_t r) { return int(r % 16384) - 8192; }, true},
        {"range ends", 33,
         [](int k, std::uint32_t r) { return (r & 1) ? 8191 : (k % 3 == 0 ? -8192 : 8191 - int(r % 3)); },
         true},
        {"negative ends", 40, [](int, std::uint32_t r) { return -8192 + int(r % 5); }, true},
        {"flat with steps", 18, [](int k, std::uint32_t) { return k < 9 ? 90 : 91; }, true},
        {"far apart", 50, [](int, std::uint32_t r) { return int(r % 7) * 1500 - 4500; }, true},
        {"near ties", 100, [](int, std::uint32_t r) { return 500 + int(r % 4) * 333; }, true},
        {"8192 in the last column", 64, [](int k, std::uint32_t r) { return k == 63 ? 8192 : int(r % 100); }, false},
        {"8192 in the last but one", 64, [](int k, std::uint32_t r) { return k == 62 ? 8192 : int(r % 100); }, false},
        {"-8193 in the first column", 64, [](int k, std::uint32_t r) { return k == 0 ? -8193 : int(r % 100); }, false},
        {"24576 inside", 64, [](int k, std::uint32_t r) { return k == 30 ? 24576 : int(r % 100); }, false},
        {"-8193 in the overlapped piece", 40, [](int k, std::uint32_t r) { return k == 22 ? -8193 : int(r % 100); }, false},
        {"large values", 64, [](int, std::uint32_t r) { return int(r % 65536) - 32768; }, false},
        {"too short", 17, [](int, std::uint32_t r) { return int(r % 100); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows r = MakeRows(c.n, c.value);
        // 12345 lies outside the accepted range, so an end column left unwritten cannot equal the
        // middle row by chance.
        std::vector<std::int16_t> out(std::size_t(c.n), 12345);
        ASSERT_EQ(SmoothDirectional3x3Row16(r.up.data(), r.mid.data(), r.down.data(), c.n, out.data()),
                  c.accepted);
        if (!c.accepted)
            continue;
        // The end columns lack a full 3x3 neighbourhood: they must carry the middle row's value,
        // and the rule is compared from column 1 to n - 2.
        EXPECT_EQ(out[0], r.mid[0]);
        EXPECT_EQ(out[std::size_t(c.n - 1)], r.mid[std::size_t(c.n - 1)]);
        for (int k = 1; k < c.n - 1; ++k)
            ASSERT_EQ(out[std::size_t(k)], SmoothDirectional3x3At(r.up.data(), r.mid.data(), r.down.data(), k))
                << "column " << k;
    }
}

TEST_P(SmoothDirectional16Forms, ExtremeNeighbourhoodsAtEveryLane)
{
    // Each column in turn gets a neighbourhood at the range's ends (the
    // largest differences and sums the 16-bit lanes must hold), the rest
    // small values: every lane of both pieces meets it.
    const int n = 34;
    // Nine values row by row, with p[4] the centre. In the first pattern the centre differs from
    // its neighbours by 8191 + 8192 = 16383.
    const int patterns[][9] = {
        {8191, 8191, 8191, 8191, -8192, 8191, 8191, 8191, 8191},
        {-8192, -8192, -8192, -8192, 8191, -8192, -8192, -8192, -8192},
        {-8192, 8191, -8192, 8191, 8191, -8192, 8191, -8192, 8191},
        {8191, -8192, 8191, -8192, -8192, 8191, -8192, 8191, -8192},
        {-8192, -8192, -8192, -8192, -8192, -8192, -8192, -8192, -8192},
        {7000, -8192, 8191, 6500, 7600, 8191, -8192, 8000, 7601},
    };
    for (const auto& p : patterns)
        for (int at = 1; at < n - 1; ++at) {
            // Rebuilt for each position, so the previous patch is gone and only one extreme
            // neighbourhood is present.
            Rows r = MakeRows(n, [](int, std::uint32_t v) { return int(v % 21) - 10; });
            for (int dc = -1; dc <= 1; ++dc) {
                r.up[std::size_t(at + dc)] = std::int16_t(p[dc + 1]);
                r.mid[std::size_t(at + dc)] = std::int16_t(p[dc + 4]);
                r.down[std::size_t(at + dc)] = std::int16_t(p[dc + 7]);
            }
            std::vector<std::int16_t> out(static_cast<std::size_t>(n));
            ASSERT_TRUE(SmoothDirectional3x3Row16(r.up.data(), r.mid.data(), r.down.data(), n, out.data()));
            // The patch also enters the neighbourhoods of columns up to two away from its centre,
            // so the whole interior is compared.
            for (int k = 1; k < n - 1; ++k)
                ASSERT_EQ(out[std::size_t(k)],
                          SmoothDirectional3x3At(r.up.data(), r.mid.data(), r.down.data(), k))
                    << "pattern at " << at << ", column " << k;
        }
}

TEST_P(SmoothDirectional16Forms, DeclinesOneValueOutsideInAnyRowAndColumn)
{
    // Columns counted from the end follow the width: for n = 40, n - 18 is 22, the left neighbour
    // of the last 16 interior columns, 23 to 38. For n = 18 they coincide with 0, 1, 15, 16 and
    // 17.
    for (int n : {18, 40, 64})
        for (int row = 0; row < 3; ++row)
            for (int column : {0, 1, 15, 16, 17, n - 18, n - 17, n - 3, n - 2, n - 1})
                for (int value : {8192, -8193, 32767, -32768}) {
                    SCOPED_TRACE(testing::Message() << n << " columns, row " << row << ", column " << column
                                                    << ", value " << value);
                    // The background fills the accepted range without leaving it, so the planted
                    // value is the only one that can cause the refusal.
                    Rows r = MakeRows(n, [](int, std::uint32_t v) { return int(v % 16384) - 8192; });
                    (row == 0 ? r.up : row == 1 ? r.mid : r.down)[std::size_t(column)] = std::int16_t(value);
                    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
                    EXPECT_FALSE(SmoothDirectional3x3Row16(r.up.data(), r.mid.data(), r.down.data(), n, out.data()));
                }
}
