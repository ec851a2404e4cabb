#include "thumbnails/ThumbnailReaders.h"

#include "../viewer/ViewerFixtures.h"
#include "platform/ByteRecord.h"
#include "support/TestEnv.h"
#include "viewer/TiffDirectories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace thumbs;
using testenv::TempDir;

namespace {

// Holvex01 file: the header in the first bytes of an image of int16 values.
void WriteDmlImage(const std::filesystem::path& p, std::int16_t flags, int w, int h,
                   std::int16_t averaging, std::int16_t exponent, std::int16_t sampling,
                   std::int16_t frames, int value)
{
    viewerfx::Bytes b(std::size_t(w * h * 2), 0);
    for (int i = 0; i < w * h; ++i)
        rec::Put<std::int16_t>(b, std::size_t(i) * 2, std::int16_t(value + i % 5));
    rec::Put<std::int16_t>(b, 2, frames);
    std::span<std::uint8_t> hd(b.data() + 4, 128);
    rec::Put<std::int16_t>(hd, 4, flags);
    rec::Put<std::int16_t>(hd, 6, exponent);
    rec::Put<std::int16_t>(hd, 8, sampling);
    rec::Put<std::int16_t>(hd, 22, averaging);
    std::fill(hd.begin() + 76, hd.end(), 0);
    rec::PutChars(hd, 76, 20, "hx note");
    testenv::WriteFile(p, b);
}

}  // namespace

TEST(ThumbnailReaders, Holvex01OldFileConvertedBeforeTheMinimumShift)
{
    TempDir dir;
    WriteDmlImage(dir / "old.dml", 4, 96, 32, 0, 2, 125, 11, -400);
    const Thumbnail t = ReadThumbnail((dir / "old.dml").string());
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.roiWidth, 88);
    EXPECT_EQ(t.roiHeight, 28);
    EXPECT_EQ(t.frameCount, 10);
    EXPECT_FLOAT_EQ(t.averaging, 4.0f);
    EXPECT_EQ(t.valueScale, 2);
    EXPECT_EQ(TileInfo(t), "FrmSize = 10, SamplingTime = 1.25msec, Averaging=4.0");
    EXPECT_EQ(t.comment, "hx note");
    // Region values: (v / -4) * 2, then shifted so the minimum is 1.
    int minimum = 32767;
    for (int y = 2; y < 30; ++y)
        for (int x = 5; x < 93; ++x)
            minimum = std::min<int>(minimum, t.image[std::size_t(y * 96 + x)]);
    EXPECT_EQ(minimum, 1);
}

// The value scale 2^(n + 1) of a Holvex01 header, bounded as Falvora's
// reader bounds it (n + 1 within 0..14).
TEST(ThumbnailReaders, Holvex01ValueScaleBoundedAsTheMainReader)
{
    TempDir dir;
    struct Case {
        std::int16_t exponent;
        int scale;
    };
    for (const Case& c : {Case{3, 16}, Case{13, 16384}, Case{14, 16384}, Case{32767, 16384},
                          Case{-1, 1}, Case{-32768, 1}}) {
        WriteDmlImage(dir / "s.dml", 4, 96, 32, 3, c.exponent, 125, 11, 100);
        const Thumbnail t = ReadThumbnail((dir / "s.dml").string());
        ASSERT_TRUE(t.ok) << c.exponent;
        EXPECT_EQ(t.valueScale, c.scale) << c.exponent;
    }
}

