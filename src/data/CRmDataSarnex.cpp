// Sarnex recordings: a text header (.rsh), a reference image (.rsm) and the
// frame files (.rsd) in the header's folder. Every frame is 128 x 100 int16
// values; a single-camera .rsd holds 256 frames, a dual-camera one 128 frame
// pairs (first camera, then second). The analog channels travel inside the
// frame columns and are copied out afterwards.
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "platform/RawFile.h"
#include "data/SarnexHeader.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace {

constexpr std::int32_t kWidth = 128;
constexpr std::int32_t kHeight = 100;
constexpr std::size_t kFrameValues = std::size_t(kWidth) * kHeight;
constexpr std::size_t kFrameBytes = kFrameValues * 2;  // 25,600
constexpr std::int32_t kFramesPerFile = 256;
constexpr std::int32_t kPairsPerDualFile = 128;
constexpr std::int64_t kMaxFrames = std::numeric_limits<std::uint16_t>::max();

// The whole header as lines; nullopt when it cannot be opened.
std::optional<std::vector<std::string>> ReadHeaderLines(const std::string& path)
{
    RawFile file;
    if (!file.Open(path))
        return std::nullopt;
    std::string bytes(file.Size(), '\0');
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    return text::SplitLines(bytes);
}

// The whole new frame store is about to be written.
void PrefaultStore(CRmData& d)
{
    PrefaultForWriting(d.m_frames, d.m_frameBytes);
    PrefaultForWriting(d.m_background, kFrameBytes);
}

void ReportFrameCountRange(const std::string& path)
{
    msg::Report("Error[RM 0254]: Sarnex Data File(.rsh) frame count out of range (1 to 65535)! " +
                path);
}

// Where frame p of a camera lies in a frame file: single-camera files hold
// the frames back to back (stride 1, camera 0); dual files hold pairs.
struct FileLayout {
    std::int32_t stride = 1;
    std::int32_t camera = 0;
    std::uint64_t Offset(std::int64_t p) const
    {
        return std::uint64_t(p * stride + camera) * kFrameBytes;
    }
};

// Reads file frames p0, p0 + step, ... (n of them) into the frame slots
// slot0, slot0 + 1, ...; a run of neighbouring frames is read in one call.
// Returns false at the first frame that cannot be read whole (what was read
// of it stays).
bool ReadFrameRun(RawFile& file, std::int16_t* frames, const FileLayout& layout, std::int64_t p0,
                  std::int64_t step, std::int64_t n, std::int64_t slot0)
{
    if (n <= 0)
        return true;
    std::int16_t* out = frames + std::size_t(slot0) * kFrameValues;
    if (step == 1 && layout.stride == 1) {
        const std::size_t want = std::size_t(n) * kFrameBytes;
        const std::size_t got = file.ReadAtCopied(layout.Offset(p0), out, want);
        Int16FromLittleEndian(out, got / 2);
        return got == want;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        std::int16_t* dst = out + std::size_t(i) * kFrameValues;
        const std::size_t got = file.ReadAtCopied(layout.Offset(p0 + i * step), dst, kFrameBytes);
        Int16FromLittleEndian(dst, got / 2);
        if (got != kFrameBytes)
            return false;
    }
    return true;
}

// The frames of one file that lie on the grid start, start + step, ... <= end
// of the whole recording (filePos = the recording index of the file's first
// frame), limited to the slots below slotCount.
struct GridSpan {
    std::int64_t firstInFile = 0;  // file frame of the first grid frame
    std::int64_t firstSlot = 0;
    std::int64_t count = 0;
};

GridSpan GridOfFile(std::int64_t filePos, std::int64_t framesInFile, std::int64_t start,
                    std::int64_t end, std::int64_t step, std::int64_t slotCount)
{
    GridSpan span;
    if (step < 1)
        return span;
    std::int64_t g = std::max(start, filePos);
    const std::int64_t rem = (g - start) % step;
    if (rem != 0)
        g += step - rem;
    const std::int64_t last = std::min(end, filePos + framesInFile - 1);
    if (g > last)
        return span;
    span.firstInFile = g - filePos;
    span.firstSlot = (g - start) / step;
    span.count = (last - g) / step + 1;
    span.count = std::min(span.count, slotCount - span.firstSlot);
    if (span.count < 0)
        span.count = 0;
    return span;
}

}  // namespace

// ---- the recording ---------------------------------------------------------

