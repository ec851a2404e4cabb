// The row form of the 3 x 3 neighbour median against the rule written out:
// the neighbours that exist, sorted, the one at index count / 2.
#include "kernels/EveryCpuLevel.h"
#include "kernels/NeighbourMedian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The median of column x by the rule; `keep` where there is no neighbour.
std::int16_t RuleAt(const std::int16_t* up, const std::int16_t* mid, const std::int16_t* down,
                    int w, int x)
{
    std::vector<std::int16_t> values;
    for (const std::int16_t* row : {up, mid, down}) {
        if (!row)
            continue;
        for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
            if (row != mid || xx != x)
                values.push_back(row[xx]);
    }
    if (values.empty())
        return mid[x];
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

}  // namespace

// Each test below runs at every processor level the processor has.
class NeighbourMedianForms : public EveryCpuLevel {};
QV_EVERY_CPU_LEVEL(NeighbourMedianForms);

TEST_P(NeighbourMedianForms, RowsOfEveryWidthAndEdgeFollowTheRule)
{
    // Widths around each vector piece (8, 16, 32 lanes plus the two edge
    // columns, with the last piece overlapping) and the scalar short rows;
    // an inner row, the first and last image row, a one-row image; values
    // over the whole 16-bit range, at its ends, with ties, and a spike
    // walking through every column (a median that picks the wrong rank or
    // lane lets it through).
    struct Values {
        const char* name;
        int (*value)(int x, std::uint32_t r);
    };
    const Values values[] = {
        {"whole range", [](int, std::uint32_t r) { return int(r % 65536) - 32768; }},
        {"range ends", [](int, std::uint32_t r) { return (r & 1) ? 32767 : -32768; }},
        {"ties", [](int, std::uint32_t r) { return int(r % 3) - 1; }},
        {"ramp", [](int x, std::uint32_t) { return x * 37 - 600; }},
    };
    enum Neighbours { kBoth, kUpOnly, kDownOnly, kNone };
    const int widths[] = {1, 2, 3, 4, 9, 10, 11, 17, 18, 19, 25, 33, 34, 35, 47, 66, 67, 100, 258};
    std::uint32_t seed = 2024;
    for (const Values& v : values)
        for (int w : widths)
            for (int kind : {kBoth, kUpOnly, kDownOnly, kNone})
                for (int spike = -1; spike < w; ++spike) {
                    SCOPED_TRACE(testing::Message() << v.name << ", width " << w << ", rows "
                                                    << kind << ", spike at " << spike);
                    std::vector<std::int16_t> rows[3];
                    for (auto& row : rows) {
                        row.resize(std::size_t(w));
                        for (int x = 0; x < w; ++x) {
                            seed = seed * 1664525u + 1013904223u;
                            row[std::size_t(x)] = std::int16_t(v.value(x, seed >> 8));
                        }
                    }
                    if (spike >= 0)
                        for (auto& row : rows) row[std::size_t(spike)] = spike % 2 ? 32767 : -32768;
                    const std::int16_t* up =
                        kind == kBoth || kind == kUpOnly ? rows[0].data() : nullptr;
                    const std::int16_t* down =
                        kind == kBoth || kind == kDownOnly ? rows[2].data() : nullptr;
                    std::vector<std::int16_t> out(std::size_t(w), 12345);
                    NeighbourMedian3x3Row(up, rows[1].data(), down, out.data(), w);
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(out[std::size_t(x)], RuleAt(up, rows[1].data(), down, w, x))
                            << "column " << x;
                }
}
