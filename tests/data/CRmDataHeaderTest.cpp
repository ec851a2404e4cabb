// Header text of every format as golden line lists from small fixtures, the
// acquisition-record builders from filled records, the SE-mode line of a
// .gsh and the number lists of the stimulus lines.
#include "data/CRmData.h"
#include "data/InformationLines.h"

#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace crmdataheadertest {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// A binary header built at file offsets.
struct Bytes {
    std::vector<std::uint8_t> b;
    // The buffer starts as zeros, so a field that a test does not set reads as 0 or as an empty
    // text.
    explicit Bytes(std::size_t n) : b(n, 0) {}
    // The setters return the object so that a header can be written as one chain of offset and
    // value. Offsets count from the start of the file.
    Bytes& I16(std::size_t off, std::int16_t v)
    {
        rec::Put<std::int16_t>(b, off, v);
        return *this;
    }
    Bytes& U16(std::size_t off, std::uint16_t v)
    {
        rec::Put<std::uint16_t>(b, off, v);
        return *this;
    }
    Bytes& U8(std::size_t off, std::uint8_t v)
    {
        // An offset beyond the buffer throws here instead of writing outside it.
        b.at(off) = v;
        return *this;
    }
    // Text without its terminating zero when it fills the field.
    Bytes& Text(std::size_t off, const std::string& s)
    {
        // Only the characters are copied. A shorter text is ended by the zeros already there,
        // while one that fills its field runs straight into the next. The caller must keep the
        // text inside the buffer.
        std::copy(s.begin(), s.end(), b.begin() + std::ptrdiff_t(off));
        return *this;
    }
    void Write(const fs::path& p) const { testenv::WriteFile(p, b); }
};

// A measurement of the given file, as after a load.
struct Measurement {
    CRmData d;
    // Sets only the path and the state and loads nothing, so a test also works with files that are
    // missing or damaged: the header is looked up when Header() is called.
    explicit Measurement(const fs::path& path, std::int32_t state = DATA_STATE_FILE)
        : d(path.string())
    {
        d.m_state = state;
    }
    // Returns the result code together with the lines. The list goes in holding "old", so a call
    // that leaves it alone gives {"old"} and one that clears it gives an empty list.
    std::pair<std::int32_t, Lines> Header()
    {
        Lines lines{"old"};
        const std::int32_t r = d.GetHeaderText(lines);
        return {r, lines};
    }
};

// A header of 132 bytes with a distinct value in nearly each field, so that a swapped pair shows
// up in the text. Stored integers are scaled for display: 15 becomes 1.5, 2000 becomes 200.0, and
// the averaging exponent 3 becomes 2^3 = 8.
Bytes DmlFixture()
{
    Bytes h(132);
    h.I16(4, 1)        // page divisor: 2 pages share the memory
        .I16(8, 0x25)  // wide sensor, half height, sensor 2
        .U8(10, 3)     // averaging exponent
        .I16(12, 50)   // 0.50 ms
        .I16(14, 2)
        .I16(16, 2)
        .I16(20, 3)  // page mode, replaced by 0 as the average is 0
        .I16(22, 4)
        .I16(26, 0)
        .I16(40, 100)
        .U8(48, 15)
        .U8(49, 3)
        .I16(50, 2000)
        .I16(44, 11)
        .I16(42, 22)
        .I16(46, 33)
        .I16(56, 7)
        .Text(80, "heart A")
        .U16(114, 0x221)
        .Text(116, "12:34:56");
    return h;
}

}  // namespace

