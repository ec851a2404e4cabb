// Filter, reference and two-data steps: replays, refusals and edges that the
// rmcalc oracle tests do not reach.
#include "ProcessingTestData.h"
#include "data/CheckedStore.h"
#include "data/RmRecords.h"
#include "kernels/SampleBilinearRotated.h"
#include "platform/MessageReport.h"
#include "processing/FilterSteps.h"
#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"
#include "processing/StepRegistration.h"
#include "processing/TwoDataSteps.h"
#include "processing/WaveSizeFix.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace filtertest {
using proctest::At;
using proctest::MakeData;

// Runs filter, reference and two-data steps on small synthetic measurements whose pixels come from
// a formula of frame, column and row, so results can be worked out independently. Some tests go
// through RunStep or the canvas replay with history entries, and these call RegisterProcessing
// first; others call the processing functions directly. Frames copies the whole buffer of 16-bit
// pixels, which lets a test compare the data before and after a step or between two measurements.
// The last two tests check formula texts and the wave size threshold, and need no measurement.
std::vector<std::int16_t> Frames(const CRmData& d)
{
    return std::vector<std::int16_t>(d.m_frames, d.m_frames + d.m_frameBytes / 2);
}

}  // namespace filtertest

using namespace filtertest;

TEST(FilterSteps, CanvasReplayOfOwnReferenceStepsRecomputesEachStep)
{
    testenv::ScopedDataRoot root;
    processing::RegisterProcessing();
    auto value = [](int k, int x, int y) { return (k * 37 + x * 11 - y * 5) % 91 - 40; };
    // Two reference steps on the live data: the second sees the first's result.
    auto live = MakeData(4, 3, 12, value);
    live->m_state = DATA_STATE_DERIVED;
    ASSERT_EQ(processing::RunStep(*live, processing::StepEntry(HIST_REF_AVERAGE, 3, 0, " ")), processing::StepResult::Done);
    ASSERT_EQ(processing::RunStep(*live, processing::StepEntry(HIST_REF_SELECTED_FRAME, 4, 2)), processing::StepResult::Done);
    // A canvas load: fresh frames, the stored map of the last step, the history.
    auto loaded = MakeData(4, 3, 12, value);
    loaded->m_state = DATA_STATE_DERIVED;
    // Only the second step's map is stored. Adding it for both entries would give wrong frames, so
    // the comparison with the live data passes only if each own-frames step computes its reference
    // again from the frames it meets.
    loaded->m_referenceMap = live->m_referenceMap;
    loaded->m_hasReferenceMap = 1;
    // History entries are held by unique_ptr, so each is copied into an object of its own. Pushing
    // them directly records the steps without running them, which leaves the work to the replay.
    for (const auto& e : live->m_history) loaded->m_history.push_back(std::make_unique<RmHistoryEntry>(*e));
    const processing::ReplayReport r = processing::ReplayCanvasHistory(*loaded);
    EXPECT_EQ(r.applied, 2);
    EXPECT_EQ(Frames(*loaded), Frames(*live));
    EXPECT_EQ(loaded->m_history.size(), 2u);
}

