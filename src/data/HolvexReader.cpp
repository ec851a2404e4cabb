/*
 * Turns two kinds of camera recording into a geometry, a background, frames held as differences
 * from the first one, and an analog trace taken from a single pixel; it also lists header values
 * as lines of text. Both readers keep one order: header, geometry, store, images, then arithmetic
 * in place on frames and background. The Extract functions work on the geometry and frames a
 * reader left behind, so they come after it. The header text functions touch no measurement: two
 * open the file again for its first bytes, the third formats records already in memory.
 */
#include "data/HolvexReader.h"

#include "data/Holvex01ImageSize.h"
#include "data/HeaderTextParts.h"
#include "data/RmRecords.h"
#include "platform/ByteRecord.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace holvex {

namespace {

using headertext::NameOf;
using headertext::PowerOfTwo;
using text::FormatC;

using holvex01::ScalePowerOfTwo;

// Region of interest of HX01 and .dmm data: the whole frame in "Data full
// mode", else an inset of 5 columns left, 3 right, 2 rows top and bottom.
void SetInsetRegion(RmGeometry& g, bool fullMode)
{
    // A 96 x 64 image gets an inset of 88 x 60, covering x 5 to 92 and y 2 to 61.
    if (fullMode) {
        g.roiX = 0;
        g.roiY = 0;
        g.roiWidth = g.width;
        g.roiHeight = g.height;
    } else {
        g.roiX = 5;
        g.roiY = 2;
        g.roiWidth = std::int16_t(g.width - 8);
        g.roiHeight = std::int16_t(g.height - 4);
    }
    g.origRoiWidth = g.roiWidth;
    g.origRoiHeight = g.roiHeight;
}

// Every frame after the first becomes its difference from the first inside
// the region (16-bit arithmetic); the region of the first frame becomes 0.
void FramesRelativeToFirst(std::int16_t* frames, const RmGeometry& g)
{
    const std::size_t w = std::size_t(g.width);
    const std::size_t frameValues = w * std::size_t(g.height);
    const std::int64_t count = g.frameCount;
    const std::int16_t* first = frames;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(count, double(g.roiWidth) * g.roiHeight * platform::kNsPerSampleMoved))
    // Each pass writes one frame of its own and only reads the first, so the passes can run in
    // parallel. Starting at 1 keeps the reference frame intact meanwhile.
    for (std::int64_t k = 1; k < count; ++k) {
        std::int16_t* frame = frames + std::size_t(k) * frameValues;
        for (std::int32_t y = g.roiY; y < g.roiY + g.roiHeight; ++y) {
            const std::size_t row = std::size_t(y) * w;
            for (std::int32_t x = g.roiX; x < g.roiX + g.roiWidth; ++x)
                frame[row + std::size_t(x)] =
                    std::int16_t(frame[row + std::size_t(x)] - first[row + std::size_t(x)]);
        }
    }
    // Cleared last, because the loop above still needs the first frame's values. Pixels outside
    // the region stay raw, and with the inset region that is where FillPixelAnalog finds its
    // pixel.
    for (std::int32_t y = g.roiY; y < g.roiY + g.roiHeight; ++y)
        for (std::int32_t x = g.roiX; x < g.roiX + g.roiWidth; ++x)
            frames[std::size_t(y) * w + std::size_t(x)] = 0;
}

// Adds 1 - minimum to every background value of the rectangle, so that its
// smallest value becomes 1 (16-bit arithmetic).
void OffsetBackground(std::int16_t* background, std::int32_t width, std::int32_t x0,
                      std::int32_t y0, std::int32_t w, std::int32_t h)
{
    // An empty rectangle has no minimum, and the offset would then come from the start value of
    // the search.
    if (w <= 0 || h <= 0)
        return;
    std::int32_t minimum = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            minimum = std::min<std::int32_t>(minimum, background[y * width + x]);
    // A minimum of -7 gives an offset of 8, so -7 becomes 1 and 0 becomes 8. It is kept in 32 bits
    // because a minimum of -32768 needs an offset of 32769.
    const std::int32_t offset = 1 - minimum;
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            background[y * width + x] = std::int16_t(background[y * width + x] + offset);
}