// Compares the whole list first and then changes single fields to reach the other branches. The
// frequency is derived from the interval: 0.50 ms gives 2000 Hz. The order of the stimulus
// channels is not that of the file: CH2 comes from offset 44, CH3 from 42 and CH4 from 46. The
// processing word 0x221 has three bits set and gives three words.
TEST(HeaderText, Hx01HeaderDecodesItsFields)
{
    testenv::TempDir dir;
    DmlFixture().Write(dir / "rec.dml");
    msg::ScopedMessageCapture messages;
    Measurement m(dir / "rec.dml");
    const Lines want = {"Sampling: 0.50 (2000Hz)",  "Trigger: PrePost25%", "PageMode: Single ",
                        "frames: 1365/pg",          "Average: 8",          "CH1: 100 /1.5/3/200.0",
                        "CH2/CH3/CH4: 11/ 22 / 33", "GainSwitch: 2",       "Shutdly: 7",
                        "Camera: ICX082 HR",        "xpx: 192 ypx: 64",    "cmt: heart A",
                        "time: 12:34:56",           "Processing:sp dF sl "};
    EXPECT_EQ(m.Header(), std::make_pair(1, want));

    // Sensor word 1: 192 x 128 with base 1365; a page mode above 1 shows its
    // count; indexes outside the tables show as numbers; a comment that
    // fills its 34 bytes ends there.
    Bytes other = DmlFixture();
    // The 34 characters fill bytes 80 to 113 and the 'X' sits at 114, so reading one byte too many
    // would put it into the comment line. Offset 26 is now 5, which keeps the page mode and also
    // replaces the average of 8 taken from the exponent.
    other.I16(8, 0x10).I16(26, 5).I16(16, 9).Text(80, std::string(34, 'c')).U8(114, 'X');
    other.Write(dir / "other.dmh");
    const Lines got = Measurement(dir / "other.dmh").Header().second;
    // The size is checked first because the lines below are read by index.
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got[1], "Trigger: 9");
    EXPECT_EQ(got[2], "PageMode: Rnd-Mult(4) ");
    EXPECT_EQ(got[3], "frames: 682/pg");
    // 1365 shared by two pages is 682, the remainder dropped.
    EXPECT_EQ(got[4], "Average: 5");
    EXPECT_EQ(got[9], "Camera: ICX076 HR");
    EXPECT_EQ(got[10], "xpx: 192 ypx: 128");
    EXPECT_EQ(got[11], "cmt: " + std::string(34, 'c'));
    EXPECT_TRUE(messages.Messages().empty());

    // A measurement derived from the recording shows the recording's header.
    Measurement derived(dir / "rec.dml", DATA_STATE_DERIVED);
    // No file exists under this path, so the expected lines can only come from the source path.
    derived.d.m_path = (dir / "elsewhere.dml").string();
    derived.d.m_sourcePath = (dir / "rec.dml").string();
    EXPECT_EQ(derived.Header(), std::make_pair(1, want));
}

// This layout shares many offsets with the Hx01 header but not all. Bytes 44 and 45 are two
// separate values of channel 2, its duration and count, where Hx01 has one 16-bit number. The
// image size is stored directly at 128 and 130, and the page length of 512 at offset 2, instead of
// following from a sensor word.
TEST(HeaderText, OlderHx02HeaderListsBothStimulusChannels)
{
    testenv::TempDir dir;
    Bytes h(154);
    h.I16(2, 512)
        .I16(8, 0x10)
        .I16(12, 100)
        .I16(16, 0)
        .I16(20, 1)
        .I16(22, 9)
        .I16(26, 4)
        .I16(40, 10)
        .U8(48, 20)
        .U8(49, 5)
        .I16(50, 1000)
        .I16(42, 30)
        .U8(44, 25)
        .U8(45, 2)
        .I16(46, 500)
        .I16(56, 3)
        .Text(80, "dmm comment")
        .Text(116, "10:20:30")
        .I16(128, 128)
        .I16(130, 100);
    h.Write(dir / "old.dmm");
    // Page mode 1 shows no count, so the 9 stored at offset 22 must not appear. Channel 2 reads
    // 30, 25 / 10 = 2.5, 2 and 500 / 10 = 50.0.
    const Lines want = {"Sampling: 1.00 (1000Hz)", "Trigger: Internal", "PageMode: Stm/No-stm ",
                        "frames: 512/pg",          "Average: 4",        "CH1: 10 /2.0/5/100.0",
                        "CH2: 30 /2.5/2/50.0",     "Shutdly: 3",        "Camera: High Resolution",
                        "xpx: 128 ypx: 100",       "cmt: dmm comment",  "time: 10:20:30"};
    EXPECT_EQ(Measurement(dir / "old.dmm").Header(), std::make_pair(1, want));
}

