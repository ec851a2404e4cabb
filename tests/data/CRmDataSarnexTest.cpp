// Sarnex recordings read through CRmData::Load: header, reference, frame
// files, the 2048 limit, the thinned read, dual cameras, the analog channels
// and every error message of the readers.
#include "CameraRecordingFixtures.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace camfix;
using testenv::TempDir;

namespace {

// Deterministic frame values of recording frame g, element i.
std::int16_t Value(int g, std::size_t i)
{
    // The remainder lies in 0 to 19999, so the values run from -10000 to 9999 and fit 16 bits.
    // Frame 1, element 2 gives 131 + 34 - 10000 = -9835.
    return std::int16_t(int((std::size_t(g) * 131 + i * 17) % 20000) - 10000);
}

// Lays the frames out back to back as a frame file holds them. firstG numbers them within the
// recording, so Frames(256, 256) continues Frames(0, 256) and a reader's slot k can be compared
// with Value(k, i) across files.
std::vector<std::int16_t> Frames(int firstG, int count)
{
    std::vector<std::int16_t> v(std::size_t(count) * kFrameValues);
    for (int k = 0; k < count; ++k)
        for (std::size_t i = 0; i < kFrameValues; ++i)
            v[std::size_t(k) * kFrameValues + i] = Value(firstG + k, i);
    return v;
}

std::vector<std::int16_t> Background()
{
    std::vector<std::int16_t> v(kFrameValues);
    for (std::size_t i = 0; i < kFrameValues; ++i) v[i] = std::int16_t(i % 9000);
    return v;
}

// File id and slot tag of a frame of tagged files (WriteTaggedRsd).
std::pair<int, int> Tag(const CRmData& d, int k)
{
    // The two leading values identify a frame. File ids start at 1 in these tests, so a frame left
    // at zero reads as {0, 0} and cannot pass for slot 0 of a real file.
    return {Frame(d, k)[0], Frame(d, k)[1]};
}

// Looks at the whole frame, since a partly filled one could still begin with zeros.
bool FrameIsZero(const CRmData& d, int k)
{
    const std::int16_t* f = Frame(d, k);
    return std::all_of(f, f + kFrameValues, [](std::int16_t v) { return v == 0; });
}

// A recording of `files` tagged single-camera files (file id f + 1, slot p).
fs::path TaggedRecording(const TempDir& dir, int files, std::vector<std::string> keys = {},
                         int framesPerFile = 256)
{
    std::vector<std::string> names;
    // File f gets id f + 1, and the list passed to WriteRsh keeps the same order. With 256 frames
    // per file, recording frame 300 must therefore carry the tag {2, 44}.
    for (int f = 0; f < files; ++f) {
        names.push_back("t" + std::to_string(f) + ".rsd");
        WriteTaggedRsd(dir / names.back(), framesPerFile, f + 1);
    }
    WriteInt16(dir / "t.rsm", Background());
    keys.insert(keys.begin(), "sample_mode=CDS");  // absolute data: frame 0 keeps its tag
    return WriteRsh(dir.Path(), "t.rsh", keys, "t.rsm", names);
}

}  // namespace

TEST(SarnexRecording, TwoFilesAreReadInOrderWithReferenceAndTwoAnalogChannels)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteInt16(dir / "r.rsm", Background());
    WriteInt16(dir / "r000.rsd", Frames(0, 256));
    // The second file starts at recording frame 256, so the checks below can use one frame number
    // for both files.
    WriteInt16(dir / "r001.rsd", Frames(256, 256));
    const auto rsh = WriteRsh(dir.Path(), "r.rsh",
                              {"sample_mode=DIF", "sample_time=0.5msec", "average=3",
                               "acquisition_date=2016/04/20", "cmnt=heart 1"},
                              "r.rsm", {"r000.rsd", "r001.rsd"});
    const auto l = Load(rsh);
    ASSERT_EQ(l.result, 0);
    EXPECT_TRUE(l.messages.empty());
    const CRmData& d = *l.data;
    const RmGeometry& g = d.m_geometry;
    EXPECT_EQ(g.width, 128);
    EXPECT_EQ(g.height, 100);
    // Columns 20 to 119 of the 128 form the default ROI. The analog samples checked below sit in
    // columns 12 and 14, to the left of it.
    EXPECT_EQ(g.roiX, 20);
    EXPECT_EQ(g.roiY, 0);
    EXPECT_EQ(g.roiWidth, 100);
    EXPECT_EQ(g.roiHeight, 100);
    EXPECT_EQ(g.origRoiWidth, 100);
    EXPECT_EQ(g.origRoiHeight, 100);
    EXPECT_EQ(g.frameCount, 512);
    EXPECT_EQ(g.origFrameCount, 512);
    EXPECT_EQ(g.valueScale, 1);
    EXPECT_FLOAT_EQ(g.averaging, 3.f);
    EXPECT_FLOAT_EQ(g.samplingTime, 0.5f);
    EXPECT_FLOAT_EQ(g.origSamplingTime, 0.5f);
    EXPECT_EQ(g.acquisitionDate, "2016/04/20");
    EXPECT_EQ(d.m_info.title, "r");
    EXPECT_EQ(d.m_info.displayName, d.m_info.mappingName);
    EXPECT_EQ(d.m_info.startFrame, 0);
    EXPECT_EQ(d.m_info.endFrame, 511);
    EXPECT_EQ(d.m_info.displayBase, 128);
    EXPECT_EQ(d.m_info.comment, "heart 1");
    EXPECT_EQ(d.m_isDifferenceData, 1);
    EXPECT_EQ(d.m_hx05Format, 0);
    EXPECT_EQ(d.m_rsmName, "r.rsm");
    EXPECT_EQ(d.m_rsdFiles,
              (std::vector<std::string>{(dir / "r000.rsd").string(), (dir / "r001.rsd").string()}));
    EXPECT_EQ(d.m_state, DATA_STATE_FILE);

    EXPECT_TRUE(std::equal(d.m_background, d.m_background + kFrameValues, Background().begin()));
    // In difference mode slot 0 is cleared after reading, although the file holds values there.
    // The checks that follow start at frame 1 and include 255 and 256, the two sides of the file
    // boundary.
    EXPECT_TRUE(FrameIsZero(d, 0));  // difference data
    for (int k : {1, 255, 256, 300, 511})
        for (std::size_t i : {std::size_t(0), std::size_t(5000), kFrameValues - 1})
            ASSERT_EQ(Frame(d, k)[i], Value(k, i)) << k << " " << i;

    const RmAnalogLayout& a = d.m_analogLayout;
    // The first six values match the loop below: 2 channels, 20 samples per frame, first element
    // 12, 2 elements between channels, 512 elements (four rows of 128) between samples, and 512
    // frames.
    EXPECT_EQ(a, (RmAnalogLayout{2, 20, 12, 2, 512, 512, 8, 0, 1, 1, 0}));
    ASSERT_EQ(d.m_analogData.size(), 2u * 512 * 20);
    for (int c = 0; c < 2; ++c)
        for (int k : {0, 1, 400})
            for (int s : {0, 7, 19}) {
                // Sample 7 of channel 1 is element 7 * 512 + 12 + 2 = 3598, which is row 28,
                // column 14. The result is ordered by channel, then frame, then sample, and frame
                // 0 gives zeros because its pixels were cleared first.
                const std::size_t e = std::size_t(s) * 512 + 12 + std::size_t(c) * 2;
                const std::int16_t want = k == 0 ? 0 : Value(k, e);
                EXPECT_EQ(d.m_analogData[(std::size_t(c) * 512 + k) * 20 + s], want);
            }
}