// Reads count int16 values at the offset; false when the file is short.
bool ReadValues(RawFile& file, std::uint64_t offset, std::int16_t* out, std::size_t count)
{
    const std::size_t want = count * 2;
    const std::size_t got = file.ReadAtCopied(offset, out, want);
    // Converts the whole values that arrived, also after a short read; the caller learns of the
    // shortage from the result alone.
    Int16FromLittleEndian(out, got / 2);
    return got == want;
}

// The per-frame analog value: the element sourceColumn (pixel (0, 1),
// outside the region) of frame k minus that of frame 0.
void FillPixelAnalog(const RmGeometry& g, const RmAnalogLayout& a, const std::int16_t* frames,
                     std::size_t storeBytes, std::vector<std::int16_t>& analog)
{
    // Negative sizes count as 0 here and below, since a cast to size_t would turn them into huge
    // numbers.
    const std::size_t frameValues = std::size_t(std::max<std::int16_t>(g.width, 0)) *
                                    std::size_t(std::max<std::int16_t>(g.height, 0));
    const std::size_t frameCount = a.frameCount;
    const std::size_t samples = std::size_t(std::max<std::int16_t>(a.samplesPerFrame, 0));
    const std::size_t channels = std::size_t(std::max<std::int16_t>(a.channelCount, 0));
    const std::size_t e = std::size_t(std::max<std::int16_t>(a.sourceColumn, 0));
    // With a frame size of 0 this test is true for any e, so the division below never gets a zero
    // divisor.
    if (!frames || e >= frameValues)
        return;
    // The store may hold fewer frames than the layout counts: at 192 x 128 a frame takes 49152
    // bytes, so 100000 bytes hold 2. Samples of the frames beyond keep the 0 that AllocateAnalog
    // gave them.
    const std::size_t stored = std::min<std::size_t>(frameCount, storeBytes / (2 * frameValues));
    // In full mode the region includes this pixel, so its frames are already differences and this
    // value is 0; with the inset they are still raw. The subtraction gives the same trace in both
    // cases.
    const std::int16_t zero = frames[e];
    // Samples are ordered by channel, then frame, then sample within the frame. Every channel and
    // sample of one frame receives the same pixel difference.
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t k = 0; k < stored; ++k)
            for (std::size_t s = 0; s < samples; ++s)
                analog[(c * frameCount + k) * samples + s] =
                    std::int16_t(frames[k * frameValues + e] - zero);
}

bool AllocateAnalog(std::vector<std::int16_t>& analog, std::size_t values, const char* message)
{
    try {
        // The zeros matter: FillPixelAnalog may return early or stop before the last frame, and
        // what it skips must read as 0.
        analog.assign(values, 0);
    } catch (const std::bad_alloc&) {
        analog.clear();
        msg::Report(message);
        return false;
    }
    return true;
}

// Opens a recording file; reports the message when it cannot be opened.
bool OpenRecording(RawFile& file, const std::string& path, const std::string& message)
{
    if (!file.Open(path)) {
        msg::Report(message);
        return false;
    }
    return true;
}

// Geometry of HX01 and .dmm data from the header values (n images in all,
// the first being the background).
void SetHxGeometry(RmGeometry& g, std::int16_t width, std::int16_t height, std::int16_t n,
                   std::int16_t scaleExp, std::int16_t sampling, std::int16_t averages,
                   bool fullMode)
{
    g.width = width;
    g.height = height;
    SetInsetRegion(g, fullMode);
    // The background is one of the n images, so n = 257 gives 256 frames. Both readers turn away n
    // below 2 first, which keeps the count at 1 or more.
    g.frameCount = g.origFrameCount = std::uint16_t(n - 1);
    // An exponent of 3 gives a scale of 16. ScalePowerOfTwo stops at 2^14 = 16384, so the result
    // fits the 16-bit field.
    g.valueScale = std::int16_t(ScalePowerOfTwo(scaleExp + 1));
    g.averaging = float(averages);
    g.samplingTime = g.origSamplingTime = float(sampling) / 100.0f;
}