TEST(ThumbnailReaders, GsdRshFrmAfm)
{
    TempDir dir;
    // .gsd: background at 972, comment in the info block.
    viewerfx::Bytes g(972 + 8 * 6 * 2, 0);
    rec::Put<std::int16_t>(g, 256 + 0, 8);
    rec::Put<std::int16_t>(g, 256 + 2, 6);
    rec::Put<std::int16_t>(g, 256 + 8, 8);
    rec::Put<std::int16_t>(g, 256 + 10, 6);
    rec::Put<std::uint16_t>(g, 256 + 12, 40);
    rec::Put<std::int16_t>(g, 256 + 20, 1);
    rec::Put<float>(g, 256 + 24, 2.0f);
    rec::Put<float>(g, 256 + 28, 0.5f);
    rec::PutChars(g, 256 + 72 + 20 + 542, 80, "gsd note");
    for (int i = 0; i < 48; ++i)
        rec::Put<std::int16_t>(g, 972 + std::size_t(i) * 2, std::int16_t(i * 10));
    testenv::WriteFile(dir / "a.gsd", g);
    Thumbnail t = ReadThumbnail((dir / "a.gsd").string());
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.image[47], 470);
    EXPECT_EQ(t.comment, "gsd note");
    EXPECT_EQ(TileInfo(t), "FrmSize = 40, SamplingTime = 0.50msec, Averaging=2.0");

    // .rsh: 128 x 100 image of the first listed file; region from column 20.
    testenv::WriteFile(dir / "run.rsh", "sample_time=0.8msec\r\naverage=3\r\ncmnt=sarnex\r\n"
                                        "Data-File-List\r\nrun.rsm\r\nrun(0).rsd\r\n");
    viewerfx::Bytes img(25600 + 10, 0);
    rec::Put<std::int16_t>(img, 2 * (5 * 128 + 20), 777);
    testenv::WriteFile(dir / "run.rsm", img);
    t = ReadThumbnail((dir / "run.rsh").string());
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.roiX, 20);
    EXPECT_EQ(t.roiWidth, 100);
    EXPECT_EQ(t.image[5 * 128 + 20], 777);
    EXPECT_EQ(TileInfo(t), "FrmSize = 256, SamplingTime = 0.80msec, Averaging=3.0");
    EXPECT_EQ(t.comment, "sarnex");

    // .frm with its "I.FRI": 127 - s8, comment of the reference's header.
    viewerfx::Bytes frm(254, 0);
    rec::Put<std::int16_t>(frm, 230, 99);
    rec::Put<std::int16_t>(frm, 70, 1);
    rec::Put<std::int16_t>(frm, 68, -1);
    testenv::WriteFile(dir / "zS.FRM", frm);
    viewerfx::Bytes fri(254 + 16384, 0);
    rec::PutChars(fri, 127, 48, "first");
    rec::PutChars(fri, 175, 40, "second");
    fri[254] = 0xFF;  // -1 -> 128
    fri[255] = 0x7F;  // 127 -> 0
    testenv::WriteFile(dir / "zI.FRI", fri);
    t = ReadThumbnail((dir / "zS.FRM").string());
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.image[0], 128);
    EXPECT_EQ(t.image[1], 0);
    EXPECT_EQ(t.comment, "first\r\nsecond");
    EXPECT_EQ(TileInfo(t), "FrmSize = 99, SamplingTime = 0.50msec, Averaging=2.0");

    // .afm: -s8, shifted so the minimum is 1.
    viewerfx::Bytes afm(254 + 16384, 0);
    rec::Put<std::int16_t>(afm, 76, 10);
    rec::Put<std::int16_t>(afm, 78, 1);
    afm[254] = 0x05;  // -5, the minimum
    afm[255] = 0xFB;  // 5
    testenv::WriteFile(dir / "x.afm", afm);
    t = ReadThumbnail((dir / "x.afm").string());
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.image[0], 1);
    EXPECT_EQ(t.image[1], 11);
    EXPECT_EQ(t.image[2], 6);
    EXPECT_NEAR(t.samplingTime, 12.0f, 1e-5);
}