TEST(SarnexRecording, SampleModeDecidesDifferenceDataFpnAndGains)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteInt16(dir / "m.rsm", Background());
    // The file starts with recording frame 1, so slot k holds Value(k + 1, i); that is why slot 1
    // is compared with Value(2, 0) below.
    WriteInt16(dir / "m.rsd", Frames(1, 3));
    // The number 3 acts like dif and 2 like FPN, and a header without a mode counts as difference
    // data. Only the difference cases leave the gains at something other than 1 and 1.
    struct Case {
        const char* key;
        int difference, fpn;
        bool unitGains;
    } cases[] = {{"sample_mode=dif", 1, 0, false}, {"sample_mode=3", 1, 0, false},
                 {"sample_mode=CDS", 0, 0, true},  {"sample_mode=FPN", 0, 1, true},
                 {"sample_mode=2", 0, 1, true},    {"cmnt=no mode", 1, 0, false}};
    for (const auto& c : cases) {
        const auto rsh =
            WriteRsh(dir.Path(), "m.rsh", {c.key, "page_frames=3"}, "m.rsm", {"m.rsd"});
        const auto l = Load(rsh);
        ASSERT_EQ(l.result, 0) << c.key;
        const CRmData& d = *l.data;
        EXPECT_EQ(d.m_isDifferenceData, c.difference) << c.key;
        EXPECT_EQ(d.m_isFpnMode, c.fpn) << c.key;
        EXPECT_EQ(d.m_info.imageGain == 1 && d.m_info.waveGain == 1, c.unitGains) << c.key;
        EXPECT_EQ(FrameIsZero(d, 0), c.difference == 1) << c.key;
        EXPECT_EQ(Frame(d, 1)[0], Value(2, 0)) << c.key;
    }
}

TEST(SarnexRecording, FrameCountFromFilesAndPageFrames)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteInt16(dir / "t.rsm", Background());
    WriteTaggedRsd(dir / "a.rsd", 1000, 1);
    WriteTaggedRsd(dir / "b.rsd", 256, 2);
    // page_frames counts when the list has a single file. With two files it is passed over and
    // each file stands for 256 frames, so the first gives 256 of its 1000 and the total is 512.
    struct Case {
        std::vector<std::string> keys, files;
        int frames;
        std::vector<std::string> messages;
    } cases[] = {
        {{"page_frames=1000"}, {"a.rsd"}, 1000, {}},
        {{}, {"b.rsd"}, 256, {}},
        {{"page_frames=1000"}, {"a.rsd", "b.rsd"}, 512, {}},
        // An empty line counts as a file whose frames stay zero.
        {{}, {"b.rsd", "", "b.rsd"}, 768, {"Error[RM 0241]: Sarnex Data File(.rsd) can not open!"}},
    };
    for (const auto& c : cases) {
        auto keys = c.keys;
        keys.push_back("sample_mode=CDS");
        const auto l = Load(WriteRsh(dir.Path(), "t.rsh", keys, "t.rsm", c.files));
        ASSERT_EQ(l.result, 0);
        EXPECT_EQ(l.data->m_geometry.frameCount, c.frames);
        EXPECT_EQ(l.data->m_info.endFrame, c.frames - 1);
        EXPECT_EQ(l.messages, c.messages);
        // The last slot shows where reading stopped in the last file: 999 for the single long
        // file, 255 where each file stands for 256 frames.
        EXPECT_EQ(Tag(*l.data, c.frames - 1).second, c.frames == 1000 ? 999 : 255);
        if (c.frames == 768) {
            // The empty line takes up slots 256 to 511. The file after it must start at slot 512
            // and not move up into the gap.
            EXPECT_TRUE(FrameIsZero(*l.data, 256));
            EXPECT_TRUE(FrameIsZero(*l.data, 511));
            EXPECT_EQ(Tag(*l.data, 512), (std::pair<int, int>{2, 0}));
        }
    }
}