// The one-channel analog layout of HX01 and .dmm data (see FillPixelAnalog).
void SetPixelAnalogLayout(const RmGeometry& g, RmAnalogLayout& a, std::int16_t rangeCode)
{
    a.channelCount = 1;
    a.samplesPerFrame = 1;
    // Used as an index into the frame's values, not as a column: element number width is the first
    // pixel of row 1. The inset region starts at row 2 and so leaves it alone.
    a.sourceColumn = g.width;
    a.columnStep = 0;
    a.rowStride = 0;
    a.frameCount = g.frameCount;
    // A scale of 16 with 4 averages gives 64. The geometry must have its final scale and averaging
    // before this runs.
    a.rateFactor = std::int16_t(TruncF(float(g.valueScale) * g.averaging));  // a stored averaging can be any float
    a.unitFlag = 0;
    a.rangeCode = rangeCode;
    a.scaleDivisor = 1;
    a.valueOffset = 0;
}

// Allocates the store and reads the background and the frames into it; the
// file is closed after a whole read.
bool ReadHxImages(const RmGeometry& g, CameraFrameTarget& target, RawFile& file,
                  const char* backgroundMessage, const char* framesMessage)
{
    if (!target.AllocateFrames(g.width, g.height, g.frameCount))
        return false;
    const std::size_t frameValues = std::size_t(g.width) * std::size_t(g.height);
    PrefaultForWriting(target.Background(), frameValues * 2);
    PrefaultForWriting(target.Frame(0), frameValues * 2 * std::size_t(g.frameCount));
    // The images start at byte 0, so the header bytes read earlier come in again as the first
    // values of the background. The frames follow directly: at 192 x 128 they begin at byte 49152.
    if (!ReadValues(file, 0, target.Background(), frameValues)) {
        msg::Report(backgroundMessage);
        return false;
    }
    if (!ReadValues(file, frameValues * 2, target.Frame(0), frameValues * g.frameCount)) {
        msg::Report(framesMessage);
        return false;
    }
    file.Close();
    return true;
}

}  // namespace

// ---- HX01 ------------------------------------------------------------------

bool ReadHolvex01(const std::string& path, const HolvexReadOptions& options, RmGeometry& g,
                  CameraFrameTarget& target, std::string& comment)
{
    RawFile file;
    if (!OpenRecording(file, path, "Error[RM 0216]: Holvex01 Data File can not open!"))
        return false;
    std::array<std::uint8_t, 132> header{};
    if (file.ReadAt(0, header.data(), header.size()) != header.size()) {
        msg::Report("Error[RM 0217]: Holvex01 Data File header cann not read");
        return false;
    }
    const std::int16_t n = rec::Get<std::int16_t>(header, 2);
    // The 128-byte header starts at byte 4 of the file, so the flags word at header offset 4 is
    // found at 8.
    const std::int16_t sizeWord = rec::Get<std::int16_t>(header, 8);
    const std::int16_t scaleExp = rec::Get<std::int16_t>(header, 10);
    const std::int16_t sampling = rec::Get<std::int16_t>(header, 12);
    const std::int16_t averages = rec::Get<std::int16_t>(header, 26);
    // The 34 characters end at offset 114, where the processing flags shown by Holvex01HeaderText
    // begin. The comment is set before the checks below, so it has changed even when the read then
    // fails.
    comment = rec::GetChars(header, 80, 34);
    if (n < 2) {
        // A file without a frame.
        msg::Report("Error[RM 0219]: Holvex01 Data File Diff Data cann not read");
        return false;
    }

    int width = 0;
    int height = 0;
    holvex01::ImageSizeFromFlags(sizeWord, width, height);
    // From here on g describes this file, also when reading the images fails.
    SetHxGeometry(g, std::int16_t(width), std::int16_t(height), n, scaleExp, sampling, averages,
                  options.fullMode);

    if (!ReadHxImages(g, target, file, "Error[RM 0218]: Holvex01 Data File Backdata cann not read",
                      "Error[RM 0219]: Holvex01 Data File Diff Data cann not read"))
        return false;
    const std::size_t frameValues = std::size_t(g.width) * std::size_t(g.height);
    std::int16_t* background = target.Background();
    std::int16_t* frames = target.Frame(0);

    // Old value form: the background scaled down and sign-turned, the
    // frames sign-turned (the first two values of each image are header).
    if (averages == 0) {
        // With exponent 3 the divisor is -8. The division comes first and truncates, so 800 and
        // 805 both become -100 and then -200.
        const std::int32_t divisor = -ScalePowerOfTwo(scaleExp);
        for (std::size_t i = 2; i < frameValues; ++i)
            background[i] = std::int16_t(background[i] / divisor * 2);
        for (std::size_t k = 0; k < g.frameCount; ++k) {
            std::int16_t* frame = frames + k * frameValues;
            for (std::size_t i = 2; i < frameValues; ++i) frame[i] = std::int16_t(-frame[i]);
        }
        // The stored averaging is 0 in this form, which would make the analog rateFactor 0. With
        // exponent 3 the pair becomes 8 and 2, and their product 16 equals the scale SetHxGeometry
        // had set.
        g.averaging = float(ScalePowerOfTwo(scaleExp));
        g.valueScale = 2;
    }

    // This and the offset below follow the old-form conversion: the offset brings the smallest
    // background value to 1, and a later division or change of sign would undo that.
    FramesRelativeToFirst(frames, g);
    // The inset rectangle x 5 .. width - 4, y 2 .. height - 3 (in "Data full
    // mode" too).
    OffsetBackground(background, g.width, 5, 2, g.width - 8, g.height - 4);
    return true;
}