// Several fields hold powers of two: 3 gives an average of 8, 0 gives 1 and 1 gives 2. A negative
// sampling exponent gives a fraction that is cut to a whole number, so -1 shows as 0. Gain codes
// go through a table, and a code outside it is shown as it is.
TEST(HeaderText, ZiziruzeHeaderMapsItsCodes)
{
    testenv::TempDir dir;
    Bytes h(254);
    h.I16(64, 2)      // camera gain code -> 5
        .I16(66, 12)  // amp gain code outside the table -> 12
        .I16(68, -1)  // sampling exponent -> 1/2 -> 0
        .I16(70, 3)
        .I16(72, 2)
        .I16(74, 1000)
        .I16(76, 5)
        .I16(78, 0)
        .I16(80, 1)
        .I16(82, 7)
        .I16(84, 0)
        .I16(86, 1)
        .I16(88, 2)
        .I16(90, 1)
        .Text(127, "first comment")
        .Text(175, "second")
        .U8(223, 0x20)
        .U8(224, 0x16)
        .U8(225, 0x04)
        .U8(226, 0x15)
        .U8(227, 0x09)
        .U8(228, 0x30)
        .I16(230, 1234);
    h.Write(dir / "z.frm");
    // The date is stored with two decimal digits per byte: 0x20 0x16 0x04 0x15 0x09 0x30 reads as
    // 201604150930 when the bytes are printed in hexadecimal.
    const Lines want = {"camera_gain : 5",
                        "amp_gain : 12",
                        "sampling_rate : 0",
                        "average : 8",
                        "page : 2",
                        "page_length : 1000",
                        "exposure_time : 5",
                        "sample_average : 1",
                        "trigger : PRE",
                        "trigger_delay : 7",
                        "trigger_src : EXT",
                        "trigger_polarity : H",
                        "initial_acquis : EVERY",
                        "initila_average : 2",
                        "cmt0 : first comment",
                        "cmt1 : second",
                        "date : 201604150930",
                        "saveing fram num : 1234"};
    EXPECT_EQ(Measurement(dir / "z.frm").Header(), std::make_pair(1, want));
    // The same bytes under the other extension must decode the same way.
    h.Write(dir / "z.afm");
    EXPECT_EQ(Measurement(dir / "z.afm").Header(), std::make_pair(1, want));
}

// Text headers are copied line by line; every binary header that cannot be
// read gives its message and leaves the caller's list as it was.
TEST(HeaderText, UnreadableHeadersReportAndKeepTheList)
{
    // Each file ends before its header is complete. The two .frm lengths differ on purpose: 30
    // bytes fail the first read, while 200 bytes pass it and fail a later one, and each failure
    // has its own message number.
    testenv::TempDir dir;
    testenv::WriteFile(dir / "short.dml", std::string(100, '\0'));
    testenv::WriteFile(dir / "short.dmm", std::string(120, '\0'));
    testenv::WriteFile(dir / "short1.frm", std::string(30, '\0'));
    testenv::WriteFile(dir / "short2.frm", std::string(200, '\0'));
    // Builds the full path as the messages show it; the two .frm read errors carry no path.
    auto p = [&](const char* n) { return (dir / n).string(); };
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"none.rsh", "Error[RM 0302]:Sarnex Data File(.rsh) can not open! " + p("none.rsh")},
        {"none.dml", "Error[RM 0303]:Holvex01 Data File can not open!" + p("none.dml")},
        {"short.dml", "Error[RM 0304]:Holvex01 Data File can not read!" + p("short.dml")},
        {"none.dmm", "Error[RM 0303]:PrevHolvex02 Data File can not open!" + p("none.dmm")},
        {"short.dmm", "Error[RM 0304]:PrevHolvex02 Data File can not read!" + p("short.dmm")},
        {"none.frm", "Error[RM 0307]:Ziziruze Data File can not open!" + p("none.frm")},
        {"short1.frm", "Error[RM 0308]:Ziziruze Data File can not read!"},
        {"short2.frm", "Error[RM 0309]:Ziziruze Data File can not read!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A capture for each case, so that exactly one message is expected and none carries over
        // from the case before.
        msg::ScopedMessageCapture messages;
        EXPECT_EQ(Measurement(dir / c.file).Header(), std::make_pair(0, Lines{"old"}));
        EXPECT_EQ(messages.Messages(), Lines{c.message});
    }
}

