// The canvas file: header rules, the measurement block and its tail, the
// read-back of a written canvas, and the refusal of damaged files.
#include "view/CanvasFile.h"

#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/CanvasBlock.h"
#include "data/HistoryReplayHook.h"
#include "platform/ByteRecord.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace cb = canvasblock;
using view::CanvasSettings;

// The first measurement block starts right after the header, so each block offset below is built
// on this constant. The header's own fields are read by plain offsets from 0.
constexpr std::size_t kHeader = view::CanvasFileHeader::kSize;
// Offsets of the first block's fields within a file.
constexpr std::size_t Block(std::size_t offset)
{
    return kHeader + offset;
}
// The info record lies inside the block, at cb::kInfo, so Info(432) is the same byte as
// Block(cb::kInfo + 432). Like Block, this reaches the first measurement only.
constexpr std::size_t Info(std::size_t offset)
{
    return kHeader + cb::kInfo + offset;
}

// The process id keeps test programs that run at the same time apart, and the counter keeps the
// calls within one program apart. The counter is shared by all values of `what`: a call with "src"
// and then one with "x" end in "src1" and "x2".
std::string UniqueName(const std::string& what)
{
    static int counter = 0;
    return "qvtest_rmg_" + std::to_string(::getpid()) + "_" + what + std::to_string(++counter);
}

// A w x h x n recording saved as .gsd whose frame k holds 10 k + x + y.
fs::path WriteRecording(const fs::path& path, int w, int h, int n, float averaging = 1)
{
    CRmData d(path.string());
    // The name is set before the frames are allocated; OpenInto likewise sets it before Load.
    d.m_info.mappingName = UniqueName("src");
    EXPECT_EQ(d.AllocateFrames(w, h, n), 1);
    RmGeometry& g = d.m_geometry;
    // Full, region and original sizes are made equal, so the region of interest covers the whole
    // image and map sizes can be counted as w x h.
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(w);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(h);
    g.frameCount = g.origFrameCount = std::uint16_t(n);
    g.valueScale = 1;
    g.averaging = averaging;
    g.samplingTime = g.origSamplingTime = 1;
    // The end frame is an inclusive index: 20 frames give 19.
    d.m_info.endFrame = std::uint16_t(n - 1);
    // Frames lie one after another, row by row. With w = 6 and h = 4, pixel (3, 1) of frame 2 is
    // at (2 * 4 + 1) * 6 + 3 = 57 and holds 20 + 3 + 1 = 24.
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d.m_frames[(k * h + y) * w + x] = std::int16_t(10 * k + x + y);
    std::string p = path.string();
    EXPECT_EQ(d.SaveGsd(p, 1), 1);
    return path;
}

