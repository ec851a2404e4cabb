// The raw, image, analog and ADC exports and the analog CSV import, on small
// measurements made in memory.
#include "export/DataCsvExport.h"
#include "export/SimpleExport.h"

#include "data/CanvasDataFixture.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>

using namespace exporting;
namespace fs = std::filesystem;

namespace {

// Builds a stored measurement whose pixels come from value(k, x, y). A negative k asks for the
// background, k from 0 up for that frame, so each lambda in these tests has to handle both. Some
// tests pass a null function because they don't look at pixel values.
std::unique_ptr<CRmData> Measurement(int w, int h, int frames, std::function<std::int16_t(int, int, int)> value)
{
    canvasdata::DataShape s;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.store = true;
    s.value = std::move(value);
    auto d = canvasdata::Make(s);
    d->m_title = "rec";
    return d;
}

// Reads the bytes after the first "from" as 16-bit words. An odd last byte is dropped by the
// division, and "from" must not exceed the size, since the unsigned subtraction would wrap to a
// huge count.
std::vector<std::int16_t> Words(const std::string& bytes, std::size_t from)
{
    std::vector<std::int16_t> w((bytes.size() - from) / 2);
    std::memcpy(w.data(), bytes.data() + from, w.size() * 2);  // the test machine is little endian
    return w;
}

// Fills the analog channels one after another, each holding frames * spf consecutive samples. The
// callback gets the channel counted from 1 and the sample counted from 0 over the whole recording.
// With 2 channels, 3 frames and 2 samples per frame, the first sample of channel 2 lands at index
// 6.
void AddAnalog(CRmData& d, int channels, int spf, std::function<std::int16_t(int, int)> sample)
{
    // The sample count follows the geometry, so the frame count has to be final before this call.
    const int frames = d.m_geometry.frameCount;
    d.m_analogLayout.channelCount = std::int16_t(channels);
    d.m_analogLayout.samplesPerFrame = std::int16_t(spf);
    d.m_analogLayout.frameCount = std::uint16_t(frames);
    d.m_analogData.resize(std::size_t(channels) * frames * spf);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames * spf; ++i)
            d.m_analogData[std::size_t(c * frames * spf + i)] = sample(c + 1, i);
}

}  // namespace

TEST(SimpleExport, BinaryHeaderSizeAndBlocks)
{
    testenv::TempDir dir;
    auto d = Measurement(120, 90, 10, [](int k, int x, int y) { return std::int16_t(k < 0 ? 1000 + x : k * 100 + y); });
    d->m_geometry.roiX = 5, d->m_geometry.roiY = 3, d->m_geometry.roiWidth = 100, d->m_geometry.roiHeight = 80;
    d->m_geometry.samplingTime = 0.5f;
    // Frames 0, 2, 4, 6 and 8 are picked; with the background in front that makes six blocks.
    d->m_info.startFrame = 0, d->m_info.endFrame = 9, d->m_info.movieStep = 2;
    SimpleExportOptions o;
    o.header = true;
    ASSERT_TRUE(ExportSimpleBinary(*d, (dir / "a.dhb").string(), o));
    const std::string bytes = testenv::ReadFile(dir / "a.dhb");
    // 16 header bytes plus 6 blocks of 100 x 80 two-byte values: 16 + 96000.
    ASSERT_EQ(bytes.size(), 96016u);
    const auto words = Words(bytes, 0);
    // The header is eight words: ROI width, ROI height, number of blocks including the background,
    // the interval in tenths of a millisecond (0.5 ms x step 2 x 10 = 10), then zeros.
    EXPECT_EQ(std::vector<std::int16_t>(words.begin(), words.begin() + 8),
              (std::vector<std::int16_t>{100, 80, 6, 10, 0, 0, 0, 0}));
    EXPECT_EQ(words[8], 1005);               // background ROI (0, 0) = full (5, 3)
    // Blocks 0 and 1 are the background and frame 0, so block 2 is frame 2. Its first ROI pixel is
    // at y = 3 and holds 2 * 100 + 3.
    EXPECT_EQ(words[8 + 8000 * 2], -(200 + 3));  // frame 2, "Real" off: the negated difference

    o.header = false;
    ASSERT_TRUE(ExportSimpleBinary(*d, (dir / "a.dnb").string(), o));
    // Without the header the file is the six blocks alone, 16 bytes shorter.
    EXPECT_EQ(fs::file_size(dir / "a.dnb"), 2u * 100 * 80 * 6);
}

