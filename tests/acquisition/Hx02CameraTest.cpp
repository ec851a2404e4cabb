// The HX02 command layer against the simulated camera: the words of each
// operation, the status handshakes, the FPGA loader's codes and the records.
#include "acquisition/AcqRecords.h"
#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using Words = std::vector<std::uint16_t>;

// A camera wired to its own simulator, which logs each word it receives. Tests run one operation
// and compare the log with the exact expected sequence, calling ClearLog between operations.
// Commands hides the status traffic, so a test that must prove nothing at all was sent looks at
// sim->Words() instead.
struct Rig {
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    // The words written, without the status requests and their handshakes.
    Words Commands() const
    {
        Words out;
        for (std::uint16_t w : sim->Words())
            if (w != 0x4800 && w != 0x4900)
                out.push_back(w);
        return out;
    }
};

AqsSetup MakeSetup(int type, int w, int h, int sampling = 100)
{
    AqsSetup s = DefaultAqsSetup();
    s.setCameraType(std::int16_t(type));
    s.setWidth(std::int16_t(w));
    s.setHeight(std::int16_t(h));
    s.setSampling(std::int16_t(sampling));
    return s;
}

// A 16-bit sensor word travels as three command words: the channel, the low byte, then the high
// byte with 0x100 added. For channel 0 and 300 (0x012C) that is 0x5000, 0x002C, 0x0101.
Words SensorWord(int ch, int w)
{
    return {std::uint16_t(0x5000 + ch), std::uint16_t(w & 0xFF), std::uint16_t(0x100 + (w >> 8))};
}

}  // namespace

// Guards the byte layout of the records, where a moved field would still compile. Multi-byte
// values are stored low byte first, and Unpack must give back what Pack wrote.
TEST(AcqRecords, DefaultsAndPacking)
{
    const AqsSetup s = DefaultAqsSetup();
    EXPECT_EQ(s.reserved0(), 15);
    EXPECT_EQ(s.sampling(), 100);
    EXPECT_EQ(s.framesPerPage(), 512);
    EXPECT_EQ(s.offset1(), 50);
    EXPECT_EQ(s.shutterDelay(), 300);
    EXPECT_EQ(s.width(), 96);
    EXPECT_EQ(s.height(), 64);
    // Unwritten bytes stay 0.
    for (std::size_t i : {36u, 47u, 55u, 130u, 151u}) EXPECT_EQ(s.bytes[i], 0) << i;
    const AqsPulseInfo p = DefaultAqsPulseInfo();
    EXPECT_EQ(p.delay(1), 10);
    EXPECT_EQ(p.pulseInterval(2), 10);
    EXPECT_EQ(p.used(2), 1);
    for (std::size_t i = 30; i < AqsPulseInfo::kSize; ++i) ASSERT_EQ(p.bytes[i], 0);

    CardiacSetup c;
    c.trgOffset = -500;
    c.daqDelay = 303;
    std::vector<std::uint8_t> buf(CardiacSetup::kSize);
    c.Pack(buf);
    EXPECT_EQ(buf[68], 0x0C);  // -500 = 0xFFFFFE0C
    EXPECT_EQ(buf[71], 0xFF);
    // 303 is 0x012F, so the low byte 0x2F comes first.
    EXPECT_EQ(buf[84], 303 & 0xFF);
    EXPECT_EQ(CardiacSetup::Unpack(buf), c);

    AcqDataName n;
    // The field has 8 bytes including the closing zero, so the last three letters are lost on the
    // way through Pack.
    n.header = "ABCDEFGHIJ";  // cut to 7 and a zero
    n.lastDate = "161213";
    n.nextNo = 42;
    std::vector<std::uint8_t> nb(AcqDataName::kSize);
    n.Pack(nb);
    EXPECT_EQ(nb[7], 0);
    EXPECT_EQ(nb[16], 42);
    const AcqDataName back = AcqDataName::Unpack(nb);
    EXPECT_EQ(back.header, "ABCDEFG");
    EXPECT_EQ(back.lastDate, "161213");
}

