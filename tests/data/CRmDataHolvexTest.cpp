// HX01 (.dml/.dmh), older HX02 (.dmm) and Ziziruze (.frm/.afm) recordings
// read through CRmData::Load.
#include "CameraRecordingFixtures.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace camfix;
using testenv::TempDir;

namespace {

// ---- HX01 / .dmm files -----------------------------------------------------

struct ImageFile {
    // images counts image 0, which holds the header and the background, so a loaded recording has
    // images - 1 frames.
    int width = 96, height = 32, images = 3;
    std::vector<std::uint8_t> bytes;
    std::int16_t At(int image, int x, int y) const
    {
        // Images follow each other without gaps, rows first, low byte first. With 96 x 32 images,
        // At(1, 5, 2) is pixel (32 + 2) x 96 + 5 = 3269, bytes 6538 and 6539. For image 0 the
        // result may be a header word, because the header overlies its first pixels.
        const std::size_t i = (std::size_t(image) * height + y) * width + x;
        return std::int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
};

// Deterministic pattern in -2000..2000, so the difference of two images fits in 16 bits.
// Successive images differ by 37 at a pixel until the sum passes 4001: PixelValue(1, 5, 2) is 37 +
// 55 + 202 - 2000 = -1706.
std::int16_t PixelValue(int image, int x, int y)
{
    return std::int16_t((image * 37 + x * 11 + y * 101) % 4001 - 2000);
}

// Fills image 0 with the pattern too. Header fields have to be written afterwards, over the first
// pixels, or this loop would overwrite them.
ImageFile MakeImages(int width, int height, int images)
{
    ImageFile f{width, height, images, {}};
    f.bytes.resize(std::size_t(width) * height * images * 2);
    for (int k = 0; k < images; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                PutI16(f.bytes, ((std::size_t(k) * height + y) * width + x) * 2,
                       PixelValue(k, x, y));
    return f;
}

void PutText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t n, const std::string& s)
{
    // Clears the whole field first, so no pattern bytes follow the text. At most n - 1 characters
    // are then copied, which leaves a terminating zero; n must be at least 1, since n - 1 is
    // unsigned.
    std::fill(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n), 0);
    std::copy_n(s.begin(), std::min(s.size(), n - 1), b.begin() + std::ptrdiff_t(at));
}

// Builds a complete recording with its header inside row 0 of image 0. That row lies above the
// inset region, which starts at y = 2, so the header words take no part in the offset checks. With
// the defaults, sampling 150 reads back as 1.5 and scaleExp 1 as a value scale of 4.
ImageFile Hx01(std::int16_t sizeWord, int images, std::int16_t scaleExp = 1,
               std::int16_t sampling = 150, std::int16_t averages = 4,
               const std::string& comment = "hx01 run")
{
    static const struct {
        std::int16_t word;
        int w, h;
    } kSizes[] = {{0x0011, 192, 128},
                  {0x0005, 192, 64},
                  {0x0001, 192, 128},
                  {0x0004, 96, 32},
                  {0x0000, 96, 64}};
    // A size word that is not in the table gives 96 x 32 images, whatever size the loader would
    // derive from it. Callers have to keep to the listed words.
    int w = 96, h = 32;
    for (const auto& s : kSizes)
        if (s.word == sizeWord)
            w = s.w, h = s.h;
    ImageFile f = MakeImages(w, h, images);
    PutI16(f.bytes, 2, std::int16_t(images));
    PutI16(f.bytes, 8, sizeWord);
    PutI16(f.bytes, 10, scaleExp);
    PutI16(f.bytes, 12, sampling);
    PutI16(f.bytes, 26, averages);
    PutText(f.bytes, 80, 34, comment);
    return f;
}

// Unlike Hx01, the size is stored directly, at bytes 128 and 130, just past the 36-byte comment
// that ends at byte 115. Scale word 0 reads back as 2^(0 + 1) = 2 and sampling 50 as 0.5.
ImageFile Dmm(int width, int height, int images, std::int16_t averages = 2,
              const std::string& comment = "hx02 old")
{
    ImageFile f = MakeImages(width, height, images);
    PutI16(f.bytes, 2, std::int16_t(images));
    PutI16(f.bytes, 10, 0);
    PutI16(f.bytes, 12, 50);
    PutI16(f.bytes, 26, averages);
    PutText(f.bytes, 80, 36, comment);
    PutI16(f.bytes, 128, std::int16_t(width));
    PutI16(f.bytes, 130, std::int16_t(height));
    return f;
}

// The smallest background value inside the rectangle.
int MinimumIn(const CRmData& d, int x0, int y0, int w, int h)
{
    // Starts above any 16-bit value, so the first pixel replaces it. An empty rectangle would
    // return this start value.
    int m = 1 << 20;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            m = std::min<int>(m, d.m_background[y * d.m_geometry.width + x]);
    return m;
}

// Reads a loaded frame, not the file: frame k here corresponds to image k + 1 of an ImageFile,
// because image 0 became the background.
std::int16_t At(const CRmData& d, int k, int x, int y)
{
    return Frame(d, k)[std::size_t(y) * d.m_geometry.width + x];
}

// ---- Ziziruze files -----------------------------------------------------------

std::vector<std::uint8_t> ZzHeaders(std::uint16_t frames, std::int16_t e, std::int16_t a,
                                    std::int16_t m, std::int16_t s, const std::string& comment)
{
    // The comment is copied to byte 127 without a length check. It must stay under 103 characters,
    // or the frame count at byte 230 overwrites part of it.
    std::vector<std::uint8_t> h(254, 0);
    // The .frm tests expect a sampling time of 2^e, the .afm test m x 0.6 x 2^s. Averaging is 2^a
    // in both.
    PutI16(h, 68, e);
    PutI16(h, 70, a);
    PutI16(h, 76, m);
    PutI16(h, 78, s);
    std::copy(comment.begin(), comment.end(), h.begin() + 127);
    // Only the promised number of frames. WriteZz takes its image count separately, which lets a
    // test write a file shorter than its header says.
    PutI16(h, 230, std::int16_t(frames));
    return h;
}

// 7 and 256 share no factor, so 256 consecutive bytes of an image take all 256 values. Both signs
// and the edge values 127 and 128 therefore occur in an image.
std::uint8_t ZzByte(int image, std::size_t i)
{
    return std::uint8_t((image * 29 + i * 7) % 256);
}

// Headers followed by `images` 128 x 128 byte images (image j from ZzByte(first + j)).
void WriteZz(const fs::path& path, const std::vector<std::uint8_t>& headers, int images,
             int first = 0)
{
    // first shifts the pattern, so that a test can tell from the values which file or which image
    // the loaded data came from.
    std::vector<std::uint8_t> b = headers;
    for (int j = 0; j < images; ++j)
        for (std::size_t i = 0; i < 16384; ++i) b.push_back(ZzByte(first + j, i));
    WriteBytes(path, b);
}

}  // namespace