TEST(FilterSteps, NamedReferenceReplayAddsTheStoredMapAndOwnFramesAreChecked)
{
    testenv::ScopedDataRoot root;
    processing::RegisterProcessing();
    auto d = MakeData(3, 2, 4, [](int k, int x, int) { return k + x; });
    // One value per pixel of the 3 x 2 frame, row by row. 70000 does not fit 16 bits and shows how
    // the sum wraps: its low 16 bits are 4464, so the pixel of value 4 in frame 2 becomes 4468.
    d->m_referenceMap = {5, -3, 70000, 0, 1, 2};
    d->m_hasReferenceMap = 1;
    d->m_history.push_back(std::make_unique<RmHistoryEntry>(processing::StepEntry(HIST_REF_AVERAGE, 4, 0, "other rec")));
    // An own-frames entry of more frames than the data has is reported and
    // kept unapplied.
    d->m_history.push_back(std::make_unique<RmHistoryEntry>(processing::StepEntry(HIST_REF_AVERAGE, 9, 0, " ")));
    msg::ScopedMessageCapture capture;
    const processing::ReplayReport r = processing::ReplayCanvasHistory(*d);
    EXPECT_EQ(r.applied, 1);
    EXPECT_EQ(r.refused, 1);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "Error[RM 0274]: Reference parameter Error!");
    EXPECT_EQ(d->m_history.size(), 2u);
    EXPECT_EQ(At(*d, 2, 0, 0), 2 + 5);
    EXPECT_EQ(At(*d, 2, 1, 0), 3 - 3);
    EXPECT_EQ(At(*d, 2, 2, 0), std::int16_t(4 + std::int16_t(70000 & 0xffff)));
    // A map of another size is never read.
    d->m_referenceMap.resize(2);
    const auto before = Frames(*d);
    EXPECT_EQ(processing::RunStep(*d, processing::StepEntry(HIST_REF_AVERAGE, 4, 0, "other rec")), processing::StepResult::Failed);
    EXPECT_EQ(Frames(*d), before);
}

TEST(FilterSteps, RefusedEntriesChangeNothing)
{
    testenv::ScopedDataRoot root;
    processing::RegisterProcessing();
    struct Case {
        RmHistoryEntry entry;
        const char* message;
    };
    // Each text is a part of the last message the entry must produce, either a message code, a
    // filter's name or the path that could not be opened.
    const Case cases[] = {
        {processing::StepEntry(HIST_SPATIAL, 4), "Spatial Filter"},
        {processing::StepEntry(HIST_MEDIAN, 11), "Median Filter"},
        {processing::StepEntry(HIST_SPATIAL, 0), "CALC 0406"},
        {processing::StepEntry(HIST_MEDIAN, -3), "CALC 0427"},
        {processing::StepEntry(HIST_CUBIC, 0), "CALC 0407"},
        {processing::StepEntry(HIST_USER_FUNC, 0, 0, "0 0 0 1 0 0 0 0.00 "), "RM 0361"},
        {processing::StepEntry(HIST_REF_AVERAGE, 0, 0, " "), "CALC 0408"},
        {processing::StepEntry(HIST_REF_SELECTED_FRAME, -1, 2, " "), "RM 0275"},
        {processing::StepEntry(HIST_ADD, 0, 0, "/x.gsd"), "CALC 0402"},
        {processing::StepEntry(HIST_DIVISION, 1, 0, "/no/such/file.gsd"), "/no/such/file.gsd"},
    };
    for (const Case& c : cases) {
        auto d = MakeData(4, 4, 6, [](int k, int x, int y) { return k * 3 + x - y; });
        d->AddHistoryNumbers(HIST_DF_FMAX, 1, 0);  // so that a run would keep an undo copy
        const auto before = Frames(*d);
        msg::ScopedMessageCapture capture;
        // Refused and Failed both pass here; what counts is that the step is not Done and leaves
        // frames, undo copy and history alone.
        EXPECT_NE(processing::RunStep(*d, c.entry), processing::StepResult::Done) << c.message;
        EXPECT_EQ(Frames(*d), before) << c.message;
        EXPECT_FALSE(d->HasUndoCopy()) << c.message;
        EXPECT_EQ(d->m_history.size(), 1u) << c.message;
        ASSERT_FALSE(capture.Messages().empty()) << c.message;
        EXPECT_NE(capture.Messages().back().find(c.message), std::string::npos) << capture.Messages().back();
    }
}

