// A canvas file read back with its history replayed by the processing steps
// (the canvas reader lives in the view library, which the widget-free
// processing tests do not link).
#include "processing/ProcessingTestData.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "processing/HistoryCommands.h"
#include "processing/ProcessingSteps.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasFile.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A canvas of one recording large enough to be read in parallel pieces, with
// "Division(%)" kept and "Inverse" replayed: after reading, the frames are
// the file's negated (-32768 stays), one thread and many alike; the undo
// gives back exactly the file's frames and drops the replayed entry.
TEST(CanvasReadReplay, InverseIsReplayedAndItsUndoGivesBackTheFileFrames)
{
    processing::RegisterProcessing();
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    const int w = 128, h = 128, n = 301;  // 9.9 MB of frames
    const auto value = [](int k, int x, int y) {
        return (k == 7 && x == 5 && y == 9) ? -32768 : ((k * 7919 + x * 131 + y * 17) % 65536) - 32768;
    };
    const std::string gsd = (root.Root() / "rec.gsd").string();
    const std::string rmg = (root.Root() / "canvas.rmg").string();
    std::vector<std::int16_t> file;
    {
        auto src = proctest::MakeData(w, h, n, value);
        ASSERT_TRUE(src);
        file.assign(src->m_frames, src->m_frames + src->m_frameBytes / 2);
        std::string path = gsd;
        ASSERT_EQ(src->SaveGsd(path, 1), 1);
        CTarqoDoc doc;
        CRmData* d = doc.AppendData(std::make_unique<CRmData>(gsd));
        d->m_info.mappingName = doc.MakeUniqueDataName(gsd);
        ASSERT_EQ(d->Load(0), 0);
        d->ValidateDisplaySettings();
        d->AddImage();
        for (const std::int32_t type : {HIST_DIVISION_PERCENT, HIST_INVERSE})
            d->m_history.push_back(std::make_unique<RmHistoryEntry>(RmHistoryEntry{type, 0, 0, ""}));
        view::CanvasSettings settings{1600, 3600, 3, false};
        ASSERT_TRUE(view::WriteCanvasFile(doc, rmg, settings));
    }
    std::vector<std::int16_t> negated(file.size());
    std::transform(file.begin(), file.end(), negated.begin(),
                   [](std::int16_t v) { return std::int16_t(std::uint16_t(0u - std::uint16_t(v))); });

    const int saved = omp_get_max_threads();
    for (const int threads : {1, 5}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        omp_set_num_threads(threads);
        platform::SetParallelAlways(threads > 1);
        CTarqoDoc doc;
        view::CanvasSettings settings;
        ASSERT_TRUE(view::ReadCanvasFile(doc, rmg, settings).ok);
        ASSERT_EQ(doc.GetDataList().size(), 1u);
        CRmData& d = *doc.GetDataList()[0];
        ASSERT_EQ(d.m_frameBytes, file.size() * 2);
        EXPECT_TRUE(std::equal(negated.begin(), negated.end(), d.m_frames));
        ASSERT_EQ(d.m_history.size(), 2u);
        ASSERT_TRUE(processing::CanUndo(d));
        ASSERT_TRUE(processing::UndoLastStep(d));
        EXPECT_TRUE(std::equal(file.begin(), file.end(), d.m_frames));
        ASSERT_EQ(d.m_history.size(), 1u);
        EXPECT_EQ(d.m_history[0]->type, HIST_DIVISION_PERCENT);
    }
    omp_set_num_threads(saved);
    platform::SetParallelAlways(false);
    EXPECT_TRUE(messages.Messages().empty()) << testing::PrintToString(messages.Messages());
}

}  // namespace