// A header is read as far as its lines can reach: a recording whose
// header file runs on to 2 GB (its list's last line a run of zeros, a
// listed file that cannot open) is read from the header's first bytes,
// without holding the file in memory.
TEST(SarnexRecording, HeaderOfGigabytesReadAsFarAsItsLines)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    const fs::path rsh = TaggedRecording(dir, 2);
    // The header text stays at the front and the file is extended to 2 << 30 bytes. As the file is
    // sparse, the test does not need that much disk space.
    testenv::WriteSparseFile(rsh, testenv::ReadFile(rsh), std::uintmax_t(2) << 30);
    const std::uint64_t before = testenv::PeakResidentBytes();
    const auto l = Load(rsh);
    // The peak may grow by less than 256 MiB, an eighth of the header file, which rules out a read
    // of the whole file into memory.
    EXPECT_LT(testenv::PeakResidentBytes() - before, std::uint64_t(256) << 20);
    ASSERT_EQ(l.result, 0);
    // Two listed files and the run of zeros as a third entry give 3 * 256 = 768 frames. The third
    // cannot be opened, so its slots from 512 on stay zero and one message is raised.
    EXPECT_EQ(l.data->m_geometry.frameCount, 3 * 256);
    EXPECT_EQ(Tag(*l.data, 511), (std::pair<int, int>{2, 255}));
    EXPECT_TRUE(FrameIsZero(*l.data, 512));
    EXPECT_EQ(l.messages,
              std::vector<std::string>{"Error[RM 0241]: Sarnex Data File(.rsd) can not open!"});
}

TEST(SarnexRecording, HeaderWithoutFramesGivesFiveZeroFramesOverTheReference)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteInt16(dir / "x.rsm", Background());
    {
        // An empty file list is no error: the load gives five zero frames over the real reference,
        // and the averaging falls back to 1 although the header says 8.
        const auto l =
            Load(WriteRsh(dir.Path(), "x.rsh", {"average=8", "sample_mode=CDS"}, "x.rsm", {}));
        ASSERT_EQ(l.result, 0);
        EXPECT_TRUE(l.messages.empty());
        const CRmData& d = *l.data;
        EXPECT_EQ(d.m_geometry.frameCount, 5);
        EXPECT_EQ(d.m_geometry.origFrameCount, 5);
        EXPECT_EQ(d.m_info.endFrame, 4);
        EXPECT_FLOAT_EQ(d.m_geometry.averaging, 1.f);
        for (int k = 0; k < 5; ++k) EXPECT_TRUE(FrameIsZero(d, k));
        EXPECT_EQ(d.m_background[1234], Background()[1234]);
        EXPECT_EQ(d.m_analogData.size(), 2u * 5 * 20);
    }
    {
        // No "Data-File-List" at all: no reference either.
        const auto l = Load(WriteRsh(dir.Path(), "y.rsh", {"average=8"}, std::nullopt, {}));
        // std::nullopt leaves out the list section and with it the reference name, so the load
        // reports the reference as not openable but still succeeds with five frames.
        ASSERT_EQ(l.result, 0);
        EXPECT_EQ(
            l.messages,
            (std::vector<std::string>{"Error[RM 0239]: Sarnex Data File(.rsm) can not open!"}));
        EXPECT_EQ(l.data->m_geometry.frameCount, 5);
    }
}

TEST(SarnexRecording, NamesThatLeaveTheFolderAreRefused)
{
    testenv::ScopedDataRoot root;
    TempDir top;
    ScopedLoadSettings settings;
    // The recording lies one level below the temporary folder, so out.rsd really exists outside
    // it. If a name led there, id 9 would appear in the frames.
    const fs::path dir = top / "rec";
    fs::create_directories(dir);
    WriteTaggedRsd(top / "out.rsd", 256, 9);  // outside the recording's folder
    WriteTaggedRsd(dir / "in.rsd", 256, 1);
    WriteInt16(dir / "t.rsm", Background());
    // The first three names, a parent path, an absolute path and a drive path, are refused. The
    // fourth loses its folder part and opens in.rsd beside the header, though no folder sub
    // exists.
    const auto rsh =
        WriteRsh(dir, "t.rsh", {"sample_mode=CDS"}, "t.rsm",
                 {"..\\out.rsd", (top / "out.rsd").string(), "C:\\rec\\out.rsd", "sub\\in.rsd"});
    const auto l = Load(rsh);
    ASSERT_EQ(l.result, 0);
    const std::string open = "Error[RM 0241]: Sarnex Data File(.rsd) can not open!";
    EXPECT_EQ(l.messages, (std::vector<std::string>{open, open, open}));
    for (int k : {0, 255, 256, 511, 512, 767}) EXPECT_TRUE(FrameIsZero(*l.data, k)) << k;
    // Refused names still take up 256 slots each, so the fourth file starts at 768.
    EXPECT_EQ(Tag(*l.data, 768 + 7), (std::pair<int, int>{1, 7}));
    EXPECT_EQ(l.data->m_rsdFiles[0], "");
    EXPECT_EQ(l.data->m_rsdFiles[3], (dir / "in.rsd").string());
}

