// HX01 (.dml/.dmh), older HX02 (.dmm) and Ziziruze (.frm with its .FRI
// reference, .afm) recordings.
//
// HX01 and .dmm files are a run of int16 images from byte 0: the background
// (whose first values carry the header) and then the frames. Ziziruze files
// hold 128 x 128 one-byte images behind two headers of 254 bytes in all.
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "data/Holvex01ImageSize.h"
#include "platform/RawFile.h"
#include "platform/ByteRecord.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

// 2^e for the exponents of the HX01 and .dmm headers, kept to what a 16-bit
// scale can hold.
std::int32_t PowerOfTwo(std::int32_t e)
{
    return 1 << std::clamp(e, 0, 14);
}

// The image size of an HX01 file from its size word.
void Hx01ImageSize(std::int16_t sizeWord, std::int16_t& width, std::int16_t& height)
{
    int w = 0, h = 0;
    holvex01::ImageSizeFromFlags(sizeWord, w, h);
    width = std::int16_t(w);
    height = std::int16_t(h);
}

// Region of interest of HX01 and .dmm data: the whole frame in "Data full
// mode", else an inset of 5 columns left, 3 right, 2 rows top and bottom.
void SetInsetRegion(RmGeometry& g)
{
    if (GetDataFullMode()) {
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
#pragma omp parallel for schedule(static)
    for (std::int64_t k = 1; k < count; ++k) {
        std::int16_t* frame = frames + std::size_t(k) * frameValues;
        for (std::int32_t y = g.roiY; y < g.roiY + g.roiHeight; ++y) {
            const std::size_t row = std::size_t(y) * w;
            for (std::int32_t x = g.roiX; x < g.roiX + g.roiWidth; ++x)
                frame[row + std::size_t(x)] =
                    std::int16_t(frame[row + std::size_t(x)] - first[row + std::size_t(x)]);
        }
    }
    for (std::int32_t y = g.roiY; y < g.roiY + g.roiHeight; ++y)
        for (std::int32_t x = g.roiX; x < g.roiX + g.roiWidth; ++x)
            frames[std::size_t(y) * w + std::size_t(x)] = 0;
}

// Adds 1 - minimum to every background value of the rectangle, so that its
// smallest value becomes 1 (16-bit arithmetic).
void OffsetBackground(std::int16_t* background, std::int32_t width, std::int32_t x0,
                      std::int32_t y0, std::int32_t w, std::int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    std::int32_t minimum = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            minimum = std::min<std::int32_t>(minimum, background[y * width + x]);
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
    Int16FromLittleEndian(out, got / 2);
    return got == want;
}

void SetInfoAfterRead(CRmData& d, const std::string& comment)
{
    d.m_info.title = d.m_title;
    d.m_info.displayName = d.m_info.mappingName;
    d.m_info.comment = comment.substr(0, std::min<std::size_t>(comment.size(), 79));
    d.m_info.startFrame = 0;
    d.m_info.endFrame = std::uint16_t(d.m_geometry.frameCount - 1);
    d.m_info.displayBase = 128;
}

// The per-frame analog value of HX01 and .dmm data: the element sourceColumn
// (pixel (0, 1), outside the region) of frame k minus that of frame 0.
void FillPixelAnalog(CRmData& d)
{
    const RmAnalogLayout& a = d.m_analogLayout;
    const std::size_t frameValues = std::size_t(std::max<std::int16_t>(d.m_geometry.width, 0)) *
                                    std::size_t(std::max<std::int16_t>(d.m_geometry.height, 0));
    const std::size_t frames = a.frameCount;
    const std::size_t samples = std::size_t(std::max<std::int16_t>(a.samplesPerFrame, 0));
    const std::size_t channels = std::size_t(std::max<std::int16_t>(a.channelCount, 0));
    const std::size_t e = std::size_t(std::max<std::int16_t>(a.sourceColumn, 0));
    if (!d.m_frames || e >= frameValues)
        return;
    const std::size_t stored = std::min<std::size_t>(frames, d.m_frameBytes / (2 * frameValues));
    const std::int16_t zero = d.m_frames[e];
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t k = 0; k < stored; ++k)
            for (std::size_t s = 0; s < samples; ++s)
                d.m_analogData[(c * frames + k) * samples + s] =
                    std::int16_t(d.m_frames[k * frameValues + e] - zero);
}

