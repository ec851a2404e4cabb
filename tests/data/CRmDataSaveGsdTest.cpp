// Saving measurements: the four writers of the .gsd/.gsh pair, the records
// as they are stored, the .gsh lines byte for byte, what a save changes in
// the measurement, and failed saves that leave the old files alone.
#include "data/CRmData.h"

#include "GsdFixture.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <functional>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace crmdatasavegsdtest {

namespace fs = std::filesystem;

namespace {

// The process id keeps test programs that run at the same time apart, the counter keeps the
// measurements of one program apart, as in qvtest_sv_4711_1 and qvtest_sv_4711_2. Several tests
// hold a source and its reloaded copy at once, so each of them needs a name of its own.
std::string UniqueName()
{
    static int counter = 0;
    return "qvtest_sv_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// A 128 x 100 measurement of `frames` frames whose pixel values tell frame,
// row and column: frame k (x, y) = k x 1000 + y x 10 + x (16-bit wrap),
// background (x, y) = -(y x 128 + x); one analog channel of 2 samples per
// frame: 10 f + s.
std::unique_ptr<CRmData> MakeMeasurement(int frames, int width = 128, int height = 100)
{
    // Tests compare GetPath() with this path to see whether a save made the measurement take over
    // the new file.
    auto d = std::make_unique<CRmData>("/recordings/src.tif");
    d->m_info.mappingName = UniqueName();
    RmGeometry& g = d->m_geometry;
    // The region starts as the whole image, and the original sizes equal the current ones. Tests
    // that need a cut region or stale original sizes change them after this call.
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(width);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(height);
    g.frameCount = g.origFrameCount = std::uint16_t(frames);
    g.valueScale = 1;
    g.averaging = 4;
    g.samplingTime = g.origSamplingTime = 0.5f;
    d->m_analogLayout.channelCount = 1;
    d->m_analogLayout.samplesPerFrame = 2;
    d->m_analogLayout.frameCount = std::uint16_t(frames);
    d->m_analogLayout.sourceColumn = 12;
    d->m_analogLayout.rowStride = 128;
    d->m_info.endFrame = std::uint16_t(frames - 1);
    // The allocation has to come before the loops below, which write through m_frames and
    // m_background. EXPECT is used because an ASSERT can't stand in a function that returns a
    // value.
    EXPECT_EQ(d->AllocateFrames(width, height, frames), 1);
    // Frame 2, row 3, column 4 holds 2034. From frame 33 on the values wrap: 33000 is stored as
    // -32536. Values repeat within a frame, since (10, 0) and (0, 1) both hold 10, so tests
    // compare whole sequences rather than single pixels.
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                d->m_frames[(std::size_t(k) * height + y) * width + x] =
                    std::int16_t(k * 1000 + y * 10 + x);
    // Negative values tell the background from frame 0, which is what comes next in the file. For
    // 128 x 100 the last one is -12799, so nothing wraps here.
    for (int i = 0; i < width * height; ++i) d->m_background[i] = std::int16_t(-i);
    // Three frames give 0, 1, 10, 11, 20, 21. The tens name the frame, so a save that starts at
    // the wrong frame shows in the analog part too.
    for (int f = 0; f < frames; ++f)
        for (int s = 0; s < 2; ++s) d->m_analogData.push_back(std::int16_t(10 * f + s));
    return d;
}

// One .gsd file taken apart by ReadGsd without the help of CRmData::Load, so that an error made
// alike in the writer and the reader can't hide.
struct GsdFile {
    std::string gshField;
    RmGeometry geometry;
    RmAnalogLayout analog;
    RmInfoBlock info;
    // Taken from the raw bytes and not from the unpacked info block, to show whether a pointer
    // value of the running program got into the file.
    std::uint32_t partnerSlot = 0;
    std::vector<std::int16_t> values;  // background, frames, analog
};

// The blocks lie one after another: 256 bytes of .gsh path, 72 of geometry, 20 of analog layout
// and 624 of info, which puts the first value at byte 972. A block size that changes moves all
// offsets after it.
GsdFile ReadGsd(const fs::path& path)
{
    const std::string s = testenv::ReadFile(path);
    const std::vector<std::uint8_t> b(s.begin(), s.end());
    GsdFile f;
    // A file that is too short fails the test here, and the early return then keeps the subspans
    // below inside the buffer. The caller gets a default GsdFile and goes on to its own
    // comparisons.
    EXPECT_GE(b.size(), 972u);
    if (b.size() < 972)
        return f;
    f.gshField = rec::GetChars(b, 0, 256);
    f.geometry = RmGeometry::Unpack(std::span(b).subspan(256, 72));
    f.analog = RmAnalogLayout::Unpack(std::span(b).subspan(328, 20));
    f.info = RmInfoBlock::Unpack(std::span(b).subspan(348, 624));
    f.partnerSlot = rec::Get<std::uint32_t>(b, 348 + 436);
    // The condition i + 1 < b.size() keeps the two-byte read inside the buffer; a single byte left
    // at the end isn't taken as a value.
    for (std::size_t i = 972; i + 1 < b.size(); i += 2)
        f.values.push_back(rec::Get<std::int16_t>(b, i));
    return f;
}

// The values a file of the region (rx, ry, rw, rh) of the measurement's
// frames first..first+n-1 must hold.
std::vector<std::int16_t> ExpectedValues(const CRmData& d, int rx, int ry, int rw, int rh,
                                         int first, int n, const std::int16_t* frames,
                                         int realWidth = -1)
{
    // Width and height are those of the image in memory, which serve as row and frame stride. They
    // stay the source's own even when the region or the file is smaller.
    const int W = d.m_geometry.width, H = d.m_geometry.height;
    if (realWidth < 0)
        realWidth = rw;
    std::vector<std::int16_t> v;
    auto image = [&](const std::int16_t* img) {
        for (int y = ry; y < ry + rh; ++y)
            for (int x = rx; x < rx + rw; ++x)
                v.push_back(x - rx < realWidth ? img[std::size_t(y) * W + x] : std::int16_t(0));
    };
    image(d.m_background);
    // The frames come in as a pointer so that the same code can build the expectation from the
    // processed frames or from the unprocessed copy. The background is taken from the measurement
    // in both cases.
    for (int k = first; k < first + n; ++k) image(frames + std::size_t(k) * W * H);
    // Analog samples lie channel by channel, so the stride between channels is the measurement's
    // full frame count and not the n frames asked for. With one channel of 2 samples, frame 100
    // starts at index 200, where MakeMeasurement put 1000.
    const int fa = d.m_analogLayout.frameCount;
    for (int c = 0; c < d.m_analogLayout.channelCount; ++c)
        for (int k = first; k < first + n; ++k)
            for (int s = 0; s < d.m_analogLayout.samplesPerFrame; ++s)
                v.push_back(
                    d.m_analogData[(std::size_t(c) * fa + k) * d.m_analogLayout.samplesPerFrame +
                                   s]);
    return v;
}

// Splits the header at CR LF and drops the line ends. Empty lines are kept, and a final CR LF adds
// no empty line after it. Text left without a line end fails the test and isn't returned.
std::vector<std::string> GshLines(const fs::path& p)
{
    const std::string s = testenv::ReadFile(p);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < s.size()) {
        const auto end = s.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(s.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The order in which a directory is read isn't specified, so the names are sorted to compare with
// a fixed list. Comparing the full list also shows temporary files left behind by a save.
std::vector<std::string> FilesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// GoogleTest builds a new fixture for each test, so tests can use the same file names in dir
// without meeting each other's files, and messages starts without those of earlier tests.
class SaveGsd : public ::testing::Test {
protected:
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
};

TEST_F(SaveGsd, StoresTheRegionAsTheWholeImage)
{
    auto d = MakeMeasurement(3);
    RmGeometry& g = d->m_geometry;
    // The region takes columns 20 to 119 of 128. The original width 128 and the original frame
    // count 7 differ on purpose from the 100 and 3 expected in the file, which shows that the save
    // sets them anew.
    g.roiX = 20, g.roiY = 0, g.roiWidth = 100, g.roiHeight = 100;
    g.origRoiWidth = 128, g.origFrameCount = 7;
    d->m_info.title = d->m_info.displayName = "old title";
    // Any non-null pointer will do here; the stored slot must be zero all the same, because an
    // address means nothing to the program that loads the file.
    d->m_info.mergePartner = d.get();
    // SaveGsd takes the path by reference and writes the path it used back into it, hence a named,
    // changeable string here and in the other calls.
    std::string path = (dir / "run1.gsd").string();

    ASSERT_EQ(d->SaveGsd(path, 1), 1);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(path, (dir / "run1.gsd").string());  // the full path
    const GsdFile f = ReadGsd(dir / "run1.gsd");
    EXPECT_EQ(f.gshField, (dir / "run1.gsh").string());
    EXPECT_EQ(f.geometry.width, 100);
    EXPECT_EQ(f.geometry.height, 100);
    EXPECT_EQ(f.geometry.roiX, 0);
    EXPECT_EQ(f.geometry.roiY, 0);
    EXPECT_EQ(f.geometry.roiWidth, 100);
    EXPECT_EQ(f.geometry.roiHeight, 100);
    EXPECT_EQ(f.geometry.origRoiWidth, 100);
    EXPECT_EQ(f.geometry.origRoiHeight, 100);
    EXPECT_EQ(f.geometry.frameCount, 3);
    EXPECT_EQ(f.geometry.origFrameCount, 3);
    EXPECT_FLOAT_EQ(f.geometry.averaging, 4);
    EXPECT_EQ(f.analog.sourceColumn, 0);
    EXPECT_EQ(f.analog.rowStride, 0);
    EXPECT_EQ(f.analog.channelCount, 1);
    EXPECT_EQ(f.info.title, "run1");
    EXPECT_EQ(f.info.displayName, "run1");
    EXPECT_EQ(f.info.mappingName, d->m_info.mappingName);
    EXPECT_EQ(f.partnerSlot, 0u);
    // The expectation is built after the save from the same arrays, so this also relies on SaveGsd
    // leaving the source image size as it was: the file is 100 wide, the rows in memory are still
    // 128 apart.
    EXPECT_EQ(f.values, ExpectedValues(*d, 20, 0, 100, 100, 0, 3, d->m_frames));

    // A new measurement takes the saved file; its dual mode ends.
    EXPECT_EQ(d->m_state, DATA_STATE_SAVED_GSD);
    EXPECT_EQ(d->GetPath(), path);
    EXPECT_EQ(d->m_extension, ".gsd");
    EXPECT_EQ(d->m_dualMode, 0);

    // The file loads again as the same region.
    CRmData back(path);
    back.m_info.mappingName = UniqueName();
    // Load reports success with 0, while the writers report it with 1.
    ASSERT_EQ(back.Load(0), 0);
    EXPECT_EQ(back.m_geometry, f.geometry);
    // Column 7 of the saved region is column 20 + 7 = 27 of the source, and the row stride goes
    // from 128 to 100. For frame 1, row 5 both sides hold 1077.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(back.m_frames[std::size_t(k) * 100 * 100 + 5 * 100 + 7],
                  d->m_frames[std::size_t(k) * 128 * 100 + 5 * 128 + 27]);
    EXPECT_EQ(back.m_analogData, d->m_analogData);
}

TEST_F(SaveGsd, GshLinesAreExactBytes)
{
    auto d = MakeMeasurement(3, 8, 6);
    d->m_geometry.acquisitionDate = "2020/04/16 10:11:12";
    d->m_info.comment = "hello";
    // The two entries cover both forms of a history line: HIST_DF_FMAX is written with its
    // parameter, HIST_INVERSE without one.
    for (auto [type, p1] : {std::pair{HIST_DF_FMAX, 10.f}, std::pair{HIST_INVERSE, 0.f}}) {
        auto e = std::make_unique<RmHistoryEntry>();
        e->type = type, e->param1 = p1;
        d->m_history.push_back(std::move(e));
    }
    std::string path = (dir / "hdr.gsd").string();
    ASSERT_EQ(d->SaveGsd(path, 1), 1);
    // The whole text is compared and not the split lines, so line ends, spaces, number formats and
    // spelling all count. The marker line closes the text because this measurement brings no
    // header to copy after it.
    const std::string expect =
        "Falvora Version 16.04.20\r\n"
        "DataName = " +
        path +
        "\r\n"
        "AcquisitionDate = 2020/04/16 10:11:12\r\n"
        "Data Size = (8,6)\r\n"
        "Frame Size = 3\r\n"
        "Sampling Time = 0.50msec\r\n"
        "Averaging = 4.00\r\n"
        "Cmt: hello\r\n"
        "--- Caluclation history ---\r\n"
        "dF/Fmax (prm=10.00)\r\n"
        "Inverse\r\n"
        "--- Original Header ---\r\n";
    EXPECT_EQ(testenv::ReadFile(dir / "hdr.gsh"), expect);
}

// Runs SaveGsd over pairs of state and dual mode. A mode other than 0 gives its own line followed
// by the adjustment lines; with mode 0 the adjustment lines appear for a derived measurement and
// are left out for a new one or one from a file.
TEST_F(SaveGsd, DualProcessingPartByStateAndMode)
{
    struct Case {
        std::int32_t state;
        std::int16_t dualMode;
        std::vector<std::string> part;  // lines between "Cmt:" and the header as first written
        std::int32_t stateAfter;
    };
    // The numbers are expected without trailing zeros, unlike the two fixed decimals of the
    // sampling time and averaging lines.
    const std::vector<std::string> adjust = {"Adjustment Pos =(1.5,-2)",
                                             "Adjustment Rotation =0.25", "Adjustment Gain =3"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), adjust.begin(), adjust.end());
        return head;
    };
    // The trailing space in "Dual Add " belongs to the line. After the save a new or derived
    // measurement counts as a saved .gsd, while one in DATA_STATE_FILE keeps its state.
    const Case cases[] = {
        {DATA_STATE_DERIVED, 0, adjust, DATA_STATE_SAVED_GSD},
        {DATA_STATE_NEW, 1, with({"Dual Add "}), DATA_STATE_SAVED_GSD},
        {DATA_STATE_DERIVED, 2, with({"Dual Division(Intensity)"}), DATA_STATE_SAVED_GSD},
        {DATA_STATE_NEW, 3, with({"Dual Division(%)"}), DATA_STATE_SAVED_GSD},
        {DATA_STATE_NEW, 0, {}, DATA_STATE_SAVED_GSD},
        {DATA_STATE_FILE, 0, {}, DATA_STATE_FILE},
        {DATA_STATE_FILE, 2, with({"Dual Division(Intensity)"}), DATA_STATE_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.dualMode);
        auto d = MakeMeasurement(2, 4, 3);
        d->m_state = c.state;
        d->m_extension = ".tif";
        d->m_dualMode = c.dualMode;
        d->m_dualAdjX = 1.5, d->m_dualAdjY = -2, d->m_dualRotation = 0.25, d->m_dualGain = 3;
        std::string path = (dir / "dual.gsd").string();
        ASSERT_EQ(d->SaveGsd(path, 1), 1);
        auto lines = GshLines(dir / "dual.gsh");
        // Seven lines come first: version, DataName, Data Size, Frame Size, Sampling Time,
        // Averaging and Cmt. No date is set, so there is no date line. With the closing marker
        // that makes at least 8; fewer would put the start of the range below past its end.
        ASSERT_GE(lines.size(), 8u);
        const std::vector<std::string> part(lines.begin() + 7, lines.end() - 1);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(d->m_state, c.stateAfter);
        // The dual mode ends in all cases, also for a measurement that keeps its file and state.
        EXPECT_EQ(d->m_dualMode, 0);
        if (c.state == DATA_STATE_FILE) {
            // A measurement of an original recording keeps its file.
            EXPECT_EQ(d->GetPath(), "/recordings/src.tif");
            EXPECT_EQ(d->m_extension, ".tif");
        }
    }
}

TEST_F(SaveGsd, FrameRangeWritesTheDisplayedFramesOnly)
{
    auto d = MakeMeasurement(300, 6, 4);
    d->m_info.startFrame = 100;
    d->m_info.endFrame = 199;
    // Cursors inside the range move with it, 150 to 50, 199 to 99 and 100 to 0. Those outside, 50
    // before it and 250 after it, go to frame 1, and -1 stays -1.
    d->m_info.frameCursors = {150, 50, -1, 199, 100, 250, -1, -1};
    d->m_geometry.acquisitionDate = "2020/04/16";
    auto e = std::make_unique<RmHistoryEntry>();
    e->type = HIST_INVERSE;
    d->m_history.push_back(std::move(e));
    // SaveGsd would write dual lines for this state and mode. They are set to show that the frame
    // range writer leaves them out, just as it leaves out the date line although a date is set.
    d->m_state = DATA_STATE_DERIVED;
    d->m_dualMode = 1;
    // The stored block has renumbered frames and cursors. Comparing with this copy after the save
    // shows that the renumbering didn't reach the live measurement.
    const RmInfoBlock before = d->m_info;

    ASSERT_EQ(d->SaveGsdFrameRange((dir / "range.gsd").string()), 1);
    const GsdFile f = ReadGsd(dir / "range.gsd");
    EXPECT_EQ(f.geometry.frameCount, 100);
    EXPECT_EQ(f.geometry.origFrameCount, 100);
    EXPECT_EQ(f.analog.frameCount, 100);
    EXPECT_EQ(f.info.startFrame, 0);
    EXPECT_EQ(f.info.endFrame, 99);
    EXPECT_EQ(f.info.frameCursors, (std::array<std::int32_t, 8>{50, 1, -1, 99, 0, 1, -1, -1}));
    EXPECT_EQ(f.values, ExpectedValues(*d, 0, 0, 6, 4, 100, 100, d->m_frames));
    // Lines 1, 2, 4 to 8, 10, 11.
    const auto lines = GshLines(dir / "range.gsh");
    // A comment that was not set gives "Cmt:" with two spaces, where "hello" follows after one.
    const std::vector<std::string> expect = {"Falvora Version 16.04.20",
                                             "DataName = " + (dir / "range.gsd").string(),
                                             "Data Size = (6,4)",
                                             "Frame Size = 100",
                                             "Sampling Time = 0.50msec",
                                             "Averaging = 4.00",
                                             "Cmt:  ",
                                             "--- Caluclation history ---",
                                             "Inverse",
                                             "--- Original Header ---"};
    EXPECT_EQ(lines, expect);
    // Nothing changes in the measurement.
    EXPECT_EQ(d->m_info, before);
    EXPECT_EQ(d->m_state, DATA_STATE_DERIVED);
    EXPECT_EQ(d->m_dualMode, 1);
    EXPECT_EQ(d->GetPath(), "/recordings/src.tif");
}

// The end frame 40 is held to 9, the last of 10 frames, which leaves frames 8 and 9. A start of 12
// lies behind the data, so there is nothing to write: the result is 0 and no file appears.
TEST_F(SaveGsd, FrameRangeBeyondTheDataIsHeldToTheLastFrame)
{
    auto d = MakeMeasurement(10, 3, 2);
    d->m_info.startFrame = 8;
    d->m_info.endFrame = 40;
    ASSERT_EQ(d->SaveGsdFrameRange((dir / "tail.gsd").string()), 1);
    EXPECT_EQ(ReadGsd(dir / "tail.gsd").geometry.frameCount, 2);
    d->m_info.startFrame = 12;
    EXPECT_EQ(d->SaveGsdFrameRange((dir / "none.gsd").string()), 0);
    EXPECT_FALSE(fs::exists(dir / "none.gsd"));
}

TEST_F(SaveGsd, OriginalCopyWritesTheUnprocessedFrames)
{
    auto d = MakeMeasurement(4, 5, 3);
    d->m_originalFrames.assign(d->m_frames, d->m_frames + 5 * 3 * 4);
    // The copy has to be taken before this loop. With the processed frames all zero, a writer that
    // took m_frames instead of the copy would give plainly different values.
    for (int i = 0; i < 5 * 3 * 4; ++i) d->m_frames[i] = 0;  // processed since
    d->m_geometry.acquisitionDate = "2020/04/16";
    auto e = std::make_unique<RmHistoryEntry>();
    e->type = HIST_INVERSE;
    d->m_history.push_back(std::move(e));
    d->m_state = DATA_STATE_DERIVED;

    ASSERT_EQ(d->SaveOriginalGsd((dir / "orig.gsd").string()), 1);
    const GsdFile f = ReadGsd(dir / "orig.gsd");
    EXPECT_EQ(f.values, ExpectedValues(*d, 0, 0, 5, 3, 0, 4, d->m_originalFrames.data()));
    // Lines 1 to 8 and 11: no dual part, no history.
    const auto lines = GshLines(dir / "orig.gsh");
    // The date line is there, unlike in the frame range header. The inverse entry and the derived
    // state leave no trace, since the frames in this file went through no processing.
    const std::vector<std::string> expect = {"Falvora Version 16.04.20",
                                             "DataName = " + (dir / "orig.gsd").string(),
                                             "AcquisitionDate = 2020/04/16",
                                             "Data Size = (5,3)",
                                             "Frame Size = 4",
                                             "Sampling Time = 0.50msec",
                                             "Averaging = 4.00",
                                             "Cmt:  ",
                                             "--- Original Header ---"};
    EXPECT_EQ(lines, expect);
    EXPECT_EQ(d->m_state, DATA_STATE_DERIVED);

    // Without an original copy there is nothing to write.
    d->m_originalFrames.clear();
    EXPECT_EQ(d->SaveOriginalGsd((dir / "none.gsd").string()), 0);
    EXPECT_FALSE(fs::exists(dir / "none.gsd"));
}

// The padded writer takes the real columns of the region and fills each image row with zeros up to
// the padded width, so a row of 6 real and 8 padded columns ends in 2 zeros.
TEST_F(SaveGsd, PaddedRowsEndInZeros)
{
    struct Case {
        int width, roiX, realWidth, paddedWidth;
    };
    // The padding may reach past the right edge of the image.
    for (const Case c : {Case{10, 1, 6, 8}, Case{7, 0, 7, 8}, Case{7, 3, 4, 4}}) {
        // The first case has image data in columns 7 and 8, which must still be stored as zeros.
        // In the second, the padding column 7 lies past the last image column 6. The third has
        // equal widths and needs no padding, with a region that ends at the image edge.
        SCOPED_TRACE(c.width);
        auto d = MakeMeasurement(3, c.width, 5);
        d->m_geometry.roiX = std::int16_t(c.roiX);
        d->m_geometry.roiWidth = std::int16_t(c.paddedWidth);  // as the caller sets it
        ASSERT_EQ(d->SaveGsdPadded((dir / "pad.gsd").string(), c.realWidth, c.paddedWidth), 1);
        const GsdFile f = ReadGsd(dir / "pad.gsd");
        EXPECT_EQ(f.geometry.width, c.paddedWidth);
        // The expected rows take only the real columns of the image.
        d->m_geometry.roiWidth = std::int16_t(c.realWidth);
        std::vector<std::int16_t> real =
            ExpectedValues(*d, c.roiX, 0, c.realWidth, 5, 0, 3, d->m_frames);
        std::vector<std::int16_t> padded;
        // The four images are the background and 3 frames. In the first case they take 4 x 6 x 5 =
        // 120 of the 126 values, and the 6 left over are the analog samples, 2 for each frame.
        const std::size_t images = 4, analog = real.size() - images * c.realWidth * 5;
        for (std::size_t row = 0; row < images * 5; ++row) {
            padded.insert(padded.end(), real.begin() + row * c.realWidth,
                          real.begin() + (row + 1) * c.realWidth);
            padded.insert(padded.end(), std::size_t(c.paddedWidth - c.realWidth), 0);
        }
        // Padding belongs to image rows; the analog samples follow without any zeros between them.
        padded.insert(padded.end(), real.end() - analog, real.end());
        EXPECT_EQ(f.values, padded);
        const auto lines = GshLines(dir / "pad.gsh");
        // With no date set the size is the third line, and it must give the padded width so that
        // it agrees with the stored geometry.
        EXPECT_EQ(lines[2], "Data Size = (" + std::to_string(c.paddedWidth) + ",5)");
    }
}

TEST_F(SaveGsd, CompanionLiesBesideTheFileWhateverTheFolderIsCalled)
{
    // The folder name contains "gsd" itself. A companion path made by replacing the first "gsd" in
    // the full path would point into another folder.
    fs::create_directories(dir / "gsd.files");
    auto d = MakeMeasurement(2, 3, 2);
    std::string path = (dir / "gsd.files" / "run1.gsd").string();
    ASSERT_EQ(d->SaveGsd(path, 1), 1);
    EXPECT_EQ(FilesIn(dir / "gsd.files"), (std::vector<std::string>{"run1.gsd", "run1.gsh"}));
    EXPECT_EQ(ReadGsd(path).info.title, "run1");

    // Windows separators in the path the user gave.
    std::string windows = (dir / "gsd.files" / "run2.GSD").string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    ASSERT_EQ(d->SaveGsd(windows, 1), 1);
    EXPECT_TRUE(fs::exists(dir / "gsd.files" / "run2.GSD"));
    EXPECT_TRUE(fs::exists(dir / "gsd.files" / "run2.gsh"));
    EXPECT_EQ(windows, (dir / "gsd.files" / "run2.GSD").string());
}

// Each of the four writers is made to fail in two ways: the folder doesn't exist, so the data file
// can't be opened, or the data file could be written but the header can't. Both must return 0 and
// report one message.
TEST_F(SaveGsd, FailedSaveLeavesTheOldFilesAndNoPartialFile)
{
    struct Case {
        const char* what;
        int writer;       // 0 SaveGsd, 1 original, 2 frame range, 3 padded
        bool gshBlocked;  // else the folder is missing
        std::string message;
    };
    // The texts are compared character for character, and the writers differ in number, letter
    // case and colon, so they can't be merged into one pattern. The path is appended below.
    const Case cases[] = {
        {"SaveGsd, no folder", 0, false, "Error[RM 0330]: File Open Error :"},
        {"SaveGsd, .gsh blocked", 0, true, "Error[Rm 0331]: Header File Open Error :"},
        {"original, no folder", 1, false, "Error[RM 0330]: File Open Error :"},
        {"original, .gsh blocked", 1, true, "Error[Rm 0331]: Header File Open Error :"},
        {"range, no folder", 2, false, "Error[RM 0335]: File Open Error :"},
        {"range, .gsh blocked", 2, true, "Error[RM 0336]: Header File Open Error :"},
        {"padded, no folder", 3, false, "Error[RM 0322] File Open Error :"},
        {"padded, .gsh blocked", 3, true, "Error[RM 0334]: Header File Open Error :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        testenv::TempDir folder;
        const fs::path base = c.gshBlocked ? folder.Path() : folder / "missing";
        const fs::path gsd = base / "keep.gsd", gsh = base / "keep.gsh";
        if (c.gshBlocked) {
            testenv::WriteFile(gsd, "old gsd");
            // A directory of that name makes opening the .gsh as a file fail, while the .gsd
            // beside it stays writable. A writer that replaced the .gsd before it had its header
            // would lose "old gsd" here.
            fs::create_directories(gsh);  // a folder where the .gsh must go
        }
        auto d = MakeMeasurement(2, 4, 3);
        // Without this copy SaveOriginalGsd would return 0 for having nothing to write, and its
        // file errors would not be reached.
        d->m_originalFrames.assign(d->m_frames, d->m_frames + 4 * 3 * 2);
        std::string path = gsd.string();
        std::int32_t r = 0;
        switch (c.writer) {
            case 0:
                r = d->SaveGsd(path, 1);
                break;
            case 1:
                r = d->SaveOriginalGsd(path);
                break;
            case 2:
                r = d->SaveGsdFrameRange(path);
                break;
            case 3:
                r = d->SaveGsdPadded(path, 4, 4);
                break;
        }
        EXPECT_EQ(r, 0);
        // The message names the file that couldn't be opened: the .gsh for a header error,
        // otherwise the .gsd.
        const std::string target = c.gshBlocked && c.message.find("Header") != std::string::npos
                                       ? gsh.string()
                                       : gsd.string();
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message + target});
        if (c.gshBlocked) {
            EXPECT_EQ(testenv::ReadFile(gsd), "old gsd");
            // The list holds the two names put there by the test, so a temporary file left after
            // the failure would show up.
            EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"keep.gsd", "keep.gsh"}));
        } else {
            // A writer must not create the missing folder on its own.
            EXPECT_FALSE(fs::exists(base));
        }
        // On success SaveGsd changes the path, the state and the caller's string, so these must be
        // untouched when it fails.
        if (c.writer == 0) {  // the measurement is unchanged
            EXPECT_EQ(path, gsd.string());
            EXPECT_EQ(d->m_state, DATA_STATE_NEW);
            EXPECT_EQ(d->GetPath(), "/recordings/src.tif");
        }
    }
}

