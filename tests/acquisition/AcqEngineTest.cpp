// The acquisition engine on the simulated camera: recordings of every page
// mode and trigger into measurements, names, regions, analog channels,
// refusals, abort, the monitor and the saved files.
#include "AcqTestHost.h"

#include "acquisition/AcqFrames.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

namespace {

// The base setup of these tests: camera type 0 at 96 x 64. Sampling is in steps of 0.01 ms, so 100
// is the 1.0 that the measurement later shows as its sampling time. Tests change single fields
// before handing it to the host.
AqsSetup Small(int frames = 20)
{
    AqsSetup s = DefaultAqsSetup();
    s.setCameraType(0);
    s.setWidth(96);
    s.setHeight(64);
    s.setSampling(100);
    s.setFramesPerPage(std::uint16_t(frames));
    s.setShutterDelay(0);
    s.setReferenceAverageOff(1);
    s.setReserved32(1);  // frames as recorded, not differences
    return s;
}

// Frames lie one after another, each row by row, with the size taken from the measurement itself.
// Frame 7 at (10, 3) of a 96 x 64 recording is index 7 x 6144 + 3 x 96 + 10 = 43306. Nothing
// checks the range, so callers must stay inside the frame.
std::int16_t Pixel(const CRmData& d, int frame, int x, int y)
{
    const std::size_t w = std::size_t(d.m_geometry.width), h = std::size_t(d.m_geometry.height);
    return d.m_frames[std::size_t(frame) * w * h + std::size_t(y) * w + std::size_t(x)];
}

// The raw image word at image position (x, y) of a 96 x 64 frame as served
// (the last 3 words of a frame are not delivered: 0).
int Served(int cam, int serial, int frame, bool stim, int x, int y)
{
    // Only columns 93 to 95 of the last row are hit: (95, 63) gives 6146 and reads as 0, while
    // (92, 63) gives 6143 and is still delivered.
    if (y * 96 + x + 3 >= 96 * 64)
        return 0;
    return SimHx02Camera::WaveValue(cam, serial, frame, stim, x, y, 96, 64);
}

}  // namespace

TEST(AcqEngine, SingleRecordingIsTransferredNamedAndHandedOver)
{
    AcqRig rig;
    rig.host.setup = Small();
    rig.host.name.nextNo = 3;
    rig.engine.OnStart();
    ASSERT_EQ(rig.engine.timerState, 2);
    // The number moves on as soon as the recording starts, while the running recording keeps
    // number 3 for its title.
    EXPECT_EQ(rig.host.nextNumber, 4);
    ASSERT_TRUE(rig.RunToIdle());
    ASSERT_EQ(rig.host.added.size(), 1u);
    const CRmData& d = *rig.host.added[0];
    EXPECT_EQ(d.m_title, "ANA161213003A");
    EXPECT_EQ(d.GetPath(), "ANA161213003A.dmn");
    EXPECT_EQ(d.m_geometry.acquisitionDate, "2016/12/13 10:20:30");
    EXPECT_EQ(d.m_geometry.roiX, 5);
    EXPECT_EQ(d.m_geometry.roiWidth, 88);
    EXPECT_FLOAT_EQ(d.m_geometry.samplingTime, 1.0f);
    // The points include (4, 10), left of the region that starts at column 5, and (95, 63), one of
    // the words not delivered, so the whole frame is checked and not just the region.
    for (int f : {0, 7, 19})
        for (auto [x, y] : {std::pair{10, 3}, {95, 63}, {50, 40}, {4, 10}})
            EXPECT_EQ(Pixel(d, f, x, y), Served(0, 1, f, true, x, y)) << f << " " << x << "," << y;
    // The background is frame 0 with its first 4 columns cleared.
    EXPECT_EQ(d.m_background[3], 0);
    EXPECT_EQ(d.m_background[64 * 0 + 10], Served(0, 1, 0, true, 10, 0));
    EXPECT_EQ(rig.host.statuses.back(), "acquired ");
}