TEST(SarnexRecording, LimitOf2048KeepsEveryStepthFrameOfTheWholeRecording)
{
    testenv::ScopedDataRoot root;
    ScopedLoadSettings settings;
    // The step is the frame count divided by 2048 and cut to a whole number: 16 files give 4096 /
    // 2048 = 2, 24 files give 6144 / 2048 = 3, and 5000 frames give 2.44, so 2, with the result
    // held at 2048 frames.
    struct Case {
        int files;
        int pageFrames;  // one file of that many frames when not 0
        int frames, step;
        bool limitKept;
    } cases[] = {
        {16, 0, 2048, 2, true},  // step 2
        {8, 0, 2048, 1, false},  // exactly 2048: read in full, limit cleared
        {24, 0, 2048, 3, true},  // step 3 does not divide 256: the grid runs over files
        {1, 5000, 2048, 2, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::path rsh;
        if (c.pageFrames) {
            WriteTaggedRsd(dir / "t0.rsd", c.pageFrames, 1);
            WriteInt16(dir / "t.rsm", Background());
            rsh = WriteRsh(dir.Path(), "t.rsh",
                           {"sample_mode=CDS", "sample_time=0.25",
                            "page_frames=" + std::to_string(c.pageFrames)},
                           "t.rsm", {"t0.rsd"});
        } else {
            rsh = TaggedRecording(dir, c.files, {"sample_time=0.25"});
        }
        const auto l = Load(rsh, 0, true);
        ASSERT_EQ(l.result, 0) << c.files;
        EXPECT_TRUE(l.messages.empty());
        const CRmData& d = *l.data;
        EXPECT_EQ(d.m_geometry.frameCount, c.frames);
        EXPECT_EQ(d.m_geometry.origFrameCount, c.frames);
        EXPECT_EQ(d.m_info.endFrame, c.frames - 1);
        // Kept frames lie step sampling intervals apart, so step 3 turns 0.25 into 0.75.
        EXPECT_FLOAT_EQ(d.m_geometry.samplingTime, 0.25f * float(c.step));
        EXPECT_FLOAT_EQ(d.m_geometry.origSamplingTime, 0.25f * float(c.step));
        EXPECT_EQ(d.m_limit2048 != 0, c.limitKept);
        const int perFile = c.pageFrames ? c.pageFrames : 256;
        for (int k = 0; k < c.frames; ++k) {
            // The grid counts recording frames and does not start again with each file. At step 3,
            // slot 85 is frame 255, the last of file 1, and slot 86 is frame 258, which is slot 2
            // of file 2.
            const int g = k * c.step;
            ASSERT_EQ(Tag(d, k), (std::pair<int, int>{g / perFile + 1, g % perFile}))
                << c.files << " files, slot " << k;
        }
    }
}

TEST(SarnexRecording, LimitedReadThatStillDoesNotFitOffersTheWholeRecording)
{
    // 16 files with the 2048 limit need 52 MB; with 16 MB the thinned read is
    // offered over the whole recording at its own sampling time, not over the
    // already limited one.
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings(16);
    const auto rsh = TaggedRecording(dir, 16, {"sample_time=0.25"});
    CondensedReadRequest answer;
    // Frames 5 to 4095 in steps of 8 give 4090 / 8 + 1 = 512 frames in whole numbers, about 13 MB,
    // which fits the 16 MB limit.
    answer.startFrame = 5;
    answer.endFrame = 4095;
    answer.step = 8;
    settings.dialogs.answer = answer;
    const auto l = Load(rsh, 0, true);
    ASSERT_EQ(l.result, 0);
    // The dialog must be offered 4096 frames at 0.25. Offering the limited 2048 at 0.5 would make
    // the answer's frame numbers mean other frames.
    EXPECT_EQ(settings.dialogs.seen.frameCount, 4096);
    EXPECT_FLOAT_EQ(settings.dialogs.seen.samplingTime, 0.25f);
    const CRmData& d = *l.data;
    EXPECT_EQ(d.m_geometry.frameCount, 512);
    EXPECT_FLOAT_EQ(d.m_geometry.samplingTime, 2.f);
    // Slots 31 and 32 straddle a file boundary: frame 5 + 248 = 253 is still in file 1, and frame
    // 5 + 256 = 261 is slot 5 of file 2.
    for (int k : {0, 31, 32, 511})
        EXPECT_EQ(Tag(d, k), (std::pair<int, int>{(5 + 8 * k) / 256 + 1, (5 + 8 * k) % 256}));
}

TEST(SarnexRecording, MoreThan255FilesAreNeverReadAsWrongFrames)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    // The 65,792 frames take about 1.7 GB, below this limit, so the refusal comes from the frame
    // count and not from memory.
    ScopedLoadSettings settings(2048);
    const auto rsh = TaggedRecording(dir, 257);
    {
        const auto l = Load(rsh);
        EXPECT_EQ(l.result, -1);
        ASSERT_EQ(l.messages.size(), 1u);
        // A 16-bit count would wrap 65,792 to 256 and look valid, so the load has to stop before a
        // store is made. The thinned read is not offered either.
        EXPECT_EQ(l.messages[0],
                  "Error[RM 0254]: Sarnex Data File(.rsh) frame count out of range (1 to 65535)! " +
                      rsh.string());
        EXPECT_EQ(settings.dialogs.asked, 0);
        EXPECT_FALSE(l.data->HasFrameStore());
    }
    {
        // 257 x 256 = 65,792 frames: the 2048 limit reads every 32nd.
        const auto l = Load(rsh, 0, true);
        ASSERT_EQ(l.result, 0);
        EXPECT_TRUE(l.messages.empty());
        EXPECT_EQ(l.data->m_geometry.frameCount, 2048);
        // The header has no sample_time, and the result of 32 over a step of 32 shows a default of
        // 1. The step is 65792 / 2048 = 32.1, cut to 32.
        EXPECT_FLOAT_EQ(l.data->m_geometry.samplingTime, 32.f);
        for (int k : {0, 1, 7, 8, 1000, 2047})
            EXPECT_EQ(Tag(*l.data, k), (std::pair<int, int>{k * 32 / 256 + 1, k * 32 % 256}));
    }
}