TEST(SimpleExport, ValueRules)
{
    // The background is 3000 everywhere; frame 1 holds -7 and the other two frames 25, so rounding
    // can be checked on both signs.
    auto d = Measurement(4, 4, 3, [](int k, int, int) { return std::int16_t(k < 0 ? 3000 : (k == 1 ? -7 : 25)); });
    AddAnalog(*d, 2, 2, [](int c, int i) { return std::int16_t(c * 1000 + i); });
    SimpleExportOptions none;
    EXPECT_EQ(SimpleExportValue(*d, 0, 2, 2, none), -25);  // "Real" off, averaging 1
    d->m_info.real = 1;
    d->m_geometry.averaging = 2;
    // With "Real" on, the averaged difference is added to the background. -7 / 2 is cut towards
    // zero to -3; rounding down would give 2996.
    EXPECT_EQ(SimpleExportValue(*d, 1, 2, 2, none), 2997);  // 3000 + trunc(-3.5)

    SimpleExportOptions ch2;
    ch2.insertChannel2 = true;
    // The arguments are frame, column, row. Channel 2 replaces the pixel at column 0, row 1; frame
    // 2 starts at sample 2 * 2 = 4, hence 2000 + 4.
    EXPECT_EQ(SimpleExportValue(*d, 2, 0, 1, ch2), 2004);  // channel 2, first sample of frame 2
    // Column 0, row 0 is the place of channel 1. As that is not requested, the image value stays:
    // 3000 + trunc(25 / 2) = 3012.
    EXPECT_EQ(SimpleExportValue(*d, 2, 0, 0, ch2), 3012);              // channel 1 not asked for

    // A channel that does not exist leaves the image value.
    d->m_analogLayout.channelCount = 1;
    EXPECT_EQ(SimpleExportValue(*d, 2, 0, 1, ch2), 3012);
    SimpleExportOptions ch1;
    ch1.insertChannel1 = true;
    // Frame 1 starts at sample 2 of channel 1: 1000 + 2.
    EXPECT_EQ(SimpleExportValue(*d, 1, 0, 0, ch1), 1002);

    // The interval truncates: 0.333 ms x 10 = 3.33.
    d->m_geometry.samplingTime = 0.333f;
    d->m_info.movieStep = 1;
    EXPECT_EQ(SimpleExportInterval(*d), 3);
}

// Every written value follows SimpleExportValue: averagings that divide
// exactly, truncate, overflow 16 bits, divide by zero or are not a number,
// with and without "Real", on the int16 extremes; the text files print the
// same values, the raw CSV the stored ones.
TEST(SimpleExport, FilesHoldTheValueRuleForEveryAveraging)
{
    testenv::TempDir dir;
    const std::int16_t extremes[] = {-32768, 32767, 0, -1, 1, -7, 12345, -20001, 3};
    auto d = Measurement(4, 3, 3, [&](int k, int x, int y) {
        // k + 1 keeps the index from going negative for the background, where k is -1. The modulus
        // walks through all nine values, so the extremes turn up in the background as well as in
        // the frames.
        return extremes[std::size_t((k + 1) * 5 + x * 2 + y) % std::size(extremes)];
    });
    // The ROI drops the first of four columns, so a writer that mixed up ROI width and image width
    // would pick wrong pixels.
    d->m_geometry.roiX = 1, d->m_geometry.roiWidth = 3;
    d->m_info.startFrame = 0, d->m_info.endFrame = 2, d->m_info.movieStep = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float averaging : {1.0f, 2.0f, 3.0f, 0.5f, -2.0f, 1e-9f, 0.0f, nan})
        for (std::uint8_t real : {0, 1}) {
            // One measurement serves all sixteen rounds; averaging and "Real" change in place and
            // the files are overwritten each time.
            d->m_geometry.averaging = averaging;
            d->m_info.real = real;
            SCOPED_TRACE(testing::Message() << "averaging " << averaging << " real " << int(real));
            SimpleExportOptions o;
            ASSERT_TRUE(ExportSimpleBinary(*d, (dir / "a.dnb").string(), o));
            ASSERT_TRUE(ExportSimpleAscii(*d, (dir / "a.dna").string(), o));
            const auto words = Words(testenv::ReadFile(dir / "a.dnb"), 0);
            // Background plus three frames, each 3 x 3 ROI pixels.
            ASSERT_EQ(words.size(), 4u * 9);
            std::string text, raw;
            for (int k = -1; k < 3; ++k) {
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        // Index into the full picture: rows are 4 pixels apart although 3 are
                        // exported, and the 1 is roiX.
                        const std::size_t pixel = std::size_t(r) * 4 + 1 + std::size_t(c);
                        // The background block is written as stored; averaging and "Real" affect
                        // the frames alone.
                        const std::int16_t expected =
                            k < 0 ? d->m_background[pixel] : SimpleExportValue(*d, k, c, r, o);
                        EXPECT_EQ(words[std::size_t(k + 1) * 9 + std::size_t(r) * 3 + std::size_t(c)], expected);
                        text += std::to_string(expected) + ",";
                        // The raw text takes the stored sample, so it is the same for every
                        // averaging. One full frame is 4 * 3 = 12 pixels.
                        raw += std::to_string(k < 0 ? d->m_background[pixel] : d->m_frames[std::size_t(k) * 12 + pixel]) + ",";
                    }
                    text += "\r\n";
                    raw += "\r\n";
                }
                // Each block ends with an empty line, the last one included.
                text += "\r\n";
                raw += "\r\n";
            }
            EXPECT_EQ(testenv::ReadFile(dir / "a.dna"), text);
            ASSERT_TRUE(ExportSimpleCsv(*d, (dir / "a.csv").string()));
            EXPECT_EQ(testenv::ReadFile(dir / "a.csv"), raw);
        }
}