// Page mode 1 pairs each recording with stimulus with one without. Over three averages the serials
// 1, 3 and 5 carry the stimulus and 2, 4 and 6 do not, and all six end up in one measurement.
TEST(AcqEngine, StimNoStimSumsDifferencesOverAverages)
{
    AcqRig rig;
    AqsSetup s = Small(10);
    s.setPageMode(1);
    s.setAverages(3);
    s.setReserved32(100);  // differences from the background
    rig.host.setup = s;
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    ASSERT_EQ(rig.host.added.size(), 1u);
    const CRmData& d = *rig.host.added[0];
    for (int f : {1, 9})
        for (auto [x, y] : {std::pair{10, 3}, {60, 33}}) {
            int want = 0;
            for (int a = 0; a < 3; ++a) {
                const int stimSerial = 2 * a + 1, plainSerial = 2 * a + 2;
                // Each recording first loses its own frame 0, then the plain one is taken from the
                // stimulated one. The three results are added and not divided by three.
                want += (Served(0, stimSerial, f, true, x, y) - Served(0, stimSerial, 0, true, x, y)) -
                        (Served(0, plainSerial, f, false, x, y) - Served(0, plainSerial, 0, false, x, y));
            }
            EXPECT_EQ(Pixel(d, f, x, y), std::int16_t(want)) << f << " " << x << "," << y;
        }
}

// Mode 2 records the pages in order and mode 3 in a random order. Either way page p must land in
// measurement p, so titles do not depend on the order of recording.
TEST(AcqEngine, MultiPageModesFillTheirSlots)
{
    for (int mode : {2, 3}) {
        AcqRig rig;
        AqsSetup s = Small(6);
        s.setPageMode(std::int16_t(mode));
        s.setPageCount(4);
        s.setAverages(1);
        rig.host.setup = s;
        rig.engine.randomSeed = 7;
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        ASSERT_EQ(rig.host.added.size(), 4u);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(rig.host.added[std::size_t(p)]->m_title, "ANA161213001A" + std::to_string(p + 1));
            // The recording serial of the page tells in which order it was taken.
            const int order = mode == 2 ? p : int(std::find(rig.engine.randomOrder[0].begin(),
                                                            rig.engine.randomOrder[0].begin() + 4, p) -
                                                  rig.engine.randomOrder[0].begin());
            EXPECT_EQ(Pixel(*rig.host.added[std::size_t(p)], 2, 20, 20), Served(0, order + 1, 2, true, 20, 20))
                << mode << " page " << p;
        }
    }
}

TEST(AcqEngine, PreTriggerRingIsReadFromTheTrigger)
{
    AcqRig rig;
    AqsSetup s = Small(64);
    s.setTrigger(3);  // Pre 50%
    rig.host.setup = s;
    // More frames run before the trigger than the 64 the page holds, so the earliest ones must
    // drop out of the result.
    rig.sim->preTriggerFrames = 100;
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    ASSERT_EQ(rig.host.added.size(), 1u);
    // Trigger at absolute frame 100, 32 frames after it: the window is 68..131.
    const CRmData& d = *rig.host.added[0];
    // Frames 31 and 32 are the last before the trigger and the trigger frame itself; 0 and 63 are
    // the ends of the window.
    for (int f : {0, 31, 32, 63})
        EXPECT_EQ(Pixel(d, f, 30, 30), Served(0, 1, 68 + f, true, 30, 30)) << f;
}

