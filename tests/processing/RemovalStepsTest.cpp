#include "processing/RemovalSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace processing;

TEST(RemovalSteps, HistoryTextsScanLikeTheStoredFormats)
{
    struct Case {
        const char* text;
        const char* pattern;
        std::vector<double> fields;
    };
    const Case cases[] = {
        // The pixel-ratio text is written with blanks and read without.
        {"(12, 34), 4", "(%d,%d),%d", {12, 34, 4}},
        {"(-3,+7),0", "(%d,%d),%d", {-3, 7, 0}},
        {"12,180,5", "%d,%d,%d", {12, 180, 5}},
        {"12 ,180,5", "%d,%d,%d", {12}},  // a blank before a literal comma stops the scan
        {"7,250.125,1.300, 1, 1800", "%d, %f, %f, %d, %d", {7, double(250.125f), double(1.3f), 1, 1800}},
        {"7,2.5e1,x", "%d, %f, %f, %d, %d", {7, 25}},
        {"", "%d,%d,%d", {}},
    };
    for (const Case& c : cases) {
        std::vector<double> got;
        EXPECT_EQ(ScanHistoryText(c.text, c.pattern, got), int(c.fields.size())) << c.text;
        EXPECT_EQ(got, c.fields) << c.text;
    }
    EXPECT_EQ(PixelRatioText(12, 34, 4), "(12, 34), 4");
    EXPECT_EQ(Drift2Text(7, 250.1254, 1.3, 0, 1800), "7,250.125,1.300, 0, 1800");
}

TEST(RemovalSteps, VibrationSearchRules)
{
    const std::vector<std::int32_t> R = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const int n = int(R.size());
    // The error skips the first and last tenth and terms shifted off the wave.
    std::vector<std::int32_t> T(R);
    EXPECT_EQ(VibrationFitError(n, R.data(), T.data(), 1.0, 0), 0.0);
    double expected = 0;
    for (int i = 2; i < n - 2; ++i)
        if (i + 5 < n)
            expected += double(T[i] - R[i + 5]) * double(T[i] - R[i + 5]);
    EXPECT_EQ(VibrationFitError(n, R.data(), T.data(), 1.0, 5), expected);

    // Scale search on a zero target walks down by 0.5, 0.25 and 0.125.
    std::vector<std::int32_t> zero(R.size(), 0);
    double best = 0;
    EXPECT_EQ(SearchVibrationScale(n, R.data(), zero.data(), 1.0, 0.5, 1e300, best, 0), 0.125);
    EXPECT_EQ(best, VibrationFitError(n, R.data(), zero.data(), 0.125, 0));
    // Target = R searched from 1: 1.5 and 0.5 tie exactly; the smaller is
    // taken, also when its error only equals the best one given.
    const double tie = VibrationFitError(n, R.data(), T.data(), 0.5, 0);
    EXPECT_EQ(tie, VibrationFitError(n, R.data(), T.data(), 1.5, 0));
    EXPECT_EQ(SearchVibrationScale(n, R.data(), T.data(), 1.0, 0.5, tie, best, 0), 0.875);

    // Fewer than ten frames: the shift step is 0 and the shift stays 0.
    const std::vector<std::int32_t> shortR = {1, 5, 2, 8, 3, 9, 4, 7, 6};
    const std::vector<std::int32_t> shifted = {5, 2, 8, 3, 9, 4, 7, 6, 6};
    EXPECT_EQ(FitVibration(9, shortR.data(), shifted.data()).shift, 0);
    // From ten frames on the shift is found.
    std::vector<std::int32_t> longR(80), longT(80);
    for (int i = 0; i < 80; ++i) longR[i] = std::int32_t(100 * std::sin(i / 8.0));
    for (int i = 0; i < 80; ++i) longT[i] = 2 * longR[std::min(79, i + 3)];
    const VibrationFit fit = FitVibration(80, longR.data(), longT.data());
    EXPECT_EQ(fit.shift, 3);
    EXPECT_EQ(fit.scale, 2.0);
    EXPECT_EQ(ShiftedReference(80, longR.data(), 78, 3), longR[79]);
    EXPECT_EQ(ShiftedReference(80, longR.data(), 1, -3), longR[0]);
}