bool AllocateAnalog(CRmData& d, std::size_t values, const char* message)
{
    try {
        d.m_analogData.assign(values, 0);
    } catch (const std::bad_alloc&) {
        d.m_analogData.clear();
        msg::Report(message);
        return false;
    }
    return true;
}

// Opens a recording file (a Windows path is mapped); reports the message when
// it cannot be opened.
bool OpenRecording(RawFile& file, const std::string& path, const std::string& message)
{
    if (!file.Open(folders::MapWindowsPath(path).string())) {
        msg::Report(message);
        return false;
    }
    return true;
}

// Geometry of HX01 and .dmm data from the header values (n images in all,
// the first being the background).
void SetHxGeometry(RmGeometry& g, std::int16_t width, std::int16_t height, std::int16_t n,
                   std::int16_t scaleExp, std::int16_t sampling, std::int16_t averages)
{
    g.width = width;
    g.height = height;
    SetInsetRegion(g);
    g.frameCount = g.origFrameCount = std::uint16_t(n - 1);
    g.valueScale = std::int16_t(PowerOfTwo(scaleExp + 1));
    g.averaging = float(averages);
    g.samplingTime = g.origSamplingTime = float(sampling) / 100.0f;
}

// The one-channel analog layout of HX01 and .dmm data (see FillPixelAnalog).
void SetPixelAnalogLayout(CRmData& d, std::int16_t rangeCode)
{
    const RmGeometry& g = d.m_geometry;
    RmAnalogLayout& a = d.m_analogLayout;
    a.channelCount = 1;
    a.samplesPerFrame = 1;
    a.sourceColumn = g.width;
    a.columnStep = 0;
    a.rowStride = 0;
    a.frameCount = g.frameCount;
    a.rateFactor = std::int16_t(float(g.valueScale) * g.averaging);
    a.unitFlag = 0;
    a.rangeCode = rangeCode;
    a.scaleDivisor = 1;
    a.valueOffset = 0;
}

// Allocates the frame store of HX01 and .dmm data and reads the background
// and the frames into it; the file is closed after a whole read.
bool ReadHxImages(CRmData& d, RawFile& file, const char* backgroundMessage,
                  const char* framesMessage)
{
    const RmGeometry& g = d.m_geometry;
    if (!d.AllocateFrames(g.width, g.height, g.frameCount))
        return false;
    const std::size_t frameValues = std::size_t(g.width) * std::size_t(g.height);
    PrefaultForWriting(d.m_background, frameValues * 2);
    PrefaultForWriting(d.m_frames, d.m_frameBytes);
    if (!ReadValues(file, 0, d.m_background, frameValues)) {
        msg::Report(backgroundMessage);
        return false;
    }
    if (!ReadValues(file, frameValues * 2, d.m_frames, frameValues * g.frameCount)) {
        msg::Report(framesMessage);
        return false;
    }
    file.Close();
    return true;
}

}  // namespace

// ---- HX01 ------------------------------------------------------------------