TEST(HeaderText, TextHeadersAreCopied)
{
    testenv::TempDir dir;
    // The line ends are removed, but the empty line in the middle must stay as an empty entry.
    testenv::WriteFile(dir / "rec.rsh", "[Sarnex]\r\nsample_time=2.0\r\n\r\nlast\r\n");
    testenv::WriteFile(dir / "meas.gsh", "Falvora Version 16.04.20\r\nDataName = x\r\n");
    // The content of the .gsd does not matter here: its header text is taken from the .gsh of the
    // same name beside it.
    testenv::WriteFile(dir / "meas.gsd", "binary");
    testenv::WriteFile(dir / "movie.axt", "Sampling Time: 33.33\r\nrig 2\r\n");
    // One capture spans the whole test. It has to be empty up to the directory case near the end,
    // which then gives the only message.
    msg::ScopedMessageCapture messages;
    EXPECT_EQ(Measurement(dir / "rec.rsh").Header(),
              std::make_pair(1, Lines{"[Sarnex]", "sample_time=2.0", "", "last"}));
    EXPECT_EQ(Measurement(dir / "meas.gsd").Header(),
              std::make_pair(1, Lines{"Falvora Version 16.04.20", "DataName = x"}));
    // The movie's name is cut at its first dot, so movie.x.avi finds movie.axt.
    EXPECT_EQ(Measurement(dir / "movie.x.avi").Header(),
              std::make_pair(1, Lines{"Sampling Time: 33.33", "rig 2"}));
    // No information file: no lines. TIFF and LSM have none.
    EXPECT_EQ(Measurement(dir / "other.avi").Header(), std::make_pair(1, Lines{}));
    // Neither stack file exists. The result is still 1 with an empty list, since these formats
    // have no header text to look for, and the extension matches in upper case too.
    EXPECT_EQ(Measurement(dir / "stack.tif").Header(), std::make_pair(1, Lines{}));
    EXPECT_EQ(Measurement(dir / "stack.LSM").Header(), std::make_pair(1, Lines{}));
    EXPECT_TRUE(messages.Messages().empty());

    // A .gsd without its .gsh says so in its one line, without a message box;
    // a derived measurement reads the .gsh of its source .gsd.
    EXPECT_EQ(Measurement(dir / "lost.gsd").Header(),
              std::make_pair(0, Lines{"File Not Found : " + (dir / "lost.gsh").string()}));
    // There is no new.gsh, so the lines must come from beside the source file.
    Measurement derived(dir / "new.gsd", DATA_STATE_DERIVED);
    derived.d.m_sourcePath = (dir / "meas.gsd").string();
    EXPECT_EQ(derived.Header().second, (Lines{"Falvora Version 16.04.20", "DataName = x"}));
    // Only the extension changes: a folder named with ".gsd" stays as it is.
    testenv::WriteFile(dir / "run.gsd.old" / "meas.gsh", "in the folder\r\n");
    // Replacing the first ".gsd" in the whole path would change the folder name and miss the file.
    EXPECT_EQ(Measurement(dir / "run.gsd.old" / "meas.gsd").Header(),
              std::make_pair(1, Lines{"in the folder"}));
    EXPECT_TRUE(messages.Messages().empty());

    // An information file that does not open.
    fs::create_directory(dir / "bad.axt");
    // A directory under the expected name exists but cannot be read as a file. Unlike the binary
    // headers, this failure leaves the list empty instead of keeping "old".
    EXPECT_EQ(Measurement(dir / "bad.avi").Header(), std::make_pair(0, Lines{}));
    EXPECT_EQ(messages.Messages(), Lines{"Error[RM 0326]:AVI Information File can not open!" +
                                         (dir / "bad.axt").string()});

    // The extension is taken from the path when not yet known, in any case.
    DmlFixture().Write(dir / "UPPER.DML");
    Measurement upper(dir / "UPPER.DML");
    EXPECT_EQ(upper.Header().first, 1);
    // The extension is stored in lower case although the path has it in upper case.
    EXPECT_EQ(upper.d.m_extension, ".dml");
}