TEST(SarnexRecording, ThinnedReadAfterTheMemoryLimit)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings(16);  // three files need 19.7 MB
    const auto rsh = TaggedRecording(dir, 3, {"sample_time=2", "cmnt=thin"});
    const std::string limitMessage = "Error[RM 0280]: Memory Size Error!\n";
    {
        // No answer has been set yet, which stands for a cancelled dialog: the load fails with
        // just the memory message, and the dialog has still been shown the full recording.
        const auto l = Load(rsh);  // the dialog is cancelled
        EXPECT_EQ(l.result, -1);
        ASSERT_EQ(l.messages.size(), 1u);
        EXPECT_EQ(l.messages[0].rfind(limitMessage, 0), 0u);
        EXPECT_EQ(settings.dialogs.asked, 1);
        EXPECT_EQ(settings.dialogs.seen.width, 128);
        EXPECT_EQ(settings.dialogs.seen.height, 100);
        EXPECT_EQ(settings.dialogs.seen.frameCount, 768);
        EXPECT_EQ(settings.dialogs.seen.path, rsh.string());
        EXPECT_FLOAT_EQ(settings.dialogs.seen.samplingTime, 2.f);
    }
    CondensedReadRequest answer;
    // Both ends are included when the step hits them: (100 - 10) / 3 + 1 = 31 frames, the last
    // being frame 100. The sampling time becomes 2 * 3 = 6.
    answer.startFrame = 10;
    answer.endFrame = 100;
    answer.step = 3;
    settings.dialogs.answer = answer;
    const auto l = Load(rsh);
    ASSERT_EQ(l.result, 0);
    const CRmData& d = *l.data;
    EXPECT_EQ(d.m_geometry.frameCount, 31);
    EXPECT_EQ(d.m_geometry.origFrameCount, 31);
    EXPECT_EQ(d.m_info.endFrame, 30);
    EXPECT_FLOAT_EQ(d.m_geometry.samplingTime, 6.f);
    EXPECT_FLOAT_EQ(d.m_geometry.origSamplingTime, 6.f);
    for (int k = 0; k < 31; ++k) EXPECT_EQ(Tag(d, k), (std::pair<int, int>{1, 10 + 3 * k}));
    EXPECT_EQ(d.m_analogLayout.frameCount, 31);

    // Over a file boundary, with a step that does not divide 256.
    answer.startFrame = 250;
    answer.endFrame = 700;
    answer.step = 7;
    settings.dialogs.answer = answer;
    const auto m = Load(rsh);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.data->m_geometry.frameCount, 65);
    for (int k = 0; k < 65; ++k) {
        const int g = 250 + 7 * k;
        ASSERT_EQ(Tag(*m.data, k), (std::pair<int, int>{g / 256 + 1, g % 256})) << k;
    }
}

TEST(SarnexRecording, DualCameraRecordingBecomesTwoMeasurements)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    std::vector<std::string> names;
    for (int f = 0; f < 3; ++f) {
        names.push_back("d" + std::to_string(f) + ".rsd");
        // The two cameras alternate within a file: pair p has camera 0 in slot 2p and camera 1 in
        // slot 2p + 1. A file of 256 frames thus gives 128 per camera, and three files give 384.
        WriteTaggedRsd(dir / names.back(), 256, f + 1);  // slot 2p + c
    }
    const auto rsh =
        WriteRsh(dir.Path(), "d.rsh",
                 {"sample_mode=CDS", "dualcam_mode=3", "dualcam_adjx=1.5", "dualcam_adjgain=0.75"},
                 "", names);
    for (int camera : {0, 1}) {
        const auto l = Load(rsh, camera);
        // Camera 0 of a dual recording returns 1 and camera 1 returns 0, so the result tells a
        // caller whether the other camera is still to be loaded.
        ASSERT_EQ(l.result, camera == 0 ? 1 : 0);
        EXPECT_TRUE(l.messages.empty());
        const CRmData& d = *l.data;
        EXPECT_EQ(d.m_dualMode, 3);
        EXPECT_DOUBLE_EQ(d.m_dualAdjX, 1.5);
        EXPECT_DOUBLE_EQ(d.m_dualGain, 0.75);
        EXPECT_EQ(d.m_cameraIndex, camera);
        EXPECT_EQ(d.m_geometry.frameCount, 384);
        EXPECT_EQ(d.m_info.endFrame, 383);
        // The header names no reference, so the background is the camera's own first frame: file
        // id 1, and slot 0 or 1 according to the camera.
        EXPECT_EQ(d.m_background[0], 1);
        EXPECT_EQ(d.m_background[1], camera);  // the camera's frame of pair 0
        for (int k : {0, 1, 127, 128, 300, 383})
            EXPECT_EQ(Tag(d, k), (std::pair<int, int>{k / 128 + 1, 2 * (k % 128) + camera}));
    }

    // Thinned: file 0 is still opened for the background.
    CondensedReadRequest answer;
    // The span starts at pair 200, which is pair 72 of file 2, so file 1 gives no frames to the
    // result. (300 - 200) / 7 + 1 makes 15 frames.
    answer.startFrame = 200;
    answer.endFrame = 300;
    answer.step = 7;
    settings.dialogs.answer = answer;
    // The full read needs 384 frames, about 9.8 MB, so a limit of 5 MB forces the thinned read
    // that the answer above describes.
    SetMaxMemSizeMb(5);
    const auto l = Load(rsh, 1);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.data->m_geometry.frameCount, 15);
    EXPECT_EQ(l.data->m_background[1], 1);
    for (int k = 0; k < 15; ++k) {
        const int g = 200 + 7 * k;
        EXPECT_EQ(Tag(*l.data, k), (std::pair<int, int>{g / 128 + 1, 2 * (g % 128) + 1}));
    }
}