// Needs the geometry as ReadHolvex01 leaves it, with scale and averaging already replaced for the
// old value form, because the layout is derived from them here. One channel with one sample per
// frame makes the sample count equal the frame count.
bool ExtractHolvex01Analog(const RmGeometry& g, const std::int16_t* frames,
                           std::size_t storeBytes, RmAnalogLayout& layout,
                           std::vector<std::int16_t>& analog)
{
    SetPixelAnalogLayout(g, layout, 0);
    if (!AllocateAnalog(analog, layout.frameCount,
                        "Error[RM 0311]: Memory Error for Holvex01 Aux-Data"))
        return false;
    FillPixelAnalog(g, layout, frames, storeBytes, analog);
    return true;
}

// ---- older HX02 (.dmm) -------------------------------------------------------

bool ReadHolvex02Prev(const std::string& path, const HolvexReadOptions& options, RmGeometry& g,
                      RmAnalogLayout& layout, CameraFrameTarget& target, std::string& comment)
{
    RawFile file;
    if (!OpenRecording(file, path, "Error[RM 0220]: Zive02 Data File can not open!"))
        return false;
    std::array<std::uint8_t, 154> header{};
    // A short header gives width 0, so the size check below handles it together with unusable
    // sizes under one message.
    const std::int16_t width = file.ReadAt(0, header.data(), header.size()) == header.size()
                                   ? rec::Get<std::int16_t>(header, 128)
                                   : 0;
    // Must follow the width, whose initializer is what fills the header.
    const std::int16_t height = rec::Get<std::int16_t>(header, 130);
    // A header that is short or names no usable image size.
    if (width < 9 || height < 5) {
        // Width 9 and height 5 are the smallest that leave an inset region of at least 1 x 1 (9 -
        // 8 and 5 - 4).
        msg::Report("Error[RM 0221]: Zive02 Data File Header can not read!");
        return false;
    }
    const std::int16_t n = rec::Get<std::int16_t>(header, 2);
    const std::int16_t scaleExp = rec::Get<std::int16_t>(header, 10);
    const std::int16_t sampling = rec::Get<std::int16_t>(header, 12);
    const std::int16_t averages = rec::Get<std::int16_t>(header, 26);
    // Two characters longer than in HX01: this text runs up to offset 116, where the time text
    // begins.
    comment = rec::GetChars(header, 80, 36);
    if (n < 2) {
        msg::Report("Error[RM 0223]: Zive02 Data File Diff Data cann not read");
        return false;
    }

    SetHxGeometry(g, width, height, n, scaleExp, sampling, averages, options.fullMode);
    // The layout is filled during the read, unlike HX01, and ExtractHolvex02PrevAnalog later takes
    // it as given.
    SetPixelAnalogLayout(g, layout, 2);

    if (!ReadHxImages(g, target, file, "Error[RM 0222]: Zive02 Data File Backdata cann not read",
                      "Error[RM 0223]: Zive02 Data File Diff Data cann not read"))
        return false;

    FramesRelativeToFirst(target.Frame(0), g);
    // The rectangle follows the region, so in full mode the minimum is searched over the whole
    // image; ReadHolvex01 keeps to the inset there.
    OffsetBackground(target.Background(), g.width, g.roiX, g.roiY, g.roiWidth, g.roiHeight);
    return true;
}