TEST(HeaderText, SarnexPipeDataBuildsFromItsRecord)
{
    testenv::TempDir dir;
    Measurement m(dir / "received.rsh", DATA_STATE_NEW);
    SarnexAcqInfo& a = m.d.m_sarnexAcqInfo;
    // Pairs of byte offset and value. Times are stored in tenths: 25 shows as 2.5 msec, an
    // interval of 15 as 1.5 sec. The offsets of 676 and above lie behind the text fields, although
    // some of their lines appear among the earlier ones.
    const std::pair<std::size_t, std::int32_t> ints[] = {
        {0, 25},  {4, 9},   {8, 1},    {12, 2}, {16, 1024}, {20, 4},  {24, 2},  {28, 0},
        {32, 15}, {684, 1}, {40, 100}, {44, 5}, {48, 1000}, {52, 3},  {688, 0}, {56, 11},
        {72, 1},  {76, 0},  {80, 2},   {84, 0}, {88, 3},    {676, 1}, {680, 50}};
    for (auto [off, v] : ints) a.SetInt(off, v);
    // Offset, field length and text. The three fields adjoin: 92 + 64 = 156, 156 + 260 = 416, and
    // the last ends at 676, where the integers go on. A wrong length would reach into the next
    // field.
    a.setText(92, 64, "p.pls");
    a.setText(156, 260, "rec1");
    a.setText(416, 260, "ok");
    a.setText(692, 20, "2016/04/15");
    const Lines want = {"//SarnexData Received",
                        "acquisition_date=2016/04/15",
                        "page_frames=1024",
                        "page_number=2",
                        "sample_time=  2.5msec",
                        "sample_mode=9",
                        "reset_mode=1",
                        "gain_mode=3",
                        "average=4",
                        "trigger_src=External",
                        "trigger_pos=post_trg",
                        "interval=1.5sec",
                        "pls_delay= 10.0msec",
                        "pls_width=  0.5msec",
                        "pls_interval=100.0msec",
                        "pls_number=3",
                        "stim_mode=1",
                        "dout_value=0",
                        "sync_mode=2",
                        "dual_cam=0",
                        "plsfile=p.pls",
                        "name=rec1",
                        "cmnt=ok",
                        "multi_sample=1",
                        "led_drive=50"};
    EXPECT_EQ(m.Header(), std::make_pair(1, want));

    // Second pulse, a pre-trigger position and a sample mode of the table.
    a.SetInt(688, 1);
    a.SetInt(28, 25);
    a.SetInt(4, 2);
    const Lines got = m.Header().second;
    EXPECT_EQ(got[5], "sample_mode=FPN");
    EXPECT_EQ(got[10], "trigger_pos=25pre");
    EXPECT_EQ(got[16], "pls2_delay=  1.1msec");
    // The four lines of the second pulse go in directly behind the first pulse, so stim_mode and
    // all that follows move down by four.
    EXPECT_EQ(got.size(), want.size() + 4);
}