std::int32_t CRmData::ReadRshFile(std::int32_t cameraIndex, std::int32_t& hx05Marker)
{
    hx05Marker = 0;
    const std::string headerPath = folders::MapWindowsPath(m_path).string();
    const std::string folder = SarnexFolderOf(headerPath);
    const auto lines = ReadHeaderLines(headerPath);
    if (!lines) {
        msg::Report("Error[RM 0215]: Sarnex Data File can not open!");
        return -1;
    }

    m_dualMode = 0;
    m_isDifferenceData = 1;
    m_isFpnMode = 0;
    const SarnexHeader h = SarnexHeader::Parse(*lines);
    hx05Marker = h.hx05Marker ? 1 : 0;
    m_dualMode = h.dualMode;
    m_isDifferenceData = h.isDifferenceData;
    m_isFpnMode = h.isFpnMode;
    if (h.unitGains) {
        m_info.imageGain = 1;
        m_info.waveGain = 1;
    }
    if (h.dualGainSeen)
        m_dualGain = h.dualGain;
    if (h.dualAdjXSeen)
        m_dualAdjX = h.dualAdjX;
    if (h.dualAdjYSeen)
        m_dualAdjY = h.dualAdjY;
    if (h.dualRotationSeen)
        m_dualRotation = h.dualRotation;
    if (h.dualDistortionSeen)
        m_dualDistortion = h.dualDistortion;
    if (h.dualNonlinSeen)
        m_dualNonlin = h.dualNonlin;
    m_rsmName = h.rsmLine;
    m_rsdFiles.clear();
    for (const std::string& line : h.rsdLines)
        m_rsdFiles.push_back(SarnexListedFilePath(folder, line));

    const bool dual = m_dualMode != 0;
    const std::int64_t files = std::int64_t(m_rsdFiles.size());
    std::int64_t total;
    if (dual)
        total = files * kPairsPerDualFile;
    else if (files == 1 && h.pageFrames != 0)
        total = h.pageFrames;
    else
        total = files * kFramesPerFile;

    // The 2048 limit keeps every s-th frame of the whole recording.
    std::int64_t step = 1;
    const bool limit = m_limit2048 != 0 && total > 2048;
    if (limit)
        step = total >> 11;
    else
        m_limit2048 = 0;
    if (total < 0 || (!limit && total > kMaxFrames)) {
        ReportFrameCountRange(m_path);
        return -1;
    }

    RmGeometry& g = m_geometry;
    g.width = kWidth;
    g.height = kHeight;
    if (GetDataFullMode()) {
        g.roiX = 0;
        g.roiY = 0;
        g.roiWidth = kWidth;
        g.roiHeight = kHeight;
    } else {
        g.roiX = h.holvexGen ? 8 : 20;
        g.roiY = 0;
        g.roiWidth = 100;
        g.roiHeight = 100;
    }
    g.origRoiWidth = g.roiWidth;
    g.origRoiHeight = g.roiHeight;
    const std::int64_t stored = limit ? 2048 : total;
    g.frameCount = g.origFrameCount = std::uint16_t(stored);
    g.valueScale = 1;
    g.averaging = float(h.average);
    g.samplingTime = g.origSamplingTime = float(step) * h.samplingTime;
    g.acquisitionDate = h.acquisitionDate;

    m_info.title = m_title;
    m_info.displayName = m_info.mappingName;
    m_info.startFrame = 0;
    m_info.endFrame = std::uint16_t(g.frameCount - 1);
    m_info.displayBase = 128;
    if (h.commentSeen)
        m_info.comment = h.comment;

    // No frame file: five zero frames over the reference image.
    if (files == 0) {
        g.frameCount = g.origFrameCount = 5;
        m_info.endFrame = 4;
        g.averaging = 1.0f;
        if (!AllocateFrames(kWidth, kHeight, 5))
            return -1;
        ReadRsmFile(SarnexListedFilePath(folder, m_rsmName));
        std::memset(m_frames, 0, 5 * kFrameBytes);
        return 0;
    }

    if (!AllocateFrames(kWidth, kHeight, g.frameCount)) {
        // The thinned read offered next starts from the recording as it is.
        if (limit) {
            g.frameCount = g.origFrameCount = std::uint16_t(std::min(total, kMaxFrames));
            g.samplingTime = g.origSamplingTime = h.samplingTime;
            m_info.endFrame = std::uint16_t(g.frameCount - 1);
        }
        return -1;
    }

    PrefaultStore(*this);

    std::int32_t result = 0;
    if (dual) {
        const std::int32_t camera = cameraIndex == 1 ? 1 : 0;
        for (std::int64_t f = 0; f < files; ++f) {
            if (limit)
                ReadDualRsdFileThinned(m_rsdFiles[f], std::int32_t(f), camera, 0,
                                       std::int32_t(total - 1), std::int32_t(step));
            else
                ReadDualRsdFile(m_rsdFiles[f], std::int32_t(f), camera);
        }
        m_cameraIndex = camera;
        result = camera == 0 ? 1 : 0;
    } else {
        ReadRsmFile(SarnexListedFilePath(folder, m_rsmName));
        if (!limit) {
            if (files == 1)
                ReadRsdFileSingle(m_rsdFiles[0], g.frameCount);
            else
                for (std::int64_t f = 0; f < files; ++f)
                    ReadRsdFile(m_rsdFiles[f], std::int32_t(f));
        } else {
            if (files == 1)
                ReadRsdFileSingleStep(m_rsdFiles[0], 2048, 0, std::int32_t(step));
            else
                for (std::int64_t f = 0; f < files; ++f)
                    ReadRsdFileStep(m_rsdFiles[f], std::int32_t(f), std::int32_t(step));
        }
    }
    if (limit)
        g.origFrameCount = 2048;

    if (m_isDifferenceData == 1)
        std::memset(m_frames, 0, kFrameBytes);
    return result;
}

