// The spatial filter of a measurement: region only, undo copy, sizes.
#include "data/CRmData.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace {

// Runs the spatial filter on a small numbered recording and checks the averaged pixels, the
// untouched surroundings and the undo copy. Each pixel holds its own index in the frame buffer, so
// an expected mean can be read off the neighbours' indices. Make also adds history entries: with
// one present, a filter run that changes the data must leave an undo copy, which RestoreUndo puts
// back.
std::unique_ptr<CRmData> Make(int history)
{
    static int counter = 0;
    auto d = std::make_unique<CRmData>("/tmp/spatial/x.gsd");
    // The process id and the counter keep the mapping names apart between test processes and
    // between calls in one process.
    d->m_info.mappingName = "spatialtest" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    RmGeometry& g = d->m_geometry;
    g.width = 5;
    g.height = 4;
    g.roiX = 1;
    g.roiY = 1;
    g.roiWidth = 3;
    g.roiHeight = 2;
    g.frameCount = 2;
    EXPECT_EQ(d->AllocateFrames(5, 4, 2), 1);
    for (int i = 0; i < 40; ++i)
        d->m_frames[i] = std::int16_t(i);
    for (int i = 0; i < history; ++i)
        d->AddHistoryNumbers(3, 3, 0);
    return d;
}

TEST(CRmDataSpatialFilter, RegionOnlyWithUndoCopy)
{
    testenv::ScopedDataRoot root;
    auto d = Make(1);
    d->SpatialFilter(3.0f);
    // Frame 0 region rows (6 7 8 / 11 12 13): corner mean of 4, edge of 6.
    EXPECT_EQ(d->m_frames[6], (6 + 7 + 11 + 12) / 4);
    EXPECT_EQ(d->m_frames[7], (6 + 7 + 8 + 11 + 12 + 13) / 6);
    EXPECT_EQ(d->m_frames[0], 0);    // outside the region
    // Index 25 is column 0 of row 1 in frame 1, left of the region, so it keeps its value.
    EXPECT_EQ(d->m_frames[20 + 5], 25);
    EXPECT_EQ(d->m_frames[20 + 6], (26 + 27 + 31 + 32) / 4);
    EXPECT_EQ(d->m_undoValid, 1);
    ASSERT_TRUE(d->HasUndoCopy());
    d->RestoreUndo();
    EXPECT_EQ(d->m_frames[6], 6);
}

TEST(CRmDataSpatialFilter, OtherSizesChangeNothing)
{
    testenv::ScopedDataRoot root;
    for (float size : {0.0f, 1.0f, 4.0f, 11.0f}) {
        auto d = Make(1);
        d->SpatialFilter(size);
        EXPECT_EQ(d->m_frames[6], 6) << size;
        EXPECT_FALSE(d->HasUndoCopy()) << size;
    }
    // 9.7 is size 9: the whole 3 x 2 region averages to its mean.
    auto d = Make(1);
    d->SpatialFilter(9.7f);
    EXPECT_EQ(d->m_frames[13], (6 + 7 + 8 + 11 + 12 + 13) / 6);
}

}  // namespace