std::int32_t CRmData::ReadHolvex01File()
{
    RawFile file;
    if (!OpenRecording(file, m_path, "Error[RM 0216]: Holvex01 Data File can not open!"))
        return 0;
    std::array<std::uint8_t, 132> header{};
    if (file.ReadAt(0, header.data(), header.size()) != header.size()) {
        msg::Report("Error[RM 0217]: Holvex01 Data File header cann not read");
        return 0;
    }
    const std::int16_t n = rec::Get<std::int16_t>(header, 2);
    const std::int16_t sizeWord = rec::Get<std::int16_t>(header, 8);
    const std::int16_t scaleExp = rec::Get<std::int16_t>(header, 10);
    const std::int16_t sampling = rec::Get<std::int16_t>(header, 12);
    const std::int16_t averages = rec::Get<std::int16_t>(header, 26);
    const std::string comment = rec::GetChars(header, 80, 34);
    if (n < 2) {
        // A file without a frame.
        msg::Report("Error[RM 0219]: Holvex01 Data File Diff Data cann not read");
        return 0;
    }

    RmGeometry& g = m_geometry;
    std::int16_t width = 0;
    std::int16_t height = 0;
    Hx01ImageSize(sizeWord, width, height);
    SetHxGeometry(g, width, height, n, scaleExp, sampling, averages);

    if (!ReadHxImages(*this, file, "Error[RM 0218]: Holvex01 Data File Backdata cann not read",
                      "Error[RM 0219]: Holvex01 Data File Diff Data cann not read"))
        return 0;
    const std::size_t frameValues = std::size_t(g.width) * std::size_t(g.height);

    // Old value form: the background scaled down and sign-turned, the
    // frames sign-turned (the first two values of each image are header).
    if (averages == 0) {
        const std::int32_t divisor = -PowerOfTwo(scaleExp);
        for (std::size_t i = 2; i < frameValues; ++i)
            m_background[i] = std::int16_t(m_background[i] / divisor * 2);
        for (std::size_t k = 0; k < g.frameCount; ++k) {
            std::int16_t* frame = m_frames + k * frameValues;
            for (std::size_t i = 2; i < frameValues; ++i) frame[i] = std::int16_t(-frame[i]);
        }
        g.averaging = float(PowerOfTwo(scaleExp));
        g.valueScale = 2;
    }

    FramesRelativeToFirst(m_frames, g);
    // The inset rectangle x 5 .. width - 4, y 2 .. height - 3 (in "Data full
    // mode" too).
    OffsetBackground(m_background, g.width, 5, 2, g.width - 8, g.height - 4);
    SetInfoAfterRead(*this, comment);
    return 1;
}

std::int32_t CRmData::ExtractHx01Analog()
{
    SetPixelAnalogLayout(*this, 0);
    if (!AllocateAnalog(*this, m_analogLayout.frameCount,
                        "Error[RM 0311]: Memory Error for Holvex01 Aux-Data"))
        return 0;
    FillPixelAnalog(*this);
    return 1;
}

// ---- older HX02 (.dmm) -------------------------------------------------------

std::int32_t CRmData::ReadDmmFile()
{
    RawFile file;
    if (!OpenRecording(file, m_path, "Error[RM 0220]: Zive02 Data File can not open!"))
        return 0;
    std::array<std::uint8_t, 154> header{};
    const std::int16_t width = file.ReadAt(0, header.data(), header.size()) == header.size()
                                   ? rec::Get<std::int16_t>(header, 128)
                                   : 0;
    const std::int16_t height = rec::Get<std::int16_t>(header, 130);
    // A header that is short or names no usable image size.
    if (width < 9 || height < 5) {
        msg::Report("Error[RM 0221]: Zive02 Data File Header can not read!");
        return 0;
    }
    const std::int16_t n = rec::Get<std::int16_t>(header, 2);
    const std::int16_t scaleExp = rec::Get<std::int16_t>(header, 10);
    const std::int16_t sampling = rec::Get<std::int16_t>(header, 12);
    const std::int16_t averages = rec::Get<std::int16_t>(header, 26);
    const std::string comment = rec::GetChars(header, 80, 36);
    if (n < 2) {
        msg::Report("Error[RM 0223]: Zive02 Data File Diff Data cann not read");
        return 0;
    }

    RmGeometry& g = m_geometry;
    SetHxGeometry(g, width, height, n, scaleExp, sampling, averages);
    SetPixelAnalogLayout(*this, 2);

    if (!ReadHxImages(*this, file, "Error[RM 0222]: Zive02 Data File Backdata cann not read",
                      "Error[RM 0223]: Zive02 Data File Diff Data cann not read"))
        return 0;

    FramesRelativeToFirst(m_frames, g);
    OffsetBackground(m_background, g.width, g.roiX, g.roiY, g.roiWidth, g.roiHeight);
    SetInfoAfterRead(*this, comment);
    return 1;
}

std::int32_t CRmData::ExtractHx02PrevAnalog()
{
    const RmAnalogLayout& a = m_analogLayout;
    const std::size_t values = std::size_t(std::max<std::int16_t>(a.channelCount, 0)) *
                               std::size_t(std::max<std::int16_t>(a.samplesPerFrame, 0)) *
                               std::size_t(a.frameCount);
    if (!AllocateAnalog(*this, values, "Error[RM 0312]: Memory Error for Holvex02 Aux-Data"))
        return 0;
    FillPixelAnalog(*this);
    return 1;
}

// ---- Ziziruze (.frm, .afm) ---------------------------------------------------