// Bit 0x10 gives 192 x 128 whatever the low bits are (0x10, 0x11, 0x1F), while 0x25 gives the same
// size as 0x05. The region leaves out 5 columns on the left, 3 on the right and 2 rows at the top
// and bottom, hence w - 8 and h - 4.
TEST(Hx01Recording, ImageSizeFromTheSizeWord)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    struct Case {
        std::int16_t word;
        int w, h;
    } cases[] = {{0x0011, 192, 128}, {0x0010, 192, 128}, {0x001F, 192, 128}, {0x0005, 192, 64},
                 {0x0001, 192, 128}, {0x0004, 96, 32},   {0x0000, 96, 64},   {0x0025, 192, 64}};
    for (const auto& c : cases) {
        // Built by hand because Hx01 would fall back to 96 x 32 for 0x10, 0x1F and 0x25. The scale
        // word at byte 10 keeps its pattern value 55 - 2000 = -1945, so the value scale is not
        // checked here.
        ImageFile f = MakeImages(c.w, c.h, 3);
        PutI16(f.bytes, 2, 3);
        PutI16(f.bytes, 8, c.word);
        PutI16(f.bytes, 12, 100);  // 1 ms
        PutI16(f.bytes, 26, 1);
        WriteBytes(dir / "s.dml", f.bytes);
        const auto l = Load(dir / "s.dml");
        // Has to be an ASSERT: the next line dereferences l.data.
        ASSERT_EQ(l.result, 0) << c.word;
        const RmGeometry& g = l.data->m_geometry;
        EXPECT_EQ(g.width, c.w) << c.word;
        EXPECT_EQ(g.height, c.h) << c.word;
        EXPECT_EQ(g.roiX, 5);
        EXPECT_EQ(g.roiY, 2);
        EXPECT_EQ(g.roiWidth, c.w - 8);
        EXPECT_EQ(g.roiHeight, c.h - 4);
        EXPECT_EQ(g.origRoiWidth, c.w - 8);
        EXPECT_EQ(g.frameCount, 2);
    }
}

