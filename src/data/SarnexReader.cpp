#include "data/SarnexReader.h"

#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace sarnex {

namespace {

constexpr std::size_t kFrameBytes = kFrameValues * 2;  // 25,600
constexpr std::int32_t kFramesPerFile = 256;
constexpr std::int32_t kPairsPerDualFile = 128;

// The whole new frame store is about to be written.
void PrefaultStore(SarnexTarget& target)
{
    PrefaultForWriting(target.Frame(0), target.FrameSlots() * kFrameBytes);
    PrefaultForWriting(target.Background(), kFrameBytes);
}

void ReportFrameCountRange(const std::string& path)
{
    msg::Report(FrameCountRangeMessage(path));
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

// Reads count int16 values at the offset into out, converted from little
// endian; false when the file ends first (what was read stays).
bool ReadValuesAt(RawFile& file, std::uint64_t offset, std::int16_t* out, std::size_t bytes)
{
    const std::size_t got = file.ReadAtCopied(offset, out, bytes);
    Int16FromLittleEndian(out, got / 2);
    return got == bytes;
}

// Reads file frames p0, p0 + step, ... (n of them) into the frame slots
// slot0, slot0 + 1, ...; a run of neighbouring frames is read in one call.
// Returns false at the first frame that cannot be read whole (what was read
// of it stays).
bool ReadFrameRun(RawFile& file, SarnexTarget& target, const FileLayout& layout, std::int64_t p0,
                  std::int64_t step, std::int64_t n, std::int64_t slot0)
{
    if (n <= 0)
        return true;
    std::int16_t* out = target.Frame(int(slot0));
    if (step == 1 && layout.stride == 1)
        return ReadValuesAt(file, layout.Offset(p0), out, std::size_t(n) * kFrameBytes);
    for (std::int64_t i = 0; i < n; ++i) {
        if (!ReadValuesAt(file, layout.Offset(p0 + i * step), out + std::size_t(i) * kFrameValues,
                          kFrameBytes))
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

std::int64_t Slots(const SarnexTarget& target)
{
    return std::int64_t(target.FrameSlots());
}

// ---- frame files -------------------------------------------------------------

// Opens a frame file and reads a run of its frames into the store (see
// ReadFrameRun); reports openMessage when there is no store or the file cannot
// be opened, readMessage when a frame cannot be read whole.
void ReadFramesOfFile(SarnexTarget& target, const std::string& path, const FileLayout& layout,
                      std::int64_t p0, std::int64_t step, std::int64_t n, std::int64_t slot0,
                      const char* openMessage, const char* readMessage)
{
    RawFile file;
    if (!target.Frame(0) || !file.Open(path)) {
        msg::Report(openMessage);
        return;
    }
    if (!ReadFrameRun(file, target, layout, p0, step, n, slot0))
        msg::Report(readMessage);
}

// The background of one camera from the first frame of the first dual file;
// reports the message when it cannot be read whole.
bool ReadDualBackground(SarnexTarget& target, RawFile& file, const FileLayout& layout,
                        const char* message)
{
    if (!ReadValuesAt(file, layout.Offset(0), target.Background(), kFrameBytes)) {
        msg::Report(message);
        return false;
    }
    return true;
}

void ReadReference(SarnexTarget& target, const std::string& path)
{
    RawFile file;
    if (!target.Background() || !file.Open(path)) {
        msg::Report("Error[RM 0239]: Sarnex Data File(.rsm) can not open!");
        return;
    }
    if (!ReadValuesAt(file, 0, target.Background(), kFrameBytes))
        msg::Report("Error[RM 0240]: Sarnex Data File(.rsm) can not read!");
}

// Frame file fileIndex of a recording into the slots from fileIndex x 256.
void ReadFrameFile(SarnexTarget& target, const std::string& path, std::int32_t fileIndex)
{
    const std::int64_t first = std::int64_t(fileIndex) * kFramesPerFile;
    const std::int64_t n = std::min<std::int64_t>(kFramesPerFile, Slots(target) - first);
    ReadFramesOfFile(target, path, FileLayout{}, 0, 1, n, first,
                     "Error[RM 0241]: Sarnex Data File(.rsd) can not open!",
                     "Error[RM 0242]: Sarnex Data File(.rsd) can not read!");
}

// The only frame file of a recording: `count` frames from start, every step-th.
void ReadSingleFrameFile(SarnexTarget& target, const std::string& path, std::int32_t count,
                         std::int32_t start, std::int32_t step)
{
    const std::int64_t n = std::min<std::int64_t>(count, Slots(target));
    ReadFramesOfFile(target, path, FileLayout{}, start, std::max(step, 1), n, 0,
                     "Error[RM 0241]: Sarnex Data File(.rsd) can not open!",
                     "Error[RM 0242]: Sarnex Data File(.rsd) can not read!");
}

// The 2048 limit: every step-th frame of the whole recording, so that
// neighbouring files neither share a slot nor leave one empty when step does
// not divide 256.
void ReadFrameFileLimited(SarnexTarget& target, const std::string& path, std::int32_t fileIndex,
                          std::int32_t step)
{
    const GridSpan span =
        GridOfFile(std::int64_t(fileIndex) * kFramesPerFile, kFramesPerFile, 0,
                   std::numeric_limits<std::int64_t>::max() / 2, step, Slots(target));
    if (span.count <= 0)
        return;
    // (A span that is not empty lies in the store, so the store is there.)
    ReadFramesOfFile(target, path, FileLayout{}, span.firstInFile, step, span.count,
                     span.firstSlot, "Error[RM 0245]: Sarnex Data File(.rsd) can not open! ",
                     "Error[RM 0246]: Sarnex Data File(.rsd) can not read! ");
}

void ReadFrameFileThinned(SarnexTarget& target, const std::string& path, std::int32_t fileIndex,
                          std::int32_t start, std::int32_t end, std::int32_t step)
{
    const GridSpan span = GridOfFile(std::int64_t(fileIndex) * kFramesPerFile, kFramesPerFile,
                                     start, end, step, Slots(target));
    if (span.count <= 0)
        return;
    // (A span that is not empty lies in the store, so the store is there.)
    ReadFramesOfFile(target, path, FileLayout{}, span.firstInFile, step, span.count,
                     span.firstSlot, "Error[RM 0243]: Sarnex Data File(.rsd) can not open! ",
                     "Error[RM 0244]: Sarnex Data File(.rsd) can not read! ");
}

void ReadDualFrameFile(SarnexTarget& target, const std::string& path, std::int32_t fileIndex,
                       std::int32_t camera)
{
    camera = camera == 1 ? 1 : 0;
    RawFile file;
    if (!target.Frame(0) || !file.Open(path)) {
        msg::Report("Error[RM 0247]: Sarnex Data Dual File(.rsd) can not open! ");
        return;
    }
    const FileLayout layout{2, camera};
    if (fileIndex == 0 &&
        !ReadDualBackground(target, file, layout,
                            camera == 0
                                ? "Error[RM 0248]: Sarnex Data Dual File(.rsd) can not read! "
                                : "Error[RM 0250]: Sarnex Data Dual File(.rsd) can not read!  "))
        return;
    const std::int64_t first = std::int64_t(fileIndex) * kPairsPerDualFile;
    const std::int64_t n = std::min<std::int64_t>(kPairsPerDualFile, Slots(target) - first);
    if (!ReadFrameRun(file, target, layout, 0, 1, n, first))
        msg::Report(camera == 0 ? "Error[RM 0251]: Sarnex Data Dual File(.rsd) can not read! "
                                : "Error[RM 0252]: Sarnex Data Dual File(.rsd) can not read!");
}

void ReadDualFrameFileThinned(SarnexTarget& target, const std::string& path,
                              std::int32_t fileIndex, std::int32_t camera, std::int32_t start,
                              std::int32_t end, std::int32_t step)
{
    camera = camera == 1 ? 1 : 0;
    const GridSpan span = GridOfFile(std::int64_t(fileIndex) * kPairsPerDualFile,
                                     kPairsPerDualFile, start, end, step, Slots(target));
    // The first file is always opened: it holds the camera's background.
    if (span.count <= 0 && fileIndex != 0)
        return;
    RawFile file;
    if (!target.Frame(0) || !file.Open(path)) {
        msg::Report("Error[RM 0255]: Sarnex Data Dual File(.rsd) can not open!");
        return;
    }
    const FileLayout layout{2, camera};
    if (fileIndex == 0 &&
        !ReadDualBackground(target, file, layout,
                            camera == 0
                                ? "Error[RM 0256]: Sarnex Data Dual File(.rsd) can not read! "
                                : "Error[RM 0257]: Sarnex Data Dual File(.rsd) can not read! "))
        return;
    if (!ReadFrameRun(file, target, layout, span.firstInFile, step, span.count, span.firstSlot))
        msg::Report("Error[RM 0258]: Sarnex Data Dual File(.rsd) can not read!");
}

// The frames of every camera-0/1 dual file; the result value of the read.
std::int32_t ReadDualFiles(const SarnexFiles& files, std::int32_t cameraIndex, bool thinned,
                           std::int32_t start, std::int32_t end, std::int32_t step,
                           SarnexTarget& target, SarnexLoadResult& r)
{
    const std::int32_t camera = cameraIndex == 1 ? 1 : 0;
    for (std::size_t f = 0; f < files.frameFiles.size(); ++f) {
        if (thinned)
            ReadDualFrameFileThinned(target, files.frameFiles[f], std::int32_t(f), camera, start,
                                     end, step);
        else
            ReadDualFrameFile(target, files.frameFiles[f], std::int32_t(f), camera);
    }
    r.camera = camera;
    return camera == 0 ? 1 : 0;
}

}  // namespace

// ---- the recording ---------------------------------------------------------

std::int64_t FrameTotal(bool dual, std::int32_t pageFrames, std::int64_t fileCount)
{
    if (dual)
        return fileCount * kPairsPerDualFile;
    if (fileCount == 1 && pageFrames != 0)
        return pageFrames;
    return fileCount * kFramesPerFile;
}

std::string FrameCountRangeMessage(const std::string& path)
{
    return "Error[RM 0254]: Sarnex Data File(.rsh) frame count out of range (1 to 65535)! " + path;
}

SarnexFiles SarnexFiles::FromHeader(const SarnexHeader& header, const std::string& headerPath)
{
    SarnexFiles files;
    files.folder = SarnexFolderOf(headerPath);
    files.rsmName = header.rsmLine;
    for (const std::string& line : header.rsdLines)
        files.frameFiles.push_back(SarnexListedFilePath(files.folder, line));
    files.dual = header.dualMode != 0;
    files.differenceData = header.isDifferenceData == 1;
    return files;
}

std::string SarnexFiles::ReferencePath() const
{
    return SarnexListedFilePath(folder, rsmName);
}

std::optional<SarnexHeader> ReadSarnexHeader(const std::string& headerPath)
{
    const auto bytes = text::ReadHeaderText(headerPath);
    if (!bytes)
        return std::nullopt;
    return SarnexHeader::Parse(text::SplitLines(*bytes));
}

SarnexLoadResult ReadSarnexRecording(const SarnexHeader& h, const SarnexFiles& files,
                                     const std::string& path, const SarnexLoadOptions& options,
                                     RmGeometry& g, SarnexTarget& target)
{
    SarnexLoadResult r;
    const std::int64_t fileCount = std::int64_t(files.frameFiles.size());
    const std::int64_t total = FrameTotal(files.dual, h.pageFrames, fileCount);

    // The 2048 limit keeps every s-th frame of the whole recording.
    std::int64_t step = 1;
    const bool limit = options.limit2048 && total > 2048;
    if (limit)
        step = total >> 11;
    r.limited = limit;
    if (total < 0 || (!limit && total > kMaxFrames)) {
        ReportFrameCountRange(path);
        return r;
    }

    g.width = kWidth;
    g.height = kHeight;
    if (options.fullMode) {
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
    r.storeAsked = true;

    // No frame file: five zero frames over the reference image.
    if (fileCount == 0) {
        g.frameCount = g.origFrameCount = 5;
        g.averaging = 1.0f;
        if (!target.AllocateFrames(5))
            return r;
        ReadReference(target, files.ReferencePath());
        std::memset(target.Frame(0), 0, 5 * kFrameBytes);
        r.value = 0;
        return r;
    }

    if (!target.AllocateFrames(g.frameCount)) {
        // The thinned read offered next starts from the recording as it is.
        if (limit) {
            g.frameCount = g.origFrameCount = std::uint16_t(std::min(total, kMaxFrames));
            g.samplingTime = g.origSamplingTime = h.samplingTime;
        }
        return r;
    }

    PrefaultStore(target);

    if (files.dual) {
        r.value = ReadDualFiles(files, options.cameraIndex, limit, 0, std::int32_t(total - 1),
                                std::int32_t(step), target, r);
    } else {
        r.value = 0;
        ReadReference(target, files.ReferencePath());
        if (!limit) {
            if (fileCount == 1)
                ReadSingleFrameFile(target, files.frameFiles[0], g.frameCount, 0, 1);
            else
                for (std::int64_t f = 0; f < fileCount; ++f)
                    ReadFrameFile(target, files.frameFiles[std::size_t(f)], std::int32_t(f));
        } else {
            if (fileCount == 1)
                ReadSingleFrameFile(target, files.frameFiles[0], 2048, 0, std::int32_t(step));
            else
                for (std::int64_t f = 0; f < fileCount; ++f)
                    ReadFrameFileLimited(target, files.frameFiles[std::size_t(f)],
                                         std::int32_t(f), std::int32_t(step));
        }
    }
    if (limit)
        g.origFrameCount = 2048;

    if (files.differenceData)
        std::memset(target.Frame(0), 0, kFrameBytes);
    return r;
}

SarnexLoadResult ReadSarnexRecordingThinned(const SarnexFiles& files, const std::string& path,
                                            std::int32_t cameraIndex, std::int32_t start,
                                            std::int32_t end, std::int32_t step, RmGeometry& g,
                                            SarnexTarget& target)
{
    SarnexLoadResult r;
    if (step < 1 || start < 0 || start > end) {
        msg::Report("Error[RM 0253]: Sarnex Data File(.rsh) frame range error! " + path);
        return r;
    }
    const std::int64_t count = (std::int64_t(end) - start) / step + 1;
    if (count > kMaxFrames) {
        ReportFrameCountRange(path);
        return r;
    }

    g.frameCount = g.origFrameCount = std::uint16_t(count);
    g.origSamplingTime = float(step) * g.origSamplingTime;
    g.samplingTime = g.origSamplingTime;
    r.storeAsked = true;

    if (!target.AllocateFrames(std::int32_t(count)))
        return r;
    PrefaultStore(target);

    const std::size_t fileCount = files.frameFiles.size();
    if (files.dual) {
        r.value = ReadDualFiles(files, cameraIndex, true, start, end, step, target, r);
    } else {
        r.value = 0;
        ReadReference(target, files.ReferencePath());
        if (fileCount == 1)
            ReadSingleFrameFile(target, files.frameFiles[0], std::int32_t(count), start, step);
        else
            for (std::size_t f = 0; f < fileCount; ++f)
                ReadFrameFileThinned(target, files.frameFiles[f], std::int32_t(f), start, end,
                                     step);
    }
    if (files.differenceData)
        std::memset(target.Frame(0), 0, kFrameBytes);
    return r;
}

// ---- analog channels ---------------------------------------------------------

bool ExtractSarnexAnalog(SarnexAnalog kind, const RmGeometry& g, const std::int16_t* frames,
                         std::size_t storeBytes, RmAnalogLayout& a,
                         std::vector<std::int16_t>& analog)
{
    // Sample s of channel j of frame k is element
    // s x rowStride + sourceColumn + j x columnStep of frame k.
    const bool hx05 = kind == SarnexAnalog::FourChannelsHx05;
    const std::int16_t channels = hx05 ? 4 : 2;
    const std::int16_t sourceColumn = hx05 ? 2 : 12;
    const std::int16_t columnStep = hx05 ? g.width : 2;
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

    const std::size_t frameCount = a.frameCount;
    const std::size_t samples = std::size_t(a.samplesPerFrame);
    try {
        analog.assign(std::size_t(channels) * frameCount * samples, 0);
    } catch (const std::bad_alloc&) {
        analog.clear();
        msg::Report("Error[RM 0313]: Memory Error for Sarnex Aux-Data");
        return false;
    }
    if (!frames)
        return true;
    const std::size_t frameValues = std::size_t(std::max<std::int16_t>(g.width, 0)) *
                                    std::size_t(std::max<std::int16_t>(g.height, 0));
    const std::size_t storedFrames =
        frameValues ? std::min<std::size_t>(frameCount, storeBytes / (2 * frameValues)) : 0;
    std::int16_t* out = analog.data();
    for (std::size_t c = 0; c < std::size_t(channels); ++c) {
        for (std::size_t k = 0; k < storedFrames; ++k) {
            const std::int16_t* frame = frames + k * frameValues;
            for (std::size_t s = 0; s < samples; ++s) {
                const std::size_t e = s * std::size_t(a.rowStride) + std::size_t(sourceColumn) +
                                      c * std::size_t(columnStep);
                const std::int16_t v = e < frameValues ? frame[e] : 0;
                out[(c * frameCount + k) * samples + s] =
                    hx05 ? std::int16_t((v - 8192) * 4) : v;
            }
        }
    }
    return true;
}

}  // namespace sarnex
