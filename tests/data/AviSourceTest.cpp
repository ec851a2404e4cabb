#include "data/AviSource.h"
#include "data/DataDialogs.h"

#include "TiffStackFixtures.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>

using namespace avisource;
using tiffstacktest::Expected;
using tiffstacktest::Fixtures;
using tiffstacktest::LoadExpected;
namespace fs = std::filesystem;

namespace {

struct VectorMovie : AviMovieTarget {
    int refuse = 0;
    int width = 0, height = 0, count = 0;
    std::vector<std::int16_t> background, frames;

    bool AllocateFrames(int w, int h, int c) override
    {
        if (refuse-- > 0)
            return false;
        width = w, height = h, count = c;
        background.assign(std::size_t(w) * h, 0);
        frames.assign(std::size_t(w) * h * c, 0);
        return true;
    }
    std::int16_t* Background() override { return background.data(); }
    std::int16_t* Frame(int k) override
    {
        return frames.data() + std::size_t(width) * height * std::size_t(k);
    }
};

struct RangeAnswer : DataDialogs {
    int start, end, step;
    DataDialogs* previous;
    RangeAnswer(int s, int e, int st) : start(s), end(e), step(st)
    {
        previous = SetDataDialogs(this);
    }
    ~RangeAnswer() override { SetDataDialogs(previous); }
    bool AskCondensedRead(CondensedReadRequest&) override { return false; }
    bool AskFrameRange(FrameRangeRequest& r) override
    {
        r.startFrame = start, r.endFrame = end, r.step = step;
        return true;
    }
};

void ExpectMovie(const VectorMovie& t, const Expected& e, int tolerance = 0)
{
    ASSERT_EQ(t.width, e.width);
    ASSERT_EQ(t.height, e.height);
    ASSERT_EQ(t.count, e.frames);
    const std::size_t n = std::size_t(e.width) * e.height;
    EXPECT_EQ(tiffstacktest::FirstDifference(t.background.data(), e.Background(), n, tolerance), "")
        << "background";
    for (int k = 0; k < e.frames; ++k)
        EXPECT_EQ(
            tiffstacktest::FirstDifference(t.frames.data() + n * k, e.Frame(k), n, 2 * tolerance),
            "")
            << "frame " << k;
}

// A copy of a fixture movie at a new place.
fs::path CopyMovie(const std::string& fixture, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(Fixtures("avi") / fixture, to, fs::copy_options::overwrite_existing);
    return to;
}

}  // namespace

// Grey and palette streams give their 8-bit values (indices, not colours),
// 24-bit and compressed streams the blue byte; each x 64, frames as the
// difference from the first; 25 and 30 frames per second give 40 and 33 ms.
TEST(AviSource, ReadsMoviesAsCopyAviFrameDefines)
{
    const struct {
        const char* name;
        int tolerance;
    } cases[] = {
        {"gray25", 0},       {"pal30", 0},      {"bgr25", 0},
        {"mjpeg30", 2 * 64}, {"audiofirst", 0}, {"twovideo", 0},
    };
    const auto& dir = Fixtures("avi");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        msg::ScopedMessageCapture messages;
        VectorMovie movie;
        AviMovieResult result;
        ASSERT_EQ(ReadAviMovie(dir / (std::string(c.name) + ".avi"), movie, &result), 1);
        EXPECT_TRUE(messages.Messages().empty());
        const Expected e = LoadExpected(dir, c.name);
        EXPECT_EQ(result.samplingTime, std::stof(e.extra));
        EXPECT_EQ(result.length, 12u);
        ExpectMovie(movie, e, c.tolerance);
    }
}

// Start 2, end 10, step 3: movie frame 2 is the background and frame 0 is
// zero; the sampling time is multiplied by the step.
TEST(AviSource, RangeStartsAtTheChosenFrame)
{
    RangeAnswer answer(2, 10, 3);
    VectorMovie movie;
    movie.refuse = 1;
    AviMovieResult result;
    msg::ScopedMessageCapture messages;
    const auto& dir = Fixtures("avi");
    ASSERT_EQ(ReadAviMovie(dir / "gray25.avi", movie, &result), 1);
    EXPECT_EQ(result.selection.count, 3);
    EXPECT_FLOAT_EQ(result.samplingTime, 120.0f);
    ExpectMovie(movie, LoadExpected(dir, "gray25_range"));
}

