// Statistics of pixel waves: default points, centre lines and sigma, the
// scroll bars, the time-line drags, the chart divisions and the CSV file.
#include "analysis/spatial/StatisticCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

// Checks the statistics calculations as plain functions, without any window: the same inputs give
// numbers worked out by hand. The centre-line tests build a short synthetic trace and compare the
// smoothed line and its deviation with direct sums over that trace. The CSV tests share one small
// input record, which each test narrows to the waves and columns it needs before comparing text
// lines. The remaining tests are tables of positions and expected results that pin the limits of
// scroll bars, dragged lines and read-outs.
TEST(StatisticCore, DefaultPointsOfA64By48Region)
{
    const auto p = StatisticDefaultPoints(64, 48);
    // The points lie 10 and then 5 pixels either side of the centre (32, 24), with x varying
    // slowest. The order matters because the comparison is by index.
    const std::array<QPoint, 8> expected = {QPoint(22, 14), QPoint(22, 34), QPoint(42, 14),
                                            QPoint(42, 34), QPoint(27, 19), QPoint(27, 29),
                                            QPoint(37, 19), QPoint(37, 29)};
    EXPECT_EQ(p, expected);
    // A small region: the points are held inside it before waves are made.
    EXPECT_EQ(ClampIntoRegion(StatisticDefaultPoints(10, 8)[0], 10, 8), QPoint(0, 0));
    // Around the centre (5, 4), point 3 would be (15, 14), so it is held at the last pixel, (9,
    // 7).
    EXPECT_EQ(ClampIntoRegion(StatisticDefaultPoints(10, 8)[3], 10, 8), QPoint(9, 7));
}

TEST(StatisticCore, CentreClipsAtTheEdgesAndSigmaExcludesTheLines)
{
    std::vector<double> v(40);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = double((i * 37) % 11) - 3.0 * double(i % 3);
    std::vector<double> centre;
    std::optional<double> sigma;
    // The window reaches 10 frames to each side and is cut at the ends of the range, so the
    // divisor is the number of frames left and not a fixed 21.
    ComputeStatisticCentre(v, 0, 39, 10, false, 5, 8, centre, sigma);
    // j = 3 averages frames 0..13 (14 values).
    EXPECT_NEAR(centre[3], std::accumulate(v.begin(), v.begin() + 14, 0.0) / 14.0, 1e-12);
    // Only frames 6 and 7 count: the sample deviation of two differences.
    const double d6 = v[6] - centre[6], d7 = v[7] - centre[7];
    ASSERT_TRUE(sigma);
    EXPECT_NEAR(*sigma, std::fabs(d6 - d7) / std::sqrt(2.0), 1e-9);

    // Subtracting the start value shifts the centre but not sigma.
    std::vector<double> c2;
    std::optional<double> s2;
    ComputeStatisticCentre(v, 2, 30, 10, true, 5, 8, c2, s2);
    std::vector<double> c3;
    std::optional<double> s3;
    ComputeStatisticCentre(v, 2, 30, 10, false, 5, 8, c3, s3);
    // The value taken off is that of the first frame of the range, v[2], not v[0].
    EXPECT_NEAR(c2[10], c3[10] - v[2], 1e-12);
    EXPECT_EQ(c2[0], 0.0);  // outside s..e
    ASSERT_TRUE(s2 && s3);
    EXPECT_NEAR(*s2, *s3, 1e-9);

    // Fewer than two frames between the lines: no sigma.
    ComputeStatisticCentre(v, 0, 39, 10, false, 5, 7, centre, sigma);
    EXPECT_FALSE(sigma);
}

TEST(StatisticCore, ScrollBarsAndLineDrags)
{
    // The bar runs opposite to the value: 1..50 maps onto 50..1, and applying the mapping twice
    // gives the value back.
    EXPECT_EQ(51 - StatisticCentrePosition(10), 10);
    EXPECT_EQ(StatisticCentrePosition(10), 41);
    struct Case {
        int pos;
        ScrollCode code;
        int expected;
    };
    // A page step of 10 is dropped, not shortened, when too near an end: 39 goes to 49, but 40
    // stays at 40.
    for (const Case& c : {Case{40, ScrollCode::PageDown, 40}, Case{39, ScrollCode::PageDown, 49},
                          Case{11, ScrollCode::PageUp, 11}, Case{12, ScrollCode::PageUp, 2},
                          Case{1, ScrollCode::LineUp, 1}, Case{50, ScrollCode::LineDown, 50},
                          Case{20, ScrollCode::Other, 20}})
        EXPECT_EQ(StatisticCentreScroll(c.pos, c.code, 0), c.expected);
    // Both thumb codes give the thumb, held inside the range.
    EXPECT_EQ(StatisticCentreScroll(5, ScrollCode::ThumbTrack, 60), 50);
    EXPECT_EQ(StatisticCentreScroll(5, ScrollCode::ThumbPosition, 0), 1);
    EXPECT_EQ(StatisticGainScroll(5, ScrollCode::ThumbTrack, 30), 30);
    EXPECT_EQ(StatisticGainScroll(36, ScrollCode::PageDown, 0), 36);
    EXPECT_EQ(StatisticGainScroll(35, ScrollCode::PageDown, 0), 45);
    EXPECT_EQ(StatisticGainScroll(10, ScrollCode::PageUp, 0), 10);

    // s = 0, e = 99, W = 200: frame = (x - 10) / 2.
    EXPECT_EQ(StatisticStartLineFromX(50, 0, 99, 200, 60), 20);
    EXPECT_EQ(StatisticStartLineFromX(170, 0, 99, 200, 60), 50);  // stops 10 before the end line
    EXPECT_EQ(StatisticStartLineFromX(0, 0, 99, 200, 60), 0);     // not below 0
    EXPECT_EQ(StatisticEndLineFromX(30, 0, 99, 200, 40), 50);     // start + 10
    EXPECT_EQ(StatisticEndLineFromX(250, 0, 99, 200, 40), 100);   // not above e + 1
}

