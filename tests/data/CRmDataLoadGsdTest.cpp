// Opening data files: the dispatch by extension, the own .gsd read whole,
// with the 2048-frame limit and thinned through "Read condensed data", the
// fix-ups of older files, and files that do not hold what they announce.
// The records the fixtures write by hand are laid out as docs/FORMATS.md says.
#include "data/CMsg.h"
#include "data/CRmData.h"

#include "GsdFixture.h"
#include "data/DataDialogs.h"
#include "data/DataSettings.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace crmdataloadgsdtest {

using namespace gsdfixture;
namespace fs = std::filesystem;

namespace {

// The names end up as names of shared memory sections, which other processes can see. The process
// id keeps test programs that run side by side apart, and the counter keeps apart the measurements
// of one program.
std::string UniqueName()
{
    static int counter = 0;
    return "qvtest_ld_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// A measurement for a path, named as the view would name it.
std::unique_ptr<CRmData> NewData(const fs::path& path)
{
    // The section name has to be in place before Load, which keeps it over anything stored in the
    // file and also derives the background's section from it by adding "back".
    auto d = std::make_unique<CRmData>(path.string());
    d->m_info.mappingName = UniqueName();
    return d;
}

// Answers "Read condensed data" (and records what it was asked).
class TestDialogs : public DataDialogs {
public:
    // Installs itself for as long as it lives. SetDataDialogs hands back the dialogs it replaces
    // and the destructor puts those back, so nested instances have to end in the reverse order of
    // their creation.
    TestDialogs() { m_previous = SetDataDialogs(this); }
    ~TestDialogs() override { SetDataDialogs(m_previous); }
    bool AskCondensedRead(CondensedReadRequest& r) override
    {
        // Recorded before the answer is looked at, so a cancelled question counts as asked too.
        // Only the start, end and step are filled in; the rest of the request stays as the reader
        // set it.
        asked.push_back(r);
        if (!answer)
            return false;
        r.startFrame = answer->startFrame;
        r.endFrame = answer->endFrame;
        r.step = answer->step;
        return true;
    }
    bool AskFrameRange(FrameRangeRequest&) override { return false; }

    // Empty stands for Cancel, which is the state each test starts with.
    std::optional<CondensedReadRequest> answer;
    std::vector<CondensedReadRequest> asked;

private:
    DataDialogs* m_previous = nullptr;
};

// Sets the memory limit for one scope. The member initializer reads the old limit before the body
// overwrites it, so the destructor can restore it however the test ends.
struct ScopedMaxMem {
    explicit ScopedMaxMem(int mb) : old(GetMaxMemSizeMb()) { SetMaxMemSizeMb(mb); }
    ~ScopedMaxMem() { SetMaxMemSizeMb(old); }
    int old;
};

// Compares the frame at position slot of the frame store with what the fixture generates for frame
// sourceFrame of the file; after a thinned read the two numbers differ. The frames lie one after
// another, row by row. The caller must have made sure that m_frames is not null and that slot is
// below the frame count, since neither is checked here.
void ExpectFrame(const CRmData& d, int slot, int sourceFrame)
{
    const int W = d.m_geometry.width, H = d.m_geometry.height;
    std::vector<std::int16_t> expect,
        got(d.m_frames + std::size_t(slot) * W * H, d.m_frames + std::size_t(slot + 1) * W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) expect.push_back(FrameValue(sourceFrame, x, y));
    // Compared as one bool, so that a mismatch prints one line and not every pixel of both frames.
    EXPECT_TRUE(got == expect) << "slot " << slot << " is not frame " << sourceFrame;
}

}  // namespace

// Each test gets a fresh folder, message capture and dialogs. The members are destroyed in reverse
// order, so the dialogs are uninstalled first, while the capture and the folder still exist.
class LoadGsd : public ::testing::Test {
protected:
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;
    TestDialogs dialogs;
};

TEST_F(LoadGsd, ReadsRecordsBackgroundFramesAndAnalogData)
{
    // Width 7, height 5, 4 frames, 2 analog channels with 3 samples per frame, and a sampling time
    // of 0.5. The sizes all differ, so a mix-up of two of them changes the result.
    GsdContent c = MakeContent(7, 5, 4, 2, 3, 0.5f);
    c.info.comment = "first try";
    c.info.frameCursors = {2, 3, -1, -1, -1, -1, -1, -1};
    c.info.zoom = 3;
    WriteGsd(dir / "run1.gsd", c);
    auto d = NewData(dir / "run1.gsd");
    const std::string name = d->m_info.mappingName;

    EXPECT_EQ(d->Load(0), 0);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(d->m_state, DATA_STATE_FILE);
    EXPECT_EQ(d->m_extension, ".gsd");
    EXPECT_EQ(d->m_geometry, c.geometry);
    EXPECT_EQ(d->m_analogLayout, c.analog);
    EXPECT_EQ(d->m_info.comment, "first try");
    EXPECT_EQ(d->m_info.frameCursors, c.info.frameCursors);
    EXPECT_EQ(d->m_info.zoom, 3);
    EXPECT_EQ(d->m_info.title, "fixture");   // as stored
    EXPECT_EQ(d->m_info.mappingName, name);  // the measurement's own name is kept
    EXPECT_EQ(d->m_info.displayName, name);  // and shown
    EXPECT_EQ(d->m_info.displayBase, 128);
    // Four frames make endFrame 3, so the baseline frame becomes -8. The load does not raise it to
    // zero for short recordings.
    EXPECT_EQ(d->m_baselineFrame, 3 - 11);  // endFrame - 11
    ASSERT_NE(d->m_frames, nullptr);
    EXPECT_EQ(d->m_frameBytes, 7u * 5u * 4u * 2u);
    EXPECT_EQ(std::vector<std::int16_t>(d->m_background, d->m_background + 35), c.background);
    for (int k = 0; k < 4; ++k) ExpectFrame(*d, k, k);
    EXPECT_EQ(d->m_analogData, c.samples);
    // A file that fits is read without a question.
    EXPECT_TRUE(dialogs.asked.empty());
}

// Frames of many megabytes are read in pieces by all threads into the new
// frame store: the same frames and samples on one thread and many, with a
// part piece at the end.
TEST_F(LoadGsd, LargeFramesReadTheSameOnOneThreadAndMany)
{
    const GsdContent c = MakeContent(128, 128, 301, 1, 3);  // 9.9 MB of frames
    WriteGsd(dir / "large.gsd", c);
    // The thread count holds for the whole program, so it is put back after the loop for the tests
    // that follow.
    const int saved = omp_get_max_threads();
    for (const int threads : {1, 5}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        omp_set_num_threads(threads);
        platform::SetParallelAlways(threads > 1);
        auto d = NewData(dir / "large.gsd");
        ASSERT_EQ(d->Load(0), 0);
        ASSERT_EQ(d->m_frameBytes, c.frames.size() * 2);
        // Compared with the fixture's own data and not run against run, so an error that both
        // thread counts share would show as well.
        EXPECT_TRUE(std::equal(c.frames.begin(), c.frames.end(), d->m_frames));
        EXPECT_TRUE(std::equal(c.background.begin(), c.background.end(), d->m_background));
        EXPECT_EQ(d->m_analogData, c.samples);
        EXPECT_TRUE(messages.Messages().empty());
    }
    omp_set_num_threads(saved);
    platform::SetParallelAlways(false);
}

TEST_F(LoadGsd, FixesUpValuesOfOlderFiles)
{
    // Each case changes a sound file before it is written, either through its values or, with
    // patchInfo, directly in the bytes of the info record, and then checks what the load made of
    // it.
    struct Case {
        const char* what;
        std::function<void(GsdContent&)> edit;
        std::function<void(const CRmData&)> check;
    };
    const Case cases[] = {
        {"old monitor gain 7",
         [](GsdContent& c) {
             // The old gain counts in tens: 7 becomes a monitorGain of 70, which replaces the
             // stored 50. The old field is then cleared.
             c.info.oldMonitorGain = 7;
             c.info.monitorGain = 50;
         },
         [](const CRmData& d) {
             EXPECT_EQ(d.m_info.monitorGain, 70);
             EXPECT_EQ(d.m_info.oldMonitorGain, 0);
         }},
        {"comment of ten bytes 0xCD",
         [](GsdContent& c) {
             c.patchInfo = [](std::vector<std::uint8_t>& b) {
                 std::memset(b.data() + 542, 0xCD, 80);
             };
         },
         [](const CRmData& d) { EXPECT_EQ(d.m_info.comment, " "); }},
        {"comment of nine bytes 0xCD kept",
         [](GsdContent& c) {
             c.patchInfo = [](std::vector<std::uint8_t>& b) {
                 // The counterpart to the case above: the nine bytes cover 542 to 550, the "x"
                 // follows at 551 and the terminating zero at 552. Nine such bytes are too few to
                 // be taken for an unset comment, so the text is kept as it is.
                 std::memset(b.data() + 542, 0xCD, 9);
                 b[551] = 'x';
                 b[552] = 0;
             };
         },
         [](const CRmData& d) { EXPECT_EQ(d.m_info.comment, std::string(9, '\xCD') + "x"); }},
        {"merge display of the saving program",
         [](GsdContent& c) {
             // A merge refers to a second measurement by pointer, which means nothing after a
             // load. The merge is therefore switched off, the partner is null, and image source 1
             // falls back to 0. The next case shows that image source 2 is left alone.
             c.info.mergeOn = 1;
             c.info.imageSource = 1;
             c.patchInfo = [](std::vector<std::uint8_t>& b) { b[436] = 1; };
         },
         [](const CRmData& d) {
             EXPECT_EQ(d.m_info.mergeOn, 0);
             EXPECT_EQ(d.m_info.mergePartner, nullptr);
             EXPECT_EQ(d.m_info.imageSource, 0);
         }},
        {"picture file as image source kept", [](GsdContent& c) { c.info.imageSource = 2; },
         [](const CRmData& d) { EXPECT_EQ(d.m_info.imageSource, 2); }},
        {"spatial radius above 25", [](GsdContent& c) { c.info.spatialRadius = 30; },
         [](const CRmData& d) { EXPECT_EQ(d.m_info.spatialRadius, 25); }},
        {"one-sided display",
         [](GsdContent& c) {
             // A nonzero value other than 1 is brought to 1, and the display base becomes 0 in
             // place of the stored 128.
             c.info.unsignedDisplay = 5;
             c.info.displayBase = 128;
         },
         [](const CRmData& d) {
             EXPECT_EQ(d.m_info.unsignedDisplay, 1);
             EXPECT_EQ(d.m_info.displayBase, 0);
         }},
        {"fmax 1 takes the largest background value of the region",
         [](GsdContent& c) {
             // In this file fmax 1 is not a value but a request to compute one. The region covers
             // x 1 to 3 and y 1 to 2, so the largest background value is that of its last pixel, x
             // 3 and y 2: 1000 + 20 + 3 = 1023.
             c.info.fmax = 1;
             c.geometry.roiX = 1, c.geometry.roiY = 1;
             c.geometry.roiWidth = 3, c.geometry.roiHeight = 2;
             // Larger values outside the region do not count.
             c.background[0] = 30000;
             // Index 41 is the last pixel of the 7 x 6 image. With index 0 it puts a large value
             // before and after the region, so a scan of the whole background would give 30000.
             c.background[6 * 7 - 1] = 30000;
         },
         [](const CRmData& d) { EXPECT_EQ(d.m_info.fmax, 1000 + 10 * 2 + 3); }},
        {"fmax 1 over an empty region gives -32768",
         [](GsdContent& c) {
             // With no pixel to compare, the result is the lowest 16-bit value.
             c.info.fmax = 1;
             c.geometry.roiWidth = 0;
         },
         [](const CRmData& d) { EXPECT_EQ(d.m_info.fmax, -32768); }},
        {"other fmax kept", [](GsdContent& c) { c.info.fmax = 2000; },
         [](const CRmData& d) { EXPECT_EQ(d.m_info.fmax, 2000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that no edit carries over to the next. The file itself is
        // overwritten.
        GsdContent content = MakeContent(7, 6, 2);
        c.edit(content);
        WriteGsd(dir / "old.gsd", content);
        auto d = NewData(dir / "old.gsd");
        ASSERT_EQ(d->Load(0), 0);
        c.check(*d);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(LoadGsd, ChoosesTheReaderByTheFileNamesExtension)
{
    WriteGsd(dir / "CAPS.GSD", MakeContent(3, 2, 2));
    auto caps = NewData(dir / "CAPS.GSD");
    EXPECT_EQ(caps->Load(0), 0);
    EXPECT_EQ(caps->m_extension, ".gsd");

    // Windows separators in a path given by the user.
    std::string windowsStyle = (dir.Path() / "CAPS.GSD").string();
    // On Linux a backslash is an ordinary character in a file name, so this path opens only
    // because the load converts it.
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    auto back = std::make_unique<CRmData>(windowsStyle);
    back->m_info.mappingName = UniqueName();
    EXPECT_EQ(back->Load(0), 0);

    // No "." in the file name (a "." in a folder does not count), or an
    // extension no reader knows: the load fails without a message.
    fs::create_directories(dir / "run.gsd");
    // A valid file, so its refusal can only come from the missing extension. The other two paths
    // do not exist, yet they give no message either, unlike an absent .gsd: the extension is
    // judged before the file is opened.
    WriteGsd(dir / "run.gsd" / "data", MakeContent(3, 2, 2));
    for (const fs::path& p : {dir / "run.gsd" / "data", dir / "a.xyz", dir.Path() / "noext"}) {
        auto d = NewData(p);
        EXPECT_EQ(d->Load(0), -1) << p;
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(LoadGsd, LimitOf2048FramesThinsOnlyFrom4096Frames)
{
    struct Case {
        int frames;
        int expectFrames;
        int step;
    };
    // The expected steps are the whole quotient of the frame count and 2048: 3000 gives 1 and 5000
    // gives 2. More than 2048 frames can therefore remain, as with the 3000 and the 2500 here.
    for (const Case c : {Case{3000, 3000, 1}, Case{5000, 2500, 2}, Case{2048, 2048, 1}}) {
        SCOPED_TRACE(c.frames);
        GsdContent content = MakeContent(3, 2, c.frames, 1, 2, 0.5f);
        WriteGsd(dir / "long.gsd", content);
        auto d = NewData(dir / "long.gsd");
        // Has to be set before Load, which thins while it reads.
        d->m_limit2048 = 1;
        ASSERT_EQ(d->Load(0), 0);
        EXPECT_EQ(d->m_geometry.frameCount, c.expectFrames);
        EXPECT_EQ(d->m_geometry.origFrameCount, c.expectFrames);
        EXPECT_EQ(d->m_analogLayout.frameCount, c.expectFrames);
        // Kept frames lie step times further apart, so the sampling time grows by the same factor:
        // 0.5 becomes 1.0 for the 5000 frames. The original values are changed along with it, so
        // they describe the thinned data and not the file.
        EXPECT_FLOAT_EQ(d->m_geometry.samplingTime, 0.5f * c.step);
        EXPECT_FLOAT_EQ(d->m_geometry.origSamplingTime, 0.5f * c.step);
        EXPECT_EQ(d->m_info.endFrame, c.expectFrames - 1);
        for (int slot : {0, 1, c.expectFrames / 2, c.expectFrames - 1})
            ExpectFrame(*d, slot, slot * c.step);
        // Analog samples of the kept frames, channel by channel.
        ASSERT_EQ(d->m_analogData.size(), std::size_t(c.expectFrames) * 2);
        const int last = c.expectFrames - 1;
        // Second sample of the last kept frame. For 5000 frames this is 10 x 2499 x 2 + 1 = 49981,
        // which does not fit 16 bits and wraps to -15555; the cast makes the expected value wrap
        // in the same way.
        EXPECT_EQ(d->m_analogData[std::size_t(last) * 2 + 1], std::int16_t(10 * last * c.step + 1));
    }
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(LoadGsd, TooLargeForTheLimitOffersTheThinnedRead)
{
    // 512 x 512 images of 512 KB: a 2 MB limit holds the background and
    // three frames, not 100.
    ScopedMaxMem mem(2);
    const GsdContent c = MakeContent(512, 512, 100, 2, 4, 0.25f);
    WriteGsd(dir / "big.gsd", c);
    const std::string memoryMessage = "Error[RM 0280]: Memory Size Error!\n";

    {  // Cancel fails the load after the memory message only.
        // The dialogs hold no answer yet, so the question is cancelled.
        auto d = NewData(dir / "big.gsd");
        EXPECT_EQ(d->Load(0), -1);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        const CondensedReadRequest& r = dialogs.asked[0];
        EXPECT_EQ(r.width, 512);
        EXPECT_EQ(r.height, 512);
        EXPECT_EQ(r.frameCount, 100);
        EXPECT_EQ(r.path, (dir / "big.gsd").string());
        EXPECT_FLOAT_EQ(r.samplingTime, 0.25f);
        EXPECT_EQ(r.dual, 0);
        ASSERT_EQ(messages.Messages().size(), 1u);
        // rfind with position 0 tests only whether the message starts with this text; what follows
        // it is left open.
        EXPECT_EQ(messages.Messages()[0].rfind(memoryMessage, 0), 0u);
        EXPECT_EQ(d->m_frames, nullptr);
    }
    {  // OK with start 3, end 13, step 5: frames 3, 8, 13.
        messages.Clear();
        auto d = NewData(dir / "big.gsd");
        // The answer stays set for the next block too, which changes only its three numbers.
        dialogs.answer = CondensedReadRequest{};
        dialogs.answer->startFrame = 3;
        dialogs.answer->endFrame = 13;
        dialogs.answer->step = 5;
        ASSERT_EQ(d->Load(0), 0);
        EXPECT_EQ(messages.Messages().size(), 1u);  // the memory message of the first try
        EXPECT_EQ(d->m_state, DATA_STATE_FILE);
        EXPECT_EQ(d->m_geometry.frameCount, 3);
        EXPECT_EQ(d->m_geometry.origFrameCount, 3);
        EXPECT_FLOAT_EQ(d->m_geometry.samplingTime, 1.25f);
        EXPECT_EQ(d->m_info.endFrame, 2);
        // The baseline is worked out from the thinned end frame, 2, and not from the file's 99.
        EXPECT_EQ(d->m_baselineFrame, 2 - 11);
        EXPECT_EQ(d->m_analogLayout.frameCount, 3);
        ExpectFrame(*d, 0, 3);
        ExpectFrame(*d, 1, 8);
        ExpectFrame(*d, 2, 13);
        EXPECT_EQ(std::vector<std::int16_t>(d->m_background, d->m_background + 512 * 512),
                  c.background);
        // Channel 1, second kept frame (8), sample 3.
        ASSERT_EQ(d->m_analogData.size(), 2u * 3u * 4u);
        // The samples are ordered by channel, then kept frame, then sample, so the index is (1 x 3
        // + 1) x 4 + 3 = 19. The value names its source: 10000 for channel 1, 10 x 8 for frame 8
        // of the file, and 3 for the sample.
        EXPECT_EQ(d->m_analogData[(1 * 3 + 1) * 4 + 3], std::int16_t(10000 + 80 + 3));
    }
    {  // A choice that still does not fit fails the load.
        messages.Clear();
        auto d = NewData(dir / "big.gsd");
        dialogs.answer->startFrame = 0;
        dialogs.answer->endFrame = 99;
        dialogs.answer->step = 1;
        EXPECT_EQ(d->Load(0), -1);
        // One message from the first try and one from the thinned read, which checks the memory
        // again: 100 frames of 512 KB need about 50 MB.
        ASSERT_EQ(messages.Messages().size(), 2u);
        EXPECT_EQ(messages.Messages()[1].rfind(memoryMessage, 0), 0u);
    }
}

TEST_F(LoadGsd, ThinnedReadRefusesStepBelowOneAndStartBeyondTheEnd)
{
    WriteGsd(dir / "t.gsd", MakeContent(4, 4, 10));
    struct Case {
        int start, end, step;
        int frames;  // -1: refused
    };
    // An accepted range gives (end - start) / step + 1 frames, with the end held to frame 9: from
    // 5 in steps of 2 that is (9 - 5) / 2 + 1 = 3. A step larger than the range, as in the last
    // case, keeps the start frame alone.
    const Case cases[] = {
        {0, 9, 0, -1},  {0, 9, -2, -1},
        {6, 5, 1, -1},  {10, 20, 1, -1},  // start beyond the last frame
        {-1, 5, 1, -1}, {7, 7, 1, 1},     // one frame
        {5, 50, 2, 3},                    // the end is held to the last frame: 5, 7, 9
        {0, 9, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.end << "," << c.step);
        messages.Clear();
        auto d = NewData(dir / "t.gsd");
        // The records of the file, as the first read leaves them.
        d->m_geometry = MakeContent(4, 4, 10).geometry;
        d->m_analogLayout = MakeContent(4, 4, 10).analog;
        // Called directly, without Load and its dialog. It returns 1 for success and 0 for a
        // refusal, whereas Load returns 0 and -1.
        const std::int32_t r = d->ReadGsdFileThinned(c.start, c.end, c.step);
        if (c.frames < 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(messages.Messages(),
                      std::vector<std::string>{"Error[RM 0214]: Unified Form Data can not read!"});
            EXPECT_EQ(d->m_frames, nullptr);
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(d->m_geometry.frameCount, c.frames);
            ExpectFrame(*d, 0, c.start);
        }
    }
}

TEST_F(LoadGsd, FileThatDoesNotHoldWhatItAnnouncesIsRefused)
{
    const auto good = GsdBytes(MakeContent(6, 5, 3, 1, 2));
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // The cases cut or lengthen the file, or put a value into its records that the rest of the
    // file does not match. For the missing last frame, 72 bytes go: 60 for a 6 x 5 image and 12
    // for the analog samples. One byte too many is refused as well, so the size has to match
    // exactly.
    const Case cases[] = {
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"last frame missing", [](auto& b) { b.resize(b.size() - 6 * 5 * 2 - 1 * 3 * 2 * 2); }},
        {"records only", [](auto& b) { b.resize(972); }},
        {"shorter than the records", [](auto& b) { b.resize(500); }},
        {"empty", [](auto& b) { b.clear(); }},
        {"one byte too many", [](auto& b) { b.push_back(0); }},
        {"width 0", [](auto& b) { rec::Put<std::int16_t>(b, 256, 0); }},
        {"negative height", [](auto& b) { rec::Put<std::int16_t>(b, 258, -5); }},
        {"no frames", [](auto& b) { rec::Put<std::uint16_t>(b, 268, 0); }},
        {"more frames than stored", [](auto& b) { rec::Put<std::uint16_t>(b, 268, 4); }},
        {"negative channel count", [](auto& b) { rec::Put<std::int16_t>(b, 328, -1); }},
        {"region outside the image", [](auto& b) { rec::Put<std::int16_t>(b, 260, 2); }},
        {"negative region", [](auto& b) { rec::Put<std::int16_t>(b, 266, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        dialogs.asked.clear();
        // A copy, so that each case damages the intact bytes and not those of the case before.
        auto bytes = good;
        c.damage(bytes);
        testenv::WriteFile(dir / "bad.gsd", std::string(bytes.begin(), bytes.end()));
        auto d = NewData(dir / "bad.gsd");
        EXPECT_EQ(d->Load(0), -1);
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::string>{"Error[RM 0214]: Unified Form Data can not read!"});
        // No thinned read is offered, and nothing stays allocated.
        EXPECT_TRUE(dialogs.asked.empty());
        EXPECT_EQ(d->m_frames, nullptr);
        // The background has a section of its own. A refused load must not leave it behind under
        // its name, where other processes could still find it.
        EXPECT_FALSE(platform::SharedSection::Exists(d->m_info.mappingName + "back"));
    }
}

TEST_F(LoadGsd, MissingFileFailsWithItsMessageAndNoDialog)
{
    auto d = NewData(dir / "absent.gsd");
    EXPECT_EQ(d->Load(0), -1);
    // A file that cannot be opened has its own message, different from the one for a file with
    // unusable contents.
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Error[RM 0210]: Unified Data File can not open!"});
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(LoadGsd, AnotherProcessSeesTheLoadedFrames)
{
    const GsdContent c = MakeContent(9, 4, 6);
    WriteGsd(dir / "shared.gsd", c);
    auto d = NewData(dir / "shared.gsd");
    ASSERT_EQ(d->Load(0), 0);
    const std::string name = d->m_info.mappingName;
    // The expected bytes are laid out before the fork, so the child only has to compare.
    std::vector<std::uint8_t> expectFrames(c.frames.size() * 2),
        expectBack(c.background.size() * 2);
    for (std::size_t i = 0; i < c.frames.size(); ++i)
        rec::Put<std::int16_t>(expectFrames, 2 * i, c.frames[i]);
    for (std::size_t i = 0; i < c.background.size(); ++i)
        rec::Put<std::int16_t>(expectBack, 2 * i, c.background[i]);
    // The frames are readable by name once a message names them.
    EXPECT_FALSE(platform::SharedSection::OpenReadOnly(name));
    (void)CMsg::ForMeasurement(*d, "");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child opens both sections by name and does not use the memory it inherited through
        // the fork, which would prove nothing about sharing.
        auto f = platform::SharedSection::OpenReadOnly(name);
        auto b = platform::SharedSection::OpenReadOnly(name + "back");
        int rc = 0;
        if (!f || !b)
            rc = 1;
        else if (f->Size() != expectFrames.size() ||
                 std::memcmp(f->Data(), expectFrames.data(), expectFrames.size()) != 0)
            rc = 2;
        else if (b->Size() != expectBack.size() ||
                 std::memcmp(b->Data(), expectBack.data(), expectBack.size()) != 0)
            rc = 3;
        ::_exit(rc);
    }
    int status = 0;
    // The parent waits here with the measurement still loaded, so the sections exist for as long
    // as the child reads them.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CondensedRead, EndFrameTheDialogProposes)
{
    struct Case {
        int start, step, width, height, frames, limitMb, expect;
    };
    // The last case has no lower bound: half an image fits, 0.5 - 1 is cut toward zero and not
    // down to -1, and the 10 is still taken off, which gives -10. The caller can thus be offered
    // an end before the start.
    const Case cases[] = {
        {0, 1, 128, 100, 5000, 64, 2610},  // 0 + trunc(67,108,864 / 25,600 - 1) x 1 - 10
        {0, 2, 128, 100, 5000, 64, 4999},  // 5230, limited to the last frame
        {0, 2, 128, 100, 6000, 64, 5230}, {100, 1, 128, 100, 5000, 64, 2710},
        {0, 1, 128, 100, 2000, 64, 1999}, {0, 1, 1024, 1024, 100, 1, -10},  // trunc(0.5 - 1) = 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(CondensedReadEndFrame(c.start, c.step, c.width, c.height, c.frames, c.limitMb),
                  c.expect)
            << c.start << " " << c.step << " " << c.frames;
}

}  // namespace crmdataloadgsdtest
