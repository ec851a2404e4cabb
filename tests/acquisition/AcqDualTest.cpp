// Dual-camera recordings: both cameras transferred, the combination named,
// its transform arguments, the fitted camera B, and the adjustment file.
#include "AcqTestHost.h"

#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

struct Call {
    double gain, xs, ys, rot, zx, zy;
};

// A 96 x 64 recording with both cameras and four frames per page. Page mode 2 is chosen only for
// more than one page; a single page uses mode 0.
AqsSetup DualSetup(int pages)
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
    s.setPageMode(std::int16_t(pages > 1 ? 2 : 0));
    s.setPageCount(std::int16_t(pages));
    return s;
}

// A - g B at the identity, the way the combination is defined, for the test.
int SubtractStandIn(CRmData& out, double gain, CRmData& a, CRmData& b, std::vector<Call>& calls,
                    double xs, double ys, double rot, double zx, double zy)
{
    // The call is noted before the allocation, so calls counts attempts, including one that then
    // fails.
    calls.push_back({gain, xs, ys, rot, zx, zy});
    const auto& g = a.m_geometry;
    if (!out.AllocateFrames(g.width, g.height, g.frameCount))
        return 0;
    const std::size_t n = std::size_t(g.width) * std::size_t(g.height) * g.frameCount;
    // The gain arrives with its sign already turned, so this adds. A dual gain of 1.0 comes in as
    // -1.0 and gives A - B; one of -2.0 comes in as 2.0 and gives A + 2B.
    for (std::size_t i = 0; i < n; ++i)
        out.m_frames[i] = std::int16_t(a.m_frames[i] + gain * b.m_frames[i]);
    return 1;
}

}  // namespace

// Runs whole recordings and checks the combination made for each page. A positive gain names it
// A-B and a negative one A+B. The first page's combination carries no number, the second ends in
// 2, and a title already in memory gets (1) appended.
TEST(AcqDual, CombinationNamesAndArguments)
{
    // The names are in the order of the hand-over: for each page camera A, camera B, then their
    // combination.
    struct Case {
        double gain;
        int pages;
        std::vector<std::string> inMemory;
        std::vector<std::string> names;
    } cases[] = {
        {1.0, 2, {}, {"ANA161213001A1", "ANA161213001B1", "ANA161213001A-B", "ANA161213001A2",
                      "ANA161213001B2", "ANA161213001A-B2"}},
        {1.0, 1, {"ANA161213001A-B"}, {"ANA161213001A", "ANA161213001B", "ANA161213001A-B(1)"}},
        {-2.0, 1, {}, {"ANA161213001A", "ANA161213001B", "ANA161213001A+B"}},
    };
    for (const Case& c : cases) {
        AcqRig rig;
        rig.host.setup = DualSetup(c.pages);
        rig.host.titlesInMemory = c.inMemory;
        rig.engine.dualWindowOpen = true;
        // The test sets the mode through the dual window's fields and leaves dualMode alone; the
        // combination must still come out with m_dualMode 1.
        rig.engine.dualWindowMode = 1;
        rig.engine.dualWindowFitting = 0;
        rig.engine.dual.gain = c.gain;
        rig.engine.dual.xShift = 3;
        rig.engine.dual.yShift = -2;
        rig.engine.dual.rotation = 10;
        rig.engine.dual.zoomX = 1.5;
        rig.engine.dual.zoomY = 0.5;
        std::vector<Call> calls;
        rig.engine.ops.createAddSub = [&](CRmData& o, double g, CRmData& a, CRmData& b, double xs,
                                          double ys, double r, double zx, double zy) {
            return SubtractStandIn(o, g, a, b, calls, xs, ys, r, zx, zy);
        };
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        std::vector<std::string> titles;
        for (auto& d : rig.host.added) titles.push_back(d->m_title);
        EXPECT_EQ(titles, c.names);
        ASSERT_EQ(calls.size(), std::size_t(c.pages));
        // Gain, x shift and rotation reach the creator with their signs turned, while y shift and
        // x zoom pass unchanged: shifts 3 and -2 with rotation 10 arrive as -3, -2 and -10.
        EXPECT_DOUBLE_EQ(calls[0].gain, -c.gain);
        EXPECT_DOUBLE_EQ(calls[0].xs, -3);
        EXPECT_DOUBLE_EQ(calls[0].ys, -2);
        EXPECT_DOUBLE_EQ(calls[0].rot, -10);
        EXPECT_DOUBLE_EQ(calls[0].zx, 1.5);
        // Index 2 is the combination of the first page, after its two cameras. Its path is built
        // from the full title, so in the second case the (1) is part of the file name too.
        const CRmData& r = *rig.host.added[2];
        EXPECT_EQ(r.m_state, DATA_STATE_DERIVED);
        EXPECT_EQ(r.m_dualMode, 1);
        EXPECT_EQ(r.GetPath(), c.names[2] + ".dmn");
        // Camera B is camera 1 of the simulator: 400 above camera A.
        const CRmData& a = *rig.host.added[0];
        const CRmData& b = *rig.host.added[1];
        EXPECT_EQ(b.m_frames[64 * 10 + 20] - a.m_frames[64 * 10 + 20], 400);
        // With gain 1.0 this is -400, because B lies 400 above A; with gain -2.0 it is A + 2B.
        EXPECT_EQ(r.m_frames[64 * 10 + 20],
                  std::int16_t(a.m_frames[64 * 10 + 20] - c.gain * b.m_frames[64 * 10 + 20]));
    }
}