TEST(AcqRecords, NumericTexts)
{
    // Up to two points are accepted and an empty text passes. The check ends at a line break, so
    // the x after it is not seen, but a trailing blank is refused. The signed form adds a leading
    // minus; a second one fails.
    struct Case {
        const char* text;
        bool plain, signedOk;
    } cases[] = {{"", true, true},        {"12.5", true, true},   {"1.2.3", true, true},
                 {"1.2.3.4", false, false}, {"-5", false, true}, {"-5-", false, false},
                 {"12a", false, false},   {"7\r\nx", true, true}, {"3 ", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumericText(c.text), c.plain) << c.text;
        EXPECT_EQ(IsSignedNumericText(c.text), c.signedOk) << c.text;
    }
}

// Builds the expected words from each table row and compares the whole sequence, so a changed
// order fails as well as a changed value. The sampling of 3000 is sent as 3000 / 10 = 300.
TEST(Hx02Camera, ConfigureReadoutEveryRow)
{
    for (const ReadoutRow& row : ReadoutTable()) {
        for (int hbin : {0, 1}) {
            Rig rig;
            AqsSetup s = MakeSetup(row.type, row.width, row.height, 3000);  // d = 300
            s.setHbin(std::uint8_t(hbin));
            ASSERT_EQ(rig.cam.ConfigureReadout(s), 0);
            Words want = {0x7900};
            // Type 2 needs a further command and two sensor words ahead of the common registers;
            // the 192 x 160 size differs from the others in the second of them.
            if (row.type == 2) {
                want.push_back(0x7901);
                for (int w : {0xD001, row.width == 192 && row.height == 160 ? 0x8006 : 0x8005})
                    for (auto x : SensorWord(0, w)) want.push_back(x);
            }
            // A sensor register word carries the register number in its top 4 bits and the value
            // in the lower 12, so register 1 with value 5 would be 0x1005.
            auto reg = [&](int n, int v) {
                for (auto x : SensorWord(0, (n << 12) | v)) want.push_back(x);
            };
            // Register 0 is written four times before the others and once more after register 3;
            // the repeats are part of the expected sequence.
            for (int i = 0; i < 4; ++i) reg(0, 300);
            reg(1, row.r1);
            reg(2, row.r2);
            reg(3, row.r3);
            reg(0, 300);
            reg(6, row.r6);
            reg(7, hbin ? row.binCode : 0);
            // The raw size goes out in units of 16, so 96 columns would be sent as 6.
            for (int w : {0x7200 + row.rawColumns / 16, 0x7300 + row.rawRows / 16, 0x7100 + row.w71,
                          0x1700 + row.w17, 0x7600 + row.w76})
                want.push_back(std::uint16_t(w));
            EXPECT_EQ(rig.Commands(), want) << row.type << " " << row.width << "x" << row.height;
            EXPECT_EQ(rig.cam.ReadoutRows, row.rawRows);
            EXPECT_EQ(rig.cam.ReadoutColumns, row.rawColumns);
            EXPECT_EQ(rig.cam.ReadoutMinSampling, row.minSampling);
            // r3 is 16 x r6 plus the second field.
            EXPECT_EQ(row.r3 / 16, row.r6);
        }
    }
    EXPECT_EQ(ReadoutTable().size(), 13u);
    // A size outside the table sends nothing; d above 2047 is sent as 2047.
    Rig rig;
    // The log is read unfiltered here: a refused size must not even cause a status request.
    EXPECT_EQ(rig.cam.ConfigureReadout(MakeSetup(2, 384, 256)), -1);
    EXPECT_TRUE(rig.sim->Words().empty());
    // 32760 / 10 = 3276 exceeds the limit of 2047 (0x7FF), which goes out as 0xFF and 0x107.
    rig.cam.ConfigureReadout(MakeSetup(0, 96, 64, 32760));
    EXPECT_EQ(rig.Commands()[1], 0x5000);
    EXPECT_EQ(rig.Commands()[2], 2047 & 0xFF);
    EXPECT_EQ(rig.Commands()[3], 0x100 + (2047 >> 8));
}