namespace {

constexpr std::size_t kZzSide = 128;
constexpr std::size_t kZzImage = kZzSide * kZzSide;  // 16,384 bytes
constexpr std::size_t kZzHeader1 = 64;
constexpr std::size_t kZzHeader2 = 190;
constexpr std::size_t kZzHeaders = kZzHeader1 + kZzHeader2;  // 254

// A frame byte is the negated signed byte.
inline std::int16_t ZzFrameValue(std::uint8_t b)
{
    return std::int16_t(-std::int16_t(static_cast<std::int8_t>(b)));
}

std::string ZzComment(const std::array<std::uint8_t, kZzHeaders>& headers)
{
    return rec::GetChars(headers, 127, kZzHeaders - 127);
}

// Geometry and (empty) analog layout shared by both Ziziruze readers.
void SetZzGeometry(CRmData& d, std::uint16_t frames, float averaging, float samplingTime)
{
    RmGeometry& g = d.m_geometry;
    g.width = g.height = std::int16_t(kZzSide);
    g.roiX = g.roiY = 0;
    g.roiWidth = g.roiHeight = std::int16_t(kZzSide);
    g.origRoiWidth = g.origRoiHeight = std::int16_t(kZzSide);
    g.frameCount = g.origFrameCount = frames;
    g.valueScale = 1;
    g.averaging = averaging;
    g.samplingTime = g.origSamplingTime = samplingTime;
    RmAnalogLayout& a = d.m_analogLayout;
    a.channelCount = 0;
    a.samplesPerFrame = 1;
    a.sourceColumn = std::int16_t(kZzSide);
    a.columnStep = 0;
    a.rowStride = 0;
    a.frameCount = frames;
    a.rateFactor = std::int16_t(averaging);
}

// Reads frames one by one until all are stored or the file ends; frames
// that are missing stay 0 (no message).
void ReadZzFrames(RawFile& file, std::vector<std::uint8_t>& buffer, CRmData& d)
{
    const std::size_t frames = d.m_geometry.frameCount;
    for (std::size_t k = 0; k < frames; ++k) {
        if (file.Read(buffer.data(), kZzImage) != kZzImage)
            break;
        std::int16_t* out = d.m_frames + k * kZzImage;
        for (std::size_t i = 0; i < kZzImage; ++i) out[i] = ZzFrameValue(buffer[i]);
    }
}

bool ReadZzHeaders(RawFile& file, std::array<std::uint8_t, kZzHeaders>& headers,
                   const char* header1Message, const char* header2Message)
{
    if (file.Read(headers.data(), kZzHeader1) != kZzHeader1) {
        msg::Report(header1Message);
        return false;
    }
    if (file.Read(headers.data() + kZzHeader1, kZzHeader2) != kZzHeader2) {
        msg::Report(header2Message);
        return false;
    }
    return true;
}

// The reference file of a .frm: every "S.FRM" of its file name becomes "I.FRI".
std::string FrmReferencePath(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string ref = path;
    for (std::size_t at = ref.find("S.FRM", nameAt); at != std::string::npos;
         at = ref.find("S.FRM", at + 5))
        ref.replace(at, 5, "I.FRI");
    return ref;
}

bool AllocateZzBuffer(std::vector<std::uint8_t>& buffer, const std::string& message)
{
    try {
        buffer.assign(kZzImage, 0);
    } catch (const std::bad_alloc&) {
        msg::Report(message);
        return false;
    }
    return true;
}

// Reads the next one-byte image into the buffer; reports the message when the
// file is short.
bool ReadZzImage(RawFile& file, std::vector<std::uint8_t>& buffer, const std::string& message)
{
    if (file.Read(buffer.data(), kZzImage) != kZzImage) {
        msg::Report(message);
        return false;
    }
    return true;
}

// Opens a Ziziruze file and reads its headers; the frame count of the header,
// or 0 after a reported failure (a file without a frame gets the header2
// message).
std::uint16_t OpenZzFile(RawFile& file, const std::string& path,
                         std::array<std::uint8_t, kZzHeaders>& headers, const char* openMessage,
                         const char* header1Message, const char* header2Message)
{
    if (!OpenRecording(file, path, openMessage) ||
        !ReadZzHeaders(file, headers, header1Message, header2Message))
        return 0;
    const std::uint16_t frames = rec::Get<std::uint16_t>(headers, 230);
    if (frames == 0)
        msg::Report(header2Message);
    return frames;
}

}  // namespace

