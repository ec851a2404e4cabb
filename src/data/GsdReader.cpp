/*
 * Reads a recording from a .gsd file: a fixed header with packed records, then a background image,
 * the frames and the analog samples, all as little-endian int16. GsdFile::ReadRecords checks the
 * header against the file size and fills the records, which ReadData then uses to allocate the
 * target and read everything. ReadGsdThinned instead opens the file by path and takes a range of
 * frames with a step, shrinking the geometry to match. Errors are reported to the user where they
 * are found, and a target already allocated is released on failure.
 */
#include "data/GsdReader.h"

#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <span>
#include <vector>

namespace gsd {

namespace {

// ReadRecords cuts the records out at the literal offsets 256, 328 and 348, so a change to a
// record's size must be carried over there as well.
static_assert(kHeaderSize ==
              256 + RmGeometry::kSize + RmAnalogLayout::kSize + RmInfoBlock::kSize);

constexpr const char* kReadError = "Error[RM 0214]: Unified Form Data can not read!";

// Exact reads: a short read is a failure.
bool ReadExactly(RawFile& file, std::uint64_t offset, void* out, std::size_t n)
{
    return file.ReadAt(offset, out, n) == n;
}

// Reads n int16 values (little endian in the file).
bool ReadI16At(RawFile& file, std::uint64_t offset, std::int16_t* out, std::size_t n)
{
    if (!ReadExactly(file, offset, out, n * 2))
        return false;
    Int16FromLittleEndian(out, n);
    return true;
}

// As ReadI16At, into a new frame store (RawFile::ReadAtIntoNew: all threads
// back and fill its pages).
bool ReadI16IntoNew(RawFile& file, std::uint64_t offset, std::int16_t* out, std::size_t n)
{
    if (file.ReadAtIntoNew(offset, out, n * 2) != n * 2)
        return false;
    Int16FromLittleEndian(out, n);
    return true;
}

}  // namespace

std::string DataFilePath(const std::string& path)
{
    // A path without a file name (empty, or ending in a separator) stays as
    // it is.
    if (folders::LastPathComponent(path).empty())
        return path;
    return folders::LowerExtension(path) == ".gsd" ? path : path + ".gsd";
}

std::string HeaderFilePath(const std::string& path)
{
    if (folders::LastPathComponent(path).empty())
        return {};
    const std::string data = DataFilePath(path);
    // DataFilePath has ensured a four-character extension here, whatever its case: "run" and
    // "run.GSD" both give "run.gsh".
    return data.substr(0, data.size() - 4) + ".gsh";
}

std::optional<std::string> AskSaveName(const std::string& initialName, const std::vector<std::string>& mayReplace)
{
    return filedialog::AskSaveFileName("gsd", initialName, filedialog::SingleExtensionFilter("gsd"),
                                       filedialog::SaveRule::Pair, mayReplace);
}

bool RoiInsideFrame(const RmGeometry& g, std::int32_t roiWidth)
{
    // Coordinates are widened to 32 bits before adding, so x 32000 plus width 1000 is compared as
    // 33000 instead of wrapping. An empty region passes.
    return g.roiX >= 0 && g.roiY >= 0 && roiWidth >= 0 && g.roiHeight >= 0 &&
           std::int32_t(g.roiX) + roiWidth <= g.width &&
           std::int32_t(g.roiY) + g.roiHeight <= g.height;
}

GsdFile::GsdFile(const std::string& path) : m_file(std::make_unique<RawFile>())
{
    m_open = m_file->Open(path);
}

// Defined here because unique_ptr needs the complete RawFile type to delete it.
GsdFile::~GsdFile() = default;

bool GsdFile::ReadRecords(GsdRecords& records)
{
    if (!m_open) {
        msg::Report("Error[RM 0210]: Unified Data File can not open!");
        return false;
    }
    std::vector<std::uint8_t> head(kHeaderSize);
    // Anything but a regular file has no dependable size; -1 makes the next test refuse it.
    const std::int64_t fileSize = m_file->IsRegular() ? std::int64_t(m_file->Size()) : -1;
    if (fileSize < std::int64_t(kHeaderSize) ||
        !ReadExactly(*m_file, 0, head.data(), head.size())) {
        msg::Report(kReadError);
        return false;
    }
    const std::span<const std::uint8_t> h(head);
    const RmGeometry geometry = RmGeometry::Unpack(h.subspan(256, RmGeometry::kSize));
    const RmAnalogLayout analog = RmAnalogLayout::Unpack(h.subspan(328, RmAnalogLayout::kSize));

    const std::int64_t W = geometry.width, H = geometry.height, F = geometry.frameCount;
    const std::int64_t C = analog.channelCount, S = analog.samplesPerFrame;
    const bool sizesOk =
        W > 0 && H > 0 && F > 0 && C >= 0 && S >= 0 && RoiInsideFrame(geometry, geometry.roiWidth);
    // The size must match exactly, neither shorter nor longer. With W = 4, H = 2, F = 3, C = 1 and
    // S = 5, the data after the header takes 2*4*2*(3+1) + 2*1*3*5 = 64 + 30 = 94 bytes; the extra
    // image is the background.
    if (!sizesOk ||
        fileSize != std::int64_t(kHeaderSize) + 2 * W * H * (F + 1) + 2 * C * F * S) {
        msg::Report(kReadError);
        return false;
    }

    // The caller's records are first written here, so a refused file leaves them unchanged.
    records.geometry = geometry;
    records.analog = analog;
    // The file holds F frames of samples per channel.
    if (C > 0)
        records.analog.frameCount = geometry.frameCount;

    RmInfoBlock& info = records.info;
    info = RmInfoBlock::Unpack(h.subspan(348, RmInfoBlock::kSize));
    // The old field holds whole units and the new one tenths: 5 becomes 50. Clearing the old field
    // keeps a block that is stored and read again from being multiplied twice.
    if (info.oldMonitorGain != 0) {
        // In 64 bits: a stored gain beyond a tenth of int32 must not overflow.
        info.monitorGain = std::int16_t(10 * std::int64_t(info.oldMonitorGain));
        info.oldMonitorGain = 0;
    }
    // An uninitialised comment of old files: ten bytes 0xCD.
    if (std::all_of(head.begin() + 348 + 542, head.begin() + 348 + 552,
                    [](std::uint8_t b) { return b == 0xCD; }))
        info.comment = " ";
    // A partner exists just within a running program, so a block from a file starts unmerged.
    info.mergePartner = nullptr;
    info.mergeOn = 0;
    if (info.imageSource == 1)
        info.imageSource = 0;
    if (info.spatialRadius > 25)
        info.spatialRadius = 25;
    return true;
}

bool GsdFile::ReadData(RmGeometry& g, const RmAnalogLayout& a, GsdTarget& target)
{
    // Expects the geometry and layout that ReadRecords accepted, since sizes and offsets are
    // computed from them without another check.
    const std::int64_t W = g.width, H = g.height, F = g.frameCount;
    const std::int64_t C = a.channelCount, S = a.samplesPerFrame;
    if (!target.AllocateFrames(std::int32_t(W), std::int32_t(H), std::int32_t(F)))
        return false;
    const std::size_t analogValues = std::size_t(C * F * S);
    if (!target.AllocateAnalog(analogValues)) {
        msg::Report("Error[RM 0211]: Memory Error for Aux-Data");
        target.Release(false);
        return false;
    }

    const std::uint64_t image = std::uint64_t(W * H);
    std::uint64_t at = kHeaderSize;
    // Once a read fails, ok skips the remaining ones, while the offsets still advance harmlessly.
    bool ok = ReadI16At(*m_file, at, target.Background(), image);
    at += image * 2;
    ok = ok && ReadI16IntoNew(*m_file, at, target.Frame(0), image * std::uint64_t(F));
    at += image * 2 * std::uint64_t(F);
    ok = ok && (analogValues == 0 || ReadI16At(*m_file, at, target.Analog(), analogValues));
    if (!ok) {
        // The file changed under us: no measurement, and no thinned read.
        msg::Report(kReadError);
        target.Release(true);
        // ReadGsdThinned refuses a width or height of 0, so trying it next with this geometry
        // cannot succeed.
        g.width = g.height = 0;
        return false;
    }
    return true;
}

GsdThinnedResult ReadGsdThinned(const std::string& path, std::int32_t a, std::int32_t b,
                                std::int32_t s, RmGeometry& g, RmAnalogLayout& analog,
                                GsdTarget& target)
{
    GsdThinnedResult r;
    // The file's own frame count is kept because g.frameCount is overwritten below, yet the analog
    // offsets still depend on it.
    const std::int64_t F0 = g.frameCount;
    const std::int64_t W = g.width, H = g.height;
    const std::int64_t C = analog.channelCount, S = analog.samplesPerFrame;
    // The read reaches at most the last frame of the file; a step below 1 or
    // a start beyond the end is refused.
    if (b > F0 - 1)
        b = std::int32_t(F0 - 1);
    if (s < 1 || a < 0 || a > b || W <= 0 || H <= 0 || C < 0 || S < 0) {
        msg::Report(kReadError);
        return r;
    }

    // Both ends count when the step meets them: a = 10, b = 25, s = 5 gives n = 3 and F = 4
    // (frames 10, 15, 20, 25); with b = 24 it is 3 frames.
    const std::int32_t n = (b - a) / s;
    const std::int32_t F = n + 1;
    g.frameCount = g.origFrameCount = std::uint16_t(F);
    g.samplingTime = g.origSamplingTime = float(s) * g.origSamplingTime;
    analog.frameCount = std::uint16_t(F);
    // From here on g and analog describe the thinned recording, even if a later step fails; the
    // flag tells the caller so.
    r.geometrySet = true;

    if (!target.AllocateFrames(std::int32_t(W), std::int32_t(H), F))
        return r;
    if (!target.AllocateAnalog(std::size_t(C * F * S))) {
        msg::Report("Error[RM 0212]: Memory Error for Aux-Data");
        target.Release(false);
        return r;
    }
    RawFile file;
    if (!file.Open(path)) {
        msg::Report("Error[RM 0213]: Unified Form File can not open!");
        target.Release(false);
        return r;
    }

    const std::uint64_t image = std::uint64_t(W * H);
    bool ok = ReadI16At(file, kHeaderSize, target.Background(), image);
    std::int16_t* frames = target.Frame(0);
    std::int32_t slot = 0;
    // The background takes the first image slot, so frame k lies 1 + k images after the header.
    // The chosen frames are packed back to back in the store. A 64-bit k cannot overflow when the
    // step is added near the end.
    for (std::int64_t k = a; ok && k <= b; k += s, ++slot)
        ok = ReadI16At(file, kHeaderSize + image * 2 * std::uint64_t(1 + k),
                       frames + image * std::uint64_t(slot), image);
    const std::uint64_t analogAt = kHeaderSize + image * 2 * std::uint64_t(F0 + 1);
    std::int16_t* out = target.Analog();
    // The samples are stored channel by channel, F0 blocks of S values each. With F0 = 100,
    // channel 1 at frame 10 is block 110. out runs on across channels, so the result keeps that
    // order with F blocks per channel.
    for (std::int64_t c = 0; ok && c < C; ++c)
        for (std::int64_t k = a; ok && k <= b; k += s, out += S)
            ok = S == 0 ||
                 ReadI16At(file, analogAt + std::uint64_t(c * F0 + k) * S * 2, out, std::size_t(S));
    if (!ok) {
        msg::Report(kReadError);
        target.Release(true);
        return r;
    }
    r.read = true;
    return r;
}

}  // namespace gsd