// An older HX02 file (.dmm) of w x h images: the background (its first 154
// bytes the header: image count, sampling time in 0.01 ms, averaging, size)
// and n frames.
fs::path WriteDmm(const fs::path& path, int w, int h, int n, std::int16_t averages,
                  std::int16_t sampling)
{
    // Two bytes a pixel, and one image more than n for the background: 16 x 8 with 4 frames takes
    // 16 * 8 * 5 * 2 = 1280 bytes.
    std::vector<std::uint8_t> bytes(std::size_t(w) * std::size_t(h) * std::size_t(n + 1) * 2, 0);
    // Only every second byte is filled, so the bytes between stay 0 and the filled ones stay
    // within 0 to 96. Starting at 154 leaves the header bytes for the fields put below.
    for (std::size_t i = 154; i < bytes.size(); i += 2) bytes[i] = std::uint8_t(i % 97);
    const std::span<std::uint8_t> b(bytes);
    // The stored count includes the background image, so 4 frames are written as 5.
    rec::Put<std::int16_t>(b, 2, std::int16_t(n + 1));
    rec::Put<std::int16_t>(b, 12, sampling);
    rec::Put<std::int16_t>(b, 26, averages);
    rec::Put<std::int16_t>(b, 128, std::int16_t(w));
    rec::Put<std::int16_t>(b, 130, std::int16_t(h));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A measurement of the file as the canvas opens it (state 1), appended.
CRmData* OpenInto(CTarqoDoc& doc, const fs::path& path)
{
    // The document owns the measurement; the pointer returned to the test is only borrowed and
    // ends with the document.
    CRmData* d = doc.AppendData(std::make_unique<CRmData>(path.string()));
    d->m_info.mappingName = doc.MakeUniqueDataName(path.string());
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value. After a failed load the helper therefore goes on.
    EXPECT_EQ(d->Load(0), 0);
    d->ValidateDisplaySettings();
    d->AddImage();
    return d;
}

// A file that cannot be opened gives an empty vector rather than an error, so tests check the size
// before they index into the result.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating matters when a test replaces a canvas by a shorter, cut one: no bytes of the longer
// file may remain behind it. The stream closes on return, so the file can be read at once.
void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Records what the stored-history replay was asked to do.
struct ReplayLog {
    // Static, since the lambda below captures nothing and so has no ReplayLog object to write to.
    // Each replay call adds one inner vector.
    static inline std::vector<std::vector<std::int32_t>> calls;
    // This initializer installs the logging hook and keeps the one it replaces. While the log
    // lives, a replay is only recorded and changes no frames, so tests see the history as it came
    // from the file.
    HistoryReplayFn old = SetHistoryReplay([](CRmData& d) {
        std::vector<std::int32_t> types;
        for (const auto& e : d.m_history) types.push_back(e->type);
        calls.push_back(types);
    });
    // The static list outlives a test, so each new log starts by dropping the calls of the one
    // before.
    ReplayLog() { calls.clear(); }
    ~ReplayLog() { SetHistoryReplay(old); }
};

// Members are destroyed in reverse order: the replay hook is put back and the message capture ends
// before the data root goes.
class CanvasFile : public ::testing::Test {
protected:
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    ReplayLog replay;
    // Width, height, pages and grid, in that order. The read-back test expects the same four
    // values.
    CanvasSettings settings{1600, 3600, 3, false};

    fs::path Recording(const std::string& name, int w = 6, int h = 4, int n = 20)
    {
        // The default size has 6 x 4 = 24 pixels, which is why the maps in these tests have 24
        // entries, and its last frame is 19.
        return WriteRecording(root.Root() / name, w, h, n);
    }

    // A canvas of one recording with its state and objects as a user leaves
    // them, plus a derived measurement, a text and a line; saved to `rmg`.
    std::vector<std::uint8_t> SaveTypicalCanvas(const fs::path& rmg, int* leftOut = nullptr)
    {
        CTarqoDoc doc;
        CRmData* d = OpenInto(doc, Recording("rec.gsd"));
        d->SetPosition(QPoint(120, 340), false);
        // The merge step stands between two others on purpose: the writer must drop it and still
        // keep the low pass before the inverse.
        for (const RmHistoryEntry& e : {RmHistoryEntry{HIST_LOW_PASS, 0.5f, 0, ""},
                                        RmHistoryEntry{HIST_ADD_MERGE, 0, 0, "merged"},
                                        RmHistoryEntry{HIST_INVERSE, 0, 0, ""}})
            d->m_history.push_back(std::make_unique<RmHistoryEntry>(e));
        d->AddPointWave(QPoint(2, 1));
        // The reference map has a flag of its own to set. The erase map below gets no flag here,
        // yet the written block must carry one for it.
        d->m_hasReferenceMap = 1;
        d->m_referenceMap.assign(24, 0);
        d->m_referenceMap[5] = -77;
        d->m_eraseMap.assign(24, 0);
        // The last pixel is marked, so a map cut short by even one entry shows up in the layout
        // test and in the read-back.
        d->m_eraseMap[23] = 1;
        // 9000 is beyond the 8192 samples a block stores. Sample 8191 is the last one kept, so its
        // value 321 proves that the whole stored length is written.
        d->m_vibrationLength = 9000;
        d->m_vibrationWave[8191] = 321;
        // Zero, because a file of an old version must turn this into 1;
        // AnOldVersionTicksEveryMeasurement relies on the difference.
        d->m_selected = 0;
        d->m_waveLineWidth = 2;
        d->m_baselineFrame = 7;
        d->m_driftDegree = 3;
        // Index 9 lies beyond what a polynomial of degree 3 needs, so this checks that the
        // coefficients are stored whatever the degree is.
        d->m_driftCoefficients[9] = 2.5;
        // A measurement in the derived state is left out of the file and counted in `leftOut`
        // instead; the save still succeeds.
        auto derived = std::make_unique<CRmData>("derived");
        derived->m_state = DATA_STATE_DERIVED;
        doc.AppendData(std::move(derived));
        doc.AppendText(std::make_unique<CRmText>(QPoint(30, 40), "hello"));
        doc.AppendLine(std::make_unique<CRmLine>(QPoint(1, 2), QPoint(300, 400)));
        EXPECT_TRUE(view::WriteCanvasFile(doc, rmg.string(), settings, leftOut));
        EXPECT_EQ(d->m_vibrationLength, 8192);  // the measurement follows the limit
        return ReadAll(rmg);
    }
};

// The names fit a check of the letters after the last dot of the whole path, in either case, with
// the start of the path used when there is no dot. So "rmgfile" passes, while "/d/a.b/rmg" fails
// because "b/rmg" follows its last dot.
TEST(CanvasFileRules, ExtensionPagesAndVersions)
{
    const struct {
        const char* path;
        bool canvas;
    } names[] = {{"/d/a.rmg", true},  {"/d/a.rmgx", true}, {"/d/a.RMG", true},
                 {"/d/a.png", false}, {"rmgfile", true},   {"/d/a.b/rmg", false},
                 {"/d/a.rm", false}};
    for (const auto& n : names) EXPECT_EQ(view::IsCanvasFileName(n.path), n.canvas) << n.path;

    // Values from 1 to 10 are kept, and the ones outside, such as 0, -1, 11 and 12, become 3
    // pages.
    const int pages[][2] = {{0, 3}, {12, 3}, {10, 10}, {1, 1}, {9, 9}, {-1, 3}, {11, 3}};
    for (const auto& p : pages) EXPECT_EQ(view::CanvasPagesFromHeader(p[0]), p[1]) << p[0];

    // The comparison is strict: a version is not below itself.
    EXPECT_TRUE(view::VersionBelow("0504", "0505"));
    EXPECT_FALSE(view::VersionBelow("0505", "0505"));
    EXPECT_TRUE(view::VersionBelow("0600", "0706"));
    EXPECT_FALSE(view::VersionBelow("1604", "0706"));
    EXPECT_EQ(view::CanvasDocumentTitle("/home/u/canvas.rmg", "anna"),
              "canvas.rmg -Falvora(anna)");
}

TEST_F(CanvasFile, LayoutOfAWrittenCanvas)
{
    // Starts at -1 so that a writer that never sets the count fails the check.
    int leftOut = -1;
    const auto bytes = SaveTypicalCanvas(root.Root() / "c.rmg", &leftOut);
    EXPECT_EQ(leftOut, 1);  // the derived measurement is not in the file
    // Header, one block, two history entries (the merge step is left out),
    // one image, one point wave, the colour bar, one text, one line.
    ASSERT_EQ(bytes.size(), kHeader + cb::kBlockSize + 2 * 268 + 16 + 96 + 16 + 216 + 64);
    // The size was asserted first, so the fixed offsets below stay inside the bytes. Behind the
    // block the tail takes 536 + 16 + 96 + 16 + 216 + 64 = 944 bytes.
    const std::span<const std::uint8_t> b(bytes);
    // The length 6 is given explicitly, as the null after "RMG20" belongs to the mark and would
    // otherwise end the string early. The version follows at offset 6.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), std::string("RMG20\0", 6));
    EXPECT_EQ(rec::GetChars(b, 6, 5), "1604");
    EXPECT_EQ(rec::Get<std::int16_t>(b, 16), 1600);
    EXPECT_EQ(rec::Get<std::int16_t>(b, 18), 3600);
    EXPECT_EQ(rec::Get<std::uint8_t>(b, 20), 0);
    // The number of measurement blocks: 1, although the document holds two measurements, because
    // the derived one is not written.
    EXPECT_EQ(rec::Get<std::int16_t>(b, 22), 1);
    EXPECT_EQ(rec::Get<std::int16_t>(b, 24), 1);
    EXPECT_EQ(rec::Get<std::int16_t>(b, 26), 1);
    EXPECT_EQ(rec::Get<std::int16_t>(b, 44), 3);
    for (std::size_t reserved : {11u, 12u, 13u, 14u, 15u, 21u, 28u, 43u, 46u, 55u})
        EXPECT_EQ(bytes[reserved], 0) << reserved;

    EXPECT_EQ(rec::GetChars(b, Block(0), 256), (root.Root() / "rec.gsd").string());
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(348)), 120);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(352)), 340);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kImageCount)), 1);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kWaveCount)), 1);
    // The count must match the entries really written, 2, and not the 3 in the measurement's
    // history; otherwise a reader would take the image record for a history entry.
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kHistoryCount)), 2);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kReferenceFlag)), 1);
    // Map entries take four bytes each, so entry 5 lies 20 bytes in, and entry 23 of the erase map
    // 92 bytes in.
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kReferenceMap + 20)), -77);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kEraseFlag)), 1);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kEraseMap + 92)), 1);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kVibrationLength)), 8192);
    // Samples take two bytes, so this is the last of the 8192.
    EXPECT_EQ(rec::Get<std::int16_t>(b, Block(cb::kVibrationWave + 2 * 8191)), 321);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kDriftDegree)), 3);
    // Coefficient 9 at eight bytes each: 9 * 8 = 72.
    EXPECT_EQ(rec::Get<double>(b, Block(cb::kDriftCoefficients + 72)), 2.5);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Block(cb::kBaselineFrame)), 7);
    EXPECT_EQ(rec::Get<std::int16_t>(b, Block(cb::kSelected)), 0);
    EXPECT_EQ(rec::Get<std::int16_t>(b, Block(cb::kWaveLineWidth)), 2);
    // Merge switch, merge partner and image source are written as 0.
    EXPECT_EQ(bytes[Info(432)], 0);
    EXPECT_EQ(rec::Get<std::int32_t>(b, Info(436)), 0);
    EXPECT_EQ(rec::Get<std::int16_t>(b, Info(398)), 0);
    // The tail: history in order without the merge step.
    const std::size_t tail = kHeader + cb::kBlockSize;
    EXPECT_EQ(rec::Get<std::int32_t>(b, tail), HIST_LOW_PASS);
    EXPECT_EQ(rec::Get<float>(b, tail + 4), 0.5f);
    // An entry takes 268 bytes. The inverse step follows the low pass directly, with no gap where
    // the merge step was.
    EXPECT_EQ(rec::Get<std::int32_t>(b, tail + 268), HIST_INVERSE);
}