TEST(AcqEngine, NamesOfEachDataAndDual)
{
    using V = std::vector<std::string>;
    // The second argument selects camera A (0), camera B (1) or both (2), the third is the number
    // of pages, and the last counts the data per page, the average included. So 3 gives _ave, _1
    // and _2, and 1 gives no suffix. The camera changes fastest, then the data, then the page.
    EXPECT_EQ(AcqEngine::AcquisitionNames("P", 0, 1, 3), (V{"PA_ave", "PA_1", "PA_2"}));
    EXPECT_EQ(AcqEngine::AcquisitionNames("P", 1, 1, 1), (V{"PB"}));
    EXPECT_EQ(AcqEngine::AcquisitionNames("ANA161213003", 2, 2, 1),
              (V{"ANA161213003A1", "ANA161213003B1", "ANA161213003A2", "ANA161213003B2"}));
    EXPECT_EQ(AcqEngine::AcquisitionNames("P", 2, 2, 2),
              (V{"PA1_ave", "PB1_ave", "PA1_1", "PB1_1", "PA2_ave", "PB2_ave", "PA2_1", "PB2_1"}));

    AcqRig rig;
    AqsSetup s = Small(5);
    s.setGetEachData(1);
    s.setAverages(2);
    rig.host.setup = s;
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    // Two averages with each data kept make three measurements: the average first, then the two
    // single recordings.
    ASSERT_EQ(rig.host.added.size(), 3u);
    EXPECT_EQ(rig.host.added[1]->m_title, "ANA161213001A_1");
    // The averaging value tells how many recordings were summed into a measurement; a single one
    // has 1.
    EXPECT_FLOAT_EQ(rig.host.added[0]->m_geometry.averaging, 2.0f);
    EXPECT_FLOAT_EQ(rig.host.added[2]->m_geometry.averaging, 1.0f);
    // The average holds the sum of both recordings, each single one its own.
    const int x = 40, y = 20;
    EXPECT_EQ(Pixel(*rig.host.added[1], 3, x, y), Served(0, 1, 3, true, x, y));
    EXPECT_EQ(Pixel(*rig.host.added[2], 3, x, y), Served(0, 2, 3, true, x, y));
    EXPECT_EQ(Pixel(*rig.host.added[0], 3, x, y),
              Served(0, 1, 3, true, x, y) + Served(0, 2, 3, true, x, y));
}

TEST(AcqEngine, RegionsFoldersAndAnalogChannels)
{
    // The expected region is x, y, width and height. Full mode takes the whole frame. Otherwise
    // the left columns are cut: type 2 starts at column 4 and reaches the right edge, 4 + 92 = 96,
    // while type 0 also leaves out columns on the right and rows above and below.
    struct Case {
        int type, w, h;
        bool full;
        int roi[4];
    } cases[] = {{0, 384, 256, false, {5, 2, 376, 252}},
                 {0, 384, 256, true, {0, 0, 384, 256}},
                 {2, 96, 80, false, {4, 0, 92, 80}}};
    for (const Case& c : cases) {
        AcqRig rig;
        AqsSetup s = Small(4);
        s.setCameraType(std::int16_t(c.type));
        s.setWidth(std::int16_t(c.w));
        s.setHeight(std::int16_t(c.h));
        s.setSampling(std::int16_t(c.type == 2 ? 60 : 330));
        rig.engine.setup = s;
        rig.host.fullMode = c.full;
        rig.host.folder = "/data/user";
        // The measurements are created straight from the setup, without a recording, since region
        // and path are already fixed at that point.
        ASSERT_TRUE(rig.engine.CreateAcquisitionData("/data/user", "X", 1, 1));
        const CRmData& d = *rig.engine.SlotData(0);
        EXPECT_EQ(d.GetPath(), "/data/user/XA.dmn");
        EXPECT_EQ((std::array<int, 4>{d.m_geometry.roiX, d.m_geometry.roiY, d.m_geometry.roiWidth,
                                      d.m_geometry.roiHeight}),
                  (std::array<int, 4>{c.roi[0], c.roi[1], c.roi[2], c.roi[3]}));
    }
    for (int inputs : {2, 4}) {
        AcqRig rig;
        rig.host.setup = Small(6);
        rig.host.analogInputs = inputs;
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        const CRmData& d = *rig.host.added[0];
        ASSERT_EQ(d.m_analogLayout.channelCount, inputs);
        // Each frame gives 20 samples per channel, so six frames of four channels make 480 values.
        ASSERT_EQ(d.m_analogData.size(), std::size_t(20 * 6 * inputs));
        // Channel ch, frame k, sample j comes from frame k + 1, rows 2j (+1).
        for (int ch = 0; ch < inputs; ++ch)
            for (int j : {1, 5, 19}) {
                // The channel number picks the place in the image: channels 0 and 1 share column
                // 0, 2 and 3 share column 2, and the odd one of each pair uses the odd rows.
                // Channel 3, sample 5 is column 2, row 11.
                const int col = ch < 2 ? 0 : 2;
                const int row = 2 * j + (ch & 1);
                const int k = 2;
                const int want = Served(0, 1, k + 1, true, col, row);
                // Samples are stored by channel, then frame, then sample. Channel 3, frame 2,
                // sample 5 is index (3 x 6 + 2) x 20 + 5 = 405.
                EXPECT_EQ(d.m_analogData[std::size_t((ch * 6 + k) * 20 + j)], want) << ch << " " << j;
            }
    }
}

