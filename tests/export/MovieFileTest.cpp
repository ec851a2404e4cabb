// AVI movies and multi-page TIFF files: written here from synthetic frames and
// read back with ffprobe/ffmpeg and libtiff.
#include "export/AviWriter.h"
#include "export/ExportFrameImage.h"
#include "export/MultiTiffExport.h"

#include "data/CanvasDataFixture.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

using namespace exporting;
namespace fs = std::filesystem;

namespace {

// Frame k of a w x h picture: pixel (x, y) counted from the top is blue x,
// green 10 y, red k (24-bit), or the grey level x + 10 y + k (8-bit).
ExportFrameImage Synthetic(int w, int h, int bits, int k)
{
    ExportFrameImage img(QSize(w, h), bits);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom row first, so row y from the top sits at h - 1 - y. Expected()
        // undoes the same flip.
        std::uint8_t* row = img.Row(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (bits == 8) {
                row[x] = std::uint8_t(x + 10 * y + k);
            } else {
                row[3 * x] = std::uint8_t(x);
                row[3 * x + 1] = std::uint8_t(10 * y);
                row[3 * x + 2] = std::uint8_t(k);
            }
        }
        // A visible filler instead of zeros: if a writer or reader took the padding for pixels,
        // the decoded picture would differ from the expected bytes. At width 50 there are 2 such
        // bytes per row in both depths.
        std::memset(row + (bits / 8) * w, 0xEE, img.stride - std::size_t(bits / 8) * w);  // padding
    }
    return img;
}

// The same frames top row first without padding, as ffmpeg decodes them to
// bgr24 (a grey level g as g, g, g).
std::string Expected(int w, int h, int bits, int frames)
{
    std::string out;
    for (int k = 0; k < frames; ++k) {
        const ExportFrameImage img = Synthetic(w, h, bits, k);
        for (int y = 0; y < h; ++y) {
            const char* row = reinterpret_cast<const char*>(img.Row(h - 1 - y));
            if (bits == 24)
                out.append(row, std::size_t(3 * w));
            else
                for (int x = 0; x < w; ++x)
                    out.append(3, row[x]);
        }
    }
    return out;
}

// A non-zero exit code fails the test but does not stop it; the output is returned either way and
// is also shown in the failure text.
std::string RunTool(const std::string& cmd)
{
    std::string out;
    EXPECT_EQ(testenv::RunCommand(cmd, &out), 0) << cmd << "\n" << out;
    return out;
}

std::string Probe(const fs::path& movie)
{
    // With -count_frames ffprobe reads the stream through, so nb_read_frames is the number of
    // frames found, not a figure copied from the header.
    return RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
               "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate -of "
               "default=noprint_wrappers=1 '" + movie.string() + "'");
}

// Stops at the first failing step. The result of Close counts too, so a movie that can't be
// finished is reported as a failure.
bool WriteMovie(const fs::path& path, int w, int h, int bits, int frames, int rate, const AviCompression& c = {})
{
    AviWriter writer;
    if (!writer.Open(path.string(), w, h, bits, rate, c))
        return false;
    for (int k = 0; k < frames; ++k)
        if (!writer.WriteFrame(Synthetic(w, h, bits, k).bytes.data()))
            return false;
    return writer.Close();
}

// biHeight of the first "strf" chunk.
std::int32_t StrfHeight(const fs::path& movie)
{
    // A chunk starts with a 4-byte name and a 4-byte size; the height follows the header's own
    // size and width, another 8 bytes. Without a "strf" chunk the result is 0, which the caller's
    // test for a positive height rejects.
    const std::string bytes = testenv::ReadFile(movie);
    const std::size_t at = bytes.find("strf");
    std::int32_t h = 0;
    if (at != std::string::npos)
        std::memcpy(&h, bytes.data() + at + 8 + 8, 4);
    return h;
}

}  // namespace