TEST(Hx01Recording, FramesRelativeToTheFirstAndBackgroundFromOne)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    // 257 images make one background and 256 frames, so the last frame index is 255.
    const ImageFile f = Hx01(0x0004, 257, 1, 150, 4, "hx01 run");
    WriteBytes(dir / "RUN.DMH", f.bytes);  // extension in capitals
    const auto l = Load(dir / "RUN.DMH");
    ASSERT_EQ(l.result, 0);
    EXPECT_TRUE(l.messages.empty());
    const CRmData& d = *l.data;
    const RmGeometry& g = d.m_geometry;
    EXPECT_EQ(g.frameCount, 256);
    EXPECT_EQ(g.origFrameCount, 256);
    EXPECT_EQ(d.m_info.endFrame, 255);
    EXPECT_EQ(d.m_info.startFrame, 0);
    EXPECT_EQ(d.m_info.displayBase, 128);
    EXPECT_EQ(d.m_info.title, "RUN");
    EXPECT_EQ(d.m_info.comment, "hx01 run");
    EXPECT_EQ(g.valueScale, 4);  // 2^(1 + 1)
    EXPECT_FLOAT_EQ(g.averaging, 4.f);
    EXPECT_FLOAT_EQ(g.samplingTime, 1.5f);
    EXPECT_FLOAT_EQ(g.origSamplingTime, 1.5f);

    // Inside the region every frame is relative to frame 0 (16-bit), outside as read.
    for (int k : {0, 1, 128, 255}) {
        // The region covers x 5..92 and y 2..29, so these points include its first corner and its
        // last row. Frame 0 minus itself is 0; frame 1 at (50, 17) is image 2 minus image 1, 341 -
        // 304 = 37.
        for (auto [x, y] : {std::pair{5, 2}, {50, 17}, {90, 29}})
            EXPECT_EQ(At(d, k, x, y), k == 0 ? 0 : std::int16_t(f.At(k + 1, x, y) - f.At(1, x, y)));
        // Points just outside the region on the left (4), on the right (93) and below (row 30),
        // plus the analog pixel (0, 1).
        for (auto [x, y] : {std::pair{0, 1}, {4, 10}, {93, 10}, {40, 30}})
            EXPECT_EQ(At(d, k, x, y), f.At(k + 1, x, y));
    }
    // The background's smallest value in the inset rectangle becomes 1.
    EXPECT_EQ(MinimumIn(d, 5, 2, 88, 28), 1);
    // Finds the minimum again from the file's own pixels, so the expected offset 1 - m does not
    // depend on loaded data.
    int m = 1 << 20;
    for (int y = 2; y < 30; ++y)
        for (int x = 5; x < 93; ++x) m = std::min<int>(m, f.At(0, x, y));
    EXPECT_EQ(d.m_background[10 * 96 + 20], std::int16_t(f.At(0, 20, 10) + 1 - m));
    // Row 0 is outside the region and keeps its value: the offset is added only within the
    // rectangle.
    EXPECT_EQ(d.m_background[0 * 96 + 20], f.At(0, 20, 0));

    // One analog value per frame: pixel (0, 1) minus that of frame 0.
    EXPECT_EQ(d.m_analogLayout, (RmAnalogLayout{1, 1, 96, 0, 0, 256, 16, 0, 0, 1, 0}));
    ASSERT_EQ(d.m_analogData.size(), 256u);
    EXPECT_EQ(d.m_analogData[0], 0);
    // Pixel (0, 1) is outside the region, so its frames still hold the values as read and the
    // difference shows only in the analog data. Frame 1 gives 37. Frame 255 passes the pattern's
    // modulus and gives 1571 - 138 = 1433.
    for (int k : {1, 77, 255})
        EXPECT_EQ(d.m_analogData[std::size_t(k)], std::int16_t(f.At(k + 1, 0, 1) - f.At(1, 0, 1)));
}

