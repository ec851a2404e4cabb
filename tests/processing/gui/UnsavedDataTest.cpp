// When a measurement's data exists in no file: never saved, changed by a
// step, or changed outside its history (the wave size fix); and what makes
// it saved again: its own save, or a canvas file that replays its history.
#include "processing/ProcessingTestData.h"

#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "data/UnsavedData.h"
#include "platform/MessageReport.h"
#include "processing/ProcessingSteps.h"
#include "processing/WaveSizeFix.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasFile.h"
#include "view/UnsavedWork.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using proctest::MakeData;

class UnsavedData : public ::testing::Test {
protected:
    static void SetUpTestSuite() { processing::RegisterProcessing(); }

    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
};

TEST_F(UnsavedData, WhatLeavesDataInNoFileAndWhatSavesIt)
{
    struct Case {
        const char* what;
        std::int32_t origin;                  // after the measurement's first save
        std::function<void(CRmData&)> change;  // in memory
        bool keptByCanvas;                     // a canvas file keeps the change
    };
    const Case cases[] = {
        {"saved, unchanged", DATA_STATE_SAVED_GSD, {}, true},
        {"new: acquired or received", DATA_STATE_NEW, {}, false},
        {"derived", DATA_STATE_DERIVED, {}, false},
        {"processed by a step", DATA_STATE_SAVED_GSD,
         [](CRmData& d) {
             RmHistoryEntry inverse;
             inverse.type = HIST_INVERSE;
             ASSERT_EQ(processing::RunStep(d, inverse), processing::StepResult::Done);
         },
         true},
        {"wave size fix", DATA_STATE_SAVED_GSD,
         [](CRmData& d) { ASSERT_GT(processing::ApplyWaveSizeFix(d, 1, 100.0f, 1), 0); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTarqoDoc doc;
        CRmData* d = doc.AppendData(
            MakeData(6, 4, 12, [](int k, int x, int y) { return (k % 6) * 40 + x + y + 100; }));
        ASSERT_TRUE(d);
        std::string gsd = (root.Root() / ("m" + std::to_string(++n) + ".gsd")).string();
        ASSERT_EQ(d->SaveGsd(gsd, 1), 1);
        EXPECT_FALSE(rm::HoldsUnsavedData(*d));
        d->m_state = c.origin;
        if (c.change)
            c.change(*d);
        const bool unsaved = c.origin != DATA_STATE_SAVED_GSD || bool(c.change);
        EXPECT_EQ(rm::HoldsUnsavedData(*d), unsaved);
        EXPECT_EQ(view::HasUnsavedWork(doc), unsaved);

        // The canvas file keeps measurements of a file and their histories.
        view::CanvasSettings settings;
        ASSERT_TRUE(view::WriteCanvasFile(doc, (root.Root() / "c.rmg").string(), settings));
        EXPECT_EQ(doc.m_modified, 0);
        EXPECT_EQ(view::HasUnsavedWork(doc), !c.keptByCanvas);

        // Saving the measurement itself leaves nothing unsaved.
        ASSERT_EQ(d->SaveGsd(gsd, 1), 1);
        EXPECT_FALSE(view::HasUnsavedWork(doc));
    }
}

}  // namespace
