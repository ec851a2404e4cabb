// History, undo copy and original copy of a measurement through the page's
// commands; the canvas-load replay and the "Apply All" groups.
#include "ProcessingTestData.h"

#include "data/CRmData.h"
#include "data/HistoryReplayHook.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "processing/HistoryCommands.h"
#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"
#include "processing/StepRegistration.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <filesystem>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace historytest {

using namespace processing;
using proctest::At;
using proctest::MakeData;

namespace {

std::vector<std::int32_t> Types(const CRmData& d)
{
    std::vector<std::int32_t> t;
    for (const auto& e : d.m_history) t.push_back(e->type);
    return t;
}

class History : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterProcessing(); }
    msg::ScopedMessageCapture capture;
};

}  // namespace

TEST_F(History, NewDataKeepsTheOriginalAtStepOneAndUndoesFromStepTwo)
{
    auto d = MakeData(3, 2, 4, [](int k, int x, int y) { return 10 * k + x + y; });
    ASSERT_TRUE(d);
    ASSERT_EQ(RunStep(*d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
    EXPECT_TRUE(d->HasOriginalCopy());
    EXPECT_FALSE(d->HasUndoCopy());
    EXPECT_FALSE(CanUndo(*d));
    EXPECT_TRUE(CanAllClear(*d));

    ASSERT_EQ(RunStep(*d, processing::StepEntry(HIST_REF_MIN, 0, 4)), StepResult::Done);
    EXPECT_TRUE(CanUndo(*d));
    EXPECT_EQ(At(*d, 3, 2, 1), 0);  // -33 minus the minimum -33
    ASSERT_TRUE(UndoLastStep(*d));
    EXPECT_EQ(Types(*d), std::vector<std::int32_t>{HIST_INVERSE});
    EXPECT_EQ(At(*d, 3, 2, 1), -33);
    EXPECT_FALSE(CanUndo(*d));  // one level only
    EXPECT_FALSE(UndoLastStep(*d));

    ASSERT_TRUE(AllClear(*d));
    EXPECT_TRUE(d->m_history.empty());
    EXPECT_EQ(At(*d, 3, 2, 1), 33);
    EXPECT_FALSE(d->HasOriginalCopy());
    EXPECT_FALSE(CanAllClear(*d));
    EXPECT_FALSE(AllClear(*d));  // disabled: nothing, no message
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(History, UndoRestoresFmaxAndTheEraseMapOfItsStep)
{
    auto d = MakeData(8, 8, 3, [](int k, int, int) { return 5 + k; });
    ASSERT_TRUE(d);
    for (int i = 0; i < 64; ++i) d->m_background[i] = std::int16_t(100 + i);
    ASSERT_EQ(RunStep(*d, processing::StepEntry(HIST_DF_FMAX, 25)), StepResult::Done);
    EXPECT_EQ(d->m_info.fmax, 163);
    ASSERT_EQ(RunStep(*d, processing::StepEntry(HIST_DF_FSP, 25, 3000)), StepResult::Done);
    EXPECT_EQ(d->m_info.fmax, 3000);
    ASSERT_TRUE(UndoLastStep(*d));
    EXPECT_EQ(d->m_info.fmax, 0);

    // Erase mode: nothing erased, nothing recorded and no copy taken.
    d->m_info.zoom = 4;  // block side 2
    EnterEraseMode(*d);
    EXPECT_FALSE(LeaveEraseMode(*d));
    EXPECT_EQ(Types(*d), std::vector<std::int32_t>{HIST_DF_FMAX});

    const std::int16_t before = At(*d, 2, 1, 1);
    EnterEraseMode(*d);
    EXPECT_EQ(d->EraseBlock(QPoint(-1, 0)), 2);  // clipped at column 0: (0,0), (0,1)
    EXPECT_EQ(d->EraseBlock(QPoint(0, 0)), 2);   // (1,0), (1,1); the others were erased
    EXPECT_TRUE(LeaveEraseMode(*d));
    EXPECT_EQ(Types(*d), (std::vector<std::int32_t>{HIST_DF_FMAX, HIST_ERASED_PARTIALLY}));
    EXPECT_EQ(At(*d, 2, 1, 1), 0);
    EXPECT_EQ(d->HasErasedPixels(), 1);
    ASSERT_TRUE(UndoLastStep(*d));
    EXPECT_EQ(At(*d, 2, 1, 1), before);
    EXPECT_EQ(d->HasErasedPixels(), 0);
    EXPECT_EQ(d->m_info.fmax, 0);  // cleared by the dF/Fsp undo, not put back
}

TEST_F(History, AllClearWithoutItsSourceChangesNothing)
{
    auto d = MakeData(2, 2, 2, [](int k, int, int) { return k; });
    ASSERT_TRUE(d);
    // An entry recorded without a step: no original copy exists.
    d->AddHistoryNumbers(HIST_INVERSE, 0, 0);
    d->m_info.fmax = 7;
    EXPECT_FALSE(AllClear(*d));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Error[RM 0259]: can not All Clear! "});
    EXPECT_EQ(Types(*d), std::vector<std::int32_t>{HIST_INVERSE});
    EXPECT_EQ(d->m_info.fmax, 7);
}

TEST_F(History, FileDataReadsItsFileAgainAndRefusesWhenItIsGone)
{
    testenv::ScopedDataRoot root;
    const auto path = root.Root() / "rec.gsd";
    {
        auto src = MakeData(4, 3, 5, [](int k, int x, int y) { return k * 100 + x * 10 + y; });
        ASSERT_TRUE(src);
        std::string p = path.string();
        ASSERT_EQ(src->SaveGsd(p, 1), 1);
    }
    CRmData d(path.string());
    d.m_info.mappingName = proctest::UniqueName("file");
    ASSERT_EQ(d.Load(0), 0);
    ASSERT_EQ(d.m_state, DATA_STATE_FILE);
    ASSERT_EQ(RunStep(d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
    EXPECT_FALSE(d.HasOriginalCopy());  // the file holds the unprocessed data
    EXPECT_FALSE(d.HasUndoCopy());
    ASSERT_EQ(RunStep(d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
    ASSERT_EQ(RunStep(d, processing::StepEntry(HIST_LOW_PASS, 0.5f)), StepResult::Done);
    EXPECT_TRUE(AllClear(d));
    EXPECT_EQ(At(d, 4, 3, 2), 432);
    EXPECT_TRUE(d.m_history.empty());
    EXPECT_TRUE(capture.Messages().empty());

    ASSERT_EQ(RunStep(d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
    ASSERT_EQ(RunStep(d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
    ASSERT_EQ(RunStep(d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
    std::filesystem::remove(path);
    capture.Clear();
    EXPECT_FALSE(AllClear(d));
    const auto m = capture.Messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back(), "Error[RM 264]: can not All Clear!");
    EXPECT_EQ(d.m_history.size(), 3u);
    EXPECT_EQ(At(d, 4, 3, 2), -432);
    EXPECT_TRUE(CanUndo(d));
}

// Inverse writes its undo copy in the same pass as the inversion: the copy
// holds every frame as it was, the region alone is negated (-32768 stays),
// and one thread or many give the same frames, on sizes that split unevenly.
TEST_F(History, InverseUndoCopyAndRegionAreTheSameOnOneThreadAndMany)
{
    const auto value = [](int k, int x, int y) {
        return (x == 4 && y == 6) ? -32768 : ((k * 7919 + x * 131 + y * 17) % 65536) - 32768;
    };
    std::vector<std::vector<std::int16_t>> results;
    const int saved = omp_get_max_threads();
    for (const int threads : {1, 5}) {
        omp_set_num_threads(threads);
        platform::SetParallelAlways(threads > 1);
        auto d = MakeData(37, 23, 41, value);
        ASSERT_TRUE(d);
        RmGeometry& g = d->m_geometry;
        g.roiX = 3;
        g.roiY = 5;
        g.roiWidth = 29;
        g.roiHeight = 11;
        const std::size_t count = d->m_frameBytes / 2;
        const std::vector<std::int16_t> before(d->m_frames, d->m_frames + count);
        d->AddHistoryNumbers(HIST_INVERSE, 0, 0);  // a history: the step keeps an undo copy
        ASSERT_EQ(RunStep(*d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
        ASSERT_TRUE(d->HasUndoCopy());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), d->m_undoFrames.begin(), d->m_undoFrames.end()));
        for (int k : {0, 20, 40})
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x) {
                    const bool inside = x >= 3 && x < 32 && y >= 5 && y < 16;
                    const int v = value(k, x, y);
                    const int expected = inside ? std::int16_t(std::uint16_t(-v)) : v;
                    ASSERT_EQ(At(*d, k, x, y), expected) << threads << " threads, " << k << " " << x << " " << y;
                }
        results.emplace_back(d->m_frames, d->m_frames + count);
        ASSERT_TRUE(UndoLastStep(*d));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), d->m_frames));
    }
    omp_set_num_threads(saved);
    platform::SetParallelAlways(false);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_TRUE(capture.Messages().empty());
}

// The median of every region pixel's neighbours in the region (the sorted
// neighbours' value at index count / 2), frame by frame but the last;
// everything else as it was.
std::vector<std::int16_t> MedianByTheRule(std::vector<std::int16_t> f, int w, int h, int n, int x0, int y0,
                                          int rw, int rh, int r)
{
    const std::vector<std::int16_t> in = f;
    for (int k = 0; k + 1 < n; ++k)
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x) {
                std::vector<std::int16_t> v;
                for (int yy = std::max(0, y - r); yy <= std::min(rh - 1, y + r); ++yy)
                    for (int xx = std::max(0, x - r); xx <= std::min(rw - 1, x + r); ++xx)
                        if (xx != x || yy != y)
                            v.push_back(in[std::size_t((k * h + y0 + yy) * w + x0 + xx)]);
                if (v.empty())
                    continue;
                std::sort(v.begin(), v.end());
                f[std::size_t((k * h + y0 + y) * w + x0 + x)] = v[v.size() / 2];
            }
    return f;
}

TEST_F(History, MedianUndoCopyIsTheFramesBeforeItOnOneThreadAndMany)
{
    // The median after a first step keeps the undo copy in its own pass:
    // undo gives back the frames before it, the step run again (the copy
    // made anew) and once more (the copy's memory kept) gives the rule's
    // frames, and undo then gives back the first median's frames. Regions
    // touching the frame's edges, inside it, one row or one column high, a
    // row long enough for every vector piece; values at the 16-bit ends and
    // ties.
    struct Case {
        const char* name;
        int x0, y0, w, h, kernel;
    };
    const Case cases[] = {
        {"the whole frame", 0, 0, 45, 9, 3},  {"at the right and lower edges", 5, 3, 40, 6, 3},
        {"inside", 2, 1, 36, 6, 3},           {"one row", 3, 4, 40, 1, 3},
        {"one column", 44, 1, 1, 7, 3},       {"two columns", 0, 0, 2, 9, 3},
        {"5 x 5 window", 3, 2, 30, 5, 5},
    };
    const int w = 45, h = 9, n = 6;
    const auto value = [](int k, int x, int y) {
        const int v = (k * 7919 + x * 131 + y * 1733) % 65536;
        return v % 11 == 0 ? 32767 : v % 13 == 0 ? -32768 : v % 5 == 0 ? 7 : v - 32768;
    };
    const int saved = omp_get_max_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::int16_t>> results;
        for (const int threads : {1, 5}) {
            omp_set_num_threads(threads);
            platform::SetParallelAlways(threads > 1);
            auto d = MakeData(w, h, n, value);
            ASSERT_TRUE(d);
            RmGeometry& g = d->m_geometry;
            g.roiX = std::int16_t(c.x0);
            g.roiY = std::int16_t(c.y0);
            g.roiWidth = std::int16_t(c.w);
            g.roiHeight = std::int16_t(c.h);
            const std::size_t count = d->m_frameBytes / 2;
            const auto frames = [&] { return std::vector<std::int16_t>(d->m_frames, d->m_frames + count); };
            const auto undo = [&] { return std::vector<std::int16_t>(d->m_undoFrames.begin(), d->m_undoFrames.end()); };
            const RmHistoryEntry median = processing::StepEntry(HIST_MEDIAN, float(c.kernel));
            ASSERT_EQ(RunStep(*d, processing::StepEntry(HIST_INVERSE)), StepResult::Done);
            const std::vector<std::int16_t> inverted = frames();
            const std::vector<std::int16_t> once = MedianByTheRule(inverted, w, h, n, c.x0, c.y0, c.w, c.h, c.kernel / 2);
            const std::vector<std::int16_t> twice = MedianByTheRule(once, w, h, n, c.x0, c.y0, c.w, c.h, c.kernel / 2);

            ASSERT_EQ(RunStep(*d, median), StepResult::Done);
            EXPECT_EQ(frames(), once);
            EXPECT_EQ(undo(), inverted);
            ASSERT_TRUE(UndoLastStep(*d));
            EXPECT_EQ(frames(), inverted);
            EXPECT_EQ(Types(*d), std::vector<std::int32_t>{HIST_INVERSE});

            ASSERT_EQ(RunStep(*d, median), StepResult::Done);
            EXPECT_EQ(frames(), once);
            EXPECT_EQ(undo(), inverted);
            ASSERT_EQ(RunStep(*d, median), StepResult::Done);
            EXPECT_EQ(frames(), twice);
            EXPECT_EQ(undo(), once);
            results.push_back(frames());
            ASSERT_TRUE(UndoLastStep(*d));
            EXPECT_EQ(frames(), once);
            EXPECT_EQ(Types(*d), (std::vector<std::int32_t>{HIST_INVERSE, HIST_MEDIAN}));
        }
        EXPECT_EQ(results[0], results[1]);
    }
    omp_set_num_threads(saved);
    platform::SetParallelAlways(false);
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(History, CanvasReplayAppliesInOrderAndKeepsWhatDoesNotFit)
{
    auto d = MakeData(2, 1, 4, [](int k, int x, int) { return 10 * k + x; });
    ASSERT_TRUE(d);
    d->m_state = DATA_STATE_FILE;
    for (const auto& e : {processing::StepEntry(HIST_INVERSE), processing::StepEntry(HIST_REF_MIN, 3, 3), processing::StepEntry(HIST_DIVISION_PERCENT),
                          processing::StepEntry(HIST_REF_MAX, 0, 4), processing::StepEntry(HIST_HIGH_PASS, 0.5f, 0, std::string(256, 'x'))})
        d->m_history.push_back(std::make_unique<RmHistoryEntry>(e));  // as the reader stores them
    ASSERT_NE(SetHistoryReplay(nullptr), nullptr);  // RegisterProcessing installed it
    InstallCanvasReplay();
    ReplayStoredHistory(*d);
    // Every entry stays, the refused ones too (a later save writes them again).
    EXPECT_EQ(Types(*d), (std::vector<std::int32_t>{HIST_INVERSE, HIST_REF_MIN, HIST_DIVISION_PERCENT,
                                                    HIST_REF_MAX, HIST_HIGH_PASS}));
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"Error[CALC 0425]: Start-End frame no error!",
                                        "Error[CALC 0429]: History text too long (at most 255 characters)!"}));
    // -(10k + x) minus its maximum -x
    EXPECT_EQ(At(*d, 3, 1, 0), -30);
    // The last entry did not run: Undo would take back the maximum reference
    // instead, so there is none.
    EXPECT_FALSE(CanUndo(*d));

    // A refused entry followed by one that runs: that one can be undone.
    auto e = MakeData(2, 1, 4, [](int k, int x, int) { return 10 * k + x; });
    ASSERT_TRUE(e);
    e->m_state = DATA_STATE_FILE;
    for (const auto& s : {processing::StepEntry(HIST_REF_MIN, 3, 3), processing::StepEntry(HIST_INVERSE)})
        e->m_history.push_back(std::make_unique<RmHistoryEntry>(s));
    ReplayStoredHistory(*e);
    EXPECT_EQ(Types(*e), (std::vector<std::int32_t>{HIST_REF_MIN, HIST_INVERSE}));
    EXPECT_EQ(At(*e, 3, 1, 0), -31);
    ASSERT_TRUE(CanUndo(*e));
    ASSERT_TRUE(UndoLastStep(*e));
    EXPECT_EQ(At(*e, 3, 1, 0), 31);
    EXPECT_EQ(Types(*e), std::vector<std::int32_t>{HIST_REF_MIN});
}

TEST_F(History, ApplyAllGroupsApplyTheirTypesOnly)
{
    const std::vector<RmHistoryEntry> entries = {processing::StepEntry(HIST_INVERSE), processing::StepEntry(HIST_REF_MIN, 0, 2),
                                                 processing::StepEntry(HIST_DF_FSP, 0, 0), processing::StepEntry(HIST_DERIV, 1)};
    struct Case {
        RunKind kind;
        std::vector<std::int32_t> recorded;
    } cases[] = {
        {RunKind::ApplyAllCalculation, {HIST_DF_FSP, HIST_DERIV}},
        {RunKind::ApplyAllHistoryFile, {HIST_DF_FSP, HIST_DERIV}},
        {RunKind::ApplyAllReference, {HIST_REF_MIN}},
    };
    for (const Case& c : cases) {
        auto d = MakeData(1, 1, 4, [](int k, int, int) { return k; });
        ASSERT_TRUE(d);
        const ReplayReport r = ApplyHistory(*d, entries, c.kind, nullptr);
        EXPECT_EQ(Types(*d), c.recorded);
        EXPECT_EQ(r.applied, int(c.recorded.size()));
        EXPECT_EQ(r.skipped, int(entries.size() - c.recorded.size()));
    }
}

TEST(StepRegistry, NamesFollowTheHistoryTypes)
{
    RegisterProcessing();
    RegisterProcessing();  // once only
    for (const ProcessingStep* s : AllSteps()) {
        EXPECT_EQ(s->name, StepNameOfType(s->type));
        EXPECT_EQ(FindStepByName(s->name), s);
    }
    EXPECT_EQ(StepNameOfType(HIST_ERASED_PARTIALLY), "erased-partially");
    EXPECT_EQ(StepNameOfType(HIST_DF_FSP), "df-fsp");
    EXPECT_EQ(StepNameOfType(30), "");
    EXPECT_THROW(RegisterStep({HIST_INVERSE, "", {}, 0, {}, {},
                               [](CRmData&, const RmHistoryEntry&, const RunContext&) { return 1; },
                               {}}),
                 std::logic_error);
    auto d = MakeData(1, 1, 1, [](int, int, int) { return 1; });
    EXPECT_EQ(RunStep(*d, processing::StepEntry(HIST_ADD_MERGE)), StepResult::Refused);  // no operation
    EXPECT_TRUE(d->m_history.empty());
}

}  // namespace historytest