TEST(Hx01Recording, OldValueFormAndFullMode)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    // Averaging field 0, n = 2: background (v / -4) x 2, frames negated.
    ImageFile f = Hx01(0x0000, 4, 2, 100, 0);
    // The order of the operations matters: -7 / -4 truncates to 1 and doubles to 2, while
    // multiplying first would give 3. Byte 140 lies past the comment field, so no header value is
    // lost.
    PutI16(f.bytes, 2 * 70, -7);  // background value 70: (-7 / -4) x 2 = 2
    // Pixel 3 in row 0 of image 1. The negated value 32768 does not fit in 16 bits and comes back
    // as -32768.
    PutI16(f.bytes, 2 * std::size_t(96 * 64 + 3), -32768);  // frame 0: negation wraps
    WriteBytes(dir / "old.dml", f.bytes);
    {
        ScopedLoadSettings settings;
        const auto l = Load(dir / "old.dml");
        ASSERT_EQ(l.result, 0);
        const CRmData& d = *l.data;
        // Averaging field 0 selects the old form and is reported as 4. The value scale is then 2
        // for n = 2, where the newer form would give 2^(2 + 1) = 8.
        EXPECT_FLOAT_EQ(d.m_geometry.averaging, 4.f);
        EXPECT_EQ(d.m_geometry.valueScale, 2);
        EXPECT_EQ(d.m_analogLayout.rateFactor, 8);
        EXPECT_EQ(d.m_background[0], f.At(0, 0, 0));  // header values stay
        EXPECT_EQ(d.m_background[1], f.At(0, 1, 0));
        EXPECT_EQ(d.m_background[70], 2);
        // The pattern value is 880 - 2000 = -1120, so / -4 gives 280 and x 2 gives 560. Row 0 gets
        // no offset on top.
        EXPECT_EQ(d.m_background[80], std::int16_t(f.At(0, 80, 0) / -4 * 2));
        EXPECT_EQ(At(d, 0, 3, 0), -32768);
        // Outside the region a frame is only negated; frame 0 is not subtracted.
        EXPECT_EQ(At(d, 1, 10, 0), std::int16_t(-f.At(2, 10, 0)));
        EXPECT_EQ(At(d, 1, 0, 0), f.At(2, 0, 0));  // index 0 and 1 of each frame stay
        // Inside the region negation and subtraction combine: -(351) + 277 = -74, the pattern's
        // step of 2 x 37 with its sign turned.
        EXPECT_EQ(At(d, 2, 20, 20), std::int16_t(-f.At(3, 20, 20) + f.At(1, 20, 20)));
        EXPECT_EQ(MinimumIn(d, 5, 2, 88, 60), 1);
    }
    {
        // "Data full mode": the whole frame is the region; the offset
        // rectangle stays the inset one.
        ScopedLoadSettings settings(256, true);
        ImageFile n = Hx01(0x0000, 3);
        // If the offset were taken over the whole frame, this pixel would be the minimum and
        // become 1. The last check of this block expects it to stay -30000.
        PutI16(n.bytes, 2 * std::size_t(0), -30000);  // outside the offset rectangle
        WriteBytes(dir / "full.dml", n.bytes);
        const auto l = Load(dir / "full.dml");
        ASSERT_EQ(l.result, 0);
        const CRmData& d = *l.data;
        EXPECT_EQ(d.m_geometry.roiX, 0);
        EXPECT_EQ(d.m_geometry.roiY, 0);
        EXPECT_EQ(d.m_geometry.roiWidth, 96);
        EXPECT_EQ(d.m_geometry.roiHeight, 64);
        EXPECT_EQ(At(d, 0, 0, 0), 0);
        // In the default mode (0, 1) is outside the region and keeps its value as read. Here it
        // becomes relative to frame 0, 37.
        EXPECT_EQ(At(d, 1, 0, 1), std::int16_t(n.At(2, 0, 1) - n.At(1, 0, 1)));
        EXPECT_EQ(MinimumIn(d, 5, 2, 88, 60), 1);
        EXPECT_EQ(d.m_background[0], -30000);
    }
}