// Each refusal must leave the engine idle or the camera untouched, and the messages are compared
// as one list at the end, so the order of the attempts matters. An abort during a recording
// follows.
TEST(AcqEngine, RefusalsAndAbort)
{
    msg::ScopedMessageCapture cap;
    {
        AcqRig rig;
        rig.host.setup = Small();
        // Titles carry the number with three digits, and 1000 is refused before anything starts.
        rig.host.name.nextNo = 1000;
        rig.engine.OnStart();
        EXPECT_EQ(rig.engine.timerState, 0);
    }
    {
        AcqRig rig;
        // 8000 frames of 384 x 256 words of 2 bytes are 1500 MB, far above the limit of 256M. The
        // request must be refused before a single word goes to the camera.
        AqsSetup s = Small(8000);
        s.setWidth(384);
        s.setHeight(256);
        s.setSampling(330);
        rig.host.setup = s;
        rig.engine.OnStart();
        EXPECT_TRUE(rig.sim->Words().empty());
    }
    {
        AcqRig rig;
        AqsSetup s = Small();
        s.setPageMode(2);
        s.setPageCount(65);
        rig.host.setup = s;
        rig.engine.OnStart();
        s.setPageMode(3);
        s.setPageCount(4);
        s.setAverages(65);
        rig.host.setup = s;
        rig.engine.OnStart();
        // With the averages back at 1 only the sampling time is wrong, so this attempt accounts
        // for the last two messages: one with the limit and one from the check that failed.
        s.setAverages(1);
        s.setSampling(50);  // below the 1.00 ms of 96 x 64
        rig.host.setup = s;
        rig.engine.OnStart();
        EXPECT_EQ(rig.engine.timerState, 0);
    }
    EXPECT_EQ(cap.Messages(),
              (std::vector<std::string>{
                  "Error[AQS 0023]: too many data",
                  "Error[AQS 0024]: The number of frames is too large. \nIt has exceeded the "
                  "limitation of the memory(256M).",
                  "Error[AQS 0028]: GetNewAqsData", "Error[AQS 0028]: GetNewAqsData",
                  "Error[AQS 0029]:A maximum speed is limited to 1.00 msec in this mode.\r\n "
                  "Please correct sampling time.",
                  "Error[AQS 0026]: CheckSampleTime"}));

    AcqRig rig;
    rig.host.setup = Small(200);
    rig.engine.OnStart();
    // Five ticks bring the recording under way before the abort. The engine then needs further
    // ticks to come to rest, after which its measurements are released and none is handed over.
    for (int i = 0; i < 5; ++i) rig.engine.OnTimer();
    rig.engine.OnAbort();
    EXPECT_TRUE(rig.RunToIdle());
    EXPECT_TRUE(rig.host.added.empty());
    EXPECT_EQ(rig.engine.SlotData(0), nullptr);
    EXPECT_EQ(rig.host.statuses.back(), "Aborted / Stoped");
}