TEST_F(CanvasFile, ReadBackRestoresTheCanvasAndReplaysItsHistory)
{
    const fs::path rmg = root.Root() / "c.rmg";
    const auto written = SaveTypicalCanvas(rmg);

    CTarqoDoc doc;
    doc.AppendText(std::make_unique<CRmText>(QPoint(1, 1), "old"));  // emptied first
    CanvasSettings read;
    const auto result = view::ReadCanvasFile(doc, rmg.string(), read);
    // Nothing can be checked without a measurement, so the test stops here and prints the messages
    // that tell why the read failed.
    ASSERT_TRUE(result.ok) << ::testing::PrintToString(messages.Messages());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(read.width, 1600);
    EXPECT_EQ(read.height, 3600);
    EXPECT_EQ(read.pages, 3);
    EXPECT_FALSE(read.grid);

    ASSERT_EQ(doc.GetDataList().size(), 1u);
    CRmData& d = *doc.GetDataList()[0];
    // Reading a canvas selects nothing.
    EXPECT_EQ(doc.GetCurrentData(), nullptr);
    EXPECT_EQ(d.m_state, DATA_STATE_FILE);
    EXPECT_EQ(d.m_title, "rec");
    EXPECT_EQ(d.GetPosition(), QPoint(120, 340));
    // The replay saw the stored entries, once, in file order.
    EXPECT_EQ(ReplayLog::calls,
              (std::vector<std::vector<std::int32_t>>{{HIST_LOW_PASS, HIST_INVERSE}}));
    EXPECT_EQ(d.m_referenceMap.size(), 24u);
    EXPECT_EQ(d.m_referenceMap[5], -77);
    ASSERT_EQ(d.m_eraseMap.size(), 24u);
    EXPECT_EQ(d.m_eraseMap[23], 1);
    // The undo map is created along with the erase map, although the saving test never filled one.
    EXPECT_EQ(d.m_eraseMapUndo.size(), 24u);
    EXPECT_EQ(d.m_vibrationLength, 8192);
    EXPECT_EQ(d.m_selected, 0);
    EXPECT_EQ(d.m_waveLineWidth, 2);
    EXPECT_EQ(d.m_baselineFrame, 7);
    EXPECT_EQ(d.m_images.size(), 1u);
    ASSERT_EQ(d.m_waves.size(), 1u);
    EXPECT_EQ(d.m_waves[0]->GetPoint(), QPoint(2, 1));
    ASSERT_EQ(doc.GetTextList().size(), 1u);
    EXPECT_EQ(doc.GetTextList()[0]->GetText(), "hello");
    EXPECT_EQ(doc.GetLineList().size(), 1u);
    // Filling the document from a file does not count as an edit, even though objects were
    // appended to it.
    EXPECT_EQ(doc.m_modified, 0);

    // Written again, every meaningful byte is the same (the shared-memory
    // name is the canvas' own fresh one).
    const fs::path again = root.Root() / "again.rmg";
    // The settings just read are used here, not the fixture's, so a value lost while reading would
    // change the header bytes.
    ASSERT_TRUE(view::WriteCanvasFile(doc, again.string(), read));
    auto rewritten = ReadAll(again);
    ASSERT_EQ(rewritten.size(), written.size());
    auto masked = written;
    // The 80 bytes of the shared-memory name are copied over from the new file, so they compare
    // equal while every other byte still counts.
    for (std::size_t i = 0; i < 80; ++i) masked[Info(80) + i] = rewritten[Info(80) + i];
    // Offsets are gathered instead of stopping at the first, so a failure shows which fields
    // changed.
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < masked.size(); ++i)
        if (masked[i] != rewritten[i])
            differ.push_back(i);
    EXPECT_TRUE(differ.empty()) << ::testing::PrintToString(differ);
}

