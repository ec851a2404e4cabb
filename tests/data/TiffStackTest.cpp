/*
 * Runs the TIFF stack reader over generated fixture files and compares the result with the
 * measurements stored beside them. ReadTiffStack fills a VectorTarget; when that refuses an
 * allocation, the reader turns to the range dialog, which ScriptedDialogs plays. ExpectStack then
 * checks sizes, background and frames, while captures opened before a read show what it reported
 * and that it printed nothing. The later tests call the directory walk, the pixel copy and the
 * frame selection directly. The dialogs are installed globally, so a ScriptedDialogs must stay
 * alive during the read that asks it.
 */
#include "data/DataDialogs.h"
#include "data/FrameRangeSelection.h"
#include "data/TiffStack.h"

#include "TiffStackFixtures.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <span>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace tiffstacktest {

using namespace tiffstack;
using tiffstacktest::Expected;
using tiffstacktest::Fixtures;
using tiffstacktest::LoadExpected;

namespace {

const char* const kRm0342 = "Error[RM 0342]: Tiff File Format Error!";
const char* const kRm0343 =
    "Error[RM 0343]:This TIFF format style can not support\n( 16-bits grayscale color only)";

// A stack kept in vectors; it may refuse its first allocations.
struct VectorTarget : TiffStackTarget {
    // Number of allocations still to refuse. With 1, the first call fails and the second succeeds.
    int refuse = 0;
    int width = 0, height = 0, pageWidth = 0, count = 0;
    std::vector<int> asked;
    std::vector<std::int16_t> background, frames;

    bool AllocateFrames(int w, int h, int pw, int c) override
    {
        // Noted before the refusal, so the list also holds the counts that were turned down.
        asked.push_back(c);
        if (refuse-- > 0)
            return false;
        // Sizes and buffers change only on success; a refused target keeps its width, height and
        // count of 0.
        width = w, height = h, pageWidth = pw, count = c;
        background.assign(std::size_t(w) * h, 0);
        frames.assign(std::size_t(w) * h * c, 0);
        return true;
    }
    std::int16_t* Background() override { return background.data(); }
    // Frame 0 is the first page after the background, which has its own buffer here.
    // Expected::Frame skips the background instead, as its data holds both. k is not checked and
    // must be below count.
    std::int16_t* Frame(int k) override
    {
        return frames.data() + std::size_t(width) * height * std::size_t(k);
    }
};

// Range dialog answers, in order; records what it was shown.
struct ScriptedDialogs : DataDialogs {
    struct Answer {
        bool ok;
        int start, end, step;
    };
    std::deque<Answer> answers;
    std::vector<FrameRangeRequest> shown;
    DataDialogs* previous = nullptr;

    // Installs itself and keeps the dialogs that were there, which the destructor puts back.
    // Nested instances must therefore end in reverse order, as local variables do.
    ScriptedDialogs() { previous = SetDataDialogs(this); }
    ~ScriptedDialogs() override { SetDataDialogs(previous); }
    bool AskCondensedRead(CondensedReadRequest&) override { return false; }
    bool AskFrameRange(FrameRangeRequest& r) override
    {
        // Copied before the answer overwrites the request, so a test sees the values the dialog
        // was opened with.
        shown.push_back(r);
        // Without a scripted answer the dialog counts as cancelled.
        if (answers.empty())
            return false;
        const Answer a = answers.front();
        answers.pop_front();
        // The numbers are written even for a cancelled answer, so the caller has to go by the
        // return value.
        r.startFrame = a.start, r.endFrame = a.end, r.step = a.step;
        return a.ok;
    }
};

// The sizes are asserted first because the comparisons below take their lengths and offsets from
// the expected stack; with other sizes they could read past the target's vectors. A failed ASSERT
// leaves only this function, and the calling test goes on.
void ExpectStack(const VectorTarget& t, const Expected& e)
{
    ASSERT_EQ(t.width, e.width);
    ASSERT_EQ(t.height, e.height);
    ASSERT_EQ(t.count, e.frames);
    const std::size_t n = std::size_t(e.width) * e.height;
    EXPECT_EQ(tiffstacktest::FirstDifference(t.background.data(), e.Background(), n), "")
        << "background";
    for (int k = 0; k < e.frames; ++k)
        EXPECT_EQ(tiffstacktest::FirstDifference(t.frames.data() + n * k, e.Frame(k), n), "")
            << "frame " << k;
}

}  // namespace