TEST(ThumbnailReaders, TiffPagesAndRefusals)
{
    TempDir dir;
    viewerfx::TiffLayout two;
    two.w = 8;
    two.h = 4;
    two.pages = 3;
    viewerfx::WriteTiff(dir / "ii.tif", two);
    two.bigEndian = true;
    viewerfx::WriteTiff(dir / "mm.tif", two);
    for (const char* n : {"ii.tif", "mm.tif"}) {
        const Thumbnail t = ReadThumbnail((dir / n).string());
        ASSERT_TRUE(t.ok) << n;
        EXPECT_EQ(t.frameCount, 2) << n;
        EXPECT_EQ(t.image[5], 5) << n;  // page 0 holds 100 * 0 + i
        EXPECT_TRUE(t.messages.empty()) << n;
    }
    viewerfx::TiffLayout one;
    one.pages = 1;
    viewerfx::WriteTiff(dir / "one.tif", one);
    viewerfx::TiffLayout other;
    other.pages = 3;
    other.otherSizePage = 1;
    viewerfx::WriteTiff(dir / "other.tif", other);
    viewerfx::TiffLayout cyclic;
    cyclic.pages = 2;
    cyclic.cycleTo = 0;
    viewerfx::WriteTiff(dir / "cyclic.tif", cyclic);
    // A strip whose offsets do not fit in the entry: two strips.
    viewerfx::Bytes strips = viewerfx::TiffBytes(two);
    struct Case {
        const char* name;
        std::string message;
    };
    for (const Case& c : {Case{"one.tif", "ERROR : TIFF Format Error. not multi file ( " +
                                              (dir / "one.tif").string() + " )"},
                          Case{"other.tif", "ERROR : TIFF Format Error ( " +
                                                (dir / "other.tif").string() + " )"},
                          Case{"cyclic.tif", "ERROR : TIFF Format Error ( " +
                                                 (dir / "cyclic.tif").string() + " )"}}) {
        const Thumbnail t = ReadThumbnail((dir / c.name).string());
        EXPECT_FALSE(t.ok) << c.name;
        EXPECT_EQ(t.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(TileInfo(t), "FrmSize = 0, SamplingTime = 0.00msec, Averaging=0.0");
    }
}

// Sizes from the tags are checked against the file before a buffer is
// sized from them: a width of 2^31 (a LONG, negative as an int) or 0 is
// refused, a 65535 x 65535 page over a strip of 24 bytes is refused as its
// strip; directories whose entries run over the next ones stop the walk at
// the first of them. A good chain reads each directory once.
TEST(ThumbnailReaders, TiffSizesAndChainsTheFileCannotHold)
{
    TempDir dir;
    using namespace viewerfx;
    TiffLayout huge;
    huge.tagWidth = huge.tagHeight = 65535;
    TiffLayout longChain;
    longChain.pages = 300;
    const auto format = [&](const char* name) {
        return std::vector<std::string>{"ERROR : TIFF Format Error ( " + (dir / name).string() + " )"};
    };
    struct Case {
        const char* name;
        viewerfx::Bytes bytes;
        std::vector<std::string> messages;
        std::uint64_t maxReads;
    };
    for (const Case& c :
         {Case{"wide.tif", WideTiff(), format("wide.tif"), 1},
          Case{"huge.tif", TiffBytes(huge), {" TIFF Format Error4( not stripOffset tag)"}, 2},
          Case{"zero-width.tif", ZeroWidthTiff(), format("zero-width.tif"), 1},
          Case{"zero-chain.tif", ZeroPageChainTiff(), format("zero-chain.tif"), 1},
          Case{"overlapping.tif", OverlappingChainTiff(false), format("overlapping.tif"), 2},
          Case{"shared.tif", SharedEntriesChainTiff(), format("shared.tif"), 3},
          Case{"long-chain.tif", TiffBytes(longChain), {}, 300}}) {
        testenv::WriteFile(dir / c.name, c.bytes);
        const std::uint64_t before = viewer::TiffDirectoryReads();
        const Thumbnail t = ReadThumbnail((dir / c.name).string());
        EXPECT_LE(viewer::TiffDirectoryReads() - before, c.maxReads) << c.name;
        EXPECT_EQ(t.messages, c.messages) << c.name;
        EXPECT_EQ(t.ok, c.messages.empty()) << c.name;
        EXPECT_EQ(t.frameCount, t.ok ? 299 : 0) << c.name;
    }
}

// A Sarnex header is read as far as its lines can reach: a file of 2 GB
// named ".rsh" (its list's last line a run of zeros) gives its tile from its
// first bytes, without holding the file in memory.
TEST(ThumbnailReaders, SarnexHeaderOfGigabytesReadAsFarAsItsLines)
{
    TempDir dir;
    const auto rsh = viewerfx::WriteGigabyteRsh(dir.Path());
    const std::uint64_t before = testenv::PeakResidentBytes();
    const Thumbnail t = ReadThumbnail(rsh.string());
    EXPECT_LT(testenv::PeakResidentBytes() - before, std::uint64_t(256) << 20);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(TileInfo(t), "FrmSize = 768, SamplingTime = 0.80msec, Averaging=3.0");
    EXPECT_EQ(t.comment, "huge");
}

// A tag the thumbnail reads typed other than SHORT or LONG (a RATIONAL
// strip offset, 8 bytes, was read into 4) is a broken directory, on any page.
TEST(ThumbnailReaders, TiffTagsOfTypesTheyCannotHave)
{
    TempDir dir;
    using Retype = viewerfx::TiffLayout::Retype;
    for (const Retype& r : {Retype{273, 5, 1}, Retype{273, 10, 1}, Retype{273, 12, 1},
                            Retype{273, 1, 8}, Retype{256, 5, 1}, Retype{277, 9, 1},
                            Retype{273, 5, 1, 1}, Retype{258, 12, 1, 2}}) {
        const std::string name = "t" + std::to_string(r.tag) + "-" + std::to_string(r.type) + "-" +
                                 std::to_string(r.page) + ".tif";
        viewerfx::TiffLayout shape;
        shape.w = 24;
        shape.h = 24;
        shape.pages = 3;
        shape.retype = {r};
        viewerfx::WriteTiff(dir / name, shape);
        const Thumbnail t = ReadThumbnail((dir / name).string());
        EXPECT_FALSE(t.ok) << name;
        EXPECT_EQ(t.messages,
                  std::vector<std::string>{"ERROR : TIFF Format Error ( " + (dir / name).string() + " )"})
            << name;
    }
}

TEST(ThumbnailReaders, FailedReadsKeepOnlyTheirOwnPreset)
{
    TempDir dir;
    testenv::WriteFile(dir / "run.rsh", "average=3\r\nData-File-List\r\nmissing.rsm\r\n");
    Thumbnail t = ReadThumbnail((dir / "run.rsh").string());
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(TileCaption("run.rsh", t), "run.rsh (100x100)");
    EXPECT_EQ(TileInfo(t), "FrmSize = 0, SamplingTime = 0.00msec, Averaging=0.0");
    testenv::WriteFile(dir / "bad.gsd", "short");
    t = ReadThumbnail((dir / "bad.gsd").string());
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(TileCaption("bad.gsd", t), "bad.gsd (0x0)");
    // A listed file outside the folder is not read.
    testenv::WriteFile(dir / "up.rsh", "Data-File-List\r\n../run.rsm\r\n");
    EXPECT_FALSE(ReadThumbnail((dir / "up.rsh").string()).ok);
}

TEST(RenderGrayImage, PictureSizesAndGain)
{
    struct Case {
        int w, h, pw, ph;
    };
    for (const Case& c : {Case{128, 128, 120, 120}, Case{184, 124, 120, 80},
                          Case{120, 100, 120, 100}, Case{32, 32, 96, 96}}) {
        Thumbnail t;
        t.ok = true;
        t.width = t.roiWidth = c.w;
        t.height = t.roiHeight = c.h;
        t.valueScale = 1;
        t.image.assign(std::size_t(c.w * c.h), 1000);
        const GrayPicture p = RenderGrayImage(t);
        EXPECT_EQ(p.image.width(), c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(p.image.height(), c.ph) << c.w << "x" << c.h;
        EXPECT_EQ(p.left, 80 - c.pw / 2);
        EXPECT_EQ(p.top, 90 - c.ph / 2);
        EXPECT_EQ(p.gain, 100);  // int(16320 / 800) * 10 = 200, clamped
    }
    Thumbnail dark;
    dark.ok = true;
    dark.width = dark.roiWidth = 40;
    dark.height = dark.roiHeight = 40;
    dark.valueScale = 1;
    dark.image.assign(1600, 1);
    dark.image[0] = 30000;  // inside the margin: not counted
    EXPECT_EQ(RenderGrayImage(dark).gain, 1);
    // An uneven height computes every row by the same rules: the extra top
    // row lies beyond the region and comes out 0.
    Thumbnail odd = dark;
    odd.height = odd.roiHeight = 39;
    odd.image.assign(40 * 39, 6400);
    const GrayPicture p = RenderGrayImage(odd);
    EXPECT_EQ(p.image.height(), 117);
    EXPECT_EQ(p.image.pixelColor(50, 0), QColor(0, 0, 0));
    EXPECT_EQ(p.image.pixelColor(50, 58), QColor(255, 255, 255));
    EXPECT_EQ(p.image.pixelColor(50, 116), QColor(255, 255, 255));
}

// The gain int(s x 16320 / (maximum x 0.8)) x 10 is computed wide and
// clamped to 1..100: a value scale of 32767 over a flat background of 2
// gives 3.3 billion before the clamp.
TEST(RenderGrayImage, GainOfAnyValueScaleIsClamped)
{
    struct Case {
        int valueScale;
        std::int16_t value;
        int gain;
    };
    for (const Case& c : {Case{32767, 2, 100}, Case{16384, 2, 100}, Case{1, 30000, 1},
                          Case{1, 16000, 10}, Case{-7, 16000, 10}}) {
        Thumbnail t;
        t.ok = true;
        t.width = t.roiWidth = 24;
        t.height = t.roiHeight = 24;
        t.valueScale = c.valueScale;
        t.image.assign(24 * 24, c.value);
        EXPECT_EQ(RenderGrayImage(t).gain, c.gain) << c.valueScale << " " << c.value;
    }
}

TEST(RenderGrayImage, EdgeSamplesBeyondTheRegionReadTheFullImage)
{
    // A 128 x 128 region at (X0, Y0) of a larger image of 11232 everywhere
    // (level 175 with gain 10, away from a level's edge, so the bilinear
    // rounding keeps it), except one marked pixel at column X0 - 1 of the
    // region's bottom row (6432: level 100). The picture's bottom-left
    // pixel is the rule's v(-1, 127): that very pixel of the full image, or 0
    // when the region starts at the image's left edge.
    struct Case {
        int x0, y0, width, height, bottomLeft;
    };
    for (const Case& c : {Case{0, 0, 128, 128, 0}, Case{1, 0, 129, 128, 100},
                          Case{5, 3, 140, 136, 100}, Case{11, 8, 139, 136, 100}}) {
        SCOPED_TRACE(testing::Message() << "region at " << c.x0 << "," << c.y0);
        Thumbnail t;
        t.ok = true;
        t.width = c.width;
        t.height = c.height;
        t.roiX = c.x0;
        t.roiY = c.y0;
        t.roiWidth = t.roiHeight = 128;
        t.valueScale = 1;
        t.image.assign(std::size_t(c.width * c.height), 11232);
        if (c.x0 > 0)
            t.image[std::size_t((c.y0 + 127) * c.width + c.x0 - 1)] = 6432;
        const GrayPicture p = RenderGrayImage(t);
        ASSERT_EQ(p.image.size(), QSize(120, 120));
        EXPECT_EQ(p.gain, 10);
        EXPECT_EQ(p.image.pixelColor(0, 119), QColor(c.bottomLeft, c.bottomLeft, c.bottomLeft));
        // Every other pixel lies on the region or its first row and column.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (x != 0 || y != 119)
                    ASSERT_EQ(p.image.pixelColor(x, y), QColor(175, 175, 175)) << x << "," << y;
    }
}

// A header of 32767 x 32767 over 2 GiB that are mostly a hole (a sparse
// file): the tile is the one the whole frame gives (the written rows 0 to 20
// of 1000 inside the gain's margin, zeros elsewhere), and the hole is not
// read: a few megabytes are, not the 2 GiB the frame claims.
TEST(ThumbnailReaders, FramesOfGigabytesOverAHoleAreNotReadThrough)
{
    constexpr int kSide = 32767;
    constexpr std::uint64_t kFrameBytes = std::uint64_t(kSide) * kSide * 2;
    constexpr int kWrittenRows = 21;
    // The file: `head`, then from `frameAt` the written rows, then a hole up to
    // the frame's end.
    const auto write = [&](const std::filesystem::path& p, const viewerfx::Bytes& head,
                           std::size_t frameAt) {
        viewerfx::Bytes b(frameAt + std::size_t(kWrittenRows) * kSide * 2, 0);
        for (std::size_t i = frameAt; i < b.size(); i += 2) rec::Put<std::int16_t>(b, i, 1000);
        // A header inside the frame (.dmm) takes its first values.
        std::copy(head.begin(), head.end(), b.begin());
        testenv::WriteFile(p, b);
        std::filesystem::resize_file(p, frameAt + kFrameBytes);
    };
    const auto dmm = [&](const std::filesystem::path& p) {
        viewerfx::Bytes b(154, 0);
        rec::Put<std::int16_t>(b, 2, 11);
        rec::Put<std::int16_t>(b, 4 + 22, 4);
        rec::Put<std::int16_t>(b, 4 + 124, kSide);
        rec::Put<std::int16_t>(b, 4 + 126, kSide);
        write(p, b, 0);  // the header is the first values of the frame
    };
    const auto gsd = [&](const std::filesystem::path& p) {
        viewerfx::Bytes g(972, 0);
        for (const int at : {0, 2, 8, 10}) rec::Put<std::int16_t>(g, 256 + std::size_t(at), kSide);
        rec::Put<std::uint16_t>(g, 256 + 12, 10);
        rec::Put<std::int16_t>(g, 256 + 20, 1);
        rec::Put<float>(g, 256 + 24, 2.0f);
        rec::Put<float>(g, 256 + 28, 0.5f);
        write(p, g, 972);
    };
    const auto tif = [&](const std::filesystem::path& p) {
        // Two pages sharing the strip at 4096.
        const auto directory = [](std::uint32_t next) {
            viewerfx::Bytes d(2 + 8 * 12 + 4, 0);
            rec::Put<std::uint16_t>(d, 0, 8);
            const std::uint32_t entries[8][3] = {{256, 3, kSide}, {257, 3, kSide}, {258, 3, 16},
                                                 {262, 3, 1},     {273, 4, 4096},  {277, 3, 1},
                                                 {278, 3, kSide}, {279, 4, std::uint32_t(kFrameBytes)}};
            for (std::size_t e = 0; e < 8; ++e) {
                rec::Put<std::uint16_t>(d, 2 + 12 * e, std::uint16_t(entries[e][0]));
                rec::Put<std::uint16_t>(d, 4 + 12 * e, std::uint16_t(entries[e][1]));
                rec::Put<std::uint32_t>(d, 6 + 12 * e, 1);
                rec::Put<std::uint32_t>(d, 10 + 12 * e, entries[e][2]);
            }
            rec::Put<std::uint32_t>(d, 2 + 8 * 12, next);
            return d;
        };
        viewerfx::Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
        const auto first = directory(8 + 102), second = directory(0);
        b.insert(b.end(), first.begin(), first.end());
        b.insert(b.end(), second.begin(), second.end());
        b.resize(4096, 0);
        write(p, b, 4096);
    };
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        int marginMaximum;  // .dmm values are shifted to start at 1 (the hole's 0)
        const char* info;
    };
    const Case cases[] = {
        {"huge.dmm", dmm, 1001, "FrmSize = 10, SamplingTime = 0.00msec, Averaging=4.0"},
        {"huge.gsd", gsd, 1000, "FrmSize = 10, SamplingTime = 0.50msec, Averaging=2.0"},
        {"huge.tif", tif, 1000, "FrmSize = 1, SamplingTime = 1.00msec, Averaging=1.0"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        c.write(path);
        const std::uint64_t before = testenv::BytesReadByThisProcess();
        const Thumbnail t = ReadThumbnail(path.string());
        EXPECT_LT(testenv::BytesReadByThisProcess() - before, std::uint64_t(64) << 20);
        ASSERT_TRUE(t.ok) << (t.messages.empty() ? "" : t.messages.front());
        EXPECT_TRUE(t.Kept());
        EXPECT_EQ(t.marginMaximum, c.marginMaximum);
        EXPECT_EQ(TileInfo(t), c.info);
        std::filesystem::remove(path);
    }
}