TEST(Hx02Camera, OffsetsCountsAndSeWords)
{
    Rig rig;
    AqsSetup s = MakeSetup(0, 96, 64);
    s.setOffset1(10);
    s.setOffset2(255);
    s.setX2Gain(1);
    rig.cam.ApplyOffsets(s);
    Words want;
    // An offset maps to 13 x offset + 500 in the low 12 bits: 10 gives 630, and the largest, 255,
    // gives 3815, which still fits below 4096.
    for (auto x : SensorWord(1, 0x4000 + 10 * 13 + 500)) want.push_back(x);
    for (auto x : SensorWord(2, 0x4000 + ((255 * 13 + 500) & 0xFFF))) want.push_back(x);
    EXPECT_EQ(rig.Commands(), want);

    rig.sim->ClearLog();
    // 70000 does not fit in 16 bits. The first count is sent as 0xFFFF and the second as 0xFFFE,
    // each low byte first.
    rig.cam.SetRecordCounts(70000, 70000);
    EXPECT_EQ(rig.Commands(), (Words{0x2700, 0x20FF, 0x21FF, 0x22FE, 0x23FF}));
    rig.sim->ClearLog();
    rig.cam.SetSeMode(0, 0, 0);
    // The interval and the last value are sent less one: 300 becomes 299 (0x012B), split over 0x2D
    // and 0x2F, and 4 becomes 3. The zeros of the call before stay 0 and do not wrap.
    rig.cam.SetSeMode(8, 300, 4);
    EXPECT_EQ(rig.Commands(), (Words{0x2C00, 0x2D00, 0x2F00, 0x2E00, 0x2C0C, 0x2D00 + (299 & 0xFF),
                                     0x2F01, 0x2E03}));
    rig.sim->ClearLog();
    rig.cam.ApplyReadoutSetup(s);
    // Commands returns a new vector on each call, so the result is kept: both iterators below must
    // belong to the same one.
    const Words all = rig.Commands();
    EXPECT_EQ(Words(all.end() - 3, all.end()), SensorWord(0, 0x5008));
}

// Each start leaves its own state number, 15, 20 or 30, from which the polling continues, and
// stopping returns it to 0. The words are compared in order because the simulator, like the
// expected lists, distinguishes setting up from the final start.
TEST(Hx02Camera, StartsStopsAndStates)
{
    Rig rig;
    EXPECT_EQ(rig.cam.StartInternalRecording(0, 4), 0);
    EXPECT_EQ(rig.cam.CameraRecordingState, 15);
    EXPECT_EQ(rig.Commands(), (Words{0x2400, 0x2500, 0x2701, 0x3104, 0x2601, 0x2602}));
    rig.sim->ClearLog();
    // With a first argument of 1 the words 0x3104 and 0x2601 are left out.
    rig.cam.StartInternalRecording(1, 4);
    EXPECT_EQ(rig.Commands(), (Words{0x2400, 0x2500, 0x2701, 0x2602}));
    rig.sim->ClearLog();
    EXPECT_EQ(rig.cam.StartTriggeredRecording(), 0);
    EXPECT_EQ(rig.cam.CameraRecordingState, 20);
    EXPECT_EQ(rig.Commands(), (Words{0x2400, 0x2501, 0x2600, 0x2701}));
    rig.sim->ClearLog();
    // The count is sent before the start words, limited in the same way as in SetRecordCounts.
    EXPECT_EQ(rig.cam.StartPreTriggerRecording(70000), 0);
    EXPECT_EQ(rig.cam.CameraRecordingState, 30);
    EXPECT_EQ(rig.Commands(), (Words{0x2700, 0x22FE, 0x23FF, 0x2401, 0x2501, 0x2600, 0x2701}));
    rig.sim->ClearLog();
    rig.cam.StopRecording();
    EXPECT_EQ(rig.cam.CameraRecordingState, 0);
    EXPECT_EQ(rig.Commands(), (Words{0x2700, 0x2600}));

    // Without a handshake the starts send nothing and fail; the budget is
    // n x 50 reads (sampling 20 gives up after 1000).
    rig.sim->faults.noEdge = true;
    rig.sim->ClearLog();
    EXPECT_EQ(rig.cam.StartTriggeredRecording(), -1);
    EXPECT_TRUE(rig.Commands().empty());
    rig.sim->ClearLog();
    EXPECT_EQ(rig.cam.WaitStatusEdge(20), -1);
    // 20 x 50 = 1000 reads, and one word more in the log.
    EXPECT_EQ(rig.sim->Words().size(), 1001u);
    EXPECT_EQ(rig.cam.WaitStatusEdge(0), -1);
}