// Exports large enough to be made and written in several pieces of
// consecutive blocks (the last one shorter), by several threads: every block
// in its place, as the value rule gives it, for a frame range and with the
// analog samples inserted.
TEST(SimpleExport, LargeExportsHoldEveryBlockInItsPlace)
{
    testenv::TempDir dir;
    const int W = 101, H = 67, frames = 75;
    auto d = Measurement(W, H, frames, [](int k, int x, int y) {
        // Frame values stay within -19000 and 1000, so they fit 16 bits. Neighbouring frames
        // differ by the k terms, so blocks written in swapped order would be noticed.
        return std::int16_t(k < 0 ? 2000 + 3 * x - y : ((x * 37 + y * 11 + k * 7) % 2001) - 1000 - (k % 3) * 9000);
    });
    // The ROI starts at column 2, row 1 and ends short of the right and bottom edges (101 x 67),
    // so both offsets and the full row width matter.
    d->m_geometry.roiX = 2, d->m_geometry.roiY = 1, d->m_geometry.roiWidth = 97, d->m_geometry.roiHeight = 61;
    d->m_geometry.averaging = 3.0f;
    // 73 frames and the background make 74 blocks of 97 * 61 = 5917 values.
    d->m_info.startFrame = 1, d->m_info.endFrame = 73, d->m_info.movieStep = 1;
    AddAnalog(*d, 2, 4, [](int c, int i) { return std::int16_t(c * 1000 + i); });
    const int rw = 97, rh = 61;
    for (std::uint8_t real : {0, 1}) {
        d->m_info.real = real;
        SCOPED_TRACE(testing::Message() << "real " << int(real));
        SimpleExportOptions o;
        // The raw CSV export takes no options, so the inserted samples are expected in the binary
        // and ASCII files but not there.
        o.insertChannel1 = o.insertChannel2 = true;
        ASSERT_TRUE(ExportSimpleBinary(*d, (dir / "a.dnb").string(), o));
        ASSERT_TRUE(ExportSimpleAscii(*d, (dir / "a.dna").string(), o));
        ASSERT_TRUE(ExportSimpleCsv(*d, (dir / "a.csv").string()));
        std::vector<std::int16_t> words;
        std::string text, raw;
        // The range starts at frame 1, so k jumps from -1 to 1 and frame 0 must not appear in any
        // file.
        for (int k = -1; k <= 73; k = k < 0 ? 1 : k + 1)  // the background, then frames 1 to 73
            for (int r = 0; r < rh; ++r) {
                for (int c = 0; c < rw; ++c) {
                    const std::size_t pixel = std::size_t(r + 1) * W + 2 + std::size_t(c);
                    const std::int16_t v = k < 0 ? d->m_background[pixel] : SimpleExportValue(*d, k, c, r, o);
                    words.push_back(v);
                    text += std::to_string(v) + ",";
                    raw += std::to_string(k < 0 ? d->m_background[pixel]
                                                : d->m_frames[std::size_t(k) * W * H + pixel]) + ",";
                }
                text += "\r\n";
                raw += "\r\n";
                if (r == rh - 1)
                    text += "\r\n", raw += "\r\n";
            }
        // Compared as a plain truth value, so a mismatch reports "false" instead of printing
        // several hundred thousand values.
        EXPECT_TRUE(Words(testenv::ReadFile(dir / "a.dnb"), 0) == words);
        EXPECT_TRUE(testenv::ReadFile(dir / "a.dna") == text);
        EXPECT_TRUE(testenv::ReadFile(dir / "a.csv") == raw);
    }
}

