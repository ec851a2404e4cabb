// The panel of a small recording (32 x 32 x 1000) in each mode, with
// interpolated tiles and without, is drawn on the calling thread: its tiles
// open no parallel region that asks for threads (platform/ParallelWork.h).
#include "TileFixture.h"
#include "canvas/DibBuffer.h"
#include "support/ThreadedRegions.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TileFrameSetup.h"
#include "tilepanel/TilePanel.h"

#include <gtest/gtest.h>

#include <algorithm>

using tiletest::SharedMeasurement;

TEST(PanelThreads, ASmallRecordingsPanelIsDrawnOnTheCallingThread)
{
    SharedMeasurement m(32, 32, 1000);
    for (int k = 0; k < 1000; ++k)
        for (int i = 0; i < 32 * 32; ++i) m.Frame(k)[i] = std::int16_t((k * 7 + i * 13) % 400 - 200);
    for (int i = 0; i < 32 * 32; ++i) m.Back()[i] = std::int16_t(2000 + i);
    m.info.filterMode = 2;
    CTovrelleDoc doc;
    doc.TakeMessage(m.Msg());
    ASSERT_EQ(doc.AttachSharedMemory(), 1);
    for (int i = 0; i < 256; ++i)
        doc.m_colorTable.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), 7);
    const TileFrameSetups setups = InitialFrameSetups(doc.m_info1, doc.m_geometry1);
    for (const int interpolation : {0, 1})
        for (const TileMode mode : {TILE_MODE_LARGE, TILE_MODE_SMALL, TILE_MODE_3D, TILE_MODE_MULTI}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", interpolation " << interpolation);
            doc.m_info1.interpolation = interpolation;
            const std::int64_t before = testenv::ThreadedRegions();
            const DibBuffer panel = RenderPanel(doc, mode, setups);
            EXPECT_EQ(testenv::ThreadedRegions() - before, 0);
            EXPECT_EQ(panel.Width(), 1024);
        }
}
