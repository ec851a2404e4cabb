// The side panels' operations on measurements: memory-list codes, Save and
// Save As with their outcomes, the Apply All copies, step and rewind of one
// or all measurements, and the stretched copy ("HR").
#include "view/PanelOperations.h"

#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace paneloperationstest {

namespace {

namespace fs = std::filesystem;
using namespace view::panels;

std::string UniqueName()
{
    static std::atomic<int> n{0};
    return "qvtest_pn_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
}

// W x H frames (ROI the whole image unless given), F frames, value k*1000 + y*W + x.
std::unique_ptr<CRmData> Make(const std::string& path, int W, int H, int F, int state,
                              int roiX = 0, int roiY = 0, int roiW = 0, int roiH = 0)
{
    auto d = std::make_unique<CRmData>(path);
    RmGeometry& g = d->m_geometry;
    g.width = std::int16_t(W);
    g.height = std::int16_t(H);
    g.roiX = std::int16_t(roiX);
    g.roiY = std::int16_t(roiY);
    g.roiWidth = g.origRoiWidth = std::int16_t(roiW ? roiW : W);
    g.roiHeight = g.origRoiHeight = std::int16_t(roiH ? roiH : H);
    g.frameCount = g.origFrameCount = std::uint16_t(F);
    g.averaging = 1;
    g.valueScale = 1;
    g.samplingTime = g.origSamplingTime = 1.0f;
    d->m_info.endFrame = std::uint16_t(F - 1);
    d->m_info.mappingName = UniqueName();
    d->m_state = state;
    EXPECT_EQ(d->AllocateFrames(W, H, F), 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) d->m_background[y * W + x] = std::int16_t(7 * x - 3 * y);
    for (int k = 0; k < F; ++k)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                d->m_frames[(std::size_t(k) * H + y) * W + x] = std::int16_t(k * 1000 + y * W + x);
    return d;
}

// One processing step in a measurement's history.
void AddStep(std::vector<std::unique_ptr<RmHistoryEntry>>& history)
{
    auto e = std::make_unique<RmHistoryEntry>();
    e->type = HIST_DF_FMAX;
    e->param1 = 1;
    history.push_back(std::move(e));
}

TEST(PanelOperations, OriginCodesAndSaveOffer)
{
    struct Case {
        int state;
        const char* ext;
        const char* code;
        bool canSave;
    };
    const Case cases[] = {
        {DATA_STATE_NEW, ".gsd", "AQCS", false},   {DATA_STATE_FILE, ".gsd", "LOAD", true},
        {DATA_STATE_FILE, ".rsh", "LOAD", false},  {DATA_STATE_SAVED_GSD, ".gsd", "SAVE", true},
        {DATA_STATE_DERIVED, ".gsd", "CALC", false}, {7, ".gsd", "", false},
    };
    for (const Case& c : cases) {
        CRmData d(std::string("/x/a") + c.ext);
        d.m_state = c.state;
        d.m_extension = c.ext;
        EXPECT_STREQ(OriginCode(c.state), c.code) << c.state;
        EXPECT_EQ(CanSave(d), c.canSave) << c.state << c.ext;
    }
    EXPECT_EQ(CutComment(std::string(100, 'c')), std::string(79, 'c'));
    EXPECT_EQ(CutComment("short"), "short");
}

TEST(PanelOperations, SaveAsProposals)
{
    CRmData loaded("/d/rec.rsh");
    EXPECT_EQ(ProposedSaveAsName(loaded), "/d/rec.gsd");
    AddStep(loaded.m_history);
    EXPECT_EQ(ProposedSaveAsName(loaded), "/d/rec_proc.gsd");
    CRmData noDot("/d/rec");
    EXPECT_EQ(ProposedSaveAsName(noDot), ".gsd");

    testenv::ScopedDataRoot root;
    SelectDataSaveAnswer a = ProposeSelectDataSave("/d/x.y/new.rsh");
    EXPECT_EQ(a.originalPath, "/d/x.y/new.gsd");
    EXPECT_EQ(a.processedPath, "/d/x.y/new_proc.gsd");
    a = ProposeSelectDataSave("acq");  // no folder: into the data root
    EXPECT_EQ(a.originalPath, (root.Root() / "root" / "acq.gsd").string());
}

class PanelSaveFixture : public ::testing::Test {
protected:
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
};

TEST_F(PanelSaveFixture, NewDataSavedAsBecomesSavedGsd)
{
    auto d = Make((dir / "acq.rsh").string(), 4, 3, 2, DATA_STATE_NEW);
    d->m_extension = ".rsh";
    const std::string target = (dir / "kept.gsd").string();
    std::string proposed;
    SaveAsks asks;
    asks.askSavePath = [&](const std::string& p) {
        proposed = p;
        return target;
    };
    const SaveResult r = SaveDataAs(*d, asks);
    EXPECT_EQ(proposed, (dir / "acq.gsd").string());
    EXPECT_TRUE(r.written);
    EXPECT_TRUE(r.logAcquisition);
    EXPECT_EQ(r.status, "file saved : " + target);
    EXPECT_EQ(d->m_state, DATA_STATE_SAVED_GSD);
    EXPECT_EQ(d->GetPath(), target);
    EXPECT_STREQ(OriginCode(d->m_state), "SAVE");
    EXPECT_TRUE(CanSave(*d));

    // Cancel writes nothing and says nothing.
    asks.askSavePath = [](const std::string&) { return std::string(); };
    EXPECT_FALSE(SaveDataAs(*d, asks).written);
}

TEST_F(PanelSaveFixture, LoadedDataKeepsItsPathAndProcessedSaveForgetsItsHistory)
{
    // A loaded .rsh keeps its state and path after Save As: Save stays off,
    // and its history stays (the canvas file must still replay it on the .rsh).
    auto rsh = Make((dir / "rec.rsh").string(), 4, 3, 2, DATA_STATE_FILE);
    rsh->m_extension = ".rsh";
    AddStep(rsh->m_history);
    SaveAsks asks;
    asks.askSavePath = [&](const std::string&) { return (dir / "rec_proc.gsd").string(); };
    EXPECT_TRUE(SaveDataAs(*rsh, asks).written);
    EXPECT_EQ(rsh->GetPath(), (dir / "rec.rsh").string());
    EXPECT_FALSE(CanSave(*rsh));
    EXPECT_EQ(rsh->m_history.size(), 1u);

    // A loaded .gsd saved over itself holds its processed frames in that file:
    // its history goes, so no canvas file replays the steps a second time.
    auto gsd = Make((dir / "own.gsd").string(), 4, 3, 2, DATA_STATE_FILE);
    gsd->m_extension = ".gsd";
    AddStep(gsd->m_history);
    ASSERT_TRUE(CanSave(*gsd));
    const SaveResult r = SaveData(*gsd);
    EXPECT_EQ(r.status, "file saved : " + (dir / "own.gsd").string());
    EXPECT_TRUE(fs::exists(dir / "own.gsd"));
    EXPECT_TRUE(gsd->m_history.empty());
}

TEST_F(PanelSaveFixture, FailedSaveReportsNoSuccess)
{
    auto d = Make((dir / "missing" / "x.gsd").string(), 4, 3, 2, DATA_STATE_FILE);
    d->m_extension = ".gsd";
    const SaveResult r = SaveData(*d);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.status, "");
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_NE(messages.Messages()[0].find("Error[RM 0330]"), std::string::npos);
}