// Two separate records make up one list, the acquisition values first and the pulses after them.
TEST(HeaderText, Hx05PipeDataBuildsFromItsTwoHeaders)
{
    testenv::TempDir dir;
    Measurement m(dir / "received.gsd", DATA_STATE_NEW);
    Hx05AcqHeader& a = m.d.m_hx05AcqHeader;
    Hx05PulseHeader& p = m.d.m_hx05PulseHeader;
    // The values lie one after another as 4-byte integers, so the index times 4 is the offset. The
    // sample time is in hundredths here: 125 shows as 1.25 msec.
    const std::int32_t acq[] = {1, 125, 0, 2048, 1, 0, 5, 1, 0, 2, 50, 3};
    for (std::size_t i = 0; i < std::size(acq); ++i) a.SetInt(4 * i, acq[i]);
    a.setDateText("2020/01/02 03:04");
    // Pulse times are in thousandths: 1500 shows as 1.500 and 100000 as 100.000. The second pulse
    // is listed even when unused, with zeros, unlike in the Sarnex text.
    const std::int32_t pulse[] = {1, 1500, 250, 100000, 10, 0, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < std::size(pulse); ++i) p.SetInt(4 * i, pulse[i]);
    const Lines want = {"Date= 2020/01/02 03:04",
                        "ext_sync=1",
                        "sample_time=1.25 msec",
                        "dual_cam =0",
                        "frame_number=2048",
                        "average=1",
                        "interval=0",
                        "shutter_dly=5",
                        "shutter_ctrl=1",
                        "shutter_inv=0",
                        "trigger_src=2",
                        "trigger_pos=50",
                        "analog_level=3",
                        "pls_use=1",
                        "pls_delay=1.500",
                        "pls_width=0.250",
                        "pls_interval=100.000",
                        "pls_number=10",
                        "pls2_use=0",
                        "pls2_delay=0.000",
                        "pls2_width=0.000",
                        "pls2_interval=0.000",
                        "pls2_number=0",
                        "pls_trigger=1"};
    EXPECT_EQ(m.Header(), std::make_pair(1, want));
}