TEST(SarnexRecording, DualCameraWithTheLimitKeepsEveryStepthFrame)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    std::vector<std::string> names;
    for (int f = 0; f < 33; ++f) {  // 33 x 128 = 4224 frames per camera: step 2
        names.push_back("d" + std::to_string(f) + ".rsd");
        WriteTaggedRsd(dir / names.back(), 256, f + 1);
    }
    const auto rsh =
        WriteRsh(dir.Path(), "d.rsh", {"dualcam_mode=1", "sample_mode=CDS"}, "", names);
    const auto l = Load(rsh, 0, true);
    ASSERT_EQ(l.result, 1);
    const CRmData& d = *l.data;
    EXPECT_EQ(d.m_geometry.frameCount, 2048);
    EXPECT_EQ(d.m_geometry.origFrameCount, 2048);
    EXPECT_FLOAT_EQ(d.m_geometry.samplingTime, 2.f);
    for (int k : {0, 1, 63, 64, 2047}) {
        // The step counts pairs, not stored frames. Slot 63 is pair 126, stored in slot 252 of
        // file 1, and slot 64 is pair 128, the first of file 2.
        const int g = 2 * k;
        EXPECT_EQ(Tag(d, k), (std::pair<int, int>{g / 128 + 1, 2 * (g % 128)}));
    }
}

TEST(SarnexRecording, Hx05MarkerGivesFourAnalogChannels)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    std::vector<std::int16_t> frames = Frames(0, 4);
    // The index is frame 2, row 4 * 3 + 1, column 2, which the reader takes as sample 3 of channel
    // 1. The last check of the test looks at that sample.
    frames[std::size_t(kFrameValues) * 2 + 4 * 128 * 3 + 1 * 128 + 2] = -32768;  // wraps
    WriteInt16(dir / "h.rsd", frames);
    WriteInt16(dir / "h.rsm", Background());
    const auto rsh =
        WriteRsh(dir.Path(), "h.rsh", {"//HX05 SarnexAcq", "page_frames=4"}, "h.rsm", {"h.rsd"});
    const auto l = Load(rsh);
    ASSERT_EQ(l.result, 0);
    const CRmData& d = *l.data;
    EXPECT_EQ(d.m_hx05Format, 1);
    // Here the channels are 128 elements apart, one row each, while the samples stay four rows
    // apart. The 20 samples of 4 channels therefore use column 2 of rows 0 to 79.
    EXPECT_EQ(d.m_analogLayout, (RmAnalogLayout{4, 20, 2, 128, 512, 4, 8, 0, 1, 1, 0}));
    ASSERT_EQ(d.m_analogData.size(), 4u * 4 * 20);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            for (int s = 0; s < 20; ++s) {
                // Sample 3 of channel 1 is row 13, element 13 * 128 + 2 = 1666. In the cleared
                // frame 0 the value 0 becomes (0 - 8192) * 4 = -32768, so its samples are not
                // zero.
                const std::size_t e = std::size_t(4 * s + j) * 128 + 2;
                const int v = k == 0 ? 0 : frames[std::size_t(k) * kFrameValues + e];
                EXPECT_EQ(d.m_analogData[(std::size_t(j) * 4 + k) * 20 + s],
                          std::int16_t((v - 8192) * 4));
            }
    // (-32768 - 8192) x 4 kept in 16 bits.
    EXPECT_EQ(d.m_analogData[(1u * 4 + 2) * 20 + 3], std::int16_t((-32768 - 8192) * 4));
}

TEST(SarnexRecording, RegionOfInterestByMarkerAndFullMode)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    WriteInt16(dir / "g.rsm", Background());
    WriteTaggedRsd(dir / "g.rsd", 2, 1);
    // The marker line moves the ROI from column 20 to 8 and keeps its width of 100. Full mode
    // overrides the marker and gives columns 0 to 127.
    struct Case {
        bool gen, full;
        int x, w;
    } cases[] = {{false, false, 20, 100}, {true, false, 8, 100}, {true, true, 0, 128}};
    for (const auto& c : cases) {
        // The settings object is created anew in each pass because the full-mode flag is one of
        // its constructor arguments.
        ScopedLoadSettings settings(256, c.full);
        std::vector<std::string> keys{"page_frames=2"};
        if (c.gen)
            keys.push_back("//Holvex Gen");
        const auto l = Load(WriteRsh(dir.Path(), "g.rsh", keys, "g.rsm", {"g.rsd"}));
        ASSERT_EQ(l.result, 0);
        const RmGeometry& g = l.data->m_geometry;
        EXPECT_EQ(g.roiX, c.x);
        EXPECT_EQ(g.roiY, 0);
        EXPECT_EQ(g.roiWidth, c.w);
        EXPECT_EQ(g.roiHeight, 100);
        EXPECT_EQ(g.origRoiWidth, c.w);
    }
}