TEST(FilterSteps, CubicFilterOfAnotherSizeChangesNothingAndIsRecorded)
{
    testenv::ScopedDataRoot root;
    processing::RegisterProcessing();
    auto d = MakeData(4, 4, 8, [](int k, int x, int y) { return k * k * 30 + x * 5 - y; });
    d->AddHistoryNumbers(HIST_DF_FMAX, 1, 0);  // so that a run keeps an undo copy
    const auto before = Frames(*d);
    msg::ScopedMessageCapture capture;
    // Unlike size 0, which is refused with a message, size 5 counts as a completed step: it is
    // recorded and takes an undo copy although no pixel changes.
    EXPECT_EQ(processing::RunStep(*d, processing::StepEntry(HIST_CUBIC, 5)),
              processing::StepResult::Done);
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(Frames(*d), before);
    EXPECT_TRUE(d->HasUndoCopy());
    ASSERT_EQ(d->m_history.size(), 2u);
    EXPECT_EQ(d->m_history[1]->type, HIST_CUBIC);
    EXPECT_EQ(d->m_history[1]->param1, 5.0f);
}

TEST(FilterSteps, FilterEdges)
{
    testenv::ScopedDataRoot root;
    // A one-pixel region: the median pixel has no neighbours and keeps its value.
    auto one = MakeData(3, 3, 3, [](int k, int x, int y) { return 10 * k + x + y; });
    one->m_geometry.roiX = one->m_geometry.roiY = 1;
    one->m_geometry.roiWidth = one->m_geometry.roiHeight = 1;
    EXPECT_EQ(processing::MedianFilter(*one, 9), 1);
    EXPECT_EQ(At(*one, 0, 1, 1), 2);
    // Four frames: the cubic filter has no frame to change.
    auto four = MakeData(3, 3, 4, [](int k, int x, int y) { return k * k * 50 + x * 7 - y; });
    const auto before = Frames(*four);
    EXPECT_EQ(processing::CubicFilter(*four, 3), 1);
    EXPECT_EQ(Frames(*four), before);
    // One frame: every tap reads x(0).
    auto single = MakeData(2, 1, 1, [](int, int x, int) { return x ? -9 : 10; });
    // The text holds the seven weights from F(t-3) to F(t+3) and then the divisor. Four weights
    // are 1 and all of them read the only frame, so each pixel becomes 4 x / 3 with the fraction
    // dropped.
    EXPECT_EQ(processing::ApplyUserFunction(*single, "1 1 0 1 0 0 1 3"), 1);
    EXPECT_EQ(At(*single, 0, 0, 0), 13);   // 4 x 10 / 3 = 13.33
    EXPECT_EQ(At(*single, 0, 1, 0), -12);  // -36 / 3
}

TEST(FilterSteps, PlacedSecondDataNeverSamplesItsOuterRowOrColumn)
{
    testenv::ScopedDataRoot root;
    auto d = MakeData(6, 5, 2, [](int, int, int) { return 100; });
    auto s = MakeData(6, 5, 2, [](int, int x, int y) { return 10 * x + y; });
    processing::Placement p;
    p.dx = 0.5;  // ix = 0: region column 0 maps to the second region's column 0
    // The first data is 100 everywhere, so a 0 afterwards shows that a pixel without a sample is
    // overwritten and not left as it was.
    processing::AddData(*d, 1.0f, *s, p);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(At(*d, 1, 0, y), 0) << y;  // column 0 of the second region
        EXPECT_EQ(At(*d, 1, 5, y), 0) << y;  // and its last column
    }
    EXPECT_EQ(At(*d, 1, 2, 0), 0);  // its first row
    EXPECT_EQ(At(*d, 1, 2, 4), 0);  // its last row
    EXPECT_NE(At(*d, 1, 2, 2), 0);
}