// Every readable fixture gives the measurement numpy computed: width rounded
// up to 4 with zero columns, background = page 0, frames = page - page 0.
TEST(TiffStack, ReadsStacksAsNumpyExpects)
{
    // The page count includes page 0, which becomes the background: le16 has 5 pages and gives 4
    // frames. For lsmlike it counts the 5 full images and not the thumbnails between them.
    const struct {
        const char* file;
        const char* expect;
        int pages;
    } cases[] = {
        {"le16.tif", "le16", 5},
        {"be16.tif", "be16", 5},
        {"be8.tif", "be8", 3},
        {"lzw16.tif", "lzw16", 3},
        {"deflate16.tif", "deflate16", 3},
        {"packbits8.tif", "packbits8", 3},
        {"tiled16.tif", "tiled16", 3},
        {"big16.tif", "big16", 3},
        {"lsmlike.lsm", "lsmlike", 5},
        {"palette8.tif", "palette8", 2},
        {"single16.tif", "single16", 1},
        {"float32.tif", "float32", 3},
        {"nospp.tif", "nospp", 2},
        {"nophotometric.tif", "nophotometric", 2},
        {"mixed.tif", "mixed", 3},
    };
    const auto& dir = Fixtures("tiff");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        msg::ScopedMessageCapture messages;
        tiffstacktest::StderrCapture err;
        VectorTarget target;
        TiffStackResult result;
        ASSERT_EQ(ReadTiffStack(dir / c.file, target, &result), 1);
        // Text() ends the capture, so it has to come after the read it checks.
        EXPECT_EQ(err.Text(), "");
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_EQ(result.pages, c.pages);
        ExpectStack(target, LoadExpected(dir, c.expect));
    }
}

// 130 is rounded up to 132, so rows lie 132 values apart and the last two of each are padding. The
// background and the first frame are checked.
TEST(TiffStack, Width130GivesZeroColumns130And131)
{
    const auto& dir = Fixtures("tiff");
    for (const char* file : {"le16.tif", "be16.tif"}) {
        VectorTarget t;
        TiffStackResult r;
        ASSERT_EQ(ReadTiffStack(dir / file, t, &r), 1);
        EXPECT_EQ(r.pageWidth, 130);
        EXPECT_EQ(t.width, 132);
        EXPECT_EQ(t.count, 4);
        // Gathered in one flag, so that a failure is reported once per file and not for each
        // pixel.
        bool zero = true;
        for (int y = 0; y < t.height; ++y)
            for (int x : {130, 131})
                zero = zero && t.background[y * 132 + x] == 0 && t.frames[y * 132 + x] == 0;
        EXPECT_TRUE(zero);
    }
}

