// CRmData: HX01 (.dml/.dmh) and older HX02 (.dmm) recordings, read by the
// Holvex reader straight into the measurement's frame store; Ziziruze (.frm
// with its .FRI reference, .afm) recordings.
//
// Ziziruze files hold 128 x 128 one-byte images behind two headers of 254
// bytes in all.
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "data/FrameStoreTarget.h"
#include "data/HolvexReader.h"
#include "platform/ByteRecord.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

class RecordingIntoMeasurement : public FrameStoreTarget<holvex::HolvexTarget> {
public:
    using FrameStoreTarget::FrameStoreTarget;

    bool AllocateFrames(int width, int height, int count) override
    {
        return Allocate(width, height, count);
    }
};

void SetInfoAfterRead(CRmData& d, const std::string& comment)
{
    d.m_info.title = d.m_title;
    d.m_info.displayName = d.m_info.mappingName;
    d.m_info.comment = comment.substr(0, std::min<std::size_t>(comment.size(), 79));
    d.m_info.startFrame = 0;
    d.m_info.endFrame = std::uint16_t(d.m_geometry.frameCount - 1);
    d.m_info.displayBase = 128;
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

}  // namespace

// ---- HX01 and older HX02 ------------------------------------------------------

std::int32_t CRmData::ReadHolvex01File()
{
    RecordingIntoMeasurement target(*this);
    std::string comment;
    if (!holvex::ReadHolvex01(folders::MapWindowsPath(m_path).string(), {GetDataFullMode()},
                              m_geometry, target, comment))
        return 0;
    target.SetReadInfo(comment);
    return 1;
}

std::int32_t CRmData::ExtractHx01Analog()
{
    return holvex::ExtractHolvex01Analog(m_geometry, m_frames, m_frameBytes, m_analogLayout,
                                         m_analogData);
}

std::int32_t CRmData::ReadDmmFile()
{
    RecordingIntoMeasurement target(*this);
    std::string comment;
    if (!holvex::ReadHolvex02Prev(folders::MapWindowsPath(m_path).string(), {GetDataFullMode()},
                                  m_geometry, m_analogLayout, target, comment))
        return 0;
    target.SetReadInfo(comment);
    return 1;
}

std::int32_t CRmData::ExtractHx02PrevAnalog()
{
    return holvex::ExtractHolvex02PrevAnalog(m_geometry, m_frames, m_frameBytes, m_analogLayout,
                                             m_analogData);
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
