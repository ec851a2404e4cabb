// Averaging of recordings: the header of each input kind, the checks of
// "Exec", and the summed file with its averaging number, marks and analog mean.
#include "derive/Averaging.h"

#include "DeriveFixture.h"
#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace {

using derivefx::Make;
using derivefx::DataShape;

// Bytes that a test does not set read as 0, so each header below differs from an empty one only in
// the fields put into it.
std::vector<std::uint8_t> Bytes(std::size_t n)
{
    return std::vector<std::uint8_t>(n, 0);
}

// Gives each test a fresh directory and a message capture, with helpers that write recordings,
// turn their paths into entries and load the result. The capture keeps collecting during a test,
// so tests that compare messages case by case clear it first.
class Averaging : public ::testing::Test {
protected:
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    msg::ScopedMessageCapture messages;

    // A .gsd recording of 6 x 4 pixels; frame k at (x, y) from `value`.
    std::string Recording(const std::string& name, int frames, float averaging, int mark,
                          std::function<std::int16_t(int, int, int)> value, int channels = 0)
    {
        DataShape s;
        s.width = 6;
        s.height = 4;
        s.frames = frames;
        s.averaging = averaging;
        s.value = std::move(value);
        s.channels = channels;
        s.samplesPerFrame = 2;
        // The samples depend on the recording's length, so recordings of 4 and 5 frames have
        // different analog data: sample 1 of channel 0 is 401 in the first and 501 in the second.
        s.analog = [&](int c, int i) { return std::int16_t(frames * 100 + 10 * c + i); };
        auto d = Make(s);
        // The mark is set on the finished measurement and must be there before SaveGsd writes the
        // file, because the averaging reads it from there.
        d->m_geometry.personalMarkFrame = std::uint16_t(mark);
        std::string path = (dir / (name + ".gsd")).string();
        EXPECT_EQ(d->SaveGsd(path, 1), 1);
        return path;
    }

    std::vector<derive::AveragingEntry> Entries(const std::vector<std::string>& paths)
    {
        std::vector<derive::AveragingEntry> out;
        for (const auto& p : paths) {
            // The running size serves as the entry's number. A path that gives no entry fails the
            // test and is left out, so the numbers stay without gaps.
            auto e = derive::MakeAveragingEntry(derive::AVERAGE_KIND_GSD, p, int(out.size()));
            EXPECT_TRUE(e) << p;
            if (e)
                out.push_back(std::move(*e));
        }
        return out;
    }

    std::unique_ptr<CRmData> LoadResult(const std::string& path)
    {
        auto d = std::make_unique<CRmData>(path);
        // A mapping name of its own keeps the loaded result apart from the shared memory of other
        // measurements. Load reports success with 0, unlike SaveGsd, which returns 1.
        d->m_info.mappingName = derivefx::UniqueMappingName("avres");
        EXPECT_EQ(d->Load(0), 0);
        return d;
    }
};

}  // namespace

