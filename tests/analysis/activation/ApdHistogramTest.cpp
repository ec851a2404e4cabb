// The APD histogram: bins, scaling, statistics, drags and the CSV.
#include "analysis/activation/ApdHistogram.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ApdHistogram, BinsScalingAndStatistics)
{
    // Values 10 .. 16 (7 bins) with -1 for pixels without an APD.
    const std::vector<std::int32_t> v{10, 11, 11, 12, 16, -1, 13, 13, 13, -1};
    ApdHistogram h;
    h.SetMap(v, 10, 16, 0.5f);
    h.Open();
    EXPECT_EQ(h.Bins(), (std::vector<std::int32_t>{1, 2, 1, 3, 0, 0, 1}));
    EXPECT_EQ(h.Peak(), 3);
    EXPECT_EQ(h.XScale(), 42);  // 300 / 7
    EXPECT_EQ(h.WindowWidth(), 7 * 42 + 100);
    EXPECT_EQ(h.Marker(), QPoint(7 * 42 / 2 + 50, 110));
    // Population statistics of the 8 values, in ms.
    const double mean = (10 + 11 + 11 + 12 + 16 + 13 + 13 + 13) / 8.0;
    double sq = 0;
    for (int x : {10, 11, 11, 12, 16, 13, 13, 13})
        sq += (x - mean) * (x - mean);
    EXPECT_EQ(h.Count(), 8);
    EXPECT_DOUBLE_EQ(h.MeanMs(), mean * 0.5f);
    EXPECT_DOUBLE_EQ(h.SdMs(), std::sqrt(sq / 8) * 0.5f);
    EXPECT_EQ(h.StatisticsText(),
              text::FormatC("count= 8(pixel)\r\nMean = %.2f(msec)\r\nSD   = %.2f(msec)",
                            h.MeanMs(), h.SdMs()));

    // A range from the owner: bins 1 .. 3 (end exclusive).
    EXPECT_TRUE(h.SetRange(1, 4));
    EXPECT_EQ(h.Count(), 6);
    EXPECT_EQ(h.XScale(), 100);
    EXPECT_FALSE(h.SetRange(2, 3));  // one bin: not applied
    EXPECT_EQ(h.RangeStart(), 1);

    // More than 300 bins: one bar every step, each the integer mean.
    std::vector<std::int32_t> wide{0, 0, 1, 700};
    ApdHistogram w;
    w.SetMap(wide, 0, 700, 1);
    w.Open();
    EXPECT_EQ(w.XScale(), 1);
    EXPECT_EQ(w.XStep(), 2);
    EXPECT_EQ(w.Bars()[0], std::make_pair(0, 1));  // (2 + 1) / 2
}

TEST(ApdHistogram, DragsClicksAndCsv)
{
    const std::vector<std::int32_t> v{10, 11, 11, 12, 16, 13, 13, 13};
    ApdHistogram h;
    h.SetMap(v, 10, 16, 0.5f);
    h.Open();
    // A click moves the marker only.
    h.Press({120, 100});
    EXPECT_TRUE(h.Release({122, 100}));
    EXPECT_EQ(h.Marker(), QPoint(122, 100));
    EXPECT_EQ(h.RangeStart(), 0);
    // A drag to the right zooms to bins (x - 50) / 42: 1 .. 4.
    h.Press({95, 100});
    h.Move({230, 100});
    EXPECT_TRUE(h.Release({230, 100}));
    EXPECT_EQ(h.RangeStart(), 1);
    EXPECT_EQ(h.RangeEnd(), 4);
    EXPECT_EQ(h.XScale(), 100);
    EXPECT_EQ(h.Count(), 8);  // statistics keep the previous range
    // A drag to the left restores the full range.
    h.Press({250, 100});
    h.Move({100, 100});
    EXPECT_TRUE(h.Release({100, 100}));
    EXPECT_EQ(h.RangeStart(), 0);
    EXPECT_EQ(h.RangeEnd(), 7);

    const std::vector<std::string> csv = h.CsvLines();
    ASSERT_EQ(csv.size(), 6u + 7u);
    EXPECT_EQ(csv[0], "all pixel, 8");
    EXPECT_EQ(csv[1], text::FormatC("Mean(msec), %.2f", h.MeanMs()));
    EXPECT_EQ(csv[3], "");
    EXPECT_EQ(csv[5], "Time(msec), pixel num ");
    EXPECT_EQ(csv[6], "5.00, 1");
    EXPECT_EQ(csv[12], "8.00, 1");
    // A range beyond the bins writes 0 there.
    EXPECT_TRUE(h.SetRange(5, 9));
    EXPECT_EQ(h.CsvLines().back(), "9.00, 0");

    // No bins (max below min): nothing counted, no crash.
    ApdHistogram empty;
    empty.SetMap(v, 5, 3, 1);
    empty.Open();
    EXPECT_EQ(empty.BinCount(), 0);
    EXPECT_EQ(empty.Peak(), 0);
    EXPECT_TRUE(empty.Bars().empty());
}

}  // namespace