// The second argument of SaveGsd decides whether a failure is reported. This is the same missing
// folder that gives a message with 1; with 0 the result is still 0 but nothing is shown.
TEST_F(SaveGsd, ShowsMessagesOnlyWhenAsked)
{
    auto d = MakeMeasurement(2, 4, 3);
    std::string path = (dir / "missing" / "a.gsd").string();
    EXPECT_EQ(d->SaveGsd(path, 0), 0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SaveGsd, SavingOverItsOwnFileKeepsItReadable)
{
    auto d = MakeMeasurement(3, 5, 4);
    std::string path = (dir / "self.gsd").string();
    ASSERT_EQ(d->SaveGsd(path, 1), 1);
    CRmData again(path);
    again.m_info.mappingName = UniqueName();
    ASSERT_EQ(again.Load(0), 0);
    // The first pixel was 0 in the file, so 1234 in the third measurement proves that it reads the
    // second save and not what the first one left.
    again.m_frames[0] = 1234;
    // A separate string, because SaveGsd may change its argument while path is still needed to
    // open the file again.
    std::string same = path;
    ASSERT_EQ(again.SaveGsd(same, 1), 1);
    CRmData third(path);
    third.m_info.mappingName = UniqueName();
    ASSERT_EQ(third.Load(0), 0);
    EXPECT_EQ(third.m_frames[0], 1234);
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"self.gsd", "self.gsh"}));
}