TEST(SimpleExport, AsciiAndRawCsvText)
{
    testenv::TempDir dir;
    // Frame 1 holds 2 * (x - y). The ROI keeps two of the three columns, giving 0,2 in the first
    // row and -2,0 in the second.
    auto d = Measurement(3, 2, 2, [](int k, int x, int y) { return std::int16_t(k < 0 ? 10 * y + x : (k + 1) * (x - y)); });
    d->m_geometry.roiWidth = 2;
    d->m_info.startFrame = 1, d->m_info.endFrame = 1, d->m_info.movieStep = 1;
    SimpleExportOptions o;
    o.header = true;
    ASSERT_TRUE(ExportSimpleAscii(*d, (dir / "a.dha").string(), o));
    // The header line repeats the binary header's eight words, here with 2 blocks for the
    // background and frame 1, and is followed by an empty line. "Real" is off, so the frame
    // appears negated: 0,-2 and 2,0.
    EXPECT_EQ(testenv::ReadFile(dir / "a.dha"),
              "2,2,2,10,0,0,0,0,\r\n\r\n"
              "0,1,\r\n10,11,\r\n\r\n"
              "0,-2,\r\n2,0,\r\n\r\n");
    ASSERT_TRUE(ExportSimpleCsv(*d, (dir / "a.csv").string()));
    // The raw CSV has no header and keeps the stored signs.
    EXPECT_EQ(testenv::ReadFile(dir / "a.csv"), "0,1,\r\n10,11,\r\n\r\n0,2,\r\n-2,0,\r\n\r\n");
}

TEST(SimpleExport, UnwritableFileReportsItsPathAndLeavesNothing)
{
    msg::ScopedMessageCapture messages;
    auto d = Measurement(2, 2, 1, nullptr);
    const std::string path = "/nonexistent-folder/x.dhb";
    EXPECT_FALSE(ExportSimpleBinary(*d, path, {}));
    EXPECT_FALSE(ExportSimpleAscii(*d, "/nonexistent-folder/x.dha", {}));
    EXPECT_FALSE(ExportSimpleCsv(*d, "/nonexistent-folder/x.csv"));
    // Each failed export adds one message, in call order. The raw CSV shares the wording of the
    // ASCII export; the binary export has its own number.
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"Error[VIEW 0175]: Binary File Open Error :" + path,
                                        "Error[VIEW0176]: ASCII File Open Error :/nonexistent-folder/x.dha",
                                        "Error[VIEW0176]: ASCII File Open Error :/nonexistent-folder/x.csv"}));
}