TEST(SarnexRecording, ErrorMessagesOfTheSingleCameraReaders)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteInt16(dir / "ok.rsm", Background());
    WriteInt16(dir / "short.rsm", std::vector<std::int16_t>(100, 5));
    WriteTaggedRsd(dir / "a.rsd", 256, 1);
    WriteTaggedRsd(dir / "short.rsd", 100, 2);
    // The messages are compared in full, trailing spaces included. The limit cases list 16 files,
    // 4096 frames, because up to 2048 frames are read in full and raise the codes of the ordinary
    // reader instead.
    struct Case {
        std::string name;
        std::vector<std::string> keys;
        std::string rsm;
        std::vector<std::string> files;
        bool limit;
        std::vector<std::string> messages;
    } cases[] = {
        {"missing frame file",
         {},
         "ok.rsm",
         {"a.rsd", "gone.rsd"},
         false,
         {"Error[RM 0241]: Sarnex Data File(.rsd) can not open!"}},
        {"short frame file",
         {},
         "ok.rsm",
         {"a.rsd", "short.rsd"},
         false,
         {"Error[RM 0242]: Sarnex Data File(.rsd) can not read!"}},
        {"short single file",
         {"page_frames=200"},
         "ok.rsm",
         {"short.rsd"},
         false,
         {"Error[RM 0242]: Sarnex Data File(.rsd) can not read!"}},
        {"missing reference",
         {},
         "gone.rsm",
         {"a.rsd"},
         false,
         {"Error[RM 0239]: Sarnex Data File(.rsm) can not open!"}},
        {"short reference",
         {},
         "short.rsm",
         {"a.rsd"},
         false,
         {"Error[RM 0240]: Sarnex Data File(.rsm) can not read!"}},
        {"limit, missing file",
         {},
         "ok.rsm",
         {"a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd",
          "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "gone.rsd"},
         true,
         {"Error[RM 0245]: Sarnex Data File(.rsd) can not open! "}},
        {"limit, short file",
         {},
         "ok.rsm",
         {"a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd",
          "a.rsd", "a.rsd", "a.rsd", "a.rsd", "a.rsd", "short.rsd"},
         true,
         {"Error[RM 0246]: Sarnex Data File(.rsd) can not read! "}},
    };
    for (const auto& c : cases) {
        auto keys = c.keys;
        keys.push_back("sample_mode=CDS");
        const auto l = Load(WriteRsh(dir.Path(), "e.rsh", keys, c.rsm, c.files), 0, c.limit);
        EXPECT_EQ(l.result, 0) << c.name;  // the read goes on: zeros where data is missing
        EXPECT_EQ(l.messages, c.messages) << c.name;
    }
    // The frames read before a short read stay; the rest are zero.
    const auto l = Load(WriteRsh(dir.Path(), "e.rsh", {"sample_mode=CDS", "page_frames=200"},
                                 "ok.rsm", {"short.rsd"}));
    // The file holds 100 of the 200 announced frames, so slot 99 is the last one with data.
    EXPECT_EQ(Tag(*l.data, 99), (std::pair<int, int>{2, 99}));
    EXPECT_TRUE(FrameIsZero(*l.data, 100));

    // A missing header fails without offering the thinned read.
    const auto m = Load(dir / "none.rsh");
    // Without a header there is no frame count to offer, so the load returns -1 and the dialog is
    // not asked.
    EXPECT_EQ(m.result, -1);
    EXPECT_EQ(m.messages,
              (std::vector<std::string>{"Error[RM 0215]: Sarnex Data File can not open!"}));
    EXPECT_EQ(settings.dialogs.asked, 0);
}