std::int32_t CRmData::ReadRshFileThinned(std::int32_t cameraIndex, std::int32_t start,
                                         std::int32_t end, std::int32_t step)
{
    if (step < 1 || start < 0 || start > end) {
        msg::Report("Error[RM 0253]: Sarnex Data File(.rsh) frame range error! " + m_path);
        return -1;
    }
    const std::int64_t count = (std::int64_t(end) - start) / step + 1;
    if (count > kMaxFrames) {
        ReportFrameCountRange(m_path);
        return -1;
    }
    // A store left by a read whose analog extraction ran out of memory.
    if (HasFrameStore())
        ReleaseFrames();
    m_analogData.clear();

    RmGeometry& g = m_geometry;
    g.frameCount = g.origFrameCount = std::uint16_t(count);
    g.origSamplingTime = float(step) * g.origSamplingTime;
    g.samplingTime = g.origSamplingTime;
    m_info.endFrame = std::uint16_t(count - 1);

    if (!AllocateFrames(kWidth, kHeight, std::int32_t(count)))
        return -1;
    PrefaultStore(*this);

    std::int32_t result = 0;
    const std::int64_t files = std::int64_t(m_rsdFiles.size());
    if (m_dualMode != 0) {
        const std::int32_t camera = cameraIndex == 1 ? 1 : 0;
        for (std::int64_t f = 0; f < files; ++f)
            ReadDualRsdFileThinned(m_rsdFiles[f], std::int32_t(f), camera, start, end, step);
        m_cameraIndex = camera;
        result = camera == 0 ? 1 : 0;
    } else {
        const std::string folder = SarnexFolderOf(folders::MapWindowsPath(m_path).string());
        ReadRsmFile(SarnexListedFilePath(folder, m_rsmName));
        if (files == 1)
            ReadRsdFileSingleStep(m_rsdFiles[0], std::int32_t(count), start, step);
        else
            for (std::int64_t f = 0; f < files; ++f)
                ReadRsdFileThinned(m_rsdFiles[f], std::int32_t(f), start, end, step);
    }
    if (m_isDifferenceData == 1)
        std::memset(m_frames, 0, kFrameBytes);
    return result;
}

// ---- frame files -------------------------------------------------------------

namespace {

// Frames the store can take (the slots of the allocated frame section).
std::int64_t StoreSlots(const CRmData& d)
{
    return d.m_frames ? std::int64_t(d.m_frameBytes / kFrameBytes) : 0;
}

// Opens a frame file and reads a run of its frames into the store (see
// ReadFrameRun); reports openMessage when there is no store or the file cannot
// be opened, readMessage when a frame cannot be read whole.
void ReadFramesOfFile(CRmData& d, const std::string& path, const FileLayout& layout,
                      std::int64_t p0, std::int64_t step, std::int64_t n, std::int64_t slot0,
                      const char* openMessage, const char* readMessage)
{
    RawFile file;
    if (!d.m_frames || !file.Open(path)) {
        msg::Report(openMessage);
        return;
    }
    if (!ReadFrameRun(file, d.m_frames, layout, p0, step, n, slot0))
        msg::Report(readMessage);
}

// The background of one camera from the first frame of the first dual file;
// reports the message when it cannot be read whole.
bool ReadDualBackground(CRmData& d, RawFile& file, const FileLayout& layout, const char* message)
{
    const std::size_t got = file.ReadAtCopied(layout.Offset(0), d.m_background, kFrameBytes);
    Int16FromLittleEndian(d.m_background, got / 2);
    if (got != kFrameBytes) {
        msg::Report(message);
        return false;
    }
    return true;
}

}  // namespace