// A recording of averaging 40000 shown with image offset 65535 (each one the
// readers take): the display level's offset term, 2.6e9, lies beyond int32.
// Its pixel-count wave, made anew as the canvas is read, counts by the level
// each value has: about 2048 (the offset over 32), above the threshold on the
// upper side alone, for every pixel of every frame.
TEST_F(CanvasFile, APixelCountWaveCountsByTheLevelOfAnOffsetTermBeyondInt32)
{
    constexpr int W = 6, H = 4, N = 8;
    constexpr float kAveraging = 40000;
    {
        // This document is gone before the next one is made, so only the two files carry values
        // over to the read.
        CTarqoDoc doc;
        CRmData* d = OpenInto(doc, WriteRecording(root.Root() / "big.gsd", W, H, N, kAveraging));
        // Set after the recording was opened, so these display values reach the reader through the
        // canvas block and not through the .gsd file.
        d->m_info.imageOffset = 65535;
        d->m_info.imageGain = 1;
        d->m_info.inverse = 1;
        d->m_info.displayBase = 0;
        d->m_info.threshold = 20;
        d->m_info.eliminateNeg = 1;
        d->m_info.real = 0;
        d->AddOverThresholdWave();
        ASSERT_TRUE(view::WriteCanvasFile(doc, (root.Root() / "big.rmg").string(), settings));
    }
    CTarqoDoc doc;
    CanvasSettings read;
    ASSERT_TRUE(view::ReadCanvasFile(doc, (root.Root() / "big.rmg").string(), read).ok)
        << ::testing::PrintToString(messages.Messages());
    const CRmData& d = *doc.GetDataList()[0];
    // Both inputs must come back unchanged, or the levels computed by hand below would be compared
    // with a different case.
    ASSERT_EQ(d.m_geometry.averaging, kAveraging);
    ASSERT_EQ(d.m_info.imageOffset, 65535);
    ASSERT_EQ(d.m_waves.size(), 1u);
    ASSERT_TRUE(d.m_waves[0]->IsPixelCount());
    const std::vector<double>& counts = d.m_waves[0]->GetValues();
    // At least one value per frame is required; the wave may hold more than N.
    ASSERT_GE(counts.size(), std::size_t(N));
    // The count by the level computed by hand, exactly: the offset term
    // 65535 x 40000 and the value summed in 64 bits.
    for (int k = 0; k < N; ++k) {
        int want = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::int64_t p = 10 * k + x + y;
                // For the first pixel this is 2621400000 / 1280000 = 2047.97, cut to 2047. The
                // largest pixel value, 70 + 5 + 3 = 78, does not change that. In 32 bits the sum
                // would wrap to about -1.67e9, a level near -1307, and no pixel would count.
                const double level = std::trunc(double(p + 65535LL * 40000) * 1 / (double(kAveraging) * 32));
                want += level >= 20 ? 1 : 0;
            }
        // Guards the test itself: the hand count must be all 24 pixels, so a wave of zeros cannot
        // pass.
        EXPECT_EQ(want, W * H);
        EXPECT_EQ(counts[std::size_t(k)], want) << "frame " << k;
    }
}