TEST_F(Averaging, HeaderOfEachKind)
{
    // The first name after "Data-File-List" is not counted: f1, f2 and f3 give 3 x 256 = 768
    // frames. The spaces around the 4 must not disturb the averaging number.
    testenv::WriteFile(
        dir / "a.rsh",
        std::string("x\r\naverage= 4 \r\nData-File-List\r\nref\r\nf1\r\nf2\r\nf3\r\n"));
    auto dml = Bytes(132);
    // The frame count is the 16-bit value at offset 2, here 50.
    rec::Put<std::uint16_t>(dml, 2, 50);
    dml[8] = 1 | 4;
    dml[10] = 3;  // averaging 0 at 26: 2^3
    testenv::WriteFile(dir / "a.dml", dml);
    auto dml2 = dml;
    rec::Put<std::uint16_t>(dml2, 8, 16);  // value / 16 = 1: 192 x 128
    // A value at offset 26 goes before the exponent at offset 10, which the copy still holds as 3:
    // the averaging number is 7, not 8.
    rec::Put<std::uint16_t>(dml2, 26, 7);
    testenv::WriteFile(dir / "b.dml", dml2);
    // This kind carries its image size in the header: width 88 at offset 130 and height 60 at
    // offset 132. The averaging number 2 is stored directly at offset 26.
    auto dmm = Bytes(156);
    rec::Put<std::uint16_t>(dmm, 2, 300);
    rec::Put<std::int16_t>(dmm, 130, 88);
    rec::Put<std::int16_t>(dmm, 132, 60);
    rec::Put<std::int16_t>(dmm, 26, 2);
    testenv::WriteFile(dir / "a.dmm", dmm);
    // The recording has 5 frames, while the header's count, as the table expects, is 6.
    const std::string gsd =
        Recording("g", 5, 3.0f, 0, [](int, int, int) { return std::int16_t(1); });

    struct Case {
        int kind;
        std::string file;
        int w, h, frames;
        double av;
    };
    const Case cases[] = {
        {derive::AVERAGE_KIND_RSH, "a.rsh", 100, 100, 768, 4},
        {derive::AVERAGE_KIND_DML, "a.dml", 192, 64, 50, 8},
        {derive::AVERAGE_KIND_DML, "b.dml", 192, 128, 50, 7},
        {derive::AVERAGE_KIND_DMM, "a.dmm", 88, 60, 300, 2},
        {derive::AVERAGE_KIND_GSD, "g.gsd", 6, 4, 6, 3},
    };
    for (const Case& c : cases) {
        const auto h = derive::ReadAveragingHeader(c.kind, (dir / c.file).string());
        ASSERT_TRUE(h) << c.file;
        EXPECT_EQ(h->width, c.w) << c.file;
        EXPECT_EQ(h->height, c.h) << c.file;
        EXPECT_EQ(h->frames, c.frames) << c.file;
        EXPECT_DOUBLE_EQ(h->averaging, c.av) << c.file;
    }
    EXPECT_TRUE(messages.Messages().empty());

    // Short, missing and implausible headers are refused with their kind's text.
    testenv::WriteFile(dir / "short.dml", Bytes(100));
    // A copy of the accepted header with only the width changed, so the refusal can come from the
    // negative width alone.
    auto badDmm = dmm;
    rec::Put<std::int16_t>(badDmm, 130, -5);
    testenv::WriteFile(dir / "bad.dmm", badDmm);
    const std::string p = (dir / "none.rsh").string();
    struct Refusal {
        int kind;
        std::string path, text;
    };
    // The texts are compared in full, including the space that some kinds have after the line
    // break and others do not. Kind 7 is unknown and is refused without naming the path.
    const Refusal refusals[] = {
        {derive::AVERAGE_KIND_DML, (dir / "short.dml").string(),
         "Error[DLG 0538]:Header File cann not read!\n" + (dir / "short.dml").string()},
        {derive::AVERAGE_KIND_DMM, (dir / "bad.dmm").string(),
         "Error[DLG 0540]:Header File can not read!\n " + (dir / "bad.dmm").string()},
        {derive::AVERAGE_KIND_RSH, p, "Error[DLG 0536]:Header File can not open!\n " + p},
        {derive::AVERAGE_KIND_GSD, (dir / "short.dml").string(),
         "Error[DLG 0541]:Header File can not open!\n " + (dir / "short.dml").string()},
        {7, p, "Error[DLG 0535]: Sorry! This data is not supported!"},
    };
    for (const Refusal& r : refusals) {
        messages.Clear();
        EXPECT_FALSE(derive::ReadAveragingHeader(r.kind, r.path));
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{r.text});
    }
}

// A Sarnex header padded to 2 GiB after its file list (a hole, taking no
// room) is read as far as a header text is read, under a data memory far
// below its size: the padding is one more listed name.
TEST_F(Averaging, ASarnexHeaderOfGigabytesIsReadToTheBound)
{
    testenv::WriteFile(dir / "big.rsh", std::string("average=4\r\nData-File-List\r\nref\r\nf1\r\n"));
    // Growing a file this way fills it with zero bytes, which hold no line break, so the reader
    // sees them as one long last line.
    std::filesystem::resize_file(dir / "big.rsh", std::uintmax_t(2) << 30);
    // Declared outside the block so that the memory limit is lifted before the checks, while the
    // header is still at hand.
    std::optional<derive::AveragingHeader> h;
    {
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        h = derive::ReadAveragingHeader(derive::AVERAGE_KIND_RSH, (dir / "big.rsh").string());
    }
    ASSERT_TRUE(h);
    // After the uncounted first name come f1 and the padding, so two names count: 2 x 256 = 512.
    EXPECT_EQ(h->frames, 2 * 256);
    EXPECT_DOUBLE_EQ(h->averaging, 4);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(Averaging, SumsClipsAndAddsTheAveragingNumbers)
{
    // A negative k asks for the background image. Pixels (0, 0) and (1, 0) are chosen to overflow
    // in the sum of the three recordings, the first upwards and the second downwards; the others
    // stay small.
    const auto a = Recording(
        "a", 4, 4.0f, 0,
        [](int k, int x, int y) {
            return std::int16_t(k < 0 ? 500 : (x == 0 && y == 0 ? 20000 : k + x + y));
        },
        1);
    const auto b = Recording(
        "b", 5, 4.0f, 0,
        [](int k, int x, int y) {
            return std::int16_t(
                k < 0 ? 700 : (x == 0 && y == 0 ? 20000 : (x == 1 && y == 0 ? -20000 : 2 * k)));
        },
        1);
    const auto c = Recording(
        "c", 4, 4.0f, 0,
        [](int k, int x, int y) {
            return std::int16_t(k < 0 ? 900 : (x == 1 && y == 0 ? -20000 : 10 * k + x));
        },
        1);
    auto entries = Entries({a, b, c});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(derive::ChooseAveragingBase(entries), 0);  // 4 frames, the first of the two
    const std::string out = (dir / "average.gsd").string();
    std::string saved;
    // Success shows in three places: the return value 1, the captured message and the text handed
    // to the callback, which names the output file.
    ASSERT_EQ(
        derive::RunAveraging(entries, out, true, false, [&](const std::string& s) { saved = s; }),
        1);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Success Averaging File"});
    EXPECT_EQ(saved, "file saved : " + out);

    auto r = LoadResult(out);
    // The result is as long as the base, so the fifth frame of b is left out. The averaging
    // numbers add up: 4 + 4 + 4 = 12.
    EXPECT_EQ(r->m_geometry.frameCount, 4);
    EXPECT_FLOAT_EQ(r->m_geometry.averaging, 12.0f);
    EXPECT_EQ(r->m_info.comment, " :average file");
    // A frame has 6 x 4 = 24 values. At (3, 2) frame 1 gives 6 + 2 + 13 = 21, a plain sum that is
    // not divided by the number of recordings.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r->m_frames[std::size_t(k) * 24 + 0], 32767);   // 20000 + 20000 + 0 clipped
        EXPECT_EQ(r->m_frames[std::size_t(k) * 24 + 1], -32768);  // clipped below
        EXPECT_EQ(r->m_frames[std::size_t(k) * 24 + 2 * 6 + 3], (k + 5) + 2 * k + (10 * k + 3));
    }
    // Analog: the integer mean of the three recordings' samples.
    ASSERT_EQ(r->m_analogData.size(), 8u);
    // Analog samples are averaged, not summed: 1303 / 3 gives 434 with the fraction dropped.
    EXPECT_EQ(r->m_analogData[1], (401 + 501 + 401) / 3);
}