TEST_F(PanelSaveFixture, ProcessedNewDataChoosesOriginalAndProcessed)
{
    auto d = Make((dir / "acq.rsh").string(), 4, 3, 2, DATA_STATE_NEW);
    AddStep(d->m_history);
    ASSERT_TRUE(NeedsSelectDataSave(*d));
    SelectDataSaveAnswer shown;
    SaveAsks asks;
    asks.askSavePath = [](const std::string&) -> std::string {
        ADD_FAILURE() << "plain dialog";
        return {};
    };
    asks.selectDataSave = [&](SelectDataSaveAnswer& a) {
        shown = a;
        return true;
    };
    // No copy of the unprocessed frames held: the processed file is written,
    // the error shown, and the status still names the unprocessed data's
    // path after the file written.
    SaveResult r = SaveDataAs(*d, asks);
    const std::string processed = (dir / "acq_proc.gsd").string();
    EXPECT_EQ(shown.originalPath, (dir / "acq.gsd").string());
    EXPECT_EQ(shown.processedPath, processed);
    EXPECT_EQ(r.status, "file saved : " + processed + " / " + (dir / "acq.gsd").string());
    EXPECT_FALSE(r.logAcquisition);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error: original data save failed! "});
    EXPECT_TRUE(fs::exists(processed));
    EXPECT_FALSE(fs::exists(dir / "acq.gsd"));
    EXPECT_TRUE(d->m_history.empty());  // now on the processed file

    // With an original copy both files are written and named.
    auto e = Make((dir / "b.rsh").string(), 4, 3, 2, DATA_STATE_NEW);
    AddStep(e->m_history);
    e->m_originalFrames.assign(4 * 3 * 2, 5);
    r = SaveDataAs(*e, asks);
    EXPECT_EQ(r.status, "file saved : " + (dir / "b_proc.gsd").string() + " / " +
                            (dir / "b.gsd").string());
    EXPECT_TRUE(fs::exists(dir / "b.gsd"));

    // Cancel of the choice writes nothing.
    auto f = Make((dir / "c.rsh").string(), 4, 3, 2, DATA_STATE_NEW);
    AddStep(f->m_history);
    asks.selectDataSave = [](SelectDataSaveAnswer&) { return false; };
    EXPECT_FALSE(SaveDataAs(*f, asks).written);
    EXPECT_FALSE(fs::exists(dir / "c_proc.gsd"));
}