// The information file lies beside the movie under the movie's file name cut
// at its first ".", whatever dots the folders hold.
TEST(AviSource, InformationFileGivesTheSamplingTime)
{
    testenv::TempDir tmp;
    const fs::path avi = CopyMovie("pal30.avi", tmp / "run.2016" / "clip.take2.avi");
    EXPECT_EQ(AviInformationPath(avi), tmp / "run.2016" / "clip.axt");

    const struct {
        const char* axt;  // null: no information file
        int step;
        float want;
        std::vector<std::string> messages;
    } cases[] = {
        {nullptr, 1, 33.0f, {}},
        {"Comment\r\nSampling Time: 33.33\r\n", 1, 33.33f, {}},
        {"Sampling Time: 33.33\r\n", 2, 33.33f * 2.0f, {}},
        {"Sampling Time: none\r\nSampling Time:12.5msec\r\n", 1, 12.5f, {}},
        {"no time here\r\n",
         1,
         33.0f,
         {"Error[RM 0326]: can not get sampling time!" + (tmp / "run.2016/clip.axt").string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axt ? c.axt : "none");
        fs::remove(tmp / "run.2016" / "clip.axt");
        if (c.axt)
            testenv::WriteFile(tmp / "run.2016" / "clip.axt", c.axt);
        std::unique_ptr<RangeAnswer> range;
        VectorMovie movie;
        if (c.step > 1) {
            range = std::make_unique<RangeAnswer>(0, 11, c.step);
            movie.refuse = 1;
        }
        msg::ScopedMessageCapture messages;
        AviMovieResult result;
        ASSERT_EQ(ReadAviMovie(avi, movie, &result), 1);
        EXPECT_EQ(result.samplingTime, c.want);
        EXPECT_EQ(messages.Messages(), c.messages);
    }

    // An information file that does not open fails the read.
    fs::remove(tmp / "run.2016" / "clip.axt");
    fs::create_directory(tmp / "run.2016" / "clip.axt");
    msg::ScopedMessageCapture messages;
    VectorMovie movie;
    EXPECT_EQ(ReadAviMovie(avi, movie), 0);
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Error[RM 0326]:AVI Information File can not open!" +
                                       (tmp / "run.2016" / "clip.axt").string()});
}

TEST(AviSource, RefusesWhatIsNoVideo)
{
    const auto& dir = Fixtures("avi");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"audioonly.avi", "Error[RM 0370]: AVI File is not VIDEO type! "},
        {"notavi.avi", "Error[RM 0370]: AVI File Open Error! "},
        {"missing.avi", "Error[RM 0370]: AVI File Open Error! "},
        {"cut.avi", "Error[RM 0370]: AVI File can not get frame! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        msg::ScopedMessageCapture messages;
        VectorMovie movie;
        EXPECT_EQ(ReadAviMovie(dir / c.file, movie), 0);
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::string>{c.message + (dir / c.file).string()});
    }
}