// The cuts stop the load one step later each time. An image is 96 x 32 x 2 = 6144 bytes, so 100
// bytes end within the header and 2000 within the background; dropping one byte leaves the last
// frame incomplete.
TEST(Hx01Recording, ErrorMessages)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    const ImageFile f = Hx01(0x0004, 5);
    auto cut = [&](std::size_t n) {
        return std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(n));
    };
    // A background without frames. It has to fail like a short frame block instead of loading as
    // an empty recording.
    ImageFile one = Hx01(0x0004, 1);
    struct Case {
        std::string name;
        // No value means that no file is written for the case.
        std::optional<std::vector<std::uint8_t>> bytes;
        std::string message;
    } cases[] = {
        {"missing", std::nullopt, "Error[RM 0216]: Holvex01 Data File can not open!"},
        {"short header", cut(100), "Error[RM 0217]: Holvex01 Data File header cann not read"},
        {"short background", cut(2000),
         "Error[RM 0218]: Holvex01 Data File Backdata cann not read"},
        {"short frames", cut(f.bytes.size() - 1),
         "Error[RM 0219]: Holvex01 Data File Diff Data cann not read"},
        {"no frame", one.bytes, "Error[RM 0219]: Holvex01 Data File Diff Data cann not read"},
    };
    for (const auto& c : cases) {
        // The cases share one file name. Without this, a file left by an earlier case would be
        // found where a missing one is expected.
        fs::remove(dir / "e.dml");
        if (c.bytes)
            WriteBytes(dir / "e.dml", *c.bytes);
        const auto l = Load(dir / "e.dml");
        EXPECT_EQ(l.result, -1) << c.name;
        EXPECT_EQ(l.messages, std::vector<std::string>{c.message}) << c.name;
    }
    // A recording beyond the memory limit fails with the limit message and
    // no thinned read.
    SetMaxMemSizeMb(1);
    // 30 images of 192 x 128 x 2 = 49152 bytes are about 1.4 MB, above the limit of 1 MB just set.
    WriteBytes(dir / "big.dml", Hx01(0x0011, 30).bytes);
    const auto l = Load(dir / "big.dml");
    EXPECT_EQ(l.result, -1);
    ASSERT_EQ(l.messages.size(), 1u);
    // rfind with start position 0 matches only at the beginning, so the text after the first line
    // of the message is left open.
    EXPECT_EQ(l.messages[0].rfind("Error[RM 0280]: Memory Size Error!\n", 0), 0u);
    // The failure must come without putting a question to the user.
    EXPECT_EQ(settings.dialogs.asked, 0);
}