class PanelDocFixture : public ::testing::Test {
protected:
    CRmData* Add(int frames, int selected)
    {
        auto d = Make("/tmp/pn/" + UniqueName() + ".gsd", 6, 5, frames, DATA_STATE_FILE);
        d->m_selected = selected;
        d->AddImage();
        return doc.AppendData(std::move(d));
    }
    CTarqoDoc doc;
};

TEST_F(PanelDocFixture, ApplyDisplaySettingsFollowsFmax)
{
    CRmData* c = Add(10, 0);
    CRmData* normalised = Add(10, 1);
    CRmData* plain = Add(10, 1);
    CRmData* unticked = Add(10, 0);
    normalised->m_info.fmax = 1000;
    doc.SetCurrentData(c);
    c->m_info.divFlags = 0x7f;
    c->m_info.imageGain = 125;
    c->m_info.zoom = 4;
    c->m_info.frameCursors[0] = 6;
    c->m_info.displayName = "source";
    ASSERT_TRUE(ApplyToChecked(doc, CopyDisplaySettings));
    EXPECT_EQ(normalised->m_info.divFlags, 0x7f);
    EXPECT_EQ(plain->m_info.divFlags, 0x0f);
    EXPECT_EQ(plain->m_info.imageGain, 125);
    EXPECT_EQ(plain->m_info.zoom, 4);
    EXPECT_NE(plain->m_info.frameCursors[0], 6);  // frame cursors are not display settings
    EXPECT_NE(plain->m_info.displayName, "source");
    EXPECT_NE(unticked->m_info.imageGain, 125);

    c->m_info.startFrame = 2;
    c->m_info.endFrame = 9;
    c->m_info.movieStep = 3;
    Add(4, 1);
    ASSERT_TRUE(ApplyToChecked(doc, CopyFrameSettings));
    const CRmData* shortOne = doc.GetDataList().back().get();
    EXPECT_EQ(shortOne->m_info.frameCursors[0], 3);  // limited to its 4 frames
    EXPECT_EQ(shortOne->m_info.endFrame, 3);
    EXPECT_EQ(shortOne->m_info.startFrame, 2);
    EXPECT_EQ(shortOne->m_info.movieStep, 3);
    EXPECT_EQ(plain->m_info.frameCursors[0], 6);

    doc.SetCurrentData(nullptr);
    EXPECT_FALSE(ApplyToChecked(doc, CopyTitleFont));
}