std::int32_t CRmData::ReadFrmFile()
{
    RawFile file;
    std::array<std::uint8_t, kZzHeaders> headers{};
    const std::uint16_t frames =
        OpenZzFile(file, m_path, headers, "Error[RM 0224]:Ziziruze Data File can not open!",
                   "Error[RM 0225]:Ziziruze Data File header1 cann not read",
                   "Error[RM 0226]:Ziziruze Data File header2 cann not read");
    if (frames == 0)
        return 0;
    const std::int16_t e = rec::Get<std::int16_t>(headers, 68);
    const std::int16_t a = rec::Get<std::int16_t>(headers, 70);
    SetZzGeometry(*this, frames, std::ldexp(1.0f, a), std::ldexp(1.0f, e));
    if (!AllocateFrames(int(kZzSide), int(kZzSide), frames))
        return 0;

    std::vector<std::uint8_t> buffer;
    if (!AllocateZzBuffer(buffer, "Error[RM 0227]:Ziziruze Data File Memory Error " + m_path))
        return 0;
    ReadZzFrames(file, buffer, *this);
    file.Close();

    const std::string refPath = FrmReferencePath(m_path);
    RawFile ref;
    if (!OpenRecording(ref, refPath,
                       "Error[RM 0228]:Ziziruze Data File File can not open! " + refPath))
        return 0;
    std::array<std::uint8_t, kZzHeaders> refHeaders{};
    if (!ReadZzHeaders(ref, refHeaders, "Error[RM 0229]:Ziziruze Data File header1 cann not read",
                       "Error[RM 0230]:Ziziruze Data File header2 cann not read"))
        return 0;
    if (!ReadZzImage(ref, buffer,
                     "Error[RM 0231]:Ziziruze Data File File can not read! " + refPath))
        return 0;
    for (std::size_t i = 0; i < kZzImage; ++i) m_background[i] = std::int16_t(buffer[i] ^ 127);
    SetInfoAfterRead(*this, ZzComment(refHeaders));
    return 1;
}

std::int32_t CRmData::ReadAfmFile()
{
    RawFile file;
    std::array<std::uint8_t, kZzHeaders> headers{};
    const std::uint16_t frames =
        OpenZzFile(file, m_path, headers, "Error[RM 0232]:Ziziruze Data File can not open!",
                   "Error[RM 0233]:Ziziruze Data File header1 cann not read",
                   "Error[RM 0234]:Ziziruze Data File header2 cann not read");
    if (frames == 0)
        return 0;
    const std::int16_t a = rec::Get<std::int16_t>(headers, 70);
    const std::int16_t m = rec::Get<std::int16_t>(headers, 76);
    const std::int16_t s = rec::Get<std::int16_t>(headers, 78);
    SetZzGeometry(*this, frames, std::ldexp(1.0f, a), float(m) * 0.6f * std::ldexp(1.0f, s));
    if (!AllocateFrames(int(kZzSide), int(kZzSide), frames))
        return 0;

    std::vector<std::uint8_t> buffer;
    if (!AllocateZzBuffer(buffer, "Error[RM 0235]:Ziziruze Data File Memory Error! " + m_path))
        return 0;
    if (!ReadZzImage(file, buffer, "Error[RM 0236]:Ziziruze Data File can not read! " + m_path))
        return 0;
    std::int32_t minimum = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < kZzImage; ++i) {
        m_background[i] = ZzFrameValue(buffer[i]);
        minimum = std::min<std::int32_t>(minimum, m_background[i]);
    }
    for (std::size_t i = 0; i < kZzImage; ++i)
        m_background[i] = std::int16_t(m_background[i] + 1 - minimum);
    if (!ReadZzImage(file, buffer, "Error[RM 0237]:Ziziruze Data File can not read! " + m_path))
        return 0;
    if (!ReadZzImage(file, buffer, "Error[RM 0238]:Ziziruze Data File can not read! " + m_path))
        return 0;
    ReadZzFrames(file, buffer, *this);
    SetInfoAfterRead(*this, ZzComment(headers));
    return 1;
}
