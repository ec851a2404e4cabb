/*
 * Decodes recordings of 128 x 128 byte images into geometry, analog layout, background and frames.
 * ReadFrm and ReadAfm both open the file, take the frame count from its headers, have the target
 * allocate, and then read images in sequence, so the order of the reads is the file layout. The
 * .frm path fetches its background from a second file after the frames, while the .afm path meets
 * it before them. HeaderText works apart from this and only turns the header fields into text
 * lines. A failed step ends the read with false, and outputs filled up to then keep their new
 * values.
 */
#include "data/ZiziruzeReader.h"

#include "data/HeaderTextParts.h"
#include "data/RmRecords.h"
#include "platform/ByteRecord.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>

namespace ziziruze {

namespace {

constexpr std::size_t kSideValues = kSide;
constexpr std::size_t kImage = kSideValues * kSideValues;  // 16,384 bytes
constexpr std::size_t kHeader1 = 64;
constexpr std::size_t kHeader2 = 190;
constexpr std::size_t kHeaders = kHeader1 + kHeader2;  // 254

using Headers = std::array<std::uint8_t, kHeaders>;

// A frame byte is the negated signed byte.
inline std::int16_t FrameValue(std::uint8_t b)
{
    // Widening to 16 bits before negating matters for 0x80: it is -128 as a signed byte and
    // becomes 128, which 8 signed bits cannot hold. 0xFF becomes 1 and 0x01 becomes -1.
    return std::int16_t(-std::int16_t(static_cast<std::int8_t>(b)));
}

std::string CommentOf(const Headers& headers)
{
    // The span is 254 - 127 = 127 bytes, to the end of the second header. It begins where
    // HeaderText takes cmt0.
    return rec::GetChars(headers, 127, kHeaders - 127);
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

// Geometry and (empty) analog layout shared by both recordings.
void SetGeometry(RmGeometry& g, RmAnalogLayout& a, std::uint16_t frames, float averaging,
                 float samplingTime)
{
    g.width = g.height = std::int16_t(kSide);
    g.roiX = g.roiY = 0;
    g.roiWidth = g.roiHeight = std::int16_t(kSide);
    g.origRoiWidth = g.origRoiHeight = std::int16_t(kSide);
    g.frameCount = g.origFrameCount = frames;
    g.valueScale = 1;
    g.averaging = averaging;
    g.samplingTime = g.origSamplingTime = samplingTime;
    a.channelCount = 0;
    a.samplesPerFrame = 1;
    a.sourceColumn = std::int16_t(kSide);
    a.columnStep = 0;
    a.rowStride = 0;
    a.frameCount = frames;
    a.rateFactor = std::int16_t(TruncF(averaging));  // the header's averaging can be any float
}

// Reads frames one by one until all are stored or the file ends; frames
// that are missing stay 0 (no message).
void ReadFrames(RawFile& file, std::vector<std::uint8_t>& buffer, std::size_t frames,
                CameraFrameTarget& target)
{
    // Only frame 0 is asked for, so the target has to keep its frames back to back: frame 3 starts
    // 3 * 16384 = 49152 values further on.
    std::int16_t* store = target.Frame(0);
    for (std::size_t k = 0; k < frames; ++k) {
        // A partly read last image is dropped whole. Nothing here writes the missing frames, so
        // their zeros have to be in place after AllocateFrames.
        if (file.Read(buffer.data(), kImage) != kImage)
            break;
        std::int16_t* out = store + k * kImage;
        for (std::size_t i = 0; i < kImage; ++i) out[i] = FrameValue(buffer[i]);
    }
}

bool ReadHeaders(RawFile& file, Headers& headers, const char* header1Message,
                 const char* header2Message)
{
    if (file.Read(headers.data(), kHeader1) != kHeader1) {
        msg::Report(header1Message);
        return false;
    }
    // The second header is stored right behind the first, so field offsets count across both:
    // offset 68 is byte 4 of the second header.
    if (file.Read(headers.data() + kHeader1, kHeader2) != kHeader2) {
        msg::Report(header2Message);
        return false;
    }
    return true;
}

// Sets the geometry, lets the target allocate the background and the frames
// and sizes the one-image read buffer (reporting `memoryMessage` when that
// fails); false when either allocation fails.
bool PrepareFrames(RmGeometry& g, RmAnalogLayout& layout, std::uint16_t frames, float averaging,
                   float samplingTime, CameraFrameTarget& target,
                   std::vector<std::uint8_t>& buffer, const std::string& memoryMessage)
{
    // The geometry is filled before anything is allocated, so a caller that gets false finds its
    // old values already replaced.
    SetGeometry(g, layout, frames, averaging, samplingTime);
    if (!target.AllocateFrames(kSide, kSide, frames))
        return false;
    try {
        buffer.assign(kImage, 0);
    } catch (const std::bad_alloc&) {
        msg::Report(memoryMessage);
        return false;
    }
    return true;
}

// Reads the next one-byte image into the buffer; reports the message when the
// file is short.
bool ReadImage(RawFile& file, std::vector<std::uint8_t>& buffer, const std::string& message)
{
    if (file.Read(buffer.data(), kImage) != kImage) {
        msg::Report(message);
        return false;
    }
    return true;
}

// Opens a file and reads its headers; the frame count of the header, or 0
// after a reported failure (a file without a frame gets the header2 message).
std::uint16_t OpenFile(RawFile& file, const std::string& path, Headers& headers,
                       const char* openMessage, const char* header1Message,
                       const char* header2Message)
{
    // The || stops at the first failure, so the headers are not read from an unopened file and one
    // message is reported, not two.
    if (!OpenRecording(file, path, openMessage) ||
        !ReadHeaders(file, headers, header1Message, header2Message))
        return 0;
    // Unsigned, so a count above 32767 does not turn negative. Zero can double as the failure
    // value because a recording without frames is refused too.
    const std::uint16_t frames = rec::Get<std::uint16_t>(headers, 230);
    if (frames == 0)
        msg::Report(header2Message);
    return frames;
}

}  // namespace

std::string FrmReferencePath(const std::string& path)
{
    // Both separators count, since the path may be a Windows one. The search starts at the file
    // name, so a folder called S.FRM keeps its name: D:\S.FRM\ABS.FRM gives D:\S.FRM\ABI.FRI. Case
    // matters, and a name without a match comes back unchanged.
    const auto slash = path.find_last_of("\\/");
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string ref = path;
    for (std::size_t at = ref.find("S.FRM", nameAt); at != std::string::npos;
         at = ref.find("S.FRM", at + 5))
        ref.replace(at, 5, "I.FRI");
    return ref;
}

bool ReadFrm(const std::string& path, RmGeometry& g, RmAnalogLayout& layout,
             CameraFrameTarget& target, std::string& comment)
{
    RawFile file;
    Headers headers{};
    const std::uint16_t frames =
        OpenFile(file, path, headers, "Error[RM 0224]:Ziziruze Data File can not open!",
                 "Error[RM 0225]:Ziziruze Data File header1 cann not read",
                 "Error[RM 0226]:Ziziruze Data File header2 cann not read");
    if (frames == 0)
        return false;
    // Both fields are exponents of two: 3 stands for 8, and -1 for 0.5.
    const std::int16_t e = rec::Get<std::int16_t>(headers, 68);
    const std::int16_t a = rec::Get<std::int16_t>(headers, 70);
    std::vector<std::uint8_t> buffer;
    if (!PrepareFrames(g, layout, frames, std::ldexp(1.0f, a), std::ldexp(1.0f, e), target, buffer,
                       "Error[RM 0227]:Ziziruze Data File Memory Error " + path))
        return false;
    ReadFrames(file, buffer, frames, target);
    file.Close();

    // The frames are already in the target here, so a missing or short reference file makes the
    // result false with frames stored but no background.
    const std::string refPath = FrmReferencePath(path);
    RawFile ref;
    if (!OpenRecording(ref, refPath,
                       "Error[RM 0228]:Ziziruze Data File File can not open! " + refPath))
        return false;
    Headers refHeaders{};
    if (!ReadHeaders(ref, refHeaders, "Error[RM 0229]:Ziziruze Data File header1 cann not read",
                     "Error[RM 0230]:Ziziruze Data File header2 cann not read"))
        return false;
    if (!ReadImage(ref, buffer, "Error[RM 0231]:Ziziruze Data File File can not read! " + refPath))
        return false;
    std::int16_t* background = target.Background();
    // Flipping the low seven bits equals FrameValue + 127, which puts the background in 0 to 255:
    // byte 0 gives 127, 127 gives 0, 128 gives 255 and 255 gives 128.
    for (std::size_t i = 0; i < kImage; ++i) background[i] = std::int16_t(buffer[i] ^ 127);
    comment = CommentOf(refHeaders);
    return true;
}

bool ReadAfm(const std::string& path, RmGeometry& g, RmAnalogLayout& layout,
             CameraFrameTarget& target, std::string& comment)
{
    RawFile file;
    Headers headers{};
    const std::uint16_t frames =
        OpenFile(file, path, headers, "Error[RM 0232]:Ziziruze Data File can not open!",
                 "Error[RM 0233]:Ziziruze Data File header1 cann not read",
                 "Error[RM 0234]:Ziziruze Data File header2 cann not read");
    if (frames == 0)
        return false;
    const std::int16_t a = rec::Get<std::int16_t>(headers, 70);
    // The sampling time is m * 0.6 * 2^s: m = 5 and s = 1 give 5 * 0.6 * 2 = 6.
    const std::int16_t m = rec::Get<std::int16_t>(headers, 76);
    const std::int16_t s = rec::Get<std::int16_t>(headers, 78);
    std::vector<std::uint8_t> buffer;
    if (!PrepareFrames(g, layout, frames, std::ldexp(1.0f, a),
                       float(m) * 0.6f * std::ldexp(1.0f, s), target, buffer,
                       "Error[RM 0235]:Ziziruze Data File Memory Error! " + path))
        return false;
    if (!ReadImage(file, buffer, "Error[RM 0236]:Ziziruze Data File can not read! " + path))
        return false;
    std::int16_t* background = target.Background();
    std::int32_t minimum = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < kImage; ++i) {
        background[i] = FrameValue(buffer[i]);
        minimum = std::min<std::int32_t>(minimum, background[i]);
    }
    // Shifts the background so that its lowest value becomes 1, which needs a second pass because
    // the minimum is known only after the first. With a minimum of -30, -30 becomes 1 and 10
    // becomes 41; the result stays within 1 to 256.
    for (std::size_t i = 0; i < kImage; ++i)
        background[i] = std::int16_t(background[i] + 1 - minimum);
    // Two more images lie between the background and the frames. They are read only to move the
    // file position past them; without both reads each frame would be taken from the wrong image.
    if (!ReadImage(file, buffer, "Error[RM 0237]:Ziziruze Data File can not read! " + path))
        return false;
    if (!ReadImage(file, buffer, "Error[RM 0238]:Ziziruze Data File can not read! " + path))
        return false;
    ReadFrames(file, buffer, frames, target);
    comment = CommentOf(headers);
    return true;
}

bool HeaderText(const std::string& path, std::vector<std::string>& lines)
{
    using headertext::PowerOfTwo;
    using text::FormatC;
    RawFile f;
    if (!f.Open(folders::MapWindowsPath(path).string())) {
        msg::Report("Error[RM 0307]:Ziziruze Data File can not open!" + path);
        return false;
    }
    std::vector<std::uint8_t> h(kHeaders, 0);
    if (f.ReadAt(0, h.data(), kHeader1) != kHeader1) {
        msg::Report("Error[RM 0308]:Ziziruze Data File can not read!");
        return false;
    }
    if (f.ReadAt(kHeader1, h.data() + kHeader1, kHeader2) != kHeader2) {
        msg::Report("Error[RM 0309]:Ziziruze Data File can not read!");
        return false;
    }
    auto i16 = [&](std::size_t off) { return rec::Get<std::int16_t>(h, off); };
    // The header stores gains as table indexes: camera code 2 prints 5, amplifier code 5 prints
    // 64. A code outside its table prints as the number itself, so 7 as camera code shows 7.
    static constexpr int kCameraGains[4] = {1, 2, 5, 10};
    static constexpr int kAmpGains[10] = {1, 4, 10, 16, 40, 64, 100, 160, 400, 1000};
    const int cameraGain = i16(64);
    const int ampGain = i16(66);

    // Cleared only after both headers are read, so a failure leaves the caller's lines as they
    // were.
    lines.clear();
    lines.push_back(FormatC("camera_gain : %d", cameraGain >= 0 && cameraGain < 4
                                                    ? kCameraGains[cameraGain]
                                                    : cameraGain));
    lines.push_back(
        FormatC("amp_gain : %d", ampGain >= 0 && ampGain < 10 ? kAmpGains[ampGain] : ampGain));
    lines.push_back(FormatC("sampling_rate : %d", PowerOfTwo(i16(68))));
    lines.push_back(FormatC("average : %d", PowerOfTwo(i16(70))));
    lines.push_back(FormatC("page : %d", i16(72)));
    lines.push_back(FormatC("page_length : %d", i16(74)));
    lines.push_back(FormatC("exposure_time : %d", i16(76)));
    lines.push_back(FormatC("sample_average : %d", PowerOfTwo(i16(78))));
    // Only the value 1 selects PRE; any other value counts as NORMAL. The source and polarity
    // fields below work the same way.
    lines.push_back(i16(80) == 1 ? "trigger : PRE" : "trigger : NORMAL");
    lines.push_back(FormatC("trigger_delay : %d", i16(82)));
    lines.push_back(i16(84) == 1 ? "trigger_src : INT" : "trigger_src : EXT");
    lines.push_back(i16(86) == 1 ? "trigger_polarity : H" : "trigger_polarity : L");
    const int initial = i16(88);
    lines.push_back(initial == 2   ? "initial_acquis : EVERY"
                    : initial == 1 ? "initial_acquis : ONCE"
                                   : "initial_acquis : OFF ");
    lines.push_back(FormatC("initila_average : %d", PowerOfTwo(i16(90))));
    // The two 48-byte comments adjoin: 127 + 48 = 175, and 175 + 48 = 223, where the date starts.
    lines.push_back("cmt0 : " + rec::GetChars(h, 127, 48));
    lines.push_back("cmt1 : " + rec::GetChars(h, 175, 48));
    // Each date byte prints as two hex digits, so 0x12 shows as 12, not as 18.
    lines.push_back(FormatC("date : %02x%02x%02x%02x%02x%02x", h.at(223), h.at(224), h.at(225),
                            h.at(226), h.at(227), h.at(228)));
    lines.push_back(FormatC("saveing fram num : %d", i16(230)));
    return true;
}

}  // namespace ziziruze