TEST_F(SaveGsd, SavedGsdCopiesTheEarlierOriginalHeaderOnce)
{
    // The first save's .gsh carries a header of the recording; saving the
    // loaded .gsd again copies it from its marker on.
    auto d = MakeMeasurement(2, 4, 3);
    std::string first = (dir / "first.gsd").string();
    ASSERT_EQ(d->SaveGsd(first, 1), 1);
    std::vector<std::string> firstLines = GshLines(dir / "first.gsh");
    // The marker is the last line of the first header, so a line added here stands in the original
    // header part.
    firstLines.push_back("Camera = HX02");
    std::string body;
    // GshLines removed the line ends, and they have to be put back for the file to be in the form
    // the writers give it.
    for (const auto& l : firstLines) body += l + "\r\n";
    testenv::WriteFile(dir / "first.gsh", body);

    CRmData loaded(first);
    loaded.m_info.mappingName = UniqueName();
    ASSERT_EQ(loaded.Load(0), 0);
    std::string second = (dir / "second.gsd").string();
    ASSERT_EQ(loaded.SaveGsd(second, 1), 1);
    const auto lines = GshLines(dir / "second.gsh");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "--- Original Header ---");
    EXPECT_EQ(lines.back(), "Camera = HX02");
    // The copied part brings its own marker along, so the writer must not put another one before
    // it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "--- Original Header ---"), 1);
}