// A file that cannot be read as a movie is answered without reading it
// through, however large: padded with zeros to 2 GiB (a hole, no room on
// disk), a header cut inside its header list is refused before the demuxer
// sees it, and a whole header followed by an empty movie list and zeros
// where the index would be is given up at the end of the opening's time
// budget (the demuxer alone scanned either for a minute or more, reading
// the file through again and again). What the reading took is counted in
// the bytes the process read, not in time, which a busy machine stretches:
// the first is never read past its header, the second never through.
TEST(AviSource, RefusesAZeroPaddedFileAtOnce)
{
    testenv::TempDir tmp;
    std::ifstream in(Fixtures("avi") / "gray25.avi", std::ios::binary);
    const std::string movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t movi = movie.find("movi");
    ASSERT_NE(movi, std::string::npos);
    std::string emptyMovieList = movie.substr(0, movi - 4);
    emptyMovieList += std::string("\x04\0\0\0movi", 8);
    const struct {
        const char* name;
        std::string head;
        const char* message;
        std::uint64_t mostBytesRead;
    } cases[] = {
        {"cut-in-header-list.avi", std::string("RIFF\xf4\x1b\0\0AVI LIST\xc0\x11\0\0hdrlavi", 27),
         "Error[RM 0370]: AVI File Open Error! ", std::uint64_t(1) << 20},
        {"empty-movie-list.avi", emptyMovieList, "Error[RM 0370]: AVI File Open Error! ", std::uint64_t(2) << 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = tmp / c.name;
        std::ofstream(path, std::ios::binary).write(c.head.data(), std::streamsize(c.head.size()));
        fs::resize_file(path, std::uintmax_t(2) << 30);
        msg::ScopedMessageCapture messages;
        VectorMovie target;
        const std::uint64_t before = testenv::BytesReadByThisProcess();
        ASSERT_GT(before, 0u) << "no rchar in /proc/self/io";
        EXPECT_EQ(ReadAviMovie(path, target), 0);
        EXPECT_LT(testenv::BytesReadByThisProcess() - before, c.mostBytesRead);
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message + path.string()});
    }
}

TEST(AviSource, StreamHeadersAndChoice)
{
    const auto& dir = Fixtures("avi");
    auto h = ReadAviStreamHeaders(dir / "twovideo.avi");
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].type, "vids");
    EXPECT_EQ(h[0].priority, 1);
    EXPECT_EQ(h[1].priority, 0);
    EXPECT_EQ(h[1].scale, 1u);
    EXPECT_EQ(h[1].rate, 25u);
    EXPECT_EQ(h[1].length, 12u);
    EXPECT_EQ(ChooseVideoStream(h), 1);
    h = ReadAviStreamHeaders(dir / "audiofirst.avi");
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].type, "auds");
    EXPECT_EQ(ChooseVideoStream(h), 1);
    EXPECT_TRUE(ReadAviStreamHeaders(dir / "notavi.avi").empty());

    auto mk = [](std::initializer_list<std::pair<const char*, int>> l) {
        std::vector<AviStreamHeader> v;
        for (auto& [t, p] : l) v.push_back(AviStreamHeader{t, std::uint16_t(p)});
        return v;
    };
    EXPECT_EQ(ChooseVideoStream(mk({{"auds", 0}, {"vids", 3}, {"vids", 3}})), 1);
    EXPECT_EQ(ChooseVideoStream(mk({{"vids", 2}, {"auds", 0}, {"vids", 1}})), 2);
    EXPECT_EQ(ChooseVideoStream(mk({{"auds", 0}, {"txts", 0}})), -1);

    // Frames are handed out in any order (an earlier one rewinds).
    AviSource::Status st;
    auto src = AviSource::Open(dir / "gray25.avi", &st);
    ASSERT_TRUE(src);
    std::vector<std::uint8_t> a, b, a2;
    ASSERT_EQ(src->GetFrame(3, a), AviSource::Status::Ok);
    ASSERT_EQ(src->GetFrame(5, b), AviSource::Status::Ok);
    ASSERT_EQ(src->GetFrame(3, a2), AviSource::Status::Ok);
    EXPECT_EQ(a, a2);
    EXPECT_NE(a, b);
    EXPECT_EQ(src->GetFrame(12, b), AviSource::Status::FrameError);
}