bool ExtractHolvex02PrevAnalog(const RmGeometry& g, const std::int16_t* frames,
                               std::size_t storeBytes, const RmAnalogLayout& a,
                               std::vector<std::int16_t>& analog)
{
    // The sizes come from the caller's layout, so negative ones are taken as 0 and give an empty
    // result.
    const std::size_t values = std::size_t(std::max<std::int16_t>(a.channelCount, 0)) *
                               std::size_t(std::max<std::int16_t>(a.samplesPerFrame, 0)) *
                               std::size_t(a.frameCount);
    if (!AllocateAnalog(analog, values, "Error[RM 0312]: Memory Error for Holvex02 Aux-Data"))
        return false;
    FillPixelAnalog(g, a, frames, storeBytes, analog);
    return true;
}

// ---- header texts -------------------------------------------------------------

namespace {

// The stored number is the index into these tables, so the order of the entries must not change. A
// number past the end is shown as it is: trigger 7 gives "Trigger: 7".
constexpr std::array<const char*, 5> kHolvexTriggers = {"Internal", "Start by", "PrePost25%",
                                                        "PrePost50%", "PrePost75%"};
constexpr std::array<const char*, 5> kHolvexPageModes = {"Single", "Stm/No-stm", "Squ-Mult",
                                                         "Rnd-Mult", "No-Stm/Stm"};
constexpr std::array<const char*, 6> kHx01Sensors = {"ICX076 50M", "ICX076 HR", "ICX082 HR",
                                                     "ICX248 HR",  "ICX082 LR", "ICX248 LR"};
constexpr std::array<const char*, 3> kHx02Cameras = {"High Speed", "High Resolution", "ZQCMOS-T2"};

// Needs s above 0, since it divides by it; the callers leave the line out otherwise. The rate is
// truncated: 500 gives "5.00 (200Hz)" and 300 gives "3.00 (333Hz)".
std::string SamplingLine(long long s)
{
    return FormatC("Sampling: %.2f (%dHz)", double(s) / 100.0, int((10000000 / s) / 100));
}

// The page count appears only for modes other than 0 and 1: mode 2 with 8 pages reads "PageMode:
// Squ-Mult(8) ".
std::string PageModeLine(long long mode, long long pages)
{
    if (mode == 0 || mode == 1)
        return FormatC("PageMode: %s ", NameOf(kHolvexPageModes, mode).c_str());
    return FormatC("PageMode: %s(%d) ", NameOf(kHolvexPageModes, mode).c_str(), int(pages));
}

// The first n bytes of the file (a Windows path is mapped); false when it
// does not open (opened false) or is shorter.
bool ReadHeadBytes(const std::string& path, std::size_t n, std::vector<std::uint8_t>& out,
                   bool* opened)
{
    RawFile f;
    *opened = f.Open(folders::MapWindowsPath(path).string());
    // The separate flag lets callers tell a file that does not open from one that is too short, as
    // each has its own message.
    if (!*opened)
        return false;
    out.assign(n, 0);
    return f.ReadAt(0, out.data(), n) == n;
}

}  // namespace