TEST(AcqDual, FittingVerticalAndFailures)
{
    msg::ScopedMessageCapture cap;
    {
        // With camera B fitted the combination runs at the identity; the
        // vertical display exchanges the shifts.
        AcqRig rig;
        rig.host.setup = DualSetup(1);
        rig.engine.dualWindowOpen = true;
        rig.engine.dualWindowMode = 1;
        rig.engine.dualWindowFitting = 1;
        rig.engine.dual.xShift = 3;
        std::vector<Call> calls;
        int fitted = 0;
        rig.engine.ops.createFitted = [&](CRmData& o, CRmData& src, const RmMergeParams& p) {
            ++fitted;
            EXPECT_DOUBLE_EQ(p.xShift, 3);
            return o.AllocateFrames(src.m_geometry.width, src.m_geometry.height, src.m_geometry.frameCount);
        };
        rig.engine.ops.createAddSub = [&](CRmData& o, double g, CRmData& a, CRmData& b, double xs,
                                          double ys, double r, double zx, double zy) {
            return SubtractStandIn(o, g, a, b, calls, xs, ys, r, zx, zy);
        };
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        EXPECT_EQ(fitted, 1);
        ASSERT_EQ(calls.size(), 1u);
        // The fit has already applied the shift and zoom to camera B, so passing them on again
        // would apply them twice.
        EXPECT_DOUBLE_EQ(calls[0].xs, 0);
        EXPECT_DOUBLE_EQ(calls[0].zy, 1);
        EXPECT_EQ(rig.host.added[1]->m_title, "ANA161213001B_dualFitting");
    }
    {
        AcqRig rig;
        rig.host.setup = DualSetup(1);
        rig.engine.dual.xShift = 3;
        rig.engine.dual.yShift = 5;
        rig.engine.image.vertical = true;
        rig.engine.dualMode = 1;
        std::vector<Call> calls;
        rig.engine.ops.createAddSub = [&](CRmData& o, double g, CRmData& a, CRmData& b, double xs,
                                          double ys, double r, double zx, double zy) {
            return SubtractStandIn(o, g, a, b, calls, xs, ys, r, zx, zy);
        };
        // This block skips OnStart, so the setup and the camera count are filled in by hand before
        // the measurements are created. CreateDualResult then combines them without any recording.
        rig.engine.setup = rig.host.setup;
        rig.engine.camerasPerPage = 2;
        ASSERT_TRUE(rig.engine.CreateAcquisitionData("", "P", 1, 2));
        ASSERT_EQ(rig.engine.CreateDualResult(0), 1);
        EXPECT_DOUBLE_EQ(calls[0].xs, 5);  // -x' with x' = -y shift
        // The y argument takes the x shift of 3 with its sign kept; only the x argument is
        // negated, as in the horizontal case.
        EXPECT_DOUBLE_EQ(calls[0].ys, 3);
        // A zoom of 0 or not a number makes nothing.
        rig.engine.dual.zoomX = 0;
        EXPECT_EQ(rig.engine.CreateDualResult(0), 0);
        rig.engine.dual.zoomX = std::nan("");
        EXPECT_EQ(rig.engine.CreateDualResult(0), 0);
        // Still one call: both bad zooms were refused before the creator was reached.
        EXPECT_EQ(calls.size(), 1u);
        // Division without its creator fails; no dual mode makes nothing.
        rig.engine.dual.zoomX = 1;
        rig.engine.dualMode = 2;
        EXPECT_EQ(rig.engine.CreateDualResult(0), 0);
        rig.engine.dualMode = 0;
        EXPECT_EQ(rig.engine.CreateDualResult(0), 0);
    }
    // Four calls above returned 0, yet three messages are expected, so a result of 0 does not by
    // itself mean that an error was reported.
    EXPECT_EQ(cap.Messages(), std::vector<std::string>(3, "Error[AQS 0032]: can not create calculation data!"));
}