// Stored values a measurement does not take as they are.
TEST_F(CanvasFile, StoredValuesAreBroughtIntoRange)
{
    const fs::path rmg = root.Root() / "c.rmg";
    auto bytes = SaveTypicalCanvas(rmg);
    const std::span<std::uint8_t> b(bytes);
    // A gain in the old field is carried over times ten and the old field is cleared: 54 becomes a
    // monitor gain of 540.
    rec::Put<std::int32_t>(b, Info(376), 54);  // oldMonitorGain
    // A baseline frame of -1 is replaced by the one before the end frame.
    rec::Put<std::int32_t>(b, Block(cb::kBaselineFrame), -1);
    rec::Put<std::int32_t>(b, Block(cb::kVibrationLength), 9000);
    // The cursor is held at the last frame, 19 of 20 frames.
    rec::Put<std::int32_t>(b, Info(304), 5000);  // frame cursor 1 beyond the frames
    rec::Put<std::int32_t>(b, Info(516), 7);     // no such zoom
    rec::Put<std::int16_t>(b, Info(520), 999);   // no such wave box width
    rec::Put<std::int16_t>(b, Block(256), 50);   // a .gsd keeps the geometry of its file
    // The partner field still holds 0 from the save, so the switch cannot stay on alone.
    rec::Put<std::uint8_t>(b, Info(432), 1);     // merge switch without a partner
    // Only the flag is cleared and the map bytes stay in the block. The flag decides: both the
    // erase map and its undo map must come out empty.
    rec::Put<std::int32_t>(b, Block(cb::kEraseFlag), 0);
    WriteAll(rmg, bytes);

    CTarqoDoc doc;
    CanvasSettings read;
    ASSERT_TRUE(view::ReadCanvasFile(doc, rmg.string(), read).ok);
    const CRmData& d = *doc.GetDataList()[0];
    EXPECT_EQ(d.m_info.monitorGain, 540);
    EXPECT_EQ(d.m_info.oldMonitorGain, 0);
    EXPECT_EQ(d.m_baselineFrame, d.m_info.endFrame - 1);
    EXPECT_EQ(d.m_vibrationLength, 8192);
    EXPECT_EQ(d.m_info.frameCursors[0], 19);
    EXPECT_EQ(d.m_info.zoom, 4);  // narrow region: the largest zoom
    EXPECT_EQ(d.m_info.waveSize, 400);
    EXPECT_EQ(d.m_geometry.width, 6);
    EXPECT_EQ(d.m_info.mergeOn, 0);
    EXPECT_TRUE(d.m_eraseMap.empty());
    EXPECT_TRUE(d.m_eraseMapUndo.empty());
}