TEST_F(Averaging, PersonalMarkShiftsTheLaterRecording)
{
    const auto base = Recording("base", 6, 1.0f, 2,
                                [](int k, int, int) { return std::int16_t(k < 0 ? 0 : 100 * k); });
    const auto late =
        Recording("late", 8, 1.0f, 5, [](int k, int, int) { return std::int16_t(k < 0 ? 0 : k); });
    auto entries = Entries({base, late});
    const std::string out = (dir / "m.gsd").string();
    ASSERT_EQ(derive::RunAveraging(entries, out, false, true), 1);
    auto r = LoadResult(out);
    for (int k = 0; k < 6; ++k) {
        // Frame 0 takes frame 3 of the later recording and gives 0 + 3; frame 2, the base's mark,
        // takes frame 5 and gives 205.
        const int j = k + 3;  // the late mark lies 3 frames after the base's
        // The limit is the 6 frames of the base, not the 8 of the later recording: from k = 3 on
        // nothing is added, although its frames 6 and 7 exist.
        EXPECT_EQ(r->m_frames[std::size_t(k) * 24], 100 * k + (j < 6 ? j : 0)) << k;
    }
}

TEST_F(Averaging, ExecChecks)
{
    const auto a = Recording("a", 3, 1.0f, 0, [](int, int, int) { return std::int16_t(1); });
    // The same file twice gives two entries of equal size, so only the output name can be refused
    // in the table below.
    auto entries = Entries({a, a});
    struct Case {
        std::string output, text;
    };
    // The ending is compared with its case, and the last one counts: "average.GSD" and "a.gsd.txt"
    // are both refused. A name with no ending has a text of its own.
    const Case cases[] = {
        {"", "Error[DLG 0530]: Please Input [Output File Name ]"},
        {"average", "Error[DLG 0531]: Please Input [Output FileName] .gsd "},
        {"average.GSD", "Error[DLG 0532]: Please Input [Output FileName] .gsd "},
        {"a.gsd.txt", "Error[DLG 0532]: Please Input [Output FileName] .gsd "},
    };
    for (const Case& c : cases) {
        messages.Clear();
        EXPECT_EQ(derive::RunAveraging(entries, c.output, false, false), -1);
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.text});
    }
    // A ticked entry of another size is refused; an unticked one is not compared.
    entries[1].sizeText = "(6,5)";
    messages.Clear();
    EXPECT_EQ(derive::RunAveraging(entries, (dir / "x.gsd").string(), false, false), -1);
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Error[DLG 0533]: Data Size Different "});
    entries[1].ticked = false;
    entries[0].ticked = false;
    messages.Clear();
    EXPECT_EQ(derive::RunAveraging(entries, (dir / "x.gsd").string(), false, false), -1);
    EXPECT_TRUE(messages.Messages().empty());  // nothing ticked: nothing happens
    EXPECT_FALSE(std::filesystem::exists(dir / "x.gsd"));
    // An empty list returns -1 just as a list with nothing ticked does.
    EXPECT_EQ(derive::RunAveraging({}, "x.gsd", false, false), -1);
}
