#include "acquisition/PipeRecordings.h"

#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/RawFile.h"
#include "data/RecordedAveraging.h"
#include "data/RmRecords.h"
#include "data/SamplingTime.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace acq {

namespace {

constexpr std::int16_t kSarnexWidth = 128;
constexpr std::int16_t kSarnexHeight = 100;
constexpr std::size_t kSarnexValues = kSarnexBlockBytes / 2;

// Indexed by sample mode: DIF, AC-FAST, AC-SLOW, SDIF and DEF are difference
// modes; mode 10 only for a dual recording.
constexpr std::array<std::int32_t, 12> kSingleDifference{0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0};
constexpr std::array<std::int32_t, 12> kDualDifference{0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0};

// Reads and drops `bytes` bytes through one buffer.
void DiscardBytes(ByteSource& in, std::uint64_t bytes)
{
    std::vector<std::uint8_t> buffer(std::size_t(1) << 16);
    while (bytes > 0) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes, buffer.size()));
        if (!in.Read(buffer.data(), n))
            return;
        bytes -= n;
    }
}

// Reads and drops `blocks` Sarnex blocks.
void Discard(ByteSource& in, std::int64_t blocks)
{
    DiscardBytes(in, std::uint64_t(std::max<std::int64_t>(blocks, 0)) * kSarnexBlockBytes);
}

// A sampling time or an averaging that no file reader takes refuses the
// recording as a file's refuses its load; the rest of the recording (`bytes`
// more) is read and dropped, so that the stream stays in step for the next
// one.
bool RefuseStatedValues(ByteSource& in, double ms, double averages, std::uint64_t bytes,
                        const char* sender, const Reporter& report)
{
    std::string refusal;
    if (!sampling::IsValid(ms))
        refusal = sampling::InvalidText(text::FormatC("Error[%s AQS]", sender), ms);
    else if (!averaging::IsValid(averages))
        refusal = averaging::InvalidText(text::FormatC("Error[%s AQS 0011]", sender), averages);
    else
        return false;
    DiscardBytes(in, bytes);
    report(refusal);
    return true;
}

// The sampling time a Sarnex recording is given (0.1 ms units on the wire).
float SarnexSamplingTime(const SarnexAcqInfo& info)
{
    return float(info.sampleTime()) / 10.0f;
}

// Steps 1 to 4 of a Sarnex measurement: the info block kept whole, the
// geometry of a 128 x 100 camera image with its 100 x 100 region from column
// 20, the ".rsh" extension and the frame range.
void PrepareSarnex(CRmData& d, const SarnexAcqInfo& info, std::uint16_t frames)
{
    d.m_sarnexAcqInfo = info;
    RmGeometry& g = d.m_geometry;
    g.width = kSarnexWidth;
    g.height = kSarnexHeight;
    g.roiX = 20;
    g.roiY = 0;
    g.roiWidth = 100;
    g.roiHeight = 100;
    g.origRoiWidth = 100;
    g.origRoiHeight = 100;
    g.frameCount = g.origFrameCount = frames;
    g.valueScale = 1;
    g.averaging = float(info.average());
    g.samplingTime = g.origSamplingTime = SarnexSamplingTime(info);
    g.acquisitionDate = info.acquisitionDate().substr(0, 19);
    d.m_extension = ".rsh";
    d.m_state = DATA_STATE_NEW;
    d.m_info.title = d.m_info.mappingName;
    d.m_info.displayName = d.m_info.mappingName;
    d.m_info.startFrame = 0;
    d.m_info.endFrame = std::uint16_t(frames - 1);
    d.m_info.displayBase = 128;
}

void FinishSarnex(CRmData& d, const SarnexAcqInfo& info, bool dual)
{
    d.m_isDifferenceData = SarnexReceivedDifference(info.sampleMode(), dual);
    if (d.m_isDifferenceData == 1)
        std::memset(d.m_frames, 0, kSarnexBlockBytes);
    d.m_isFpnMode = info.sampleMode() == 2 ? 1 : 0;
    d.ExtractSarnexAnalog();  // its failure shows its own message and changes nothing here
}

std::size_t ImageValues(const CRmData& d)
{
    return std::size_t(d.m_geometry.width) * std::size_t(d.m_geometry.height);
}

// The new store is about to be written whole: its pages are made at once
// instead of one fault at a time.
void PrefaultStore(CRmData& d)
{
    PrefaultForWriting(d.m_frames, d.m_frameBytes);
    PrefaultForWriting(d.m_background, ImageValues(d) * 2);
}