bool Holvex02PrevHeaderText(const std::string& path, std::vector<std::string>& lines)
{
    std::vector<std::uint8_t> h;
    bool opened = false;
    const bool whole = ReadHeadBytes(path, 154, h, &opened);
    if (!opened) {
        msg::Report("Error[RM 0303]:PrevHolvex02 Data File can not open!" + path);
        return false;
    }
    if (!whole) {
        msg::Report("Error[RM 0304]:PrevHolvex02 Data File can not read!" + path);
        return false;
    }
    auto i16 = [&](std::size_t off) { return rec::Get<std::int16_t>(h, off); };
    // Cleared only once the header is in, so a failed call leaves the caller's lines as they were.
    lines.clear();
    const int s = i16(12);
    if (s > 0)
        lines.push_back(SamplingLine(s));
    lines.push_back("Trigger: " + NameOf(kHolvexTriggers, i16(16)));
    lines.push_back(PageModeLine(i16(20), i16(22)));
    // This is the stored image count with the background included, one more than the frame count
    // the reader sets.
    lines.push_back(FormatC("frames: %d/pg", i16(2)));
    lines.push_back(FormatC("Average: %d", i16(26)));
    // Values divided by 10 are stored in tenths, so 25 shows as 2.5. Offsets 48 and 49 are single
    // unsigned bytes, the others 16-bit words.
    lines.push_back(FormatC("CH1: %d /%.1f/%d/%.1f", i16(40), h.at(48) / 10.0, h.at(49),
                            i16(50) / 10.0));
    lines.push_back(FormatC("CH2: %d /%.1f/%d/%.1f", i16(42), h.at(44) / 10.0, h.at(45),
                            i16(46) / 10.0));
    lines.push_back(FormatC("Shutdly: %d", i16(56)));
    // Takes the four bits above the lowest four: a word of 32 gives index 2, "ZQCMOS-T2", and 48
    // gives 3, which has no name and shows as "3".
    lines.push_back("Camera: " + NameOf(kHx02Cameras, (i16(8) / 16) % 16));
    lines.push_back(FormatC("xpx: %d ypx: %d", i16(128), i16(130)));
    lines.push_back("cmt: " + rec::GetChars(h, 80, 36));
    lines.push_back("time: " + rec::GetChars(h, 116, 12));
    return true;
}

bool Holvex01HeaderText(const std::string& path, std::vector<std::string>& lines)
{
    // The 128-byte header from byte 4; offsets below are those of the file.
    std::vector<std::uint8_t> h;
    bool opened = false;
    const bool whole = ReadHeadBytes(path, 4 + 128, h, &opened);
    if (!opened) {
        msg::Report("Error[RM 0303]:Holvex01 Data File can not open!" + path);
        return false;
    }
    if (!whole) {
        msg::Report("Error[RM 0304]:Holvex01 Data File can not read!" + path);
        return false;
    }
    auto i16 = [&](std::size_t off) { return rec::Get<std::int16_t>(h, off); };
    const int divisor = i16(4);
    const int camera = i16(8);
    const bool wide = camera & 1;
    const bool half = camera & 4;
    // Repeats the size rule of ImageSizeFromFlags, so a change there belongs here too. The base
    // goes against the image size: half the pixels, about twice the base.
    int width = wide ? 192 : 96;
    int height = wide ? (half ? 64 : 128) : (half ? 32 : 64);
    int base = wide ? (half ? 2730 : 1365) : (half ? 10922 : 5461);
    // Comes after the choice by bits because it overrides size and base together.
    if (camera / 16 == 1) {
        width = 192;
        height = 128;
        base = 1365;
    }
    // A page divisor of -1 would divide by zero: no frame count then.
    const int framesPerPage = divisor + 1 != 0 ? base / (divisor + 1) : 0;
    int pageMode = i16(20);
    int average = i16(26);
    // An average of 0 marks the old value form, as in ReadHolvex01. The page mode then shows as
    // "Single" and the average comes from the exponent byte: 3 gives 8.
    if (average == 0) {
        pageMode = 0;
        average = PowerOfTwo(h.at(10));
    }

    lines.clear();
    const int s = i16(12);
    if (s > 0)
        lines.push_back(SamplingLine(s));
    lines.push_back("Trigger: " + NameOf(kHolvexTriggers, i16(16)));
    lines.push_back(PageModeLine(pageMode, i16(22)));
    lines.push_back(FormatC("frames: %d/pg", framesPerPage));
    lines.push_back(FormatC("Average: %d", average));
    lines.push_back(FormatC("CH1: %d /%.1f/%d/%.1f", i16(40), h.at(48) / 10.0, h.at(49),
                            i16(50) / 10.0));
    lines.push_back(FormatC("CH2/CH3/CH4: %d/ %d / %d", i16(44), i16(42), i16(46)));
    lines.push_back(FormatC("GainSwitch: %d", i16(14)));
    lines.push_back(FormatC("Shutdly: %d", i16(56)));
    lines.push_back("Camera: " + NameOf(kHx01Sensors, (camera / 16) % 16));
    lines.push_back(FormatC("xpx: %d ypx: %d", width, height));
    lines.push_back("cmt: " + rec::GetChars(h, 80, 34));
    // The 16 characters from 116 end at 132, the last byte read for this header.
    lines.push_back("time: " + rec::GetChars(h, 116, 16));
    static constexpr const char* kProcessing[10] = {"sp ", "tm ", "ad ", "sb ", "dv ",
                                                    "dF ", "q3 ", "q5 ", "lp ", "sl "};
    std::string processing = "Processing:";
    const std::uint16_t flags = rec::Get<std::uint16_t>(h, 114);
    // The bit number picks the text: flags 5 (bits 0 and 2) give "Processing:sp ad ". Bits 10 to
    // 15 are ignored.
    for (int bit = 0; bit < 10; ++bit)
        if (flags & (1u << bit))
            processing += kProcessing[bit];
    lines.push_back(processing);
    return true;
}