// Follows a recording as the caller sees it, through repeated polls that return a state and a
// text. The states depend on the previous poll, so the order of the calls matters.
TEST(Hx02Camera, PollTextsThroughARecording)
{
    Rig rig;
    AqsSetup s = MakeSetup(0, 96, 64, 100);
    s.setFramesPerPage(20);
    rig.cam.ApplyReadoutSetup(s);
    rig.cam.SetRecordCounts(20, 3);
    rig.cam.StartInternalRecording(0, 4);
    std::string text;
    std::vector<std::string> seen;
    int state = 0;
    // The limit of 200 polls keeps a recording that never finishes from hanging the test; the
    // assertion after the loop then fails.
    for (int i = 0; i < 200 && state != 1; ++i) {
        state = rig.cam.PollRecordingStatus(text, s);
        seen.push_back(text);
    }
    ASSERT_EQ(state, 1);
    EXPECT_EQ(seen.back(), "finished");
    // rfind with position 0 matches at the start of the text or not at all, so this tests the
    // prefix and ignores the changing progress figures.
    EXPECT_EQ(seen.front().rfind("recording(", 0), 0u) << seen.front();
    // A finished poll sends 0xA100.
    EXPECT_EQ(rig.Commands().back(), 0xA100);

    // External start alternates its texts until the trigger comes.
    rig.sim->triggerAfterFrames = 1000;
    rig.cam.StartTriggeredRecording();
    // Each poll switches between 21 with a text and 20 without one, which makes the message blink.
    EXPECT_EQ(rig.cam.PollRecordingStatus(text, s), 21);
    EXPECT_EQ(text, "waiting trigger");
    EXPECT_EQ(rig.cam.PollRecordingStatus(text, s), 20);
    EXPECT_EQ(text, "");
    // Pre-trigger: texts alternate, "triggerd" after the trigger.
    rig.cam.StartPreTriggerRecording(10);
    EXPECT_EQ(rig.cam.PollRecordingStatus(text, s), 31);
    EXPECT_EQ(text.rfind("recoding to trigger(", 0), 0u) << text;
    rig.cam.StopRecording();
    EXPECT_EQ(rig.cam.PollRecordingStatus(text, s), 0);
    EXPECT_EQ(text, "ready");
}

TEST(Hx02Camera, FrameReadAndFailures)
{
    Rig rig;
    AqsSetup s = MakeSetup(0, 96, 64);
    rig.cam.ApplyReadoutSetup(s);
    // The buffer has room for the largest raw frame, not just for the 96 x 64 words of this size.
    std::vector<std::int16_t> buf(kMaxRawFrameWords);
    rig.sim->ClearLog();
    // The frame number is split into bytes, 0x34 then 0x12, and the return value is the number of
    // words read.
    EXPECT_EQ(rig.cam.ReadFrame(buf.data(), 0x1234, 1), 96 * 64);
    EXPECT_EQ(rig.Commands(), (Words{0x7701, 0x7434, 0x7512, 0x8500}));
    rig.sim->faults.shortFrame = true;
    EXPECT_EQ(rig.cam.ReadFrame(buf.data(), 0, 0), -1);
    rig.sim->faults.shortFrame = false;
    rig.sim->faults.frameReadFails = true;
    EXPECT_EQ(rig.cam.ReadFrame(buf.data(), 0, 0), -1);
    rig.sim->faults.writeFails = true;
    EXPECT_EQ(rig.cam.WriteCommandWord(0x2700), -1);
    // A failed status read gives 0 and not -1, so its result alone does not tell a failure from a
    // status of 0.
    EXPECT_EQ(rig.cam.ReadStatusA(), 0);
}