// A rotated, zoomed placement: every frame reads the second measurement
// through the sampler the new-measurement creators read it with (its frame
// and its background at the same place: (x + 2.5, y - 1.25) turned and
// zoomed); a pixel whose place has no sample gets 0, frame 0 becomes 0.
TEST(FilterSteps, DivisionWithRotatedPlacementReadsTheSampler)
{
    testenv::ScopedDataRoot root;
    const int W = 14, H = 11, N = 4;
    auto value = [](int k, int x, int y) { return 200 + 37 * k + 11 * x - 7 * y + (x * y) % 13; };
    auto d = MakeData(W, H, N, value);
    // The second measurement uses the same formula with x and y exchanged, the column wrapped at
    // H, so its values differ from the first one's and a mix-up of the two would show.
    auto s =
        MakeData(W, H, N, [&](int k, int x, int y) { return 150 + value(k, y % W, x % H) / 2; });
    for (int i = 0; i < W * H; ++i) {
        d->m_background[i] = std::int16_t(900 + i % 50);
        s->m_background[i] = std::int16_t(700 + (i * 7) % 90);
    }
    const processing::Placement p{2.5, -1.25, 7.0, 1.1, 0.9};
    const float a = 1.5f;
    processing::DivideByData(*d, a, *s, p);
    // The whole part is rounded down, not towards zero: -1.25 is -2 plus 0.75. With -1 the range
    // check below would accept the wrong rows.
    const int ix = 2, iy = -2;  // whole parts of the shift; fractions 0.5 and 0.75
    const AlignedSampler aligned(2.5, -1.25, 7.0, 1.1, 0.9, s->m_geometry);
    int sampled = 0, empty = 0;
    for (int k = 1; k < N; ++k)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int sx = x + ix, sy = y + iy;
                bool v1 = false, v2 = false;
                int b2 = 0, f2 = 0;
                // The shifted place must lie inside the second frame without its outermost rows
                // and columns. Otherwise both flags stay false and the expected value stays 0.
                if (sx >= 1 && sx < W - 1 && sy >= 1 && sy < H - 1) {
                    b2 = aligned.Sample(s->m_background, x, y, v1);
                    f2 = aligned.Sample(s->m_frames + k * W * H, x, y, v2);
                }
                std::int16_t want = 0;
                if (v1 && v2) {
                    const int b = d->m_background[y * W + x];
                    const double d0 = double(a) * b2;
                    // The ratio of the backgrounds in thousandths, rounded by adding 0.5 and
                    // truncating, with the first background raised to at least 100. For b = 900,
                    // b2 = 700 and a = 1.5 it is 900 / 1050 * 1000 = 857.14, so 857.
                    const double r0 =
                        d0 == 0 ? 0 : std::trunc(std::max(100.0, double(b)) / d0 * 1000.0 + 0.5);
                    const double den = b2 + double(a) * f2;
                    // The formula is evaluated again because DivideByData has already overwritten
                    // the first measurement's frames.
                    const double num = std::max(100.0, double(b + value(k, x, y)));
                    want = den == 0 ? 0 : rm::StoreInt16(num / den * 1000.0 - r0 + 0.5);
                    ++sampled;
                } else {
                    ++empty;
                }
                EXPECT_EQ(At(*d, k, x, y), want) << k << " " << x << " " << y;
            }
    // Both counts must be above zero, or the loop could pass without having tested one of the two
    // branches.
    EXPECT_GT(sampled, 0);
    EXPECT_GT(empty, 0);
    for (int i = 0; i < W * H; ++i) EXPECT_EQ(d->m_frames[i], 0);
}

TEST(FilterSteps, DivisionOfRelativeChangesIsClamped)
{
    testenv::ScopedDataRoot root;
    auto d =
        MakeData(3, 1, 1, [](int, int x, int) { return x == 0 ? 30000 : (x == 1 ? -30000 : 50); });
    auto s = MakeData(3, 1, 1, [](int, int, int) { return 1; });
    for (int x = 0; x < 3; ++x) d->m_background[x] = s->m_background[x] = 1000;
    // With 1 as divisor, 50 becomes 50 / 1 * 100 = 5000. In the same way 30000 would give 3000000,
    // which is held at 32000, a little inside the 16-bit range. The background and the averaging
    // are set anew as well.
    processing::DividePercentByData(*d, 1.0f, *s);
    EXPECT_EQ(At(*d, 0, 0, 0), 32000);
    EXPECT_EQ(At(*d, 0, 1, 0), -32000);
    EXPECT_EQ(At(*d, 0, 2, 0), 5000);
    EXPECT_EQ(d->m_background[0], 100);
    EXPECT_EQ(d->m_geometry.averaging, 1.0f);
}