// Saves with each writer and loads the result through CRmData::Load, which checks that both sides
// agree on the format. The table gives the frames expected back and whether they come from the
// unprocessed copy.
TEST_F(SaveGsd, EveryWriterRoundTripsThroughTheReader)
{
    struct Case {
        const char* what;
        std::function<std::int32_t(CRmData&, const std::string&)> save;
        int first, count;  // frames expected back
        bool original;
    };
    const Case cases[] = {
        {"SaveGsd",
         [](CRmData& d, const std::string& p) {
             std::string q = p;
             return d.SaveGsd(q, 1);
         },
         0, 6, false},
        {"SaveOriginalGsd", [](CRmData& d, const std::string& p) { return d.SaveOriginalGsd(p); },
         0, 6, true},
        {"SaveGsdFrameRange",
         [](CRmData& d, const std::string& p) {
             // Frames 2 to 4 are both ends included, hence the count of 3 in the table.
             d.m_info.startFrame = 2;
             d.m_info.endFrame = 4;
             return d.SaveGsdFrameRange(p);
         },
         2, 3, false},
        {"SaveGsdPadded", [](CRmData& d, const std::string& p) { return d.SaveGsdPadded(p, 8, 8); },
         0, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = MakeMeasurement(6, 8, 5);
        // The region takes rows 1 to 3 of 5, so the files must be 3 rows high and the comparison
        // below runs y from 1 to 3.
        d->m_geometry.roiX = 0, d->m_geometry.roiY = 1, d->m_geometry.roiHeight = 3;
        d->m_info.comment = "round trip";
        d->m_originalFrames.assign(d->m_frames, d->m_frames + 8 * 5 * 6);
        // The shift by 7 makes the two frame sets differ at each pixel, so a writer that takes the
        // wrong one fails.
        for (auto& v : d->m_originalFrames) v = std::int16_t(v + 7);
        // All writers use the same name, so from the second on they also replace an existing pair.
        const std::string path = (dir / "trip.gsd").string();
        ASSERT_EQ(c.save(*d, path), 1);

        CRmData back(path);
        back.m_info.mappingName = UniqueName();
        ASSERT_EQ(back.Load(0), 0);
        EXPECT_EQ(back.m_geometry.width, 8);
        EXPECT_EQ(back.m_geometry.height, 3);
        EXPECT_EQ(back.m_geometry.frameCount, c.count);
        EXPECT_EQ(back.m_info.title, "trip");
        EXPECT_EQ(back.m_info.comment, "round trip");
        const std::int16_t* src = c.original ? d->m_originalFrames.data() : d->m_frames;
        std::vector<std::int16_t> got(back.m_frames, back.m_frames + 8 * 3 * c.count);
        std::vector<std::int16_t> expect;
        for (int k = c.first; k < c.first + c.count; ++k)
            for (int y = 1; y < 4; ++y)
                for (int x = 0; x < 8; ++x) expect.push_back(src[(std::size_t(k) * 5 + y) * 8 + x]);
        EXPECT_EQ(got, expect);
        // One channel with 2 samples per frame: for the frame range this takes indexes 4 to 9,
        // which hold 20, 21, 30, 31, 40 and 41.
        std::vector<std::int16_t> analogExpect(d->m_analogData.begin() + 2 * c.first,
                                               d->m_analogData.begin() + 2 * (c.first + c.count));
        EXPECT_EQ(back.m_analogData, analogExpect);
    }
}

// Every writer writes the pair its name gives: a name that does not end in
// ".gsd" gets it appended (never cut at an earlier dot), the .gsh lies
// beside its own .gsd, and a pair already in the folder under a shorter
// name stays as it was.
TEST_F(SaveGsd, EveryWriterWritesOnlyThePairItsNameGives)
{
    using Save = std::function<std::int32_t(CRmData&, const std::string&)>;
    const std::pair<const char*, Save> writers[] = {
        {"SaveGsd", [](CRmData& d, const std::string& p) { std::string q = p; return d.SaveGsd(q, 1); }},
        {"SaveOriginalGsd", [](CRmData& d, const std::string& p) { return d.SaveOriginalGsd(p); }},
        {"SaveGsdFrameRange", [](CRmData& d, const std::string& p) { return d.SaveGsdFrameRange(p); }},
        {"SaveGsdPadded", [](CRmData& d, const std::string& p) { return d.SaveGsdPadded(p, 4, 4); }},
    };
    // The name as typed and the stem both files must share. ".gsd" is recognised in either case
    // and replaced for the header; any other ending stays part of the stem, so "a.gsh" gives
    // a.gsh.gsd and a.gsh.gsh.
    const std::pair<const char*, const char*> names[] = {
        {"a", "a"}, {"a.gsd", "a"}, {"a.GSD", "a"}, {"a.run2", "a.run2"}, {"a.b.c", "a.b.c"}, {"a.gsh", "a.gsh"},
    };
    int n = 0;
    for (const auto& [what, save] : writers) {
        for (const auto& [typed, stem] : names) {
            SCOPED_TRACE(std::string(what) + " " + typed);
            // A new folder for each writer and name, 24 in all, so what one save wrote can't be
            // taken for the work of another.
            const fs::path in = dir / std::to_string(++n);
            fs::create_directories(in);
            // A pair of another measurement already there.
            for (const char* other : {"a.gsd", "a.gsh", "a.b.gsh", "a.run2", "a.b.c"})
                if (std::string(other) != typed)
                    testenv::WriteFile(in / other, std::string("keep ") + other);
            auto d = MakeMeasurement(3, 4, 2);
            d->m_originalFrames.assign(d->m_frames, d->m_frames + 4 * 2 * 3);
            const bool upper = std::string(typed) == "a.GSD";
            const std::string data = std::string(upper ? "a.GSD" : std::string(stem) + ".gsd");
            const std::string header = std::string(stem) + ".gsh";
            ASSERT_EQ(save(*d, (in / typed).string()), 1);
            // The pair itself may be new or overwritten. Any other file must hold its "keep" text,
            // which also catches a stray file made by the save. The a.b.gsh put there would be hit
            // if "a.b.c" were cut at its last dot.
            for (const auto& e : fs::directory_iterator(in)) {
                const std::string name = e.path().filename().string();
                if (name == data || name == header)
                    continue;
                EXPECT_EQ(testenv::ReadFile(e.path()), "keep " + name) << name << " changed";
            }
            EXPECT_TRUE(fs::exists(in / data));
            ASSERT_TRUE(fs::exists(in / header));
            // The data file names its own header, and opens again with it.
            EXPECT_EQ(ReadGsd(in / data).gshField, (in / header).string());
            EXPECT_EQ(GshLines(in / header).at(1), "DataName = " + (in / data).string());
            CRmData back((in / data).string());
            back.m_info.mappingName = UniqueName();
            ASSERT_EQ(back.Load(0), 0);
            std::vector<std::string> text;
            // GetHeaderText finds the header from the path of the loaded file and must give the
            // same lines as reading the .gsh directly.
            ASSERT_EQ(back.GetHeaderText(text), 1);
            EXPECT_EQ(text, GshLines(in / header));
        }
    }
}

// The header a save copies beside the unprocessed copy is the text header
// beside the data file, never the data file itself.
TEST_F(SaveGsd, TheOriginalHeaderIsNeverADataFile)
{
    auto d = MakeMeasurement(3, 4, 2);
    // The length is given because the content has zero bytes, where a string built from the bare
    // literal would end.
    testenv::WriteFile(dir / "recA.v3", std::string("\x01\x00\x02\x00binary", 10));
    // The path doesn't end in ".gsd" although the extension and state say so. The header name must
    // then come from appending ".gsh" to the full name, giving recA.v3.gsh; cutting at the dot
    // would give recA.gsh.
    d->SetPath((dir / "recA.v3").string());
    d->m_extension = ".gsd";
    d->m_state = DATA_STATE_SAVED_GSD;
    std::vector<std::string> lines;
    // With no header there the result is 0 and the list holds a line naming the file looked for,
    // not the bytes of the data file.
    EXPECT_EQ(d->GetHeaderText(lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"File Not Found : " + (dir / "recA.v3.gsh").string()});
    testenv::WriteFile(dir / "recA.v3.gsh", "Falvora Version 16.04.20\r\nCamera = HX02\r\n");
    ASSERT_EQ(d->GetHeaderText(lines), 1);
    // The list still held the line of the failed call, so getting just these two shows that
    // GetHeaderText replaces the old content and doesn't add to it.
    EXPECT_EQ(lines, (std::vector<std::string>{"Falvora Version 16.04.20", "Camera = HX02"}));
}

}  // namespace crmdatasavegsdtest
