// The four-lane extremes (and the eight-lane AVX-512 form, where the
// processor has it) give the bits the serial chains give (zeros of both
// signs in every order, NaN values, values at the start value, series of
// every length around the lane widths), and the searches the first index a
// plain loop finds, NaN values included.
#include "kernels/ChainExtremes.h"
#include "kernels/CpuFeatures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// One form of the functions: the baseline processor's or AVX-512's.
struct Form {
    const char* name;
    void (*minMax)(const double*, int, double&, double&);
    double (*min)(const double*, int, double);
    int (*firstAtLeast)(const double*, int, int, double);
    int (*firstBelow)(const double*, int, int, double);
    int (*firstNotBelow)(const double*, int, int, double);
};

std::vector<Form> Forms()
{
    std::vector<Form> forms{{"two lanes", chainextremes::MinMax, chainextremes::Min, chainextremes::FirstAtLeast,
                             chainextremes::FirstBelow, chainextremes::FirstNotBelow}};
    if (kernels::HasAvx512())
        forms.push_back({"eight lanes", chainextremes::wide::MinMax, chainextremes::wide::Min,
                         chainextremes::wide::FirstAtLeast, chainextremes::wide::FirstBelow,
                         chainextremes::wide::FirstNotBelow});
    return forms;
}

// A series longer than two eight-lane vectors: its extremes' candidates
// (zeros of both signs, the start values, NaN values) spread over lanes,
// vectors and the tail.
std::vector<double> LongSeries(double nan, double big)
{
    const double pattern[] = {3.5, -0.0, nan, 0.0, -2.25, big, 7.0, -0.0, 1.0, -big, 0.0, nan};
    std::vector<double> v;
    for (int i = 0; i < 37; ++i)
        v.push_back(pattern[(i * 5) % 12]);
    return v;
}

}  // namespace

TEST(ChainExtremes, LanesGiveTheSerialChainsBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = 2147483647.0;
    // Series whose extreme is a zero reached in both signs, in either order
    // and in different lanes; NaN values in lanes and in the tail; the start
    // value itself as the extreme; ordinary values.
    const std::vector<std::vector<double>> series = {
        {},
        {-0.0},
        {0.0, -0.0, 0.0, -0.0, 0.0},
        {-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, 3.0},
        {5.0, 4.0, 0.0, 7.0, -0.0, 9.0, 1.0, 2.0, 0.0},
        {1.0, 2.0, 3.0, -0.0, 4.0, 5.0, 6.0, 0.0},
        {nan, 3.0, nan, -2.0, nan, 8.0, nan, nan, -2.0, nan},
        {nan, nan, nan, nan, nan},
        {big, big, big, big, big, big},
        {-1.5, -7.25, 3.5, 2.0, -7.25, 11.0, 0.5, -3.0, 6.0, -7.0, 10.0, 11.0, 4.0},
        {-0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0},
        {-3.0, nan, -0.0, 0.0, nan, -4.0, -0.0},
        LongSeries(nan, big),
        // Zeros as the extremes, the other values on either side of them.
        {4.0, -0.0, 9.0, 0.0, 2.0, 3.0, -0.0, 6.0, 8.0, 1.0, 0.0, 5.0, 7.0, 2.0, -0.0, 0.0, 3.0, 1.0, 0.0, 6.0},
        {-4.0, 0.0, -9.0, -0.0, -2.0, -3.0, 0.0, -6.0, -8.0, -1.0, -0.0, -5.0, -7.0, -2.0, 0.0, -0.0, -3.0,
         -1.0, -0.0, -6.0},
    };
    for (std::size_t c = 0; c < series.size(); ++c) {
        // Every length of the series' prefixes, so that each value falls
        // once in the tail and once in a lane.
        for (int n = 0; n <= int(series[c].size()); ++n) {
            SCOPED_TRACE(testing::Message() << "series " << c << " length " << n);
            const double* v = series[c].data();
            for (const Form& form : Forms())
                for (const double start : {0.0, -0.0, big, -big}) {
                    SCOPED_TRACE(form.name);
                    double lo = start, hi = start;
                    form.minMax(v, n, lo, hi);
                    EXPECT_EQ(Bits(lo), Bits(chainextremes::SerialMin(v, n, start)));
                    EXPECT_EQ(Bits(hi), Bits(chainextremes::SerialMax(v, n, start)));
                    EXPECT_EQ(Bits(form.min(v, n, start)), Bits(chainextremes::SerialMin(v, n, start)));
                }
        }
    }
}

TEST(ChainExtremes, SearchesFindTheFirstIndexInRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A short series, and one over several eight-lane vectors with its hits
    // in lanes, across vector ends and in the tail.
    std::vector<double> longer;
    for (int i = 0; i < 41; ++i)
        longer.push_back(i % 9 == 7 ? nan : i % 13 == 5 ? -0.0 : double((i * 7) % 11) - 3.0);
    const std::vector<std::vector<double>> series = {
        {1, 2, nan, 0, 5, 5, -1, nan, 9, 3, 4, 8, -0.0, 2, 7},
        longer,
    };
    for (const Form& form : Forms())
        for (const std::vector<double>& v : series) {
            SCOPED_TRACE(form.name);
            const int n = int(v.size());
            for (const double level : {-2.0, 0.0, 2.0, 4.5, 5.0, 7.0, 8.5, 10.0, nan})
                for (int from = 0; from <= n; ++from)
                    for (int to = from; to <= n; ++to) {
                        int want = -1;
                        for (int i = from; i < to && want < 0; ++i)
                            if (v[std::size_t(i)] >= level)
                                want = i;
                        int below = -1, notBelow = -1;
                        for (int i = to - 1; i >= from; --i) {
                            const double x = v[std::size_t(i)];
                            below = x < level ? i : below;
                            notBelow = !(x < level) ? i : notBelow;
                        }
                        ASSERT_EQ(form.firstAtLeast(v.data(), from, to, level), want)
                            << level << " in [" << from << ", " << to << ")";
                        ASSERT_EQ(form.firstBelow(v.data(), from, to, level), below)
                            << level << " in [" << from << ", " << to << ")";
                        ASSERT_EQ(form.firstNotBelow(v.data(), from, to, level), notBelow)
                            << level << " in [" << from << ", " << to << ")";
                    }
        }
}