TEST(StatisticCore, Divisions)
{
    EXPECT_EQ(StatisticValueToRaw(25, 100), 8);
    // The raw value 8 is divided by the background 800 and given in percent.
    EXPECT_FLOAT_EQ(StatisticValueToPercent(25, 100, 800), 1.0f);
}

namespace {

// Values, centre and sigma are equal in all eight waves; point and background differ, so a
// mixed-up wave index shows in the text.
StatisticCsvInput SmallInput()
{
    StatisticCsvInput in;
    in.samplingTime = 0.5f;
    in.averaging = 2;
    in.s = 1;
    in.e = 2;
    in.t0Frame = 1;
    for (int w = 0; w < 8; ++w) {
        auto& wv = in.waves[std::size_t(w)];
        wv.point = QPoint(w, 2 * w);
        wv.background = 100 * (w + 1);
        wv.values = {0, 10, -20};
        wv.centre = {0, 5, -5};
        wv.sigma = 2.0;
    }
    return in;
}

}  // namespace

TEST(StatisticCsv, OneWaveWithOriginalOnly)
{
    StatisticCsvInput in = SmallInput();
    in.options.centre = in.options.sigma = false;
    in.options.waves.fill(false);
    in.options.waves[2] = true;
    const auto lines = StatisticCsvLines(in);
    // Time counts from t0Frame, so frame 1 is 0.00 and frame 2 is 0.50. The sign is turned: 10
    // over a background of 300 gives -3.333. Unticked columns keep their commas, so each group has
    // six.
    const std::vector<std::string> expected = {
        "Sampling Time, 0.50", "average, 2.00", "frm num, 2", "Wave3, [2][4],,,,,",
        "background, 300,,,,,", "time(msec),Original,,,,,", "0.00,-3.333,,,,,",
        "0.50,6.667,,,,,"};
    EXPECT_EQ(lines, expected);
}

TEST(StatisticCsv, FullGroupsInDfModeAndMissingValues)
{
    StatisticCsvInput in = SmallInput();
    in.mode = 2;
    in.k = 1;
    in.options.waves.fill(false);
    in.options.waves[0] = in.options.waves[7] = true;
    in.waves[7].sigma.reset();
    auto lines = StatisticCsvLines(in);
    EXPECT_EQ(lines[5], "time(msec),Original,CenterLine,Sigma1, Sigma2,,"
                        "time(msec),Original,CenterLine,Sigma1, Sigma2,,");
    // Sigma1 and Sigma2 are the centre plus and minus sigma: -5 + 2 = -3 and -5 - 2 = -7. Wave 8
    // has no sigma, so those two cells stay empty while the commas remain.
    EXPECT_EQ(lines[6], "0.00,-10.00,-5.00,-3.00,-7.00,,0.00,-10.00,-5.00,,,,");

    // dF/F with a background of 0: empty cells.
    in.mode = 1;
    in.waves[0].background = 0;
    lines = StatisticCsvLines(in);
    // Six commas follow the time, then the next group starts, so the empty cells do not shift wave
    // 8.
    EXPECT_EQ(lines[6].substr(0, 14), "0.00,,,,,,0.00");
}

TEST(StatisticReadout, ClickAndMeasuringTexts)
{
    struct Case {
        const char* what;
        std::string got, expected;
    };
    // A background of 0 reads 0.000% here, whereas the CSV leaves the cell empty. The time span is
    // pixels / width x frames x sampling time: 100 / 400 x 100 x 0.5 = 12.50. The delta literals
    // are split because a hex escape would otherwise swallow the digit after it.
    const std::vector<Case> cases = {
        {"percent of F0", StatisticReadoutText(1, 25, 100, 1000), "0.800%"},
        {"raw, truncated", StatisticReadoutText(2, 25, 100, 1000), "8"},
        {"below the zero line", StatisticReadoutText(2, -25, 100, 1000), "-8"},
        {"no background", StatisticReadoutText(1, 25, 100, 0), "0.000%"},
        {"value span, English", StatisticMeasureValueText(2, 50, 100, 1000, true), "(d)16"},
        {"value span, delta", StatisticMeasureValueText(1, 50, 100, 1000, false), "\xce\x94" "1.600%"},
        {"time span", StatisticMeasureTimeText(100, 0, 99, 400, 0.5f, true), "(d)12.50ms"},
        {"time span, delta", StatisticMeasureTimeText(40, 10, 49, 400, 1.0f, false), "\xce\x94" "4.00ms"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // A chart width of 0 must give 0 ms instead of a division by zero.
    EXPECT_FLOAT_EQ(StatisticPixelsToMs(7, 0, 0, 0, 1.0f), 0.0f);
}