// The block of a file other than .gsd holds a geometry that replaces the
// one the file was read with; a sampling time or an averaging in it that the
// readers would refuse leaves the file's own (0.5 ms, averaging 2).
TEST_F(CanvasFile, ABlockGeometryTheReadersWouldRefuseIsNotTaken)
{
    const fs::path dmm = WriteDmm(root.Root() / "rec.dmm", 16, 8, 4, 2, 50);
    const fs::path rmg = root.Root() / "c.rmg";
    {
        CTarqoDoc doc;
        CRmData* d = doc.AppendData(std::make_unique<CRmData>(dmm.string()));
        d->m_info.mappingName = doc.MakeUniqueDataName(dmm.string());
        // Zero or more is accepted for this format, while OpenInto expects exactly 0 for a .gsd
        // file.
        ASSERT_GE(d->Load(0), 0);
        d->AddImage();
        ASSERT_TRUE(view::WriteCanvasFile(doc, rmg.string(), settings, nullptr));
    }
    const std::vector<std::uint8_t> saved = ReadAll(rmg);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float averaging, samplingTime;  // stored in the block
        float wantAveraging, wantSampling;
    };
    // Both values are taken or refused together: a good averaging of 3 with a NaN sampling time
    // still leaves 2 and 0.5. The rule is finite and above zero, not a minimum size, so 1e-30 is
    // taken.
    const Case cases[] = {
        {3.0f, 0.25f, 3.0f, 0.25f},  // taken
        {1e-30f, 0.25f, 1e-30f, 0.25f},
        {nan, 0.25f, 2.0f, 0.5f},  {0.0f, 0.25f, 2.0f, 0.5f}, {-3.0f, 0.25f, 2.0f, 0.5f},
        {inf, 0.25f, 2.0f, 0.5f},  {3.0f, nan, 2.0f, 0.5f},   {3.0f, 0.0f, 2.0f, 0.5f},
        {3.0f, -inf, 2.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.averaging << " " << c.samplingTime);
        // Every case patches a fresh copy, so no value of the case before remains.
        std::vector<std::uint8_t> bytes = saved;
        const std::span<std::uint8_t> b(bytes);
        // Finding the averaging of 2 here shows that the patch offsets point at the intended
        // fields; a moved field would otherwise make the refusals pass for nothing.
        ASSERT_EQ(rec::Get<float>(b, Block(cb::kGeometry + 24)), 2.0f);
        rec::Put<float>(b, Block(cb::kGeometry + 24), c.averaging);
        rec::Put<float>(b, Block(cb::kGeometry + 28), c.samplingTime);
        WriteAll(rmg, bytes);
        CTarqoDoc doc;
        CanvasSettings read;
        ASSERT_TRUE(view::ReadCanvasFile(doc, rmg.string(), read).ok);
        const CRmData& d = *doc.GetDataList()[0];
        // The tolerance is relative to the size of the number, so 1e-30 is still told apart from
        // 0.
        EXPECT_FLOAT_EQ(d.m_geometry.averaging, c.wantAveraging);
        EXPECT_FLOAT_EQ(d.m_geometry.samplingTime, c.wantSampling);
    }
}