// The frames and the background arrive as little-endian int16 values.
void FromLittleEndian(CRmData& d)
{
    Int16FromLittleEndian(d.m_background, ImageValues(d));
    Int16FromLittleEndian(d.m_frames, d.m_frameBytes / 2);
}

std::int16_t* FrameOf(CRmData& d, std::size_t k)
{
    return d.m_frames + k * kSarnexValues;
}

// A recording of no frames has nothing to show and no frame 0 to clear or
// copy into: its blocks are read and dropped so that the stream stays in step.
bool RefuseEmpty(ByteSource& in, std::int64_t frames, std::int64_t blocks, const Reporter& report)
{
    if (frames > 0)
        return false;
    Discard(in, blocks);
    report("Error[Sarnex AQS 0004]: can not accept data(Info data)");
    return true;
}

}  // namespace

std::int32_t SarnexReceivedDifference(std::int32_t sampleMode, bool dualCamera)
{
    if (sampleMode < 0 || sampleMode >= std::int32_t(kSingleDifference.size()))
        return 0;
    return (dualCamera ? kDualDifference : kSingleDifference)[std::size_t(sampleMode)];
}

std::string FieldText(const char* bytes, std::size_t n)
{
    const char* end = static_cast<const char*>(std::memchr(bytes, '\0', n));
    return std::string(bytes, end ? std::size_t(end - bytes) : n);
}

std::int32_t ReadSarnexRecording(ByteSource& in, CRmData& d, const SarnexAcqInfo& info,
                                 const Reporter& report)
{
    const std::uint16_t n = std::uint16_t(info.pageFrames());
    if (RefuseEmpty(in, n, 1, report) ||
        RefuseStatedValues(in, SarnexSamplingTime(info), info.average(),
                           (std::uint64_t(n) + 1) * kSarnexBlockBytes, "Sarnex", report))
        return 0;
    PrepareSarnex(d, info, n);
    if (!d.AllocateFrames(kSarnexWidth, kSarnexHeight, n)) {
        Discard(in, std::int64_t(n) + 1);
        report("Error[Sarnex AQS 0005]: can not accept data(memory error)\nPlease save data");
        return 0;
    }
    PrefaultStore(d);
    if (!in.Read(d.m_background, kSarnexBlockBytes)) {
        report("Error[Sarnex AQS 0006]: can not accept data(Image data)");
        return 0;
    }
    // The frames lie back to back in the store: one read takes them all.
    if (!in.Read(d.m_frames, std::size_t(n) * kSarnexBlockBytes)) {
        report("Error[Sarnex AQS 0007]: can not accept data(diff data)");
        return 0;
    }
    FromLittleEndian(d);
    FinishSarnex(d, info, false);
    return 1;
}

std::int32_t ReadSarnexDualRecording(ByteSource& in, CRmData& a, CRmData& b,
                                     const SarnexAcqInfo& info, const Reporter& report)
{
    const std::int64_t n = std::int64_t(std::uint16_t(info.pageFrames())) / 2;
    if (RefuseEmpty(in, n, 1 + 2 * n, report) ||
        RefuseStatedValues(in, SarnexSamplingTime(info), info.average(),
                           std::uint64_t(1 + 2 * n) * kSarnexBlockBytes, "Sarnex", report))
        return 0;
    CRmData* cameras[2] = {&a, &b};
    for (CRmData* d : cameras) {
        PrepareSarnex(*d, info, std::uint16_t(n));
        if (!d->AllocateFrames(kSarnexWidth, kSarnexHeight, std::int32_t(n))) {
            Discard(in, 1 + 2 * n);
            report("Error[Sarnex AQS 0008]: can not accept data(memory error)\nPlease save data");
            return 0;
        }
    }
    PrefaultStore(a);
    PrefaultStore(b);
    if (!in.Read(a.m_background, kSarnexBlockBytes)) {
        report("Error[Sarnex AQS 0009]: can not accept data(Image data)");
        return 0;
    }
    for (CRmData* d : cameras) {
        if (!in.Read(d->m_background, kSarnexBlockBytes)) {
            report("Error: can not accept data(diff data)");
            return 0;
        }
        std::memcpy(d->m_frames, d->m_background, kSarnexBlockBytes);
    }
    for (std::int64_t k = 1; k < n; ++k) {
        for (CRmData* d : cameras) {
            if (!in.Read(FrameOf(*d, std::size_t(k)), kSarnexBlockBytes)) {
                report("Error[Sarnex AQS 0010]: can not accept data(diff data)");
                return 0;
            }
        }
    }
    for (CRmData* d : cameras) {
        FromLittleEndian(*d);
        FinishSarnex(*d, info, true);
    }
    return 1;
}