// Builds the header of a fresh recording from its setup and its pulse record. Codes become words
// where a list has them, and numbers are scaled: sampling 40 is 0.40 ms and so 2500 Hz. The odd
// spellings in the expected lines are part of the output and have to match exactly.
TEST(HeaderText, Hx02AcquisitionBuildsFromSetupAndPulses)
{
    testenv::TempDir dir;
    Measurement m(dir / "acquired.dmn", DATA_STATE_NEW);
    AqsSetup& s = m.d.m_aqsSetup;
    s.setCameraType(0x0102);  // taken modulo 256: 2
    s.setWidth(256);
    s.setHeight(200);
    s.setChannel(2);
    s.setMirror1(3);
    s.setMirror2(7);  // outside the list: its number
    s.setFramesPerPage(1000);
    s.setSampling(40);
    s.setSeSample(2);
    s.setSeInterval(2);
    s.setSeDelay(1);
    s.setTrigger(4);
    s.setPageMode(2);
    s.setPageCount(3);
    s.setAverages(4);
    s.setInterval(10);
    s.setShutterDelay(12);
    s.setReferenceAverageOff(1);
    AqsPulseInfo& p = m.d.m_pulseInfo;
    // Channels are numbered from 1, while the delayed stimuli below are numbered from 0. Durations
    // and pulse intervals are in tenths of the time unit (15 is 1.5, 2000 is 200.0), but the delay
    // of 100 is shown unscaled.
    p.setUsed(1, 1);
    p.setDelay(1, 100);
    p.setDuration(1, 15);
    p.setCount(1, 3);
    p.setPulseInterval(1, 2000);
    // Unit 3 shows as seconds, and unit 0, set further down, as milliseconds.
    p.setTimeUnit(3);
    p.setDelayedStim(0, 10);
    p.setDelayedStim(1, 20);
    p.setDelayedStim(2, 35);
    p.setDelayInFrames(5);
    const Lines want = {"Camera: ZQCMOS-T2",
                        "xpx: 256 ypx: 200",
                        "Chanel: dual",
                        "Mirror: rotate of 180 ",
                        "Mirror2: 7",
                        "frames: 1000/pg",
                        "Sampling: 0.40 (2500Hz)",
                        "SE mode ON: open=2, total=8, delay=1 frmaes",
                        "Trigger: PrePost75%",
                        "PageMode: Squ-Mult(3) ",
                        "Average: 4",
                        "Interval: 10 sec",
                        "CH1: 100 /1.5/3/200.0(sec)",
                        "Delayed stimulation: 1.0 / 2.0 / 3.5(sec)",
                        "Delay set frm: 5",
                        "Shutdly: 12 msec",
                        "Refrence avergae OFF",
                        "hbin OFF"};
    EXPECT_EQ(m.Header(), std::make_pair(1, want));

    // Channel 2 in milliseconds; once saved there is no header of its own.
    p.setUsed(1, 0);
    p.setUsed(2, 1);
    p.setDelay(2, 7);
    p.setDuration(2, 2);
    p.setCount(2, 1);
    p.setPulseInterval(2, 10);
    p.setTimeUnit(0);
    const Lines got = m.Header().second;
    // The line of channel 2 takes the place of channel 1. The delayed stimulation line is gone
    // although its values are still set, so the frame delay moves up to index 13.
    EXPECT_EQ(got[12], "CH2: 7 /0.2/1/1.0(msec)");
    EXPECT_EQ(got[13], "Delay set frm: 5");
    // The setup records count only while the recording is new. As a stored file, a .dmn gives 0
    // and leaves the list alone.
    m.d.m_state = DATA_STATE_FILE;
    EXPECT_EQ(m.Header(), std::make_pair(0, Lines{"old"}));
}

TEST(HeaderText, SeModeComesFromTheGshOnlyWhenUnknown)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir / "se.gsh",
                       "Falvora Version 16.04.20\r\n--- Original Header ---\r\n"
                       "SE mode ON: open=2, total=8, delay=1 frmaes\r\n");
    // The first SE line lacks its third number and the second is complete. The search ends at the
    // first one, so the defaults apply and not 3, 9 and 2.
    testenv::WriteFile(dir / "few.gsh",
                       "SE mode ON: open=2, total=8\r\n"
                       "SE mode ON: open=3, total=9, delay=2\r\n");
    // A delay of 300 or -1 counts as unknown and starts the lookup, while 5 is taken as known.
    // When the lookup finds nothing usable, the values become open 1, total 1 and delay 0.
    const struct {
        const char* file;
        std::int16_t delayBefore;
        std::int16_t open, total, delay;
    } cases[] = {
        {"se.gsd", 300, 2, 8, 1},   {"se.gsd", -1, 2, 8, 1},
        {"se.gsd", 5, 7, 7, 5},                                // known: unchanged
        {"few.gsd", 300, 1, 1, 0},                             // the first SE line has two numbers
        {"none.gsd", 300, 1, 1, 0}, {"se.dml", 300, 1, 1, 0},  // not a .gsd
    };
    for (const auto& c : cases) {
        CRmData d((dir / c.file).string());
        d.m_extension = fs::path(c.file).extension().string();
        // 7 occurs in no file and is no default, so finding it afterwards proves that the values
        // were not touched.
        d.m_geometry.seOpen = 7;
        d.m_geometry.seTotal = 7;
        d.m_geometry.seDelay = c.delayBefore;
        d.ReadSeModeFromGsh();
        EXPECT_EQ(d.m_geometry.seOpen, c.open) << c.file << " " << c.delayBefore;
        EXPECT_EQ(d.m_geometry.seTotal, c.total) << c.file << " " << c.delayBefore;
        EXPECT_EQ(d.m_geometry.seDelay, c.delay) << c.file << " " << c.delayBefore;
    }
}