TEST_F(CanvasFile, AnOldVersionTicksEveryMeasurement)
{
    const fs::path rmg = root.Root() / "c.rmg";
    auto bytes = SaveTypicalCanvas(rmg);
    // Only the four digits change; the fifth byte of the version field keeps its null. 0600 is old
    // but above the refused 0504, so the file still opens.
    std::copy_n("0600", 4, bytes.begin() + 6);
    WriteAll(rmg, bytes);
    CTarqoDoc doc;
    CanvasSettings read;
    ASSERT_TRUE(view::ReadCanvasFile(doc, rmg.string(), read).ok);
    // The file holds 0 here and 2 for the line width, but the old version makes them 1 and 0:
    // neither stored value is used.
    EXPECT_EQ(doc.GetDataList()[0]->m_selected, 1);
    EXPECT_EQ(doc.GetDataList()[0]->m_waveLineWidth, 0);
}

TEST_F(CanvasFile, DamagedFilesAreRefusedKeepingWhatWasRead)
{
    const fs::path rmg = root.Root() / "c.rmg";
    const auto good = SaveTypicalCanvas(rmg);
    // Texts and lines end the file, one of 216 and one of 64 bytes, so counting back from the end
    // finds the text part whatever the length of the block and its tail.
    const std::size_t texts = good.size() - 64 - 216;
    using Patch = std::function<void(std::vector<std::uint8_t>&)>;
    // Each case names the one message expected and how many measurements and texts stay in the
    // document. Parts read before the damage are kept; the damaged part is not.
    const struct {
        const char* what;
        Patch patch;
        std::string message;
        std::size_t data, textCount;
    } cases[] = {
        {"short header", [](auto& v) { v.resize(40); }, "Error[VIEW 0154]:RMG File Read Error! ",
         0, 0},
        {"not RMG", [](auto& v) { v[2] = 'X'; }, "Error[VIEW 0155]:Not RMG File Header Error!", 0,
         0},
        {"version 0504", [](auto& v) { std::copy_n("0504x", 5, v.begin() + 6); },
         "Error[VIEW 0156]:Version Error! (0504x)\r\nSorry! The old version cannot support.", 0, 0},
        {"negative count",
         [](auto& v) { rec::Put<std::int16_t>(std::span<std::uint8_t>(v), 24, -1); },
         "Error[VIEW 0155]:Not RMG File Header Error!", 0, 0},
        {"too wide", [](auto& v) { rec::Put<std::int16_t>(std::span<std::uint8_t>(v), 16, 2049); },
         "Error[VIEW 0155]:Not RMG File Header Error!", 0, 0},
        {"two blocks, the second cut",
         [](auto& v) {
             // The header promises a second block, but the 944 tail bytes plus the 1000 added here
             // cannot hold one, as its vibration wave alone takes 16384. The first measurement
             // stays.
             rec::Put<std::int16_t>(std::span<std::uint8_t>(v), 22, 2);
             v.resize(v.size() + 1000);
         },
         "Error[VIEW 0157]:RMG File Data Part Error!", 1, 0},
        {"history count beyond the file",
         [](auto& v) {
             // 2^30 entries of 268 bytes make 67 * 2^32 bytes, which in 32 bits would wrap to
             // exactly 0 and seem to fit. The count has to be refused before it is used as a
             // length.
             rec::Put<std::int32_t>(std::span<std::uint8_t>(v), Block(cb::kHistoryCount),
                                    1 << 30);
         },
         "Error[VIEW 0157]:RMG File Data Part Error!", 0, 0},
        {"text cut", [texts](auto& v) { v.resize(texts + 100); },
         "Error[VIEW 0158]:RMG File Text Part Error!", 1, 0},
        {"line cut", [](auto& v) { v.resize(v.size() - 1); },
         "Error[VIEW 0159]:RMG File Line Part Error!", 1, 1},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.patch(bytes);
        WriteAll(rmg, bytes);
        // A capture for each case, so the comparison below sees the messages of this read alone
        // and proves there is exactly one.
        msg::ScopedMessageCapture capture;
        CTarqoDoc doc;
        CanvasSettings read;
        // Not fatal, so one failing case does not hide the results of the others.
        EXPECT_FALSE(view::ReadCanvasFile(doc, rmg.string(), read).ok) << c.what;
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(doc.GetDataList().size(), c.data) << c.what;
        EXPECT_EQ(doc.GetTextList().size(), c.textCount) << c.what;
    }
}