TEST(AviSource, SamplingTimeOfScaleAndRate)
{
    const struct {
        std::uint32_t scale, rate;
        double want;
    } cases[] = {
        {1, 25, 40},       {1, 30, 33},
        {1001, 30000, 33}, {10000000, 250000000, 40},  // scale x 1000 beyond 32 bits
        {1, 2000, 0.5},  // faster than 1 ms: the exact fraction, not 0
        {1, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AviSamplingTime(c.scale, c.rate), c.want) << c.scale << "/" << c.rate;
}

TEST(AviSource, InformationPathCutsTheFileNameAtItsFirstDot)
{
    const struct {
        const char* avi;
        const char* axt;
    } cases[] = {
        {"/d/exp.1/run.avi", "/d/exp.1/run.axt"},
        {"/d/a/run.take2.avi", "/d/a/run.axt"},
        {"/d/a/noext", "/d/a/noext.axt"},
        {"run.avi", "run.axt"},
    };
    for (const auto& c : cases) EXPECT_EQ(AviInformationPath(c.avi), fs::path(c.axt));
}

// CopyAviFrame reads bottom-up rows padded to 4 bytes behind the header and
// the colour table, and only the first byte of each pixel.
TEST(AviSource, CopyAviFrameFromPackedBitmaps)
{
    auto dib = [](int w, int h, int bits, std::uint32_t used, std::size_t table,
                  const std::vector<std::vector<std::uint8_t>>& rowsBottomUp) {
        const std::size_t rowBytes = (std::size_t(w) * bits + 31) / 32 * 4;
        std::vector<std::uint8_t> d(40 + table + rowBytes * h, 0xEE);
        rec::Put<std::uint32_t>(d, 0, 40);
        rec::Put<std::int32_t>(d, 4, w);
        rec::Put<std::int32_t>(d, 8, h);
        rec::Put<std::uint16_t>(d, 14, std::uint16_t(bits));
        rec::Put<std::uint32_t>(d, 16, 0);
        rec::Put<std::uint32_t>(d, 32, used);
        for (int r = 0; r < h; ++r)
            std::copy(rowsBottomUp[r].begin(), rowsBottomUp[r].end(),
                      d.begin() + 40 + table + r * rowBytes);
        return d;
    };
    // 8-bit, 3 x 2, 16 colours used: table of 64 bytes.
    const auto bg = dib(3, 2, 8, 16, 64, {{1, 2, 3}, {4, 5, 6}});
    std::vector<std::int16_t> back(6, 7), frame0(6, 7), frame1(6, 7);
    ASSERT_TRUE(CopyAviFrame(bg, 0, 3, 2, back.data(), frame0.data()));
    EXPECT_EQ(back, (std::vector<std::int16_t>{4 * 64, 5 * 64, 6 * 64, 64, 128, 192}));
    EXPECT_EQ(frame0, std::vector<std::int16_t>(6, 0));
    // 24-bit: blue bytes 10, 20 ... of pixels (b, g, r).
    const auto f1 =
        dib(3, 2, 24, 0, 0, {{10, 0, 0, 20, 0, 0, 30, 0, 0}, {40, 9, 9, 50, 9, 9, 60, 9, 9}});
    ASSERT_TRUE(CopyAviFrame(f1, 1, 3, 2, back.data(), frame1.data()));
    EXPECT_EQ(frame1, (std::vector<std::int16_t>{40 * 64 - 256, 50 * 64 - 320, 60 * 64 - 384,
                                                 10 * 64 - 64, 20 * 64 - 128, 30 * 64 - 192}));
    // The wrong size or a short bitmap is refused.
    EXPECT_FALSE(CopyAviFrame(f1, 1, 4, 2, back.data(), frame1.data()));
    std::vector<std::uint8_t> cut(f1.begin(), f1.end() - 1);
    EXPECT_FALSE(CopyAviFrame(cut, 1, 3, 2, back.data(), frame1.data()));
    EXPECT_FALSE(CopyAviFrame(std::vector<std::uint8_t>(20), 0, 3, 2, back.data(), frame1.data()));

    const struct {
        int bits;
        std::uint32_t compression, used;
        std::size_t table;
    } tables[] = {{1, 0, 0, 8},   {4, 0, 0, 64}, {8, 0, 0, 1024}, {8, 0, 3, 12},
                  {16, 3, 0, 12}, {16, 0, 0, 0}, {32, 3, 0, 12},  {24, 0, 0, 0}};
    for (const auto& t : tables) {
        std::vector<std::uint8_t> d(40, 0);
        rec::Put<std::uint16_t>(d, 14, std::uint16_t(t.bits));
        rec::Put<std::uint32_t>(d, 16, t.compression);
        rec::Put<std::uint32_t>(d, 32, t.used);
        DibInfo info;
        ASSERT_TRUE(ParseDib(d, info));
        EXPECT_EQ(info.colorTableBytes, t.table) << t.bits << " bits";
    }
}