TEST(ImageCsvExport, TablesAndRatios)
{
    testenv::TempDir dir;
    // Column 1 has a zero background, which brings out the division by zero: frame 0 holds 7 there
    // and frame 1 holds 0.
    auto d = Measurement(2, 1, 2, [](int k, int x, int) {
        if (k < 0)
            return std::int16_t(x == 0 ? 1000 : 0);
        return std::int16_t(x == 0 ? -50 : (k == 0 ? 7 : 0));
    });
    d->m_geometry.averaging = 3;
    d->m_geometry.valueScale = 4;
    ASSERT_TRUE(ExportImageCsv(*d, 1, (dir / "i.csv").string()));
    // The ratio is the negated value over averaging and background, in percent: 50 / 3 / 1000 *
    // 100 = 1.6667. The value scale is printed as the shift but does not enter it. 0 / 0 comes out
    // as nan.
    EXPECT_EQ(testenv::ReadFile(dir / "i.csv"),
              "rec, frm=1, average =3.00, shift=4\r\n"
              "background Image( raw values)\r\n1000,0\r\n"
              "Image Data(Differentials in Dif/Def mode. Raw values in FPN/CDS mode)\r\n-50,0\r\n"
              "[Image Data/Background image](%)\r\n1.6667,nan\r\n");
    ASSERT_TRUE(ExportImageCsv(*d, 0, (dir / "j.csv").string()));
    // In frame 0 the second pixel is -7 / 3 over a background of 0, hence -inf.
    EXPECT_NE(testenv::ReadFile(dir / "j.csv").find("1.6667,-inf\r\n"), std::string::npos);

    // Normalised data: every pixel over the background maximum.
    d->m_info.fmax = 1;
    ASSERT_TRUE(ExportImageCsv(*d, 0, (dir / "k.csv").string()));
    // The divisor is now 1000 for both pixels, so the second becomes -7 / 3 / 1000 * 100 = -0.2333
    // instead of infinite.
    EXPECT_NE(testenv::ReadFile(dir / "k.csv").find("1.6667,-0.2333\r\n"), std::string::npos);
}

TEST(AnalogCsv, ExportThenImportRestoresChannels)
{
    testenv::TempDir dir;
    auto d = Measurement(2, 2, 5, nullptr);
    d->m_geometry.samplingTime = 1.0f;
    d->m_info.t0Frame = 1;
    AddAnalog(*d, 3, 4, [](int c, int i) { return std::int16_t(c * 100 - i * 7); });
    const std::string path = (dir / "a.csv").string();
    ASSERT_TRUE(ExportAnalogWaveCsv(*d, path));
    const std::string text = testenv::ReadFile(path);
    // Cuts the text after the second line end. The count of 20 is 5 frames of 4 samples, taken per
    // channel.
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
              "rec, cnt =20, ave = 1.00\r\ntime ,ana1,ana2,ana3\r\n");
    // Time zero is the start of frame 1, which is sample 4. Sample 3 lies one step of 0.25 ms
    // before it, and channel 1 holds 100 - 3 * 7 = 79.
    EXPECT_NE(text.find("\r\n-0.250, 79, 179, 279\r\n"), std::string::npos);  // frame 0, sample 3

    auto copy = Measurement(2, 2, 5, nullptr);
    AnalogImportSettings s;
    // The time between two rows, not between frames; the import derives the 4 samples per frame
    // from it.
    s.samplingTime = 0.25f;
    s.rows = 20;
    s.channels = 3;
    // Row and column count from 1: row 3 skips the two heading lines and column 2 skips the time.
    s.startRow = 3;
    s.startColumn = 2;
    ASSERT_TRUE(ImportAnalogCsv(*copy, path, s));
    EXPECT_EQ(copy->m_analogLayout.samplesPerFrame, 4);
    EXPECT_EQ(copy->m_analogLayout.channelCount, 3);
    EXPECT_EQ(copy->m_analogLayout.frameCount, 5);
    EXPECT_EQ(copy->m_analogData, d->m_analogData);

    // Without channels nothing is written.
    auto bare = Measurement(2, 2, 5, nullptr);
    EXPECT_FALSE(ExportAnalogWaveCsv(*bare, (dir / "b.csv").string()));
    EXPECT_FALSE(fs::exists(dir / "b.csv"));
}

TEST(AnalogCsv, RowScanner)
{
    // Start columns count from 1. The scanner cuts fractions (12.7 gives 12) and returns 32-bit
    // values, so 40000 survives here and wraps only when the import stores it. "1,,,2" combines
    // two rules: the empty fields are passed over, then the last field also fills the third
    // channel.
    struct Case {
        const char* row;
        int startColumn, channels;
        bool ok;
        std::vector<std::int32_t> values;
    } cases[] = {
        {"1,2,3", 1, 3, true, {1, 2, 3}},
        {"1,,2,3", 1, 3, true, {1, 2, 3}},   // an empty field gives way to the next
        {"1,,,2", 1, 3, true, {1, 2, 2}},
        {"5,6", 1, 4, true, {5, 6, 6, 6}},    // the last field serves the rest
        {"1,2,", 1, 3, false, {}},            // ends with a comma before the channels are full
        {"0.5, 12.7,40000", 2, 2, true, {12, 40000}},
        {"t,abc,7,8", 2, 2, true, {7, 8}},     // text is dropped
        {"  -3x,4", 1, 2, true, {-3, 4}},
        {"", 1, 1, false, {}},
        {"1,abc", 1, 2, false, {}},          // a last text field leaves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<std::int32_t> v;
        EXPECT_EQ(ScanAnalogCsvRow(c.row, c.startColumn, c.channels, v), c.ok);
        // After a refused row the content of the vector is not part of the contract checked here.
        if (c.ok) {
            EXPECT_EQ(v, c.values);
        }
    }
}