TEST(Hx02OldRecording, ReadWithItsOwnSizeLayoutAndAnalog)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    const ImageFile f = Dmm(100, 40, 6, 2, "hx02 old");
    WriteBytes(dir / "d.dmm", f.bytes);
    // One file is loaded in both modes. Header, analog data and the rule for the offset are the
    // same; only the region differs.
    for (bool full : {false, true}) {
        ScopedLoadSettings settings(256, full);
        const auto l = Load(dir / "d.dmm");
        ASSERT_EQ(l.result, 0);
        EXPECT_TRUE(l.messages.empty());
        const CRmData& d = *l.data;
        const RmGeometry& g = d.m_geometry;
        EXPECT_EQ(g.width, 100);
        EXPECT_EQ(g.height, 40);
        EXPECT_EQ(g.frameCount, 5);
        EXPECT_EQ(g.valueScale, 2);
        EXPECT_FLOAT_EQ(g.averaging, 2.f);
        EXPECT_FLOAT_EQ(g.samplingTime, 0.5f);
        EXPECT_EQ(d.m_info.comment, "hx02 old");
        EXPECT_EQ(d.m_info.endFrame, 4);
        // The inset region is 100 - 8 = 92 by 40 - 4 = 36 pixels, with the same margins as for
        // HX01.
        const int rx = full ? 0 : 5, ry = full ? 0 : 2, rw = full ? 100 : 92, rh = full ? 40 : 36;
        EXPECT_EQ(g.roiX, rx);
        EXPECT_EQ(g.roiWidth, rw);
        // The offset is taken over the region itself, in 16 bits: in full
        // mode the header text lies inside and its large values wrap.
        int m = 1 << 20;
        for (int y = ry; y < ry + rh; ++y)
            for (int x = rx; x < rx + rw; ++x) m = std::min<int>(m, f.At(0, x, y));
        // ASSERT stops at the first wrong pixel; a wrong offset would otherwise report thousands
        // of failures.
        for (int y = ry; y < ry + rh; ++y)
            for (int x = rx; x < rx + rw; ++x)
                ASSERT_EQ(d.m_background[y * 100 + x], std::int16_t(f.At(0, x, y) + 1 - m));
        // In full mode pixel 40 holds the first two comment letters, 0x7868 = 30824. With m =
        // -2000 the sum is 32825, which wraps to -32711, so the minimum is no longer 1 and the
        // wrapped value is checked instead.
        if (!full)
            EXPECT_EQ(MinimumIn(d, rx, ry, rw, rh), 1);
        else
            EXPECT_EQ(d.m_background[40], std::int16_t(0x7868 + 1 - m));  // "hx" wraps
        EXPECT_EQ(At(d, 0, rx, ry), 0);
        // Images 4 and 1 differ by 3 x 37 = 111 here, in both modes.
        EXPECT_EQ(At(d, 3, 50, 20), std::int16_t(f.At(4, 50, 20) - f.At(1, 50, 20)));
        EXPECT_EQ(d.m_analogLayout, (RmAnalogLayout{1, 1, 100, 0, 0, 5, 4, 0, 2, 1, 0}));
        ASSERT_EQ(d.m_analogData.size(), 5u);
        // In full mode (0, 1) is inside the region and a0 is already 0; in the inset mode it is
        // the value as read. Subtracting it gives the same analog values either way.
        const std::int16_t a0 = At(d, 0, 0, 1);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(d.m_analogData[std::size_t(k)], std::int16_t(At(d, k, 0, 1) - a0));
        EXPECT_EQ(d.m_analogData[0], 0);
    }
}

// An image is 100 x 40 x 2 = 8000 bytes. 150 bytes reach past the size words and still count as a
// short header; 4000 end halfway through the background.
TEST(Hx02OldRecording, ErrorMessages)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    const ImageFile f = Dmm(100, 40, 4);
    auto cut = [&](std::size_t n) {
        return std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(n));
    };
    ImageFile tiny = Dmm(100, 40, 2);
    // A zero width is reported as an unreadable header, although the file is long enough for all
    // its images.
    PutI16(tiny.bytes, 128, 0);  // no width
    struct Case {
        std::string name;
        std::optional<std::vector<std::uint8_t>> bytes;
        std::string message;
    } cases[] = {
        {"missing", std::nullopt, "Error[RM 0220]: Zive02 Data File can not open!"},
        {"short header", cut(150), "Error[RM 0221]: Zive02 Data File Header can not read!"},
        {"no size", tiny.bytes, "Error[RM 0221]: Zive02 Data File Header can not read!"},
        {"short background", cut(4000), "Error[RM 0222]: Zive02 Data File Backdata cann not read"},
        {"short frames", cut(f.bytes.size() - 2),
         "Error[RM 0223]: Zive02 Data File Diff Data cann not read"},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "e.dmm");
        if (c.bytes)
            WriteBytes(dir / "e.dmm", *c.bytes);
        const auto l = Load(dir / "e.dmm");
        EXPECT_EQ(l.result, -1) << c.name;
        EXPECT_EQ(l.messages, std::vector<std::string>{c.message}) << c.name;
    }
}