void CRmData::ReadRsmFile(const std::string& path)
{
    RawFile file;
    if (!m_background || !file.Open(path)) {
        msg::Report("Error[RM 0239]: Sarnex Data File(.rsm) can not open!");
        return;
    }
    const std::size_t got = file.ReadAtCopied(0, m_background, kFrameBytes);
    Int16FromLittleEndian(m_background, got / 2);
    if (got != kFrameBytes)
        msg::Report("Error[RM 0240]: Sarnex Data File(.rsm) can not read!");
}

void CRmData::ReadRsdFile(const std::string& path, std::int32_t fileIndex)
{
    const std::int64_t first = std::int64_t(fileIndex) * kFramesPerFile;
    const std::int64_t n = std::min<std::int64_t>(kFramesPerFile, StoreSlots(*this) - first);
    ReadFramesOfFile(*this, path, FileLayout{}, 0, 1, n, first,
                     "Error[RM 0241]: Sarnex Data File(.rsd) can not open!",
                     "Error[RM 0242]: Sarnex Data File(.rsd) can not read!");
}

void CRmData::ReadRsdFileSingle(const std::string& path, std::int32_t count)
{
    ReadRsdFileSingleStep(path, count, 0, 1);
}

void CRmData::ReadRsdFileSingleStep(const std::string& path, std::int32_t count, std::int32_t start,
                                    std::int32_t step)
{
    const std::int64_t n = std::min<std::int64_t>(count, StoreSlots(*this));
    ReadFramesOfFile(*this, path, FileLayout{}, start, std::max(step, 1), n, 0,
                     "Error[RM 0241]: Sarnex Data File(.rsd) can not open!",
                     "Error[RM 0242]: Sarnex Data File(.rsd) can not read!");
}

void CRmData::ReadRsdFileStep(const std::string& path, std::int32_t fileIndex, std::int32_t step)
{
    // Every step-th frame of the whole recording, so that neighbouring files
    // neither share a slot nor leave one empty when step does not divide 256.
    const GridSpan span =
        GridOfFile(std::int64_t(fileIndex) * kFramesPerFile, kFramesPerFile, 0,
                   std::numeric_limits<std::int64_t>::max() / 2, step, StoreSlots(*this));
    if (span.count <= 0)
        return;
    // (A span that is not empty lies in the store, so the store is there.)
    ReadFramesOfFile(*this, path, FileLayout{}, span.firstInFile, step, span.count, span.firstSlot,
                     "Error[RM 0245]: Sarnex Data File(.rsd) can not open! ",
                     "Error[RM 0246]: Sarnex Data File(.rsd) can not read! ");
}

void CRmData::ReadRsdFileThinned(const std::string& path, std::int32_t fileIndex,
                                 std::int32_t start, std::int32_t end, std::int32_t step)
{
    const GridSpan span = GridOfFile(std::int64_t(fileIndex) * kFramesPerFile, kFramesPerFile,
                                     start, end, step, StoreSlots(*this));
    if (span.count <= 0)
        return;
    // (A span that is not empty lies in the store, so the store is there.)
    ReadFramesOfFile(*this, path, FileLayout{}, span.firstInFile, step, span.count, span.firstSlot,
                     "Error[RM 0243]: Sarnex Data File(.rsd) can not open! ",
                     "Error[RM 0244]: Sarnex Data File(.rsd) can not read! ");
}

void CRmData::ReadDualRsdFile(const std::string& path, std::int32_t fileIndex, std::int32_t camera)
{
    camera = camera == 1 ? 1 : 0;
    RawFile file;
    if (!m_frames || !file.Open(path)) {
        msg::Report("Error[RM 0247]: Sarnex Data Dual File(.rsd) can not open! ");
        return;
    }
    const FileLayout layout{2, camera};
    if (fileIndex == 0 &&
        !ReadDualBackground(*this, file, layout,
                            camera == 0
                                ? "Error[RM 0248]: Sarnex Data Dual File(.rsd) can not read! "
                                : "Error[RM 0250]: Sarnex Data Dual File(.rsd) can not read!  "))
        return;
    const std::int64_t first = std::int64_t(fileIndex) * kPairsPerDualFile;
    const std::int64_t n = std::min<std::int64_t>(kPairsPerDualFile, StoreSlots(*this) - first);
    if (!ReadFrameRun(file, m_frames, layout, 0, 1, n, first))
        msg::Report(camera == 0 ? "Error[RM 0251]: Sarnex Data Dual File(.rsd) can not read! "
                                : "Error[RM 0252]: Sarnex Data Dual File(.rsd) can not read!");
}