// The file is seven slots of 8 bytes, 56 in all: the mode in slot 0, then six doubles, of which
// the x shift takes bytes 8 to 15 and the y shift bytes 16 to 23. The test covers the round trip,
// a short file, a long one and paths that cannot be opened.
TEST(AcqDual, AdjustmentFile)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture cap;
    DualParams p;
    p.mode = 2;
    p.xShift = 1.5;
    p.yShift = -2.25;
    p.zoomX = 1.1;
    p.rotation = 45;
    p.gain = 0.8;
    p.zoomY = 0.9;
    const std::string path = (dir / "adj.set").string();
    ASSERT_TRUE(SaveDualAdjustFile(path, p));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 56u);
    // The mode stands in the lowest byte of its slot, and the byte at offset 2 is zero.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[2], 0);
    DualParams back;
    ASSERT_TRUE(LoadDualAdjustFile(path, back));
    EXPECT_EQ(back.mode, 2);
    EXPECT_DOUBLE_EQ(back.yShift, -2.25);
    EXPECT_DOUBLE_EQ(back.zoomY, 0.9);
    // A shorter file changes only its own first bytes: 20 bytes are slot 0,
    // the x shift and the low half of the y shift.
    std::ofstream(dir / "short.set", std::ios::binary).write(bytes.data(), 20);
    // These two values lie wholly or partly beyond the 20 bytes of the short file, so they show
    // what a partial load leaves alone.
    DualParams keep;
    keep.yShift = 7;
    keep.zoomX = 3;
    ASSERT_TRUE(LoadDualAdjustFile((dir / "short.set").string(), keep));
    EXPECT_EQ(keep.mode, 2);
    EXPECT_DOUBLE_EQ(keep.xShift, 1.5);
    DualParams shown;
    shown.mode = 2;
    shown.xShift = 1.5;
    shown.yShift = 7;
    shown.zoomX = 3;
    std::vector<std::uint8_t> want = shown.Pack();
    // Bytes 16 to 19 come from the file's -2.25 and bytes 20 to 23 stay those of 7. The low halves
    // of both doubles are zero, so the mixed value still reads as 7. Comparing the packed bytes
    // checks every slot at once.
    std::copy_n(bytes.begin() + 16, 4, want.begin() + 16);
    EXPECT_EQ(keep.Pack(), want);
    // A longer one is no adjustment file: nothing changes.
    std::vector<char> longer = bytes;
    longer.push_back(0);
    std::ofstream(dir / "long.set", std::ios::binary).write(longer.data(), std::streamsize(longer.size()));
    EXPECT_FALSE(LoadDualAdjustFile((dir / "long.set").string(), keep));
    EXPECT_DOUBLE_EQ(keep.zoomX, 3);
    EXPECT_FALSE(LoadDualAdjustFile((dir / "none.set").string(), keep));
    EXPECT_FALSE(SaveDualAdjustFile((dir / "no" / "x.set").string(), p));
    // Loading and saving share one message, told apart only by the path. The short file must not
    // have added one.
    EXPECT_EQ(cap.Messages(),
              (std::vector<std::string>{
                  "Error[AQS 0090]: can not file open! " + (dir / "long.set").string(),
                  "Error[AQS 0090]: can not file open! " + (dir / "none.set").string(),
                  "Error[AQS 0090]: can not file open! " + (dir / "no" / "x.set").string()}));
}