TEST(SarnexRecording, ErrorMessagesOfTheThinnedAndDualReaders)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteInt16(dir / "ok.rsm", Background());
    WriteTaggedRsd(dir / "a.rsd", 256, 1);
    WriteTaggedRsd(dir / "tiny.rsd", 1, 2);    // camera 0 of pair 0 only
    WriteTaggedRsd(dir / "half.rsd", 100, 3);  // 50 pairs
    CondensedReadRequest thin;
    thin.startFrame = 0;
    // The span reaches past the end of the thinned recordings below, the longest of which has 512
    // frames, and the cases still expect a result of 0 or more.
    thin.endFrame = 600;
    thin.step = 10;  // 61 frames: 1.6 MB
    // A short background read in the first file gives one message, although frames are missing
    // from that file too. Camera 1 needs tiny.rsd for this case, since its single frame still
    // gives camera 0 a background.
    struct Case {
        std::string name;
        std::vector<std::string> keys;
        std::vector<std::string> files;
        int camera;
        bool thinned;
        std::vector<std::string> messages;
    } cases[] = {
        {"dual, missing file",
         {"dualcam_mode=1"},
         {"a.rsd", "gone.rsd"},
         0,
         false,
         {"Error[RM 0247]: Sarnex Data Dual File(.rsd) can not open! "}},
        {"dual, short frames, camera 0",
         {"dualcam_mode=1"},
         {"half.rsd"},
         0,
         false,
         {"Error[RM 0251]: Sarnex Data Dual File(.rsd) can not read! "}},
        {"dual, short background, camera 1",
         {"dualcam_mode=1"},
         {"tiny.rsd"},
         1,
         false,
         {"Error[RM 0250]: Sarnex Data Dual File(.rsd) can not read!  "}},
        {"dual, short frames, camera 1",
         {"dualcam_mode=1"},
         {"half.rsd"},
         1,
         false,
         {"Error[RM 0252]: Sarnex Data Dual File(.rsd) can not read!"}},
        {"thinned, missing file",
         {},
         {"a.rsd", "gone.rsd"},
         0,
         true,
         {"Error[RM 0243]: Sarnex Data File(.rsd) can not open! "}},
        {"thinned, short file",
         {},
         {"a.rsd", "half.rsd"},
         0,
         true,
         {"Error[RM 0244]: Sarnex Data File(.rsd) can not read! "}},
        {"dual thinned, missing file",
         {"dualcam_mode=1"},
         {"a.rsd", "a.rsd", "gone.rsd"},
         0,
         true,
         {"Error[RM 0255]: Sarnex Data Dual File(.rsd) can not open!"}},
        {"dual thinned, short background, camera 1",
         {"dualcam_mode=1"},
         {"tiny.rsd"},
         1,
         true,
         {"Error[RM 0257]: Sarnex Data Dual File(.rsd) can not read! "}},
        {"dual thinned, short frames",
         {"dualcam_mode=1"},
         {"a.rsd", "half.rsd"},
         0,
         true,
         {"Error[RM 0258]: Sarnex Data Dual File(.rsd) can not read!"}},
    };
    for (const auto& c : cases) {
        auto keys = c.keys;
        keys.push_back("sample_mode=CDS");
        // A thinned case leaves its answer and the 2 MB limit behind, so both are put back before
        // each case.
        settings.dialogs.answer.reset();
        SetMaxMemSizeMb(256);
        if (c.thinned) {
            settings.dialogs.answer = thin;
            SetMaxMemSizeMb(2);  // below every full read of these files
        }
        const auto l = Load(WriteRsh(dir.Path(), "e.rsh", keys, "ok.rsm", c.files), c.camera);
        // Camera 0 of a dual recording returns 1 and the other cases 0, so the check accepts both
        // and rejects only failure.
        EXPECT_GE(l.result, 0) << c.name;
        auto messages = l.messages;
        if (c.thinned) {  // the memory limit first
            ASSERT_FALSE(messages.empty()) << c.name;
            EXPECT_EQ(messages[0].rfind("Error[RM 0280]", 0), 0u) << c.name;
            messages.erase(messages.begin());
        }
        EXPECT_EQ(messages, c.messages) << c.name;
    }
    // Camera 0 of a file that lacks its first pair: background message 0248.
    settings.dialogs.answer.reset();
    SetMaxMemSizeMb(256);
    // A file of zero bytes opens but gives no data, so the read message appears and not the open
    // message.
    WriteBytes(dir / "empty.rsd", {});
    const auto l = Load(WriteRsh(dir.Path(), "e.rsh", {"dualcam_mode=1"}, "", {"empty.rsd"}));
    EXPECT_EQ(
        l.messages,
        (std::vector<std::string>{"Error[RM 0248]: Sarnex Data Dual File(.rsd) can not read! "}));
    // ... and in the thinned read, 0256.
    settings.dialogs.answer = thin;
    SetMaxMemSizeMb(2);
    const auto m = Load(WriteRsh(dir.Path(), "e.rsh", {"dualcam_mode=1"}, "", {"empty.rsd"}));
    ASSERT_EQ(m.messages.size(), 2u);
    EXPECT_EQ(m.messages[1], "Error[RM 0256]: Sarnex Data Dual File(.rsd) can not read! ");
}

// The 768 frames exceed 16 MB, so each load gets as far as the dialog, whose answer is then
// checked. The three cases are a step of 0, an end before the start and a negative start; each
// adds the range message to the memory message.
TEST(SarnexRecording, ThinnedReadRefusesABadSpan)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings(16);
    const auto rsh = TaggedRecording(dir, 3);
    struct Case {
        int start, end, step;
    } cases[] = {{0, 100, 0}, {50, 10, 1}, {-1, 10, 1}};
    for (const auto& c : cases) {
        CondensedReadRequest answer;
        answer.startFrame = c.start;
        answer.endFrame = c.end;
        answer.step = c.step;
        settings.dialogs.answer = answer;
        const auto l = Load(rsh);
        EXPECT_EQ(l.result, -1);
        ASSERT_EQ(l.messages.size(), 2u);
        EXPECT_EQ(l.messages[1],
                  "Error[RM 0253]: Sarnex Data File(.rsh) frame range error! " + rsh.string());
    }
}

TEST(SarnexRecording, ExtractionOfReceivedFrames)
{
    // The pipe receivers fill a measurement and then extract the channels.
    testenv::ScopedDataRoot root;
    ScopedLoadSettings settings;
    msg::ScopedMessageCapture capture;
    CRmData d("received");
    d.m_info.mappingName = NextMappingName();
    // The geometry is filled in by hand because no header is read here. The frames have to be in
    // place before the extraction, which takes its samples from m_frames.
    d.m_geometry.width = 128;
    d.m_geometry.height = 100;
    d.m_geometry.frameCount = 3;
    ASSERT_EQ(d.AllocateFrames(128, 100, 3), 1);
    const auto frames = Frames(5, 3);
    std::copy(frames.begin(), frames.end(), d.m_frames);
    ASSERT_EQ(d.ExtractSarnexAnalog(), 1);
    EXPECT_EQ(d.m_analogLayout.frameCount, 3);
    // Slot 2 holds recording frame 5 + 2 = 7. The index picks channel 1, frame 2, sample 19, whose
    // element is 19 * 512 + 12 + 2.
    EXPECT_EQ(d.m_analogData[(1u * 3 + 2) * 20 + 19], Value(7, 19 * 512 + 14));
    EXPECT_TRUE(capture.Messages().empty());
}