TEST_F(CanvasFile, AMovedDataFileIsAskedForAndItsNewPathKept)
{
    const fs::path rmg = root.Root() / "c.rmg";
    SaveTypicalCanvas(rmg);
    const fs::path moved = root.Root() / "moved.gsd";
    fs::rename(root.Root() / "rec.gsd", moved);
    {
        // The answers are used in order. The first names a file that does not exist, which must
        // bring the question again instead of ending the read.
        filedialog::ScopedFileAnswers answers({(root.Root() / "nothing.gsd").string(),
                                               moved.string()});
        CTarqoDoc doc;
        CanvasSettings read;
        ASSERT_TRUE(view::ReadCanvasFile(doc, rmg.string(), read).ok);
        ASSERT_EQ(answers.Requests().size(), 2u);  // asked again after a wrong answer
        // The dialog starts from the path stored in the block, so the user sees which file is
        // wanted.
        EXPECT_EQ(answers.Requests()[0].initialName, (root.Root() / "rec.gsd").string());
        EXPECT_EQ(answers.Requests()[0].filter, "gsdﾌｧｲﾙ (*.gsd)|*.gsd|全ﾌｧｲﾙ (*.*)|*.*|");
        EXPECT_EQ(doc.GetDataList()[0]->GetPath(), moved.string());
        ASSERT_TRUE(view::WriteCanvasFile(doc, rmg.string(), read));
        // The save writes the path the user chose, so the next read of this canvas will not ask.
        EXPECT_EQ(rec::GetChars(ReadAll(rmg), Block(0), 256), moved.string());
    }
    // The canvas now refers to the moved file, so removing it forces the question again; with no
    // answers prepared, the dialog counts as cancelled.
    fs::remove(moved);
    filedialog::ScopedFileAnswers cancel({});
    CTarqoDoc doc;
    CanvasSettings read;
    EXPECT_FALSE(view::ReadCanvasFile(doc, rmg.string(), read).ok);
    // The cancelled question ends as a data part error, and no half-made measurement stays in the
    // document.
    EXPECT_EQ(messages.Messages().back(), "Error[VIEW 0157]:RMG File Data Part Error!");
    EXPECT_TRUE(doc.GetDataList().empty());
}

TEST_F(CanvasFile, SavesThatCannotBeMadeTouchNoFile)
{
    CTarqoDoc doc;
    OpenInto(doc, Recording("rec.gsd"));
    // One letter short of the extension: the save is refused with a message and must not create
    // the file.
    const fs::path other = root.Root() / "c.rm";
    EXPECT_FALSE(view::WriteCanvasFile(doc, other.string(), settings));
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Error[DOC 0130]: please Input extension (.rmg )"});
    EXPECT_FALSE(fs::exists(other));

    // A data-file path that does not fit its block.
    const fs::path rmg = root.Root() / "c.rmg";
    // Three bytes stand for an existing canvas. That they survive shows the path is checked before
    // the file is opened for writing.
    WriteAll(rmg, {1, 2, 3});
    // The path has 1 + 300 + 4 = 305 characters, more than the 256 bytes of the block's path
    // field. It is refused, not cut, since a cut path would name another file.
    doc.GetDataList()[0]->SetPath("/" + std::string(300, 'p') + ".gsd");
    EXPECT_FALSE(view::WriteCanvasFile(doc, rmg.string(), settings));
    EXPECT_EQ(ReadAll(rmg), (std::vector<std::uint8_t>{1, 2, 3}));
    // One message from the wrong extension and one from this path; the capture belongs to the
    // fixture and collects both.
    EXPECT_EQ(messages.Messages().size(), 2u);
}

}  // namespace