// Eight values go out as low and high byte under the codes 0x90 to 0x9F, followed by the mode word
// and 0xA100, 18 words in all.
TEST(Hx02Camera, CardiacWords)
{
    CardiacSetup c;
    c.daqDelay = 400;
    struct Case {
        int daq, use, trgSrc, sampling, shutter, frames;
        int result, delayWord, mode;
    } cases[] = {
        // L = 300 x 100 / 100 + 3 = 303.
        {400, 1, 1, 100, 300, 512, 0, 97, 1 + 4 + 8 + 16 + 128},
        {303, 0, 2, 100, 300, 512, 1, 303 + 128 + 3, 1 + 4 + 8 + 16 + 64},
        // A trigger source other than 1 counts as external.
        {304, 1, 7, 100, 300, 512, 0, 1, 1 + 4 + 8 + 16 + 192},
    };
    for (const Case& k : cases) {
        Rig rig;
        c.daqDelay = k.daq;
        c.trgSrc = k.trgSrc;
        EXPECT_EQ(rig.cam.WriteCardiacRegisters(c, k.use, k.sampling, k.shutter, k.frames), k.result);
        const Words w = rig.Commands();
        ASSERT_EQ(w.size(), 18u);
        const int values[8] = {c.s1, c.numS1, c.s2, c.s3, c.s4, k.delayWord, c.plsWidth, c.pause};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(w[2 * i], std::uint16_t(((0x90 + 2 * i) << 8) | (values[i] & 0xFF)));
            EXPECT_EQ(w[2 * i + 1], std::uint16_t(((0x91 + 2 * i) << 8) | (values[i] / 256)));
        }
        EXPECT_EQ(w[16], 0xA000 + k.mode);
        EXPECT_EQ(w[17], 0xA100);
    }
    // S2 off drops S3 and S4; a sampling of 0 sends nothing.
    Rig rig;
    // The loop left the values of its last case in c, so trigger source and delay are set again.
    // With use off and source 1, only bit 0 of the mode remains.
    c.s2On = 0;
    c.trgSrc = 1;
    c.daqDelay = 400;
    rig.cam.WriteCardiacRegisters(c, 0, 100, 300, 512);
    EXPECT_EQ(rig.Commands()[16], 0xA001);
    rig.sim->ClearLog();
    EXPECT_EQ(rig.cam.WriteCardiacRegisters(c, 1, 0, 300, 512), 1);
    EXPECT_TRUE(rig.sim->Words().empty());
}

// Pulses of both channels are merged into one list of time slots and levels, with channel 1 as bit
// 0 and channel 2 as bit 1. An entry stands where the level changes, and slot 0xFFFF closes the
// list.
TEST(Hx02Camera, StimulatorTimeline)
{
    AqsSetup s = MakeSetup(0, 96, 64, 100);
    AqsPulseInfo p = DefaultAqsPulseInfo();
    p.setTimeUnit(3);
    p.setDelay(1, 2);            // slot 20
    p.setDuration(1, 5);
    p.setCount(1, 2);
    // The interval counts from the end of a pulse to the start of the next: 25 + 10 = 35.
    p.setPulseInterval(1, 10);   // second pulse at 35..40
    // Counted from the end of the pulse train: 40 + 100 = 140, with the width of 5 again.
    p.setDelayedStim(0, 100);    // s2 at 140..145
    // Both channels start at slot 20, so one entry carries level 3. Channel 2 ends at 21, which
    // leaves level 1 until 25.
    p.setDelay(2, 2);            // channel 2 at the same slot as channel 1
    p.setDuration(2, 1);
    p.setCount(2, 1);
    const auto edges = BuildStimulatorEdges(s, p);
    const std::vector<StimulatorEdge> want = {{0, 0},   {20, 3},   {21, 1}, {25, 0},
                                              {35, 1},  {40, 0},   {140, 1}, {145, 0},
                                              {0xFFFF, 0}};
    EXPECT_EQ(edges, want);

    Rig rig;
    rig.cam.WriteStimulatorTimeline(s, p);
    const Words w = rig.Commands();
    // One word, two words, a block of 1024, one word, then four for each edge and four to close.
    // The edges therefore start at index 1028, and the second one, slot 20 with level 3, at 1032.
    ASSERT_EQ(w.size(), 1u + 2 + 1024 + 1 + 4 * want.size() + 4);
    EXPECT_EQ(w[0], 0x3E03);
    EXPECT_EQ(w[1], 0x3F00);
    EXPECT_EQ(w[2], 0x3D00);
    EXPECT_EQ(w[1027], 0x3D00);
    EXPECT_EQ(w[1028 + 4], 0x3800 + 20);
    EXPECT_EQ(w[1028 + 6], 0x3A03);
    EXPECT_EQ(Words(w.end() - 4, w.end()), (Words{0x3A00, 0x38FF, 0x39FF, 0x3F01}));

    // More than 511 edges are cut to 512 entries, of which 506 are sent.
    p.setUsed(2, 0);
    p.setDelay(1, 1);
    p.setDuration(1, 1);
    p.setPulseInterval(1, 1);
    p.setCount(1, 400);
    const auto many = BuildStimulatorEdges(s, p);
    EXPECT_EQ(many.size(), 513u);
    EXPECT_EQ(many.back(), (StimulatorEdge{0xFFFF, 0}));
    rig.sim->ClearLog();
    rig.cam.WriteStimulatorTimeline(s, p);
    EXPECT_EQ(rig.Commands().size(), 1u + 2 + 1024 + 1 + 4 * 506 + 4);
}