TEST(AnalogCsv, ImportRules)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
    // Frame time over sample time, cut to a whole number: 1 / 0.3 gives 3. The result never drops
    // below 1, as the 2.5 case shows, where the quotient is 0.4.
    EXPECT_EQ(AnalogImportSamplesPerFrame(1.0f, 0.3f), 3);
    EXPECT_EQ(AnalogImportSamplesPerFrame(1.0f, 1.0f), 1);
    EXPECT_EQ(AnalogImportSamplesPerFrame(1.0f, 2.5f), 1);

    // One sample per frame; values wrap; missing rows stay 0; surplus ignored.
    testenv::WriteFile(dir / "a.csv", "h\r\nh\r\n40000\r\n2\r\n");
    auto d = Measurement(2, 2, 3, nullptr);
    AnalogImportSettings s;
    s.samplingTime = 1.0f;
    // Five rows are asked for, the file has two after its headings, and three frames at one sample
    // each take three values. So 40000 is stored as 40000 - 65536 = -25536 and the third value
    // stays 0.
    s.rows = 5;
    s.channels = 1;
    ASSERT_TRUE(ImportAnalogCsv(*d, (dir / "a.csv").string(), s));
    EXPECT_EQ(d->m_analogData, (std::vector<std::int16_t>{-25536, 2, 0}));

    // A format error keeps the channels as they were.
    testenv::WriteFile(dir / "b.csv", "h\r\nh\r\n1,\r\n");
    s.channels = 2;
    // The row "1," ends in a comma with the second of two channels still unfilled, which the row
    // scanner refuses.
    EXPECT_FALSE(ImportAnalogCsv(*d, (dir / "b.csv").string(), s));
    EXPECT_EQ(d->m_analogData.size(), 3u);
    EXPECT_FALSE(ImportAnalogCsv(*d, (dir / "missing.csv").string(), s));
    // Too many samples per frame to be held: no channels afterwards.
    s.samplingTime = 1e-6f;
    s.channels = 1;
    EXPECT_FALSE(ImportAnalogCsv(*d, (dir / "a.csv").string(), s));
    EXPECT_EQ(d->m_analogLayout.channelCount, 0);
    EXPECT_TRUE(d->m_analogData.empty());
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Error[RM 0371]: CSV Format Error",
                                                             "Error[RM 0370]: can not file open! + strFileName",
                                                             "Error[RM 0372]: Memory Error for Aux-Data"}));
}

TEST(AdcCsv, ColumnsAndRowsOfSarnexFrames)
{
    testenv::TempDir dir;
    // The value encodes its own place: 1104 is frame 1, column 16, row 4, so the exported numbers
    // show which pixels were read.
    auto d = Measurement(128, 100, 2, [](int k, int x, int y) { return std::int16_t(k < 0 ? 0 : 1000 * k + 100 * (x - 15) + y); });
    d->m_analogLayout.samplesPerFrame = 2;
    EXPECT_FALSE(HasAdcChannels(*d));  // not read from .rsh
    d->SetPath("/data/rec.rsh");
    ASSERT_TRUE(HasAdcChannels(*d));
    ASSERT_TRUE(ExportAdcWaveCsv(*d, (dir / "adc.csv").string()));
    const std::string text = testenv::ReadFile(dir / "adc.csv");
    EXPECT_NE(text.find("time ,ADC1,ADC2,ADC3,ADC4,ADC5,ADC6,ADC7,ADC8\r\n"), std::string::npos);
    // Frame 1, sample 1: rows 4..7 of column 16, then of column 18.
    EXPECT_NE(text.find("\r\n1.500, 1104, 1105, 1106, 1107, 1304, 1305, 1306, 1307\r\n"), std::string::npos);
    // At four rows per sample, 26 samples would need 104 rows, and the picture has 100.
    d->m_analogLayout.samplesPerFrame = 26;
    EXPECT_FALSE(HasAdcChannels(*d));
}
