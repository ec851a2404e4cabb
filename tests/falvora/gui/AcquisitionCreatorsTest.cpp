// The derived-data creators installed into the acquisition engine: every
// hook is bound, and a dual recording on the simulated camera comes out
// fitted and combined by them.
#include "falvora/gui/AcquisitionCreators.h"

#include "../../acquisition/AcqTestHost.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

namespace {

AqsSetup DualSetup()
{
    AqsSetup s = DefaultAqsSetup();
    s.setWidth(96);
    s.setHeight(64);
    s.setSampling(100);
    s.setFramesPerPage(4);
    s.setShutterDelay(0);
    s.setReferenceAverageOff(1);
    s.setReserved32(1);
    s.setChannel(2);
    s.setPageMode(0);
    s.setPageCount(1);
    return s;
}

}  // namespace

TEST(AcquisitionCreators, EveryHookIsBound)
{
    const AcqDerivedOps ops = MakeAcqDerivedOps();
    EXPECT_TRUE(ops.createRotated);
    EXPECT_TRUE(ops.createFitted);
    EXPECT_TRUE(ops.resampleFrom);
    EXPECT_TRUE(ops.createAddSub);
    EXPECT_TRUE(ops.createDivision);
}

TEST(AcquisitionCreators, DualRecordingIsFittedAndCombined)
{
    msg::ScopedMessageCapture capture;
    for (const int mode : {1, 2}) {
        AcqRig rig;
        InstallAcqDerivedOps(rig.engine);
        rig.host.setup = DualSetup();
        rig.engine.dualWindowOpen = true;
        rig.engine.dualWindowMode = mode;
        rig.engine.dualWindowFitting = 1;  // camera B fitted, combined at the identity
        rig.engine.dual.gain = 1.0;
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        ASSERT_EQ(rig.host.added.size(), 3u) << mode;
        const CRmData& a = *rig.host.added[0];
        const CRmData& b = *rig.host.added[1];
        const CRmData& r = *rig.host.added[2];
        EXPECT_EQ(r.m_dualMode, mode);
        const RmGeometry& g = a.m_geometry;
        ASSERT_EQ(r.m_geometry.width, g.width);
        const std::size_t image = std::size_t(g.width) * std::size_t(g.height);
        for (int k = 0; k < g.frameCount; ++k)
            for (int y = g.roiY; y < g.roiY + g.roiHeight; ++y)
                for (int x = g.roiX; x < g.roiX + g.roiWidth; ++x) {
                    const std::size_t i = k * image + std::size_t(y) * g.width + std::size_t(x);
                    if (mode == 1) {
                        // Add/Sub with gain -1: A - B.
                        ASSERT_EQ(r.m_frames[i], std::int16_t(a.m_frames[i] - b.m_frames[i]))
                            << k << " " << x << " " << y;
                    } else if (k == 0) {
                        ASSERT_EQ(r.m_frames[i], 0);  // Division clears frame 0
                    }
                }
    }
}