TEST(Hx02Camera, FpgaLoaderCodes)
{
    testenv::TempDir dir;
    ASSERT_TRUE(SimHx02Camera::WriteSyntheticBitFiles(dir.Path()));
    // The sizes of the transfers longer or shorter than one word.
    auto blocks = [](const Rig& rig) {
        // Single-word transfers are commands and handshakes; leaving them out shows how the
        // bitstream was cut up. An empty transfer has size 0 and is kept.
        std::vector<std::size_t> out;
        for (std::size_t n : rig.sim->Transfers())
            if (n != 1)
                out.push_back(n);
        return out;
    };
    auto writeBit = [&](const char* name, std::vector<std::uint8_t> bytes) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the loader opens it.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return dir / name;
    };
    {
        Rig rig;
        EXPECT_EQ(rig.cam.LoadFpgaBitstream(dir / "06hx2mem.bit", 1), 2);
        // 600 bytes: two transfers of 256 words and one of 88, all 0x45xx.
        EXPECT_EQ(blocks(rig), (std::vector<std::size_t>{256, 256, 88}));
        EXPECT_EQ(rig.cam.LoadFpgaBitstream(dir / "missing.bit", 0), -1);
    }
    {
        // A length that is a multiple of 256 ends with an empty transfer.
        std::vector<std::uint8_t> b = {1, 2, 0, 'e', 0, 0, 2, 0};
        b.resize(8 + 512, 0x55);
        Rig rig;
        EXPECT_EQ(rig.cam.LoadFpgaBitstream(writeBit("x.bit", b), 0), 2);
        EXPECT_EQ(blocks(rig), (std::vector<std::size_t>{256, 256, 0}));
        // No length field, or one past the data: 1, nothing sent.
        rig.sim->ClearLog();
        std::vector<std::uint8_t> none(300, 0x11);
        EXPECT_EQ(rig.cam.LoadFpgaBitstream(writeBit("n.bit", none), 0), 1);
        // The field claims 0x900 = 2304 bytes while two follow.
        std::vector<std::uint8_t> past = {0, 'e', 0, 0, 9, 0, 1, 2};
        EXPECT_EQ(rig.cam.LoadFpgaBitstream(writeBit("p.bit", past), 0), 1);
        EXPECT_TRUE(rig.sim->Words().empty());
    }
    // Each fault stops the load at a different step, and the code tells the caller which; 2 is the
    // success value.
    struct Fault {
        const char* name;
        void (*set)(SimHx02Camera::Faults&);
        int code;
    } faults[] = {
        {"write", [](SimHx02Camera::Faults& f) { f.writeFails = true; }, 100},
        {"ready", [](SimHx02Camera::Faults& f) { f.fpgaNeverReady = true; }, 103},
        {"start", [](SimHx02Camera::Faults& f) { f.fpgaLoseReady = true; }, 102},
        {"done", [](SimHx02Camera::Faults& f) { f.fpgaDoneLow = 1; }, 104},
    };
    for (const Fault& f : faults) {
        Rig rig;
        f.set(rig.sim->faults);
        EXPECT_EQ(rig.cam.LoadFpgaBitstream(dir / "06hx2mem.bit", 1), f.code) << f.name;
    }
}