TEST(ZiziruzeRecording, FrmTakesItsBackgroundFromTheReferenceFile)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteZz(dir / "RUN1S.FRM", ZzHeaders(20, -1, 2, 0, 0, "frm comment"), 20);
    // Starts the pattern at 50, outside the 0..19 used for the frames, and has its own comment, so
    // both show which file was read.
    WriteZz(dir / "RUN1I.FRI", ZzHeaders(1, 0, 0, 0, 0, "reference comment"), 1, 50);
    const auto l = Load(dir / "RUN1S.FRM");
    ASSERT_EQ(l.result, 0);
    EXPECT_TRUE(l.messages.empty());
    const CRmData& d = *l.data;
    const RmGeometry& g = d.m_geometry;
    EXPECT_EQ(g.width, 128);
    EXPECT_EQ(g.height, 128);
    EXPECT_EQ(g.roiX, 0);
    EXPECT_EQ(g.roiWidth, 128);
    EXPECT_EQ(g.roiHeight, 128);
    EXPECT_EQ(g.frameCount, 20);
    EXPECT_EQ(g.valueScale, 1);
    EXPECT_FLOAT_EQ(g.samplingTime, 0.5f);  // 2^-1
    EXPECT_FLOAT_EQ(g.averaging, 4.f);      // 2^2
    EXPECT_EQ(d.m_info.comment, "reference comment");
    // All 20 images are frames, as the background is in the other file.
    EXPECT_EQ(d.m_info.endFrame, 19);
    EXPECT_EQ(d.m_info.title, "RUN1S");
    EXPECT_EQ(d.m_analogLayout, (RmAnalogLayout{0, 1, 128, 0, 0, 20, 4, 0, 0, 0, 0}));
    for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(9999)}) {
        const std::uint8_t t = ZzByte(50, i);
        // This is 127 minus the byte taken as signed. For i = 0 the byte is 170, that is -86, and
        // the result 383 - 170 = 213.
        EXPECT_EQ(d.m_background[i], t < 128 ? 127 - t : 383 - t);
        for (int k : {0, 19}) {
            const std::uint8_t b = ZzByte(k, i);
            // Frames are the negated signed bytes and are not made relative to frame 0. Byte 128
            // would give +128, so the result needs more than 8 bits.
            EXPECT_EQ(Frame(d, k)[i], b < 128 ? -b : 256 - b);
        }
    }

    // Lower case: no "S.FRM" in the name, so the file is its own reference
    // and its first frame becomes the background.
    WriteZz(dir / "run1s.frm", ZzHeaders(3, 0, 0, 0, 0, "lower"), 3, 7);
    const auto m = Load(dir / "run1s.frm");
    ASSERT_EQ(m.result, 0);
    EXPECT_FLOAT_EQ(m.data->m_geometry.samplingTime, 1.f);
    EXPECT_EQ(m.data->m_info.comment, "lower");
    // Flipping the low seven bits equals the 127 - t / 383 - t form above: byte 203 gives 180 both
    // ways.
    for (std::size_t i : {std::size_t(0), std::size_t(300)})
        EXPECT_EQ(m.data->m_background[i], std::int16_t(ZzByte(7, i) ^ 127));
}

// The header promises 100 frames but the file ends after 10. The load still succeeds without a
// message, and the frames not in the file are zero.
TEST(ZiziruzeRecording, AfmWithBackgroundImageAndShortFile)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    // Image 1 (background), images 2 and 3, then 10 of the 100 frames.
    WriteZz(dir / "a.afm", ZzHeaders(100, 0, 1, 5, 1, "afm comment"), 13);
    const auto l = Load(dir / "a.afm");
    ASSERT_EQ(l.result, 0);
    EXPECT_TRUE(l.messages.empty());
    const CRmData& d = *l.data;
    EXPECT_FLOAT_EQ(d.m_geometry.samplingTime, 6.f);  // 5 x 0.6 x 2^1
    EXPECT_FLOAT_EQ(d.m_geometry.averaging, 2.f);
    EXPECT_EQ(d.m_geometry.frameCount, 100);
    EXPECT_EQ(d.m_info.comment, "afm comment");
    int minimum = 1000;
    // Bytes become -127..128 when negated as signed values, and the pattern contains 127, so the
    // minimum is -127 and the offset 128. Byte 35 at i = 5 thus becomes -35 + 128 = 93.
    for (std::size_t i = 0; i < 16384; ++i) {
        const std::uint8_t b = ZzByte(0, i);
        minimum = std::min(minimum, b < 128 ? -int(b) : 256 - int(b));
    }
    for (std::size_t i : {std::size_t(0), std::size_t(5), std::size_t(16383)}) {
        const std::uint8_t b = ZzByte(0, i);
        EXPECT_EQ(d.m_background[i], (b < 128 ? -int(b) : 256 - int(b)) + 1 - minimum);
        // Frame 0 is the fourth image in the file, pattern 3, because the first three come before
        // the frames. Frame 9 is therefore pattern 12, the last one written.
        EXPECT_EQ(Frame(d, 0)[i], std::int16_t(-std::int8_t(ZzByte(3, i))));
        EXPECT_EQ(Frame(d, 9)[i], std::int16_t(-std::int8_t(ZzByte(12, i))));
    }
    for (int k = 10; k < 100; ++k)
        ASSERT_TRUE(std::all_of(Frame(d, k), Frame(d, k) + 16384, [](auto v) { return v == 0; }));
}