TEST(FilterSteps, UserFunctionFormulaTexts)
{
    struct Case {
        processing::UserCoefficients c;
        const char* formula;
    };
    // Terms with weight 0 are left out, a weight of 1 or -1 shows only its sign, and other weights
    // are written whole or with two decimals. The spaces are part of the expected text.
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 7}, " F(t) =  ( F(t-3) +F(t-2) +F(t-1) +F(t) +F(t+1) +F(t+2) +F(t+3) ) / 7"},
        {{0, 0, -1, 0, 0, 0, 0, 1}, " F(t) =  -F(t-1)"},
        {{0, 2, 0, 0.5, 0, 0, -3, 2.5}, " F(t) =  ( 2*F(t-2) +0.50*F(t) -3*F(t+3) ) / 2.50"},
        {{0, 0, 0, 1, 0, 0, 0, 1}, " F(t) = F(t)"},
    };
    for (const Case& c : cases) EXPECT_EQ(processing::UserFunctionFormula(c.c), c.formula);
    // The stored form differs from the shown formula: all eight numbers with two decimals, each
    // followed by a space, the last one too.
    EXPECT_EQ(processing::UserFunctionText({1, 1, 1, 1, 1, 1, 1, 7}), "1.00 1.00 1.00 1.00 1.00 1.00 1.00 7.00 ");
}

TEST(FilterSteps, WaveSizeFixThresholdAndRatio)
{
    // Reopening shows trunc(100 / factor) in single precision.
    const std::pair<int, int> shown[] = {{25, 25}, {45, 44}, {90, 89}, {91, 90}, {93, 92}, {50, 50}, {99, 99}};
    for (const auto& [typed, back] : shown) {
        msg::ScopedMessageCapture capture;
        const auto f = processing::ReadSizeFixThreshold(std::to_string(typed));
        ASSERT_TRUE(f) << typed;
        EXPECT_EQ(processing::SizeFixThresholdText(*f), back) << typed;
    }
    struct Bad {
        const char* text;
        const char* message;
    };
    // Text that is not a plain number and a number out of range get different messages. 99 is
    // accepted above and 100 is not, and a number too long for an integer must count as out of
    // range instead of wrapping into it.
    for (const Bad& b : {Bad{"", "DLG 0611"}, Bad{"x", "DLG 0611"}, Bad{"-1", "DLG 0611"}, Bad{"0", "DLG 0612"},
                         Bad{"100", "DLG 0612"}, Bad{"99999999999999999999999", "DLG 0612"}}) {
        msg::ScopedMessageCapture capture;
        EXPECT_FALSE(processing::ReadSizeFixThreshold(b.text)) << b.text;
        ASSERT_EQ(capture.Messages().size(), 1u) << b.text;
        EXPECT_NE(capture.Messages()[0].find(b.message), std::string::npos) << b.text;
    }
    // Amplitudes are whole numbers and the ratio keeps two decimals.
    EXPECT_FLOAT_EQ(processing::SizeFixRatio(100, 300), 0.33f);
    EXPECT_FLOAT_EQ(processing::SizeFixRatio(100, 100), 1.0f);
    const double wave[] = {0, 10.9, 0, -5.7, 0};
    const auto s = processing::SmoothSizeFixWave(wave, 5, 0, 4, 0);
    // Both ends are cut towards zero, 10.9 to 10 and -5.7 to -5, which gives 15. Rounding them
    // would give 17.
    EXPECT_EQ(s.amplitude, 10 - (-5));
}

}  // namespace