void CRmData::ReadDualRsdFileThinned(const std::string& path, std::int32_t fileIndex,
                                     std::int32_t camera, std::int32_t start, std::int32_t end,
                                     std::int32_t step)
{
    camera = camera == 1 ? 1 : 0;
    const GridSpan span = GridOfFile(std::int64_t(fileIndex) * kPairsPerDualFile, kPairsPerDualFile,
                                     start, end, step, StoreSlots(*this));
    // The first file is always opened: it holds the camera's background.
    if (span.count <= 0 && fileIndex != 0)
        return;
    RawFile file;
    if (!m_frames || !file.Open(path)) {
        msg::Report("Error[RM 0255]: Sarnex Data Dual File(.rsd) can not open!");
        return;
    }
    const FileLayout layout{2, camera};
    if (fileIndex == 0 &&
        !ReadDualBackground(*this, file, layout,
                            camera == 0
                                ? "Error[RM 0256]: Sarnex Data Dual File(.rsd) can not read! "
                                : "Error[RM 0257]: Sarnex Data Dual File(.rsd) can not read! "))
        return;
    if (!ReadFrameRun(file, m_frames, layout, span.firstInFile, step, span.count, span.firstSlot))
        msg::Report("Error[RM 0258]: Sarnex Data Dual File(.rsd) can not read!");
}

// ---- analog channels ---------------------------------------------------------

namespace {

// Copies the samples that the camera carries in the frame columns into a new
// analog buffer: sample s of channel j of frame k is element
// s x rowStride + sourceColumn + j x columnStep of frame k.
std::int32_t ExtractFrameColumns(CRmData& d, std::int16_t channels, std::int16_t sourceColumn,
                                 std::int16_t columnStep, bool hx05Values)
{
    const RmGeometry& g = d.m_geometry;
    RmAnalogLayout& a = d.m_analogLayout;
    a.channelCount = channels;
    a.samplesPerFrame = 20;
    a.sourceColumn = sourceColumn;
    a.columnStep = columnStep;
    a.rowStride = std::int16_t(4 * g.width);
    a.frameCount = g.frameCount;
    a.rateFactor = 8;
    a.unitFlag = 0;
    a.rangeCode = 1;
    a.scaleDivisor = 1;
    a.valueOffset = 0;

    const std::size_t frames = a.frameCount;
    const std::size_t samples = std::size_t(a.samplesPerFrame);
    try {
        d.m_analogData.assign(std::size_t(channels) * frames * samples, 0);
    } catch (const std::bad_alloc&) {
        d.m_analogData.clear();
        msg::Report("Error[RM 0313]: Memory Error for Sarnex Aux-Data");
        return 0;
    }
    if (!d.m_frames)
        return 1;
    const std::size_t frameValues = std::size_t(std::max<std::int16_t>(g.width, 0)) *
                                    std::size_t(std::max<std::int16_t>(g.height, 0));
    const std::size_t storedFrames =
        frameValues ? std::min<std::size_t>(frames, d.m_frameBytes / (2 * frameValues)) : 0;
    std::int16_t* out = d.m_analogData.data();
    for (std::size_t c = 0; c < std::size_t(channels); ++c) {
        for (std::size_t k = 0; k < storedFrames; ++k) {
            const std::int16_t* frame = d.m_frames + k * frameValues;
            for (std::size_t s = 0; s < samples; ++s) {
                const std::size_t e = s * std::size_t(a.rowStride) + std::size_t(sourceColumn) +
                                      c * std::size_t(columnStep);
                const std::int16_t v = e < frameValues ? frame[e] : 0;
                out[(c * frames + k) * samples + s] = hx05Values ? std::int16_t((v - 8192) * 4) : v;
            }
        }
    }
    return 1;
}

}  // namespace

std::int32_t CRmData::ExtractSarnexAnalog()
{
    return ExtractFrameColumns(*this, 2, 12, 2, false);
}

std::int32_t CRmData::ExtractSarnexAnalog4()
{
    return ExtractFrameColumns(*this, 4, 2, m_geometry.width, true);
}