std::int32_t ReadDataBody(ByteSource& in, CRmData& d, const MappingNameFn& mappingName,
                          const Reporter& report, bool hx05)
{
    std::array<std::uint8_t, RmGeometry::kSize> geometry{};
    std::array<std::uint8_t, RmAnalogLayout::kSize> layout{};
    std::array<std::uint8_t, RmInfoBlock::kSize> info{};
    const char* label = hx05 ? "HX05" : "HX02";
    if (!in.Read(geometry.data(), geometry.size()) || !in.Read(layout.data(), layout.size()) ||
        !in.Read(info.data(), info.size())) {
        report(text::FormatC("Error[%s AQS 0004]: can not accept data(Info data)", label));
        return 0;
    }
    d.m_geometry = RmGeometry::Unpack(geometry);
    d.m_analogLayout = RmAnalogLayout::Unpack(layout);
    d.m_info = RmInfoBlock::Unpack(info);

    // A body whose sizes cannot be right is refused before anything is made.
    const RmGeometry& g = d.m_geometry;
    const RmAnalogLayout& a = d.m_analogLayout;
    const bool imageOk = g.width > 0 && g.height > 0 && g.frameCount > 0 && g.roiX >= 0 &&
                         g.roiY >= 0 && g.roiWidth > 0 && g.roiHeight > 0 &&
                         g.roiX + g.roiWidth <= g.width && g.roiY + g.roiHeight <= g.height;
    const bool analogOk = a.channelCount >= 0 && a.samplesPerFrame >= 0;
    if (!imageOk || !analogOk) {
        report(text::FormatC("Error[%s AQS 0004]: can not accept data(Info data)", label));
        return 0;
    }

    const std::uint64_t image = std::uint64_t(g.width) * std::uint64_t(g.height);
    const std::uint64_t bodyValues = image * (1 + std::uint64_t(g.frameCount)) +
                                     std::uint64_t(g.frameCount) * std::uint64_t(a.samplesPerFrame) *
                                         std::uint64_t(a.channelCount);
    if (RefuseStatedValues(in, g.samplingTime, g.averaging, bodyValues * 2, label, report))
        return -1;

    d.m_info.mappingName = mappingName(d.GetPath());
    if (d.m_info.mappingName.empty())
        return 0;  // no name to be had: the receiver was stopped
    if (!d.AllocateFrames(g.width, g.height, g.frameCount))
        return 0;
    PrefaultStore(d);
    const std::size_t analogValues =
        std::size_t(g.frameCount) * std::size_t(a.samplesPerFrame) * std::size_t(a.channelCount);
    const std::size_t limitBytes = std::size_t(std::max(GetMaxMemSizeMb(), 0)) << 20;
    try {
        if (analogValues * 2 > limitBytes)
            throw std::bad_alloc();
        d.m_analogData.assign(analogValues, 0);
    } catch (const std::bad_alloc&) {
        d.m_analogData.clear();
        report("Error[RM 0211]: Memory Error for Aux-Data");
        return 0;
    }
    // A body that ends early is reported with the part it ended in.
    if (!in.Read(d.m_background, image * 2)) {
        report(text::FormatC("Error[%s AQS 0006]: can not accept data(Image data)", label));
        return 0;
    }
    if (!in.Read(d.m_frames, image * std::size_t(g.frameCount) * 2) ||
        (analogValues > 0 && !in.Read(d.m_analogData.data(), analogValues * 2))) {
        report(text::FormatC("Error[%s AQS 0007]: can not accept data(diff data)", label));
        return 0;
    }
    FromLittleEndian(d);
    Int16FromLittleEndian(d.m_analogData.data(), d.m_analogData.size());
    return 1;
}

std::int32_t ReadDataBodyHx05(ByteSource& in, CRmData& d, const MappingNameFn& mappingName,
                              const Reporter& report)
{
    if (const std::int32_t read = ReadDataBody(in, d, mappingName, report, true); read != 1)
        return read;
    d.SettleDisplayBase();
    return 1;
}

}  // namespace acq