// Files that are refused or broken give their message, print nothing and
// never hand out frames.
TEST(TiffStack, RefusesBrokenFilesWithTheirMessage)
{
    const auto& dir = Fixtures("tiff");
    const struct {
        const char* file;
        std::vector<std::string> messages;
    } cases[] = {
        {"rgb.tif", {kRm0343}},
        {"wide.tif", {"Error[RM 0349]: This TIFF format style can not support(long)", kRm0343}},
        {"cut_header.tif", {"Error[RM 0341]: Tiff File header cann not read!"}},
        {"byteorder.tif", {kRm0342}},
        {"firstpastend.tif", {kRm0342}},
        {"pastend.tif", {kRm0342}},
        {"loop.tif", {kRm0342}},
        {"cut_middle.tif", {kRm0342}},
        {"cut_lastpage.tif", {"Error[RM 0348]:TIFF Format Error3( not stripOffset tag)"}},
        {"cut_firstpage.tif", {"Error[RM 0347]:TIFF Format Error1( not stripOffset tag)"}},
        {"missing.tif",
         {"Error[RM 0340]: Tiff File can not open! " + (dir / "missing.tif").string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        msg::ScopedMessageCapture messages;
        tiffstacktest::StderrCapture err;
        VectorTarget target;
        EXPECT_EQ(ReadTiffStack(dir / c.file, target), 0);
        EXPECT_EQ(err.Text(), "");
        // The whole lists are compared, so an extra, lost or reordered message fails too; wide.tif
        // has to give its two in this order.
        EXPECT_EQ(messages.Messages(), c.messages);
    }
}

// The LSM-like file: the thumbnails are skipped; when the whole stack does
// not fit, the range dialog picks every second full image.
TEST(TiffStack, RangeDialogSelectsFramesWhenAllocationFails)
{
    const auto& dir = Fixtures("tiff");
    ScriptedDialogs dialogs;
    dialogs.answers.push_back({true, 0, 3, 2});
    VectorTarget target;
    // The first request, for all 4 frames, fails and opens the dialog. Its answer of 0 to 3 with
    // step 2 takes frames 0 and 2, so the second request asks for 2.
    target.refuse = 1;
    msg::ScopedMessageCapture messages;
    TiffStackResult r;
    ASSERT_EQ(ReadTiffStack(dir / "lsmlike.lsm", target, &r), 1);
    EXPECT_EQ(target.asked, (std::vector<int>{4, 2}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].frameCount, 5);  // the maximum shown: pages of the stack
    EXPECT_EQ(dialogs.shown[0].startFrame, 0);
    // The last frame index, one less than the 4 frames, while the maximum above also counts the
    // background page.
    EXPECT_EQ(dialogs.shown[0].endFrame, 3);
    EXPECT_EQ(dialogs.shown[0].step, 1);
    EXPECT_EQ(r.selection.count, 2);
    ExpectStack(target, LoadExpected(dir, "lsmlike_step2"));
    EXPECT_TRUE(messages.Messages().empty());

    // Cancel ends the read without a message.
    VectorTarget refused;
    // More refusals than this read makes requests, so only the cancelled answer can end it.
    refused.refuse = 100;
    dialogs.answers = {{false, 0, 0, 1}};
    EXPECT_EQ(ReadTiffStack(dir / "lsmlike.lsm", refused), 0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(TiffStack, WalksDirectoriesAndReadsTheirTags)
{
    TiffStack::OpenStatus status;
    auto tiff = TiffStack::Open(Fixtures("tiff") / "lsmlike.lsm", &status);
    ASSERT_TRUE(tiff);
    EXPECT_FALSE(tiff->IsBigEndian());
    EXPECT_FALSE(tiff->IsBigTiff());
    int dirs = 0;
    // An opened stack already stands on directory 0, so the tags are read before the first step.
    // Full images have even indexes and thumbnails odd ones, which makes 10 directories for 5
    // pages.
    do {
        const TiffPageTags t = tiff->ReadTiffTags(false);
        const bool thumb = tiff->DirectoryIndex() % 2 == 1;
        EXPECT_EQ(t.width, thumb ? 128u : 512u);
        EXPECT_EQ(t.samplesPerPixel, thumb ? 3 : 1);
        EXPECT_EQ(t.photometric, thumb ? 2 : 1);
        EXPECT_EQ(t.accepted, !thumb);
        EXPECT_EQ(t.ConvertedBytesPerPixel(), thumb ? 0 : 2);
        ++dirs;
    } while (tiff->NextDirectory() == TiffStack::Step::Page);
    EXPECT_EQ(dirs, 10);
    // Stepping again at the end gives End once more, and Rewind still leads back to directory 0.
    EXPECT_EQ(tiff->NextDirectory(), TiffStack::Step::End);
    ASSERT_TRUE(tiff->Rewind());
    EXPECT_EQ(tiff->DirectoryIndex(), 0);

    auto big = TiffStack::Open(Fixtures("tiff") / "big16.tif", &status);
    ASSERT_TRUE(big);
    EXPECT_TRUE(big->IsBigTiff());
    auto be = TiffStack::Open(Fixtures("tiff") / "be16.tif", &status);
    ASSERT_TRUE(be);
    EXPECT_TRUE(be->IsBigEndian());
    // A page buffer of the wrong size is refused, not overrun.
    std::vector<std::uint8_t> small(100);
    EXPECT_FALSE(be->ReadTiffStrip(small, 2));
    // The buffer has the size of the page as stored, 130 x 100 samples of 2 bytes, without the
    // padding to 132.
    std::vector<std::uint8_t> page(130 * 100 * 2);
    EXPECT_FALSE(be->ReadTiffStrip(page, 1));  // 16-bit samples asked as 8-bit
    EXPECT_TRUE(be->ReadTiffStrip(page, 2));
}

// Two rows of 3 pixels go into rows of 4. Bytes are taken as unsigned, so 200 stays 200, and
// 16-bit values keep their sign. A size of 4 bytes per pixel gives zeros throughout.
TEST(TiffStack, CopyTiffPixelsConvertsAndPads)
{
    const std::uint8_t bytes8[] = {0, 200, 255, 7, 8, 9};
    const std::int16_t v16[] = {-1, 32767, -32768, 5, 6, 7};
    std::uint8_t bytes16[sizeof v16];
    std::memcpy(bytes16, v16, sizeof v16);
    const struct {
        std::span<const std::uint8_t> page;
        int bpp;
        std::vector<std::int16_t> want;
    } cases[] = {
        {bytes8, 1, {0, 200, 255, 0, 7, 8, 9, 0}},
        {bytes16, 2, {-1, 32767, -32768, 0, 5, 6, 7, 0}},
        {bytes8, 4, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Filled with 99, so that a value the copy leaves unwritten, such as the padding column,
        // shows up.
        std::vector<std::int16_t> out(8, 99);
        CopyTiffPixels(c.page, 3, 2, c.bpp, out.data(), 4);
        EXPECT_EQ(out, c.want) << "bytes per pixel " << c.bpp;
    }
    EXPECT_EQ(RoundedWidth(130), 132);
    EXPECT_EQ(RoundedWidth(128), 128);
    EXPECT_EQ(RoundedWidth(1), 4);
}

// Start 10, end 100, step 3 gives 30 frames 10, 13 ... 97; answers outside
// the stack are bounded.
TEST(FrameRangeSelection, BoundsTheDialogAnswer)
{
    // The expected counts equal (end - start + 1) / step, rounded down and at least 1, after
    // bounding. For 10 to 100 with step 3 that is 91 / 3 = 30, and for 0 to 9 with step 5 it is 2.
    // For 50 to 20 the end is raised to 50, and 1 / 2 = 0 becomes 1.
    const struct {
        int start, end, step;
        int wantStart, wantEnd, wantStep, wantCount;
    } cases[] = {
        {10, 100, 3, 10, 100, 3, 30}, {0, 199, 1, 0, 199, 1, 200},
        {5, 500, 0, 5, 199, 1, 195},  // step 0 -> 1, end beyond the stack
        {50, 20, 2, 50, 50, 2, 1},    // end before start, at least one frame
        {-4, 9, 5, 0, 9, 5, 2},       {300, 400, 1, 199, 199, 1, 1},  // start beyond the stack
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.answers.push_back({true, c.start, c.end, c.step});
        int calls = 0;
        FrameRangeSelection sel;
        // The callback refuses its first call, which brings up the dialog, and accepts the second,
        // made for the chosen range.
        ASSERT_TRUE(SelectAndAllocateFrames(
            200, 201, "x", 1.0f, [&](int) { return calls++ > 0; }, sel));
        EXPECT_EQ(sel.start, c.wantStart);
        EXPECT_EQ(sel.end, c.wantEnd);
        EXPECT_EQ(sel.step, c.wantStep);
        EXPECT_EQ(sel.count, c.wantCount) << c.start << " " << c.end << " " << c.step;
    }
    // Takes() looks at the distance from the start: 97 - 10 = 87 is a multiple of 3, while 98 - 10
    // = 88 is not.
    FrameRangeSelection sel{10, 100, 3, 30};
    EXPECT_TRUE(sel.Takes(10));
    EXPECT_TRUE(sel.Takes(97));
    EXPECT_FALSE(sel.Takes(98));
    EXPECT_TRUE(sel.Takes(100));  // a candidate, but the count ends the read at 97

    // More frames than a measurement can count go to the dialog without an
    // allocation; no dialog means cancelled.
    SetDataDialogs(nullptr);
    // The callback would accept any count, so a false result with no calls shows that 70000 frames
    // were turned away before an allocation was tried.
    int calls = 0;
    EXPECT_FALSE(SelectAndAllocateFrames(
        70000, 70001, "x", 1.0f, [&](int) { return ++calls, true; }, sel));
    EXPECT_EQ(calls, 0);
}

}  // namespace tiffstacktest