TEST(AviWriter, UncompressedFramesDecodeUnshearedTopRowFirst)
{
    testenv::TempDir dir;
    struct Case {
        int bits;
        const char* pixFmt;
    } cases[] = {{24, "bgr24"}, {8, "pal8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const fs::path movie = dir / ("m" + std::to_string(c.bits) + ".avi");
        ASSERT_TRUE(WriteMovie(movie, 50, 4, c.bits, 3, 25));  // width 50: rows padded
        EXPECT_EQ(Probe(movie), std::string("codec_name=rawvideo\nwidth=50\nheight=4\npix_fmt=") + c.pixFmt +
                                    "\nr_frame_rate=25/1\nnb_read_frames=3\n");
        // In a bitmap header a positive height means that the bottom row comes first, matching the
        // order in which the frames are handed over.
        EXPECT_GT(StrfHeight(movie), 0);
        const std::string decoded =
            RunTool("ffmpeg -v error -i '" + movie.string() + "' -f rawvideo -pix_fmt bgr24 -");
        // Matches only if the row order and the padding are both handled: a wrong stride would
        // shift every following row. The 8-bit movie also needs a grey palette, as each level g
        // must decode to g, g, g.
        EXPECT_EQ(decoded, Expected(50, 4, c.bits, 3));
    }
}

// A movie of more than 1000 frames per second (a fast camera's own rate)
// says that rate in its header and keeps every frame, uncompressed and
// through an encoder alike.
TEST(AviWriter, RatesAboveAThousandFramesPerSecond)
{
    testenv::TempDir dir;
    AviCompression mjpeg;
    mjpeg.encoder = "mjpeg";
    struct Case {
        const char* what;
        int rate;
        AviCompression compression;
        const char* codec;
    } cases[] = {
        {"uncompressed 1001", 1001, {}, "rawvideo"},
        {"uncompressed 5000", 5000, {}, "rawvideo"},
        {"mjpeg 40000", 40000, mjpeg, "mjpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rate and codec make up the name, which is how the check after the loop finds
        // 5000rawvideo.avi.
        const fs::path movie = dir / (std::to_string(c.rate) + c.codec + ".avi");
        ASSERT_TRUE(WriteMovie(movie, 16, 8, 24, 5, c.rate, c.compression));
        const std::string probe = Probe(movie);
        EXPECT_NE(probe.find(std::string("codec_name=") + c.codec), std::string::npos) << probe;
        EXPECT_NE(probe.find("r_frame_rate=" + std::to_string(c.rate) + "/1\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=5\n"), std::string::npos) << probe;
    }
    // The uncompressed frames come back as written.
    EXPECT_EQ(RunTool("ffmpeg -v error -i '" + (dir / "5000rawvideo.avi").string() +
                      "' -f rawvideo -pix_fmt bgr24 -"),
              Expected(16, 8, 24, 5));
}

TEST(AviWriter, ChosenEncoderAndFailures)
{
    testenv::TempDir dir;
    const auto encoders = AvailableAviEncoders();
    ASSERT_GE(encoders.size(), 2u);
    EXPECT_EQ(encoders[0].name, "");
    AviCompression mjpeg;
    mjpeg.encoder = "mjpeg";
    mjpeg.quality = 90;
    ASSERT_TRUE(WriteMovie(dir / "j.avi", 64, 32, 24, 4, 0, mjpeg));  // speed 0 counts as 1
    EXPECT_EQ(Probe(dir / "j.avi"), "codec_name=mjpeg\nwidth=64\nheight=32\npix_fmt=yuvj420p\n"
                                    "r_frame_rate=1/1\nnb_read_frames=4\n");

    // One writer is used for both attempts: a failed Open does not keep it from being opened
    // again, and Failed() then tells the stage of the latest failure.
    AviWriter w;
    EXPECT_FALSE(w.Open("/nonexistent-folder/m.avi", 8, 8, 24, 10, {}));
    EXPECT_EQ(w.Failed(), AviWriter::Stage::Open);
    AviCompression unknown;
    unknown.encoder = "no-such-encoder";
    EXPECT_FALSE(w.Open((dir / "u.avi").string(), 8, 8, 24, 10, unknown));
    // The folder is writable here, so the failure belongs to setting up the encoder and not to
    // opening the file.
    EXPECT_EQ(w.Failed(), AviWriter::Stage::MakeCompressed);
}

TEST(ExportFrameImage, SizesStridesAndTimeText)
{
    // Without smoothing the zoom is ignored. With it, a positive zoom multiplies and a negative
    // one divides. The width is then brought down to a multiple of four: 100 / 4 = 25 becomes 24,
    // and 101 / 2 = 50 becomes 48, while the heights 20 and 40 stay.
    struct Case {
        int roiW, roiH;
        bool smooth;
        int zoom;
        QSize size;
    } cases[] = {
        {100, 80, false, 4, {100, 80}},
        {100, 80, true, 2, {200, 160}},
        {100, 80, true, -4, {24, 20}},
        {101, 80, true, -2, {48, 40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportImageSize(c.roiW, c.roiH, c.smooth, c.zoom), c.size);
    // Rows are rounded up to whole 4-byte units: 50 pixels take 150 bytes in 24 bits and 50 in 8
    // bits, giving 152 and 52.
    EXPECT_EQ(DibStride(24, 50), 152u);
    EXPECT_EQ(DibStride(8, 50), 52u);
    EXPECT_EQ(ExportTimeText(7, 0.5f), "3.50ms");
}

TEST(MultiTiff, LayoutOfRgbAndGreyFiles)
{
    // RGB: 3 pages of 100 x 80.
    const TiffPageFormat rgb{100, 80, true};
    const auto start = TiffStart(rgb, 3);
    std::uint32_t first = 0;
    std::memcpy(&first, start.data() + 4, 4);
    // The first directory follows all the pixels: 14 bytes of file start plus 3 pages of 100 * 80
    // * 3 = 24000 bytes.
    EXPECT_EQ(first, 72014u);
    EXPECT_EQ(std::vector<std::uint8_t>(start.begin(), start.begin() + 4), (std::vector<std::uint8_t>{'I', 'I', 42, 0}));
    const auto dirs = TiffDirectories(rgb, 3);
    // One directory is a 2-byte entry count, ten entries of 12 bytes and a 4-byte offset of the
    // next directory: 126 bytes.
    ASSERT_EQ(dirs.size(), 3u * 126);
    auto u16 = [&](std::size_t at) { return std::uint16_t(dirs[at] | dirs[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { std::uint32_t v; std::memcpy(&v, dirs.data() + at, 4); return v; };
    const std::uint16_t tags[] = {256, 257, 273, 259, 277, 258, 262, 284, 282, 283};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(u16(2 + 12 * std::size_t(i)), tags[i]);
    // Entry 2 of the second directory, whose value sits 8 bytes into the entry. Page 1 begins one
    // page after the file start: 14 + 24000.
    EXPECT_EQ(u32(126 + 2 + 24 + 8), 24014u);  // strip offset of page 1
    EXPECT_EQ(u32(2 + 60 + 4), 3u);          // bits per sample: count 3
    // Three 16-bit numbers don't fit the entry's 4-byte value field, so it holds an offset. They
    // lie right behind the 8-byte file header, which explains the 14 bytes before the pixels.
    EXPECT_EQ(u32(2 + 60 + 8), 8u);          // ... at byte 8
    // The last 4 bytes of each directory link to the next, 126 bytes further on: 72014 + 126 =
    // 72140, then 72266. A 0 ends the chain.
    EXPECT_EQ(u32(122), 72140u);
    EXPECT_EQ(u32(126 + 122), 72266u);
    EXPECT_EQ(u32(252 + 122), 0u);
    // Grey 64 x 64, four pages.
    const auto grey = TiffStart(TiffPageFormat{64, 64, false}, 4);
    std::memcpy(&first, grey.data() + 4, 4);
    // Two bytes per pixel: 14 + 4 * 64 * 64 * 2.
    EXPECT_EQ(first, 32782u);
    // TIFF offsets have 32 bits, and even one page of this size, nearly 13 billion bytes, is
    // beyond their reach.
    EXPECT_FALSE(TiffFits(TiffPageFormat{65535, 65535, true}, 400));
}

TEST(MultiTiff, GreyPagesReadBackWithLibtiff)
{
    testenv::TempDir dir;
    canvasdata::DataShape s;
    s.width = 6, s.height = 5, s.frames = 4, s.store = true;
    s.roiX = 1, s.roiY = 1, s.roiWidth = 4, s.roiHeight = 3;
    // x is the column in the full picture, so x == 1 is the first ROI column and supplies the
    // negative sample.
    s.value = [](int k, int x, int) { return std::int16_t(k < 0 ? 1000 : (x == 1 ? -3 : 9 + k)); };
    auto d = canvasdata::Make(s);
    d->m_geometry.averaging = 4;
    d->m_info.startFrame = 0, d->m_info.endFrame = 3, d->m_info.movieStep = 2;  // frames 0 and 2
    const fs::path path = dir / "g.tif";
    ASSERT_TRUE(ExportMultiTiffGray16(*d, path.string()));
    // The background and two frames make three pages of 4 * 3 * 2 = 24 bytes, each with a
    // directory of 126 bytes.
    EXPECT_EQ(fs::file_size(path), 14u + 3 * 24 + 3 * 126);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.string().c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<std::vector<std::uint16_t>> pages;
    // TIFFOpen has already loaded the first directory, so the page is read before moving on; a
    // while loop would skip the background.
    do {
        std::uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(h, 3u);
        std::vector<std::uint16_t> row(w), page;
        for (std::uint32_t y = 0; y < h; ++y) {
            ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
            page.insert(page.end(), row.begin(), row.end());
        }
        pages.push_back(page);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0][0], 1000);
    // Half a unit is added before the division, and the quotient is then cut towards zero: (-3 +
    // 0.5) / 4 = -0.625 becomes 0. The sum with the background is what the page stores.
    EXPECT_EQ(pages[1][0], 1000);  // 1000 + trunc(-2.5 / 4)
    EXPECT_EQ(pages[1][1], 1002);  // 1000 + trunc(9.5 / 4)
    EXPECT_EQ(pages[2][1], 1002);  // frame 2: trunc(11.5 / 4) = 2

    msg::ScopedMessageCapture messages;
    EXPECT_FALSE(ExportMultiTiffGray16(*d, "/nonexistent-folder/g.tif"));
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Error[VIEW 0171]: Tiff File Open Error :/nonexistent-folder/g.tif"}));
}