// Each .afm case gets one step further than the one before it: file, two header parts, then three
// images. The .frm reference cases have a complete data file, so that only the reference can fail.
TEST(ZiziruzeRecording, ErrorMessages)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    const auto h = ZzHeaders(4, 0, 0, 0, 0, "c");
    auto headers = [&](std::size_t n) {
        return std::vector<std::uint8_t>(h.begin(), h.begin() + std::ptrdiff_t(n));
    };
    // The pixel value 3 is arbitrary, as only the file's length decides these cases. Zero images
    // leaves just the 254 header bytes.
    auto withImages = [&](int images) {
        std::vector<std::uint8_t> b = h;
        b.resize(b.size() + std::size_t(images) * 16384, 3);
        return b;
    };
    // The names have to follow the S.FRM / I.FRI pattern in capitals; otherwise the .FRM file
    // would serve as its own reference and the reference errors could not occur.
    const fs::path frm = dir / "XS.FRM", fri = dir / "XI.FRI", afm = dir / "x.afm";
    struct Case {
        std::string name;
        fs::path path;
        std::optional<std::vector<std::uint8_t>> data, reference;
        std::string message;
    } cases[] = {
        {"frm missing", frm, std::nullopt, std::nullopt,
         "Error[RM 0224]:Ziziruze Data File can not open!"},
        {"frm header 1", frm, headers(60), std::nullopt,
         "Error[RM 0225]:Ziziruze Data File header1 cann not read"},
        {"frm header 2", frm, headers(200), std::nullopt,
         "Error[RM 0226]:Ziziruze Data File header2 cann not read"},
        {"frm reference missing", frm, withImages(4), std::nullopt,
         "Error[RM 0228]:Ziziruze Data File File can not open! " + fri.string()},
        {"frm reference header 1", frm, withImages(4), headers(10),
         "Error[RM 0229]:Ziziruze Data File header1 cann not read"},
        {"frm reference header 2", frm, withImages(4), headers(100),
         "Error[RM 0230]:Ziziruze Data File header2 cann not read"},
        {"frm reference image", frm, withImages(4), headers(254),
         "Error[RM 0231]:Ziziruze Data File File can not read! " + fri.string()},
        {"afm missing", afm, std::nullopt, std::nullopt,
         "Error[RM 0232]:Ziziruze Data File can not open!"},
        {"afm header 1", afm, headers(0), std::nullopt,
         "Error[RM 0233]:Ziziruze Data File header1 cann not read"},
        {"afm header 2", afm, headers(64), std::nullopt,
         "Error[RM 0234]:Ziziruze Data File header2 cann not read"},
        {"afm image 1", afm, withImages(0), std::nullopt,
         "Error[RM 0236]:Ziziruze Data File can not read! " + afm.string()},
        {"afm image 2", afm, withImages(1), std::nullopt,
         "Error[RM 0237]:Ziziruze Data File can not read! " + afm.string()},
        {"afm image 3", afm, withImages(2), std::nullopt,
         "Error[RM 0238]:Ziziruze Data File can not read! " + afm.string()},
    };
    for (const auto& c : cases) {
        // All three files go, not just the case's own: a leftover reference would hide the
        // missing-reference error. Removing a file that does not exist is not an error.
        for (const auto& p : {frm, fri, afm}) fs::remove(p);
        if (c.data)
            WriteBytes(c.path, *c.data);
        if (c.reference)
            WriteBytes(fri, *c.reference);
        const auto l = Load(c.path);
        EXPECT_EQ(l.result, -1) << c.name;
        EXPECT_EQ(l.messages, std::vector<std::string>{c.message}) << c.name;
    }
}