// Numbers are separated by "/". Text behind a number, as in "200.0(msec)", is ignored. A part
// without a number counts as 0, so an empty text gives one number and not none. Reading ends after
// the fourth, the size of the caller's array.
TEST(HeaderText, ParseNumberListReadsUpToFourNumbers)
{
    const struct {
        const char* text;
        std::vector<float> want;
    } cases[] = {
        {" 100 /1.5/3/200.0(msec)", {100, 1.5f, 3, 200}},
        {"10.0 / 20.0", {10, 20}},
        {"7", {7}},
        {"", {0}},
        {"1/2/3/4/5", {1, 2, 3, 4}},
        {"x/2", {0, 2}},
    };
    for (const auto& c : cases) {
        float v[4] = {-1, -1, -1, -1};
        const std::int32_t n = CRmData::ParseNumberList(c.text, v);
        // The count must be right before the loop uses it as an index.
        ASSERT_EQ(n, std::int32_t(c.want.size())) << c.text;
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_FLOAT_EQ(v[i], c.want[i]) << c.text;
    }
}

// The list starts with the values held in memory, then a separator, then the header text of the
// file. Data Size is the full image and Image Size the region of interest.
TEST(InformationLines, SizesDualValuesSeparatorAndHeader)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir / "movie.axt", "Sampling Time: 33.33\r\n");
    CRmData d((dir / "movie.avi").string());
    d.m_state = DATA_STATE_FILE;
    RmGeometry& g = d.m_geometry;
    g.width = 132, g.height = 100, g.roiWidth = 130, g.roiHeight = 90;
    g.samplingTime = 33.33f, g.frameCount = 12, g.averaging = 1;
    const std::string separator(34, '=');
    EXPECT_EQ(InformationLines(&d), (Lines{"Data Size  = (132 x 100)", "Image Size = (130 x 90)",
                                           "SamplingTime = 33.33 msec", "FrameNum = 12",
                                           "Average = 1.00", separator, "Sampling Time: 33.33"}));

    // Derived dual data lists its processing; a date comes first.
    g.acquisitionDate = "2016/04/20";
    d.m_state = DATA_STATE_DERIVED;
    // In the derived state the header comes from the source path. Pointing it at the movie itself
    // keeps the sampling time line from movie.axt as the last one.
    d.m_sourcePath = d.m_path;
    d.m_dualAdjX = 1.5, d.m_dualAdjY = -2, d.m_dualRotation = 0.25, d.m_dualGain = 1.1;
    const char* modes[] = {"Dual Add ", "Dual Division(Instensity)", "Dual Division(%)"};
    for (int mode = 1; mode <= 3; ++mode) {
        d.m_dualMode = std::int16_t(mode);
        const Lines l = InformationLines(&d);
        // One date line, five lines of sizes and times, four for the dual processing, the
        // separator and one header line make 12.
        ASSERT_EQ(l.size(), 12u);
        EXPECT_EQ(l[0], "AcquisitionDate = 2016/04/20");
        // The dual modes count from 1 and the array from 0.
        EXPECT_EQ(l[6], modes[mode - 1]);
        EXPECT_EQ(l[7], "Adjustment Pos =(1.5,-2)");
        EXPECT_EQ(l[8], "Adjustment Rotation =0.25");
        EXPECT_EQ(l[9], "Adjustment Gain =1.1");
        EXPECT_EQ(l[10], separator);
    }
    // Without a measurement the list is empty, so a caller may ask before one is loaded.
    EXPECT_TRUE(InformationLines(nullptr).empty());
}

}  // namespace crmdataheadertest