TEST(AcqEngine, FramesOperations)
{
    // Binning of 48-wide images: column 0 from raw 0 (type 0) or raw 2 (type 1).
    std::vector<std::int16_t> raw(96 * 2);
    for (int i = 0; i < 96 * 2; ++i) raw[std::size_t(i)] = std::int16_t(i * 3 - 100);
    for (int type : {0, 1}) {
        std::vector<std::int16_t> out(48 * 2);
        BinRawRows48(raw.data(), out.data(), 2, type);
        // The first output column copies one raw value instead of averaging a pair: -100 from raw
        // 0 for type 0, or -94 from raw 2 for type 1.
        EXPECT_EQ(out[0], raw[type == 1 ? 2 : 0]);
        // Raw 2 and 3 are -94 and -91; their sum of -185 halves to -92, as integer division drops
        // the fraction.
        EXPECT_EQ(out[1], std::int16_t((raw[2] + raw[3]) / 2));
        EXPECT_EQ(out[48 + 47], std::int16_t((raw[96 + 94] + raw[96 + 95]) / 2));
    }
    // Signed halves truncate toward zero.
    std::vector<std::int16_t> neg(192, 0);
    neg[8] = -3;
    neg[9] = 0;
    // Input and output are the same buffer here, so the binning has to work in place. The pair -3
    // and 0 gives -1, where an arithmetic shift would give -2.
    BinRawRows96(neg.data(), neg.data(), 1);
    EXPECT_EQ(neg[4], -1);
    // Mirrors keep the first 5 columns (types 0, 1) or 4 (type 2).
    std::vector<std::int16_t> f(8 * 2);
    for (int i = 0; i < 16; ++i) f[std::size_t(i)] = std::int16_t(i);
    auto m = f;
    // Mirror value 3 turns both axes: row 0 keeps 0 to 4 and gets the end of row 1 backwards, 15,
    // 14, 13.
    MirrorFrame16(m.data(), 8, 2, 0, 3);
    EXPECT_EQ(m, (std::vector<std::int16_t>{0, 1, 2, 3, 4, 15, 14, 13, 8, 9, 10, 11, 12, 7, 6, 5}));
    m = f;
    // Mirror value 2 only exchanges the rows, so beyond the four kept columns the order from left
    // to right stays.
    MirrorFrame16(m.data(), 8, 2, 2, 2);
    EXPECT_EQ(m, (std::vector<std::int16_t>{0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7}));
    // Random page order: a permutation per average.
    RandomPageOrder order{};
    MakeRandomPageOrder(order, 3, 5, 1);
    for (int a = 0; a < 3; ++a) {
        std::vector<int> row(order[std::size_t(a)].begin(), order[std::size_t(a)].begin() + 5);
        std::sort(row.begin(), row.end());
        EXPECT_EQ(row, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST(AcqEngine, ReferenceAverageAndDifference)
{
    AcqRig rig;
    AqsSetup s = Small(12);
    s.setReferenceAverageOff(0);
    rig.host.setup = s;
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    const CRmData& d = *rig.host.added[0];
    const int x = 30, y = 20;
    int sum = 0;
    // The reference is the mean of the first eight frames, with the fraction cut off by the
    // integer division. Frame 0 is not a difference from it but is set to 0.
    for (int f = 0; f < 8; ++f) sum += Served(0, 1, f, true, x, y);
    const int ref = sum / 8;
    EXPECT_EQ(Pixel(d, 0, x, y), 0);
    // Every frame after 0, the last one included, is a difference.
    for (int f : {1, 10, 11}) EXPECT_EQ(Pixel(d, f, x, y), Served(0, 1, f, true, x, y) - ref) << f;
    // Outside the region frames stay as recorded.
    EXPECT_EQ(Pixel(d, 11, 2, 20), Served(0, 1, 11, true, 2, 20));
}

TEST(AcqEngine, MonitorRendersFrames)
{
    AcqRig rig;
    AqsSetup s = Small();
    s.setChannel(0);
    rig.host.setup = s;
    rig.engine.image.gain[0] = 40;
    // Waves differ between recordings, so the simulator keeps what it served and the expected
    // level is computed from that very frame.
    rig.sim->keepServedFrames = true;
    rig.engine.OnMonitor();
    ASSERT_EQ(rig.engine.monitoring, 1);
    for (int i = 0; i < 12; ++i) rig.engine.OnTimer();
    EXPECT_EQ(rig.engine.image.bitmap.Width(), 96);
    EXPECT_EQ(rig.engine.image.bitmap.Height(), 64);
    // Gain 4.0: level = v x 40 / 10 / 64 of the frame last served (each
    // monitor frame comes from a recording of its own).
    ASSERT_FALSE(rig.sim->servedFrames[0].empty());
    // Three header words come before the image, so row 10, column 30 is word 3 + 960 + 30 = 993.
    const int v = rig.sim->servedFrames[0].back()[3 + 10 * 96 + 30];
    // A raw value of 1600 becomes 1600 x 40 / 10 / 64 = 100. Anything above 255 is held at 255 to
    // fit the byte.
    const int level = std::min(v * 40 / 10 / 64, 255);
    // The bitmap is stored upside down: image row 10 is bitmap row 53.
    const std::uint8_t* p = rig.engine.image.bitmap.Pixel(30, 64 - 1 - 10);
    EXPECT_EQ(p[2], level);
    EXPECT_NE(rig.host.statuses.back().find("monitoring: "), std::string::npos);
    // The same call starts and stops the monitor. Monitoring is off at once, but the timer may
    // still need ticks until the engine is idle.
    rig.engine.OnMonitor();
    EXPECT_EQ(rig.engine.monitoring, 0);
    EXPECT_TRUE(rig.RunToIdle());
    // A camera that stops answering ends the monitor and says so.
    rig.engine.OnMonitor();
    // No stop is requested here: a single tick must notice the silent camera and bring the engine
    // to rest by itself.
    rig.sim->faults.noEdge = true;
    rig.engine.OnTimer();
    EXPECT_EQ(rig.engine.timerState, 0);
    EXPECT_EQ(rig.engine.monitoring, 0);
    EXPECT_EQ(rig.host.statuses.back(), kMonitorTimeOutText);
}

// The simulator on the real clock, as Falvora runs it: the handshake comes
// once per frame, so a monitor frame waits until its recording has ended and
// shows that frame, tick after tick, until Stop.
TEST(AcqEngine, MonitorOnTheRealClockShowsEachRecordedFrame)
{
    AcqRig rig;
    rig.sim->statusReadMicros = 0;
    rig.sim->keepServedFrames = true;
    AqsSetup s = Small();
    s.setSampling(200);  // 2 ms: 2 + 25 frames per monitor recording
    s.setChannel(0);
    rig.host.setup = s;
    rig.engine.image.gain[0] = 40;
    rig.engine.OnMonitor();
    ASSERT_EQ(rig.engine.monitoring, 1);
    int shown = 0;
    for (int tick = 0; tick < 11; ++tick) {
        // The state must be read before the tick, because OnTimer changes it. State 1 marks a tick
        // that will show a frame; the others do the steps in between.
        const bool frameTick = rig.engine.timerState == 1;
        rig.engine.OnTimer();
        ASSERT_NE(rig.engine.timerState, 0) << "tick " << tick << ": " << rig.host.statuses.back();
        if (!frameTick)
            continue;
        ++shown;
        // The counter has already moved on when the text is checked, so the frame shown is one
        // less.
        EXPECT_EQ(rig.host.statuses.back(), "monitoring: " + std::to_string(rig.engine.monitorCounter - 1));
        // The statistics are those of the frame just served (image words
        // after 3 header words, 96 raw columns).
        ASSERT_FALSE(rig.sim->servedFrames[0].empty());
        const std::vector<std::int16_t>& raw = rig.sim->servedFrames[0].back();
        long sum = 0, count = 0;
        int maximum = -8500;
        // The statistics cover a fixed inner window of 81 columns and 50 rows, 4050 pixels, and
        // leave out the borders of the image.
        for (int y = 7; y <= 56; ++y)
            for (int x = 10; x <= 90; ++x) {
                const int v = raw[std::size_t(3 + y * 96 + x)];
                sum += v;
                ++count;
                maximum = std::max(maximum, v);
            }
        EXPECT_EQ(rig.engine.image.satAverage, int(sum / count));
        EXPECT_EQ(rig.engine.image.satMaximum, maximum);
        // Makes sure that a real picture was measured; an empty frame would agree with its own
        // statistics as well.
        EXPECT_GT(maximum, 4000);
        const std::uint8_t* p = rig.engine.image.bitmap.Pixel(30, 64 - 1 - 10);
        EXPECT_EQ(p[2], std::min(raw[3 + 10 * 96 + 30] * 40 / 10 / 64, 255));
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(rig.engine.monitoring, 1);
    rig.engine.OnMonitor();
    EXPECT_TRUE(rig.RunToIdle(2));
    EXPECT_EQ(rig.engine.monitoring, 0);
    EXPECT_EQ(rig.host.statuses.back(), "Aborted / Stoped");
}

TEST(AcqEngine, SavesTheAcquiredData)
{
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    AcqRig rig;
    rig.host.setup = Small(5);
    rig.host.folder = dir.Path().string();
    // With automatic saving and read only set together, both files of the pair, .gsd and .gsh,
    // must exist without write permission for the owner.
    rig.engine.autoSave = true;
    rig.engine.readOnly = true;
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    const auto gsd = dir / "ANA161213001A.gsd";
    ASSERT_TRUE(std::filesystem::exists(gsd));
    const auto perms = std::filesystem::status(gsd).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    EXPECT_EQ(std::filesystem::status(dir / "ANA161213001A.gsh").permissions() &
                  std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    EXPECT_EQ(rig.host.statusBar.back(), "data saved : " + gsd.string());

    // Image Save: ".BMP" in capitals or another kind writes nothing and says
    // so; "gsd" with Dual writes _A and _B.
    rig.engine.image.RenderLiveSingle(rig.engine.setup);
    for (const char* name : {"m.BMP", "m.png"}) {
        rig.engine.SaveMonitorImage((dir / name).string(), 96, 64);
        EXPECT_FALSE(std::filesystem::exists(dir / name));
        EXPECT_EQ(rig.host.statusBar.back(),
                  "file not saved (only .bmp and .gsd) : " + (dir / name).string());
    }
    rig.engine.SaveMonitorImage((dir / "m.bmp").string(), 192, 128);
    EXPECT_TRUE(std::filesystem::exists(dir / "m.bmp"));
    // Channel 2 means both cameras, which turns the one name given into two files and a status
    // text naming both.
    rig.engine.setup.setChannel(2);
    rig.engine.SaveMonitorImage((dir / "two.gsd").string(), 96, 64);
    EXPECT_TRUE(std::filesystem::exists(dir / "two_A.gsd"));
    EXPECT_TRUE(std::filesystem::exists(dir / "two_B.gsd"));
    EXPECT_EQ(rig.host.statusBar.back(),
              "file saved : " + (dir / "two_A.gsd").string() + "&&" + (dir / "two_B.gsd").string());
}

TEST(AcqEngine, StretchedDataGetsAUniqueTitle)
{
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    AcqRig rig;
    rig.host.setup = Small(4);
    rig.host.folder = dir.Path().string();
    // The stretched title is already taken, so the new data becomes _modify(1). Only the title is
    // made unique; the path keeps the plain _modify name.
    rig.host.titlesInMemory = {"ANA161213001A_modify"};
    rig.engine.resizeHr = true;
    double factor = 0;
    rig.engine.ops.resampleFrom = [&](CRmData&, CRmData&, double, double fy) {
        factor = fy;
        return 1;
    };
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    ASSERT_EQ(rig.host.added.size(), 1u);
    const CRmData& d = *rig.host.added[0];
    EXPECT_DOUBLE_EQ(factor, 1.166);
    EXPECT_EQ(d.m_title, "ANA161213001A_modify(1)");
    EXPECT_EQ(d.GetPath(), (dir / "ANA161213001A_modify.dmn").string());
    // 60 x 1.166 + 0.5 is 70.46, cut to a height of 70.
    EXPECT_EQ(d.m_geometry.height, int(60 * 1.166 + 0.5));
    EXPECT_EQ(d.m_state, DATA_STATE_DERIVED);
    // The unstretched one was saved beside its path.
    EXPECT_TRUE(std::filesystem::exists(dir / "ANA161213001A.gsd"));
}

namespace {

// Records what the engine asks of the special preview; the hooks stand for
// what happens while the preview or the frame preview dispatch messages.
struct PreviewHost : AcqTestHost {
    // Each hook may stay empty, in which case the call does nothing. A hook runs inside the
    // engine's own call, so it can call back into the engine as a dispatched message would.
    std::function<void(CRmData&, int, int)> onUpdate;
    std::function<void()> onClose;
    std::function<void()> onEvents;
    void UpdateSpecialPreview(CRmData& d, int slot, int average) override
    {
        if (onUpdate)
            onUpdate(d, slot, average);
    }
    void CloseSpecialPreview() override
    {
        if (onClose)
            onClose();
    }
    void ProcessEvents() override
    {
        if (onEvents)
            onEvents();
    }
};

// The order of the members matters: the camera takes its transport from the simulator, and the
// engine refers to the camera and the host, so the engine is built last and destroyed first.
struct PreviewRig {
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    PreviewHost host;
    AcqEngine engine{cam, host};
    bool RunToIdle()
    {
        // The bound turns an engine that never comes to rest into a failed test instead of an
        // endless loop.
        for (int i = 0; i < 200000; ++i) {
            engine.OnTimer();
            if (engine.timerState == 0)
                return true;
        }
        return false;
    }
};

}  // namespace

TEST(AcqEngine, SpecialPreviewGetsEveryPageAndClosesBeforeTheHandOver)
{
    PreviewRig rig;
    AqsSetup s = Small(6);
    s.setPageMode(2);
    s.setPageCount(3);
    s.setAverages(2);
    rig.host.setup = s;
    rig.engine.showPreview2 = true;
    std::vector<std::array<int, 2>> pages;
    // 99 stands for no close seen yet. The smallest count over all closes is kept, so 0 proves
    // that the preview was closed at least once before any data was handed over.
    std::size_t addedAtClose = 99;
    rig.host.onUpdate = [&](CRmData& d, int slot, int average) {
        // The measurement of page slot n is found at slot 2n.
        EXPECT_EQ(&d, rig.engine.SlotData(2 * slot));
        pages.push_back({slot, average});
    };
    rig.host.onClose = [&] { addedAtClose = std::min(addedAtClose, rig.host.added.size()); };
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    // All pages of one average come before the next average starts: three pages and two averages
    // give six updates.
    EXPECT_EQ(pages, (std::vector<std::array<int, 2>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(addedAtClose, 0u);
    EXPECT_EQ(rig.host.added.size(), 3u);
    // Without show preview2 the preview is never asked for.
    pages.clear();
    rig.engine.showPreview2 = false;
    rig.engine.OnStart();
    ASSERT_TRUE(rig.RunToIdle());
    EXPECT_TRUE(pages.empty());
}

TEST(AcqEngine, AbortOrATickWhileAPreviewDispatchesMessagesIsSafe)
{
    // An Abort pressed while the special preview plays: the preview closes
    // while the measurements still exist, and the recording stays aborted.
    {
        PreviewRig rig;
        AqsSetup s = Small(6);
        // Three averages leave two more recordings to come, so an abort that did not hold would
        // show as further updates.
        s.setAverages(3);
        rig.host.setup = s;
        rig.engine.showPreview2 = true;
        int updates = 0;
        bool dataAtClose = false;
        rig.host.onUpdate = [&](CRmData&, int, int) {
            ++updates;
            rig.engine.OnAbort();
        };
        // Once true, the flag stays true, so a later close after the data is released does not
        // hide the earlier one.
        rig.host.onClose = [&] { dataAtClose = dataAtClose || rig.engine.SlotData(0) != nullptr; };
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        EXPECT_EQ(updates, 1);
        EXPECT_TRUE(dataAtClose);
        EXPECT_TRUE(rig.host.added.empty());
    }
    // The frame preview of show preview: a timer tick dispatched meanwhile
    // does not run the machine a second time, an Abort ends the preview.
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort);
        PreviewRig rig;
        rig.host.setup = Small(20);
        rig.engine.showPreview = true;
        int events = 0;
        rig.host.onEvents = [&] {
            ++events;
            // This tick arrives while the outer OnTimer is still at work. If it ran the machine
            // again, the count of events and the hand-over checked below would no longer hold.
            rig.engine.OnTimer();
            if (abort && events == 2)
                rig.engine.OnAbort();
        };
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        // The 20 frames dispatch messages four times when left alone. An abort during the second
        // dispatch must allow no third one, and nothing is handed over.
        EXPECT_EQ(events, abort ? 2 : 4);
        EXPECT_EQ(rig.host.added.size(), abort ? 0u : 1u);
    }
}