// Builds the lines from records in memory, so it has no failure to report. Lines that depend on a
// setting are left out when it is off, so the number of lines varies.
void Holvex02AcquiredHeaderText(const AqsSetup& a, const AqsPulseInfo& p,
                                std::vector<std::string>& lines)
{
    auto u16 = [&](std::size_t off) { return rec::Get<std::uint16_t>(p.bytes, off); };
    static constexpr const char* kChannels[3] = {"Chanel: camera1", "Chanel: camera2",
                                                 "Chanel: dual"};
    static constexpr const char* kMirrors[4] = {"none", "horizontal", "vertical", "rotate of 180 "};
    auto mirror = [&](const char* key, std::uint8_t v) {
        return std::string(key) + (v < 4 ? std::string(kMirrors[v]) : std::to_string(v));
    };

    lines.clear();
    lines.push_back("Camera: " + NameOf(kHx02Cameras, a.cameraType() & 0xFF));
    lines.push_back(FormatC("xpx: %d ypx: %d", a.width(), a.height()));
    lines.push_back(a.channel() < 3 ? std::string(kChannels[a.channel()])
                                    : FormatC("Chanel: %d", a.channel()));
    lines.push_back(mirror("Mirror: ", a.mirror1()));
    lines.push_back(mirror("Mirror2: ", a.mirror2()));
    lines.push_back(FormatC("frames: %d/pg", a.framesPerPage()));
    if (a.sampling() > 0)
        lines.push_back(SamplingLine(a.sampling()));
    // The total is four times the stored interval: an interval of 5 shows as total=20.
    if (a.seSample() != 0)
        lines.push_back(FormatC("SE mode ON: open=%d, total=%d, delay=%d frmaes", a.seSample(),
                                4 * a.seInterval(), a.seDelay()));
    lines.push_back("Trigger: " + NameOf(kHolvexTriggers, a.trigger()));
    lines.push_back(PageModeLine(a.pageMode(), a.pageCount()));
    lines.push_back(FormatC("Average: %d", a.averages()));
    if (a.averages() > 1)
        lines.push_back(FormatC("Interval: %d sec", a.interval()));

    // Only the suffix depends on the time unit; the stored numbers are divided by 10 either way.
    const char* unit = p.timeUnit() == 3 ? "(sec)" : "(msec)";
    // Channel 1 has its values at offsets 0 to 6, channel 2 at 8 to 14. The delayed stimulation at
    // 18 to 22 is shown only when channel 1 is used.
    if (p.used(1) != 0) {
        lines.push_back(
            FormatC("CH1: %d /%.1f/%d/%.1f", u16(0), u16(2) / 10.0, u16(4), u16(6) / 10.0) + unit);
        lines.push_back(FormatC("Delayed stimulation: %.1f / %.1f / %.1f", u16(18) / 10.0,
                                u16(20) / 10.0, u16(22) / 10.0) +
                        unit);
    }
    if (p.used(2) != 0)
        lines.push_back(
            FormatC("CH2: %d /%.1f/%d/%.1f", u16(8), u16(10) / 10.0, u16(12), u16(14) / 10.0) +
            unit);
    lines.push_back(FormatC("Delay set frm: %d", u16(28)));

    lines.push_back(FormatC("Shutdly: %d msec", a.shutterDelay()));
    // The stored setting is inverted: 0 means the reference average is on.
    lines.push_back(a.referenceAverageOff() == 0 ? "Reference average ON" : "Refrence avergae OFF");
    lines.push_back(a.hbin() != 0 ? "hbin ON" : "hbin OFF");
}

}  // namespace holvex