// Memory (unit 1) is loaded before processing (unit 0), although the processing file is the first
// argument. A load that ends with 104 is tried again once, and a second 104 is given back to the
// caller.
TEST(Hx02Camera, FpgaPairRetriesAndMessages)
{
    testenv::TempDir dir;
    SimHx02Camera::WriteSyntheticBitFiles(dir.Path());
    // Turns the word log into the order of loads: each run of 0x45 words counts as one load of
    // unit 1 and each run of 0x44 words as one of unit 0. Other words between two loads of the
    // same unit keep them apart.
    auto loads = [](const Rig& rig) {
        std::string units;
        std::uint16_t last = 0;
        for (std::uint16_t w : rig.sim->Words()) {
            if ((w >> 8) == 0x44 && (last >> 8) != 0x44)
                units += '0';
            if ((w >> 8) == 0x45 && (last >> 8) != 0x45)
                units += '1';
            last = w;
        }
        return units;
    };
    struct Case {
        int doneLow;
        int result;
        const char* units;
    } cases[] = {{0, 0, "10"}, {1, 0, "110"}, {2, 104, "11"}};
    for (const Case& c : cases) {
        Rig rig;
        rig.sim->faults.fpgaDoneLow = c.doneLow;
        EXPECT_EQ(rig.cam.ConfigureFpgaPair(dir / "07hx2prc.bit", dir / "06hx2mem.bit"), c.result);
        EXPECT_EQ(loads(rig), c.units) << c.doneLow;
    }
    {
        // The processing unit failing with 104 reloads memory, then processing.
        Rig rig;
        rig.sim->faults.fpgaDoneLow = 1;
        // Restricts the fault to the processing unit, so the memory load before it succeeds.
        rig.sim->faults.fpgaDoneLowUnit = 0;
        EXPECT_EQ(rig.cam.ConfigureFpgaPair(dir / "07hx2prc.bit", dir / "06hx2mem.bit"), 0);
        EXPECT_EQ(loads(rig), "1010");
        const Words& w = rig.sim->Words();
        EXPECT_EQ(Words(w.end() - 2, w.end()), (Words{0x0000, 0x0000}));
    }
    {
        msg::ScopedMessageCapture cap;
        Rig rig;
        rig.cam.SetFpgaFolder(dir.Path() / "nowhere");
        EXPECT_EQ(rig.cam.ConfigureFpgas(), -2);
        rig.sim->faults.writeFails = true;
        EXPECT_EQ(rig.cam.ConfigureFpgas(), -2);
        // Writes must work again, otherwise the load would stop before it could reach the Done
        // check.
        rig.sim->faults.writeFails = false;
        rig.sim->faults.fpgaDoneLow = 2;
        rig.cam.SetFpgaFolder(dir.Path());
        EXPECT_EQ(rig.cam.ConfigureFpgas(), -2);
        // Three calls give four messages, so one call can report more than once; the return value
        // is -2 each time, and the text is what separates the causes.
        EXPECT_EQ(cap.Messages(),
                  (std::vector<std::string>{
                      "Power / No bit file / Connection\nError in starting Configure FPGA",
                      "Power / Connection\nError in during Configure FPGA",
                      "Power / No bit file / Connection\nError in starting Configure FPGA",
                      "Done is Low\nError in ending Configure FPGA"}));
    }
}

// Opening asks the opener for a transport. A null one gives -1 and a message, and the same camera
// can be opened later once a device is there.
TEST(Hx02Camera, OpenWithoutDevice)
{
    msg::ScopedMessageCapture cap;
    Hx02Camera cam;
    cam.SetTransportOpener([] { return std::unique_ptr<UsbTransport>(); });
    EXPECT_EQ(cam.OpenCamera(), -1);
    EXPECT_EQ(cap.Messages(), std::vector<std::string>{"ERROR : can not find USB Device using ZQ_HX02_USB"});
    auto sim = SimHx02Camera::Create();
    // Capturing the shared pointer by value keeps the simulator alive as long as the opener.
    cam.SetTransportOpener([sim] { return sim->MakeTransport(); });
    EXPECT_EQ(cam.OpenCamera(), 1);
    // Opening sends no words; configuring the camera is a separate step.
    EXPECT_TRUE(sim->Words().empty());
}