TEST_F(PanelDocFixture, StepAndRewindOneOrAll)
{
    CRmData* c = Add(30, 1);
    CRmData* ticked = Add(30, 1);
    CRmData* tooShort = Add(15, 1);
    CRmData* unticked = Add(30, 0);
    doc.SetCurrentData(c);
    c->m_info.startFrame = 10;
    c->m_info.endFrame = 20;
    c->m_info.movieStep = 3;
    c->m_info.cursorCount = 1;
    c->m_info.frameCursors[0] = 17;

    StepResult r = StepCurrentData(*c);
    EXPECT_TRUE(r.done);
    EXPECT_TRUE(r.endRewritten);
    EXPECT_EQ(c->m_info.frameCursors[0], 20);
    r = StepCurrentData(*c);
    EXPECT_FALSE(r.endRewritten);
    EXPECT_EQ(c->m_info.frameCursors[0], 10);

    // Step of all: only ticked measurements with more frames than the new frame.
    ticked->m_info.frameCursors[0] = 0;
    tooShort->m_info.frameCursors[0] = 0;
    unticked->m_info.frameCursors[0] = 0;
    EXPECT_TRUE(StepAllData(doc).done);
    EXPECT_EQ(c->m_info.frameCursors[0], 13);
    EXPECT_EQ(ticked->m_info.frameCursors[0], 13);
    EXPECT_EQ(tooShort->m_info.frameCursors[0], 13);
    EXPECT_EQ(unticked->m_info.frameCursors[0], 0);
    c->m_info.frameCursors[0] = 16;
    StepAllData(doc);  // 19: the 15-frame one stays
    EXPECT_EQ(tooShort->m_info.frameCursors[0], 13);

    // Rewind of all: every measurement with more frames than the cursor's frame, ticked or not.
    unticked->m_info.frameCursors[0] = 25;
    EXPECT_TRUE(RewindAllData(doc).done);
    EXPECT_EQ(c->m_info.frameCursors[0], 10);
    EXPECT_EQ(ticked->m_info.frameCursors[0], 10);
    EXPECT_EQ(unticked->m_info.frameCursors[0], 10);
    EXPECT_EQ(tooShort->m_info.frameCursors[0], 13);  // 15 frames, cursor 19

    // A cursor not in use: nothing.
    c->m_info.cursorCount = 2;
    c->m_info.frameCursors[1] = -1;
    EXPECT_FALSE(StepCurrentData(*c).done);
    EXPECT_FALSE(RewindCurrentData(*c).done);
    EXPECT_FALSE(StepAllData(doc).done);
    EXPECT_EQ(c->m_info.frameCursors[1], -1);
}

TEST_F(PanelDocFixture, StretchedCopy)
{
    msg::ScopedMessageCapture messages;
    auto s = Make("/tmp/pn/" + UniqueName() + ".gsd", 8, 10, 3, DATA_STATE_FILE, 1, 2, 6, 6);
    s->m_info.displayName = std::string(70, 'n');
    s->m_analogData.assign(12, 4);
    const std::vector<const CRmData*> none;
    auto made = MakeStretchedCopy(*s, none);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetName(), std::string(70, 'n') + "_mod");  // cut to 74
    EXPECT_EQ(made->m_state, DATA_STATE_DERIVED);
    EXPECT_EQ(made->m_info.pointScale, 1);
    EXPECT_EQ(made->m_geometry.width, 8);
    EXPECT_EQ(made->m_geometry.height, 7);  // trunc(6 x 1.166 + 0.5)
    EXPECT_EQ(made->m_geometry.roiHeight, 7);
    EXPECT_EQ(made->m_geometry.roiWidth, 6);
    EXPECT_EQ(made->m_geometry.roiX, 0);
    EXPECT_EQ(made->m_geometry.roiY, 0);
    EXPECT_EQ(made->m_analogData, s->m_analogData);
    EXPECT_NE(made->m_info.mappingName, s->m_info.mappingName);

    // The frames are the resampling of the source by (1, 1.166).
    auto expected = std::make_unique<CRmData>("/tmp/pn/e.gsd");
    expected->m_geometry = made->m_geometry;
    expected->m_info.mappingName = UniqueName();
    ASSERT_EQ(expected->AllocateFrames(8, 7, 3), 1);
    expected->ResampleFrom(*s, 1.0f, 1.166f);
    const std::size_t n = 8 * 7 * 3;
    EXPECT_TRUE(std::equal(made->m_frames, made->m_frames + n, expected->m_frames));
    EXPECT_TRUE(std::equal(made->m_background, made->m_background + 56, expected->m_background));
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) any = any || made->m_frames[i] != 0;
    EXPECT_TRUE(any);

    // A name in memory gets the count.
    s->m_info.displayName = "rec";
    const std::string first = MakeStretchedCopy(*s, none)->GetName();
    EXPECT_EQ(first, "rec_modify");
    CRmData taken("/tmp/pn/rec_modify.gsd");
    taken.m_info.displayName = "rec_modify";
    EXPECT_EQ(MakeStretchedCopy(*s, {&taken})->GetName(), "rec_modify(1)");
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace

}  // namespace paneloperationstest
