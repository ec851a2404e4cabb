// Opening a data file (dispatch by extension, the thinned read through
// "Read condensed data") and the program's own measurement file: the binary
// .gsd with its text companion .gsh, read whole or thinned, and written by
// the four writers.
//
// .gsd layout (little endian): 256-byte .gsh path, RmGeometry (72),
// RmAnalogLayout (20), RmInfoBlock (624), background W x H, frames F x W x H,
// analog samples C x F x S, all int16. Nothing follows.
#include "data/CRmData.h"
#include "data/ReaderRegistry.h"

#include "data/DataDialogs.h"
#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>

namespace {

constexpr std::size_t kGshFieldSize = 256;
constexpr std::size_t kGsdHeaderSize =
    kGshFieldSize + RmGeometry::kSize + RmAnalogLayout::kSize + RmInfoBlock::kSize;  // 972
static_assert(kGsdHeaderSize == 972);

constexpr const char* kProgramLine = "Falvora Version 16.04.20";
constexpr const char* kOriginalHeaderMarker = "--- Original Header ---";
constexpr const char* kHistoryMarker = "--- Caluclation history ---";

// ---- paths -----------------------------------------------------------------

// The file-name part of a path written with "\" or "/" separators.
std::string FileNameOf(const std::string& path)
{
    return folders::LastPathComponent(path);
}

// The file name without folder and extension.
std::string StemOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The path with the extension of its file name replaced (or, without one,
// appended); the folder part is kept as it was written.
std::string ReplaceExtension(const std::string& path, const std::string& ext)
{
    const std::string name = FileNameOf(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    const auto dot = name.rfind('.');
    return folder + (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

std::filesystem::path NativePath(const std::string& path)
{
    return folders::MapWindowsPath(path);
}

// ---- file reading ----------------------------------------------------------

// Exact reads on the one file reader: a short read is a failure.
class InFile {
public:
    explicit InFile(const std::filesystem::path& path) : m_ok(m_file.Open(path.string())) {}

    bool Ok() const { return m_ok; }
    // -1 for anything but a regular file.
    std::int64_t Size() const { return m_file.IsRegular() ? std::int64_t(m_file.Size()) : -1; }
    // Reads exactly n bytes at the offset; false on a short read or an error.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const
    {
        return m_file.ReadAt(offset, out, n) == n;
    }
    // Reads n int16 values (little endian in the file).
    bool ReadI16At(std::uint64_t offset, std::int16_t* out, std::size_t n) const
    {
        if (!ReadAt(offset, out, n * 2))
            return false;
        Int16FromLittleEndian(out, n);
        return true;
    }
    // As ReadI16At, into a new frame store (RawFile::ReadAtIntoNew).
    bool ReadI16IntoNew(std::uint64_t offset, std::int16_t* out, std::size_t n) const
    {
        if (m_file.ReadAtIntoNew(offset, out, n * 2) != n * 2)
            return false;
        Int16FromLittleEndian(out, n);
        return true;
    }

private:
    mutable RawFile m_file;
    bool m_ok;
};

// ---- file writing ----------------------------------------------------------

bool WriteI16(platform::AtomicFile& f, const std::int16_t* values, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        return f.Write(values, n * 2);
    } else {
        std::vector<std::uint8_t> buf(n * 2);
        for (std::size_t i = 0; i < n; ++i) rec::Put<std::int16_t>(buf, 2 * i, values[i]);
        return f.Write(buf.data(), buf.size());
    }
}

bool WriteZeros(platform::AtomicFile& f, std::size_t bytes)
{
    static const std::uint8_t zeros[4096] = {};
    while (bytes > 0) {
        const std::size_t n = std::min(bytes, sizeof zeros);
        if (!f.Write(zeros, n))
            return false;
        bytes -= n;
    }
    return true;
}

template <typename T>
bool TryResize(std::vector<T>& v, std::size_t n)
{
    try {
        std::vector<T>(n).swap(v);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool RoiInsideFrame(const RmGeometry& g, std::int32_t roiWidth)
{
    return g.roiX >= 0 && g.roiY >= 0 && roiWidth >= 0 && g.roiHeight >= 0 &&
           std::int32_t(g.roiX) + roiWidth <= g.width &&
           std::int32_t(g.roiY) + g.roiHeight <= g.height;
}

}  // namespace

// ---- load ------------------------------------------------------------------

void CRmData::SettleDisplayBase()
{
    if (m_info.unsignedDisplay != 0) {
        m_info.displayBase = 0;
        m_info.unsignedDisplay = 1;
    } else {
        m_info.displayBase = 128;
    }
}

std::int32_t CRmData::Load(std::int32_t cameraIndex)
{
    m_extension = DataFileExtension(m_path);
    const DataReader* reader = DataReaders().Find(m_extension);
    if (!reader || !reader->load)
        return -1;  // unknown extension

    using Kind = DataReader::Outcome::Kind;
    const DataReader::Outcome outcome = reader->load(*this, cameraIndex);
    if (outcome.kind == Kind::Failed)
        return -1;
    std::int32_t result = outcome.value;

    if (outcome.kind == Kind::NeedsThinning) {
        // The thinned read needs the frame size; a reader that failed before
        // it knew it (or found the file inconsistent) fails the load here.
        if (!reader->loadThinned || m_geometry.width == 0 || m_geometry.height == 0)
            return -1;
        CondensedReadRequest req;
        req.width = m_geometry.width;
        req.height = m_geometry.height;
        req.frameCount = m_geometry.frameCount;
        req.path = m_path;
        req.samplingTime = m_geometry.samplingTime;
        req.dual = m_dualMode;
        DataDialogs* dialogs = GetDataDialogs();
        if (!dialogs || !dialogs->AskCondensedRead(req))
            return -1;
        result = reader->loadThinned(*this, cameraIndex, req.startFrame, req.endFrame, req.step);
        if (result < 0)
            return -1;
    }

    // Completion of every successful read.
    m_state = DATA_STATE_FILE;
    m_baselineFrame = std::int32_t(m_info.endFrame) - 11;
    ReadSeModeFromGsh();
    SettleDisplayBase();
    if (m_info.fmax == 1) {
        std::int32_t mx = -32768;
        const RmGeometry& g = m_geometry;
        if (m_background) {
            const std::int32_t x0 = std::max<std::int32_t>(g.roiX, 0);
            const std::int32_t y0 = std::max<std::int32_t>(g.roiY, 0);
            const std::int32_t x1 = std::min<std::int32_t>(g.roiX + g.roiWidth, g.width);
            const std::int32_t y1 = std::min<std::int32_t>(g.roiY + g.roiHeight, g.height);
            for (std::int32_t y = y0; y < y1; ++y)
                for (std::int32_t x = x0; x < x1; ++x)
                    mx = std::max<std::int32_t>(mx, m_background[std::size_t(y) * g.width + x]);
        }
        m_info.fmax = std::int16_t(mx);
    }
    if (ApplySavedSizeChange() == 0)
        return -1;
    return result;
}

// ---- .gsd reading ----------------------------------------------------------

std::int32_t CRmData::ReadGsdFile()
{
    static const char* kReadError = "Error[RM 0214]: Unified Form Data can not read!";
    InFile file(NativePath(m_path));
    if (!file.Ok()) {
        msg::Report("Error[RM 0210]: Unified Data File can not open!");
        return 0;
    }

    // The records, checked against the file before the measurement takes them.
    std::vector<std::uint8_t> head(kGsdHeaderSize);
    const std::int64_t fileSize = file.Size();
    if (fileSize < std::int64_t(kGsdHeaderSize) || !file.ReadAt(0, head.data(), head.size())) {
        msg::Report(kReadError);
        return 0;
    }
    const std::span<const std::uint8_t> h(head);
    RmGeometry geometry = RmGeometry::Unpack(h.subspan(256, RmGeometry::kSize));
    RmAnalogLayout analog = RmAnalogLayout::Unpack(h.subspan(328, RmAnalogLayout::kSize));
    RmInfoBlock info = RmInfoBlock::Unpack(h.subspan(348, RmInfoBlock::kSize));

    const std::int64_t W = geometry.width, H = geometry.height, F = geometry.frameCount;
    const std::int64_t C = analog.channelCount, S = analog.samplesPerFrame;
    const bool sizesOk =
        W > 0 && H > 0 && F > 0 && C >= 0 && S >= 0 && RoiInsideFrame(geometry, geometry.roiWidth);
    if (!sizesOk ||
        fileSize != std::int64_t(kGsdHeaderSize) + 2 * W * H * (F + 1) + 2 * C * F * S) {
        msg::Report(kReadError);
        return 0;
    }

    m_geometry = geometry;
    m_analogLayout = analog;
    // The file holds F frames of samples per channel.
    if (C > 0)
        m_analogLayout.frameCount = geometry.frameCount;

    const std::string mappingName = m_info.mappingName;
    m_info = info;
    if (m_info.oldMonitorGain != 0) {
        m_info.monitorGain = std::int16_t(10 * m_info.oldMonitorGain);
        m_info.oldMonitorGain = 0;
    }
    m_info.mappingName = mappingName;
    m_info.displayName = mappingName;
    // An uninitialised comment of old files: ten bytes 0xCD.
    if (std::all_of(head.begin() + 348 + 542, head.begin() + 348 + 552,
                    [](std::uint8_t b) { return b == 0xCD; }))
        m_info.comment = " ";
    m_info.mergePartner = nullptr;
    m_info.mergeOn = 0;
    if (m_info.imageSource == 1)
        m_info.imageSource = 0;
    if (m_info.spatialRadius > 25)
        m_info.spatialRadius = 25;

    if (m_limit2048 && F > 2048)
        return ReadGsdFileThinned(0, std::int32_t(F - 1), std::int32_t(F / 2048));

    if (m_frames)
        ReleaseFrames();
    if (AllocateFrames(std::int32_t(W), std::int32_t(H), std::int32_t(F)) == 0)
        return 0;
    if (!TryResize(m_analogData, std::size_t(C * F * S))) {
        msg::Report("Error[RM 0211]: Memory Error for Aux-Data");
        ReleaseFrames();
        return 0;
    }

    const std::uint64_t image = std::uint64_t(W * H);
    std::uint64_t at = kGsdHeaderSize;
    bool ok = file.ReadI16At(at, m_background, image);
    at += image * 2;
    ok = ok && file.ReadI16IntoNew(at, m_frames, image * std::uint64_t(F));
    at += image * 2 * std::uint64_t(F);
    ok = ok &&
         (m_analogData.empty() || file.ReadI16At(at, m_analogData.data(), m_analogData.size()));
    if (!ok) {
        // The file changed under us: no measurement, and no thinned read.
        msg::Report(kReadError);
        ReleaseFrames();
        std::vector<std::int16_t>().swap(m_analogData);
        m_geometry.width = m_geometry.height = 0;
        return 0;
    }
    return 1;
}

std::int32_t CRmData::ReadGsdFileThinned(std::int32_t a, std::int32_t b, std::int32_t s)
{
    static const char* kReadError = "Error[RM 0214]: Unified Form Data can not read!";
    const std::int64_t F0 = m_geometry.frameCount;
    const std::int64_t W = m_geometry.width, H = m_geometry.height;
    const std::int64_t C = m_analogLayout.channelCount, S = m_analogLayout.samplesPerFrame;
    // The read reaches at most the last frame of the file; a step below 1 or
    // a start beyond the end is refused.
    if (b > F0 - 1)
        b = std::int32_t(F0 - 1);
    if (s < 1 || a < 0 || a > b || W <= 0 || H <= 0 || C < 0 || S < 0) {
        msg::Report(kReadError);
        return 0;
    }

    const std::int32_t n = (b - a) / s;
    const std::int32_t F = n + 1;
    m_geometry.frameCount = m_geometry.origFrameCount = std::uint16_t(F);
    m_geometry.samplingTime = m_geometry.origSamplingTime = float(s) * m_geometry.origSamplingTime;
    m_info.endFrame = std::uint16_t(n);
    m_analogLayout.frameCount = std::uint16_t(F);

    if (m_frames)
        ReleaseFrames();
    if (AllocateFrames(std::int32_t(W), std::int32_t(H), F) == 0)
        return 0;
    if (!TryResize(m_analogData, std::size_t(C * F * S))) {
        msg::Report("Error[RM 0212]: Memory Error for Aux-Data");
        ReleaseFrames();
        return 0;
    }
    InFile file(NativePath(m_path));
    if (!file.Ok()) {
        msg::Report("Error[RM 0213]: Unified Form File can not open!");
        ReleaseFrames();
        return 0;
    }

    const std::uint64_t image = std::uint64_t(W * H);
    bool ok = file.ReadI16At(kGsdHeaderSize, m_background, image);
    std::int32_t slot = 0;
    for (std::int64_t k = a; ok && k <= b; k += s, ++slot)
        ok = file.ReadI16At(kGsdHeaderSize + image * 2 * std::uint64_t(1 + k),
                            m_frames + image * std::uint64_t(slot), image);
    const std::uint64_t analogAt = kGsdHeaderSize + image * 2 * std::uint64_t(F0 + 1);
    std::int16_t* out = m_analogData.data();
    for (std::int64_t c = 0; ok && c < C; ++c)
        for (std::int64_t k = a; ok && k <= b; k += s, out += S)
            ok = S == 0 ||
                 file.ReadI16At(analogAt + std::uint64_t(c * F0 + k) * S * 2, out, std::size_t(S));
    if (!ok) {
        msg::Report(kReadError);
        ReleaseFrames();
        std::vector<std::int16_t>().swap(m_analogData);
        return 0;
    }
    return 1;
}

// ---- .gsd/.gsh writing -----------------------------------------------------

namespace {

enum class GsdWriter { Whole, Original, FrameRange, Padded };

struct WriterMessages {
    const char* gsdOpen;
    const char* gshOpen;
};

WriterMessages MessagesOf(GsdWriter w)
{
    switch (w) {
        case GsdWriter::FrameRange:
            return {"Error[RM 0335]: File Open Error :",
                    "Error[RM 0336]: Header File Open Error :"};
        case GsdWriter::Padded:
            return {"Error[RM 0322] File Open Error :", "Error[RM 0334]: Header File Open Error :"};
        default:
            return {"Error[RM 0330]: File Open Error :",
                    "Error[Rm 0331]: Header File Open Error :"};
    }
}

}  // namespace

// Writes one .gsd/.gsh pair. Both files go to temporary files first and
// replace the targets only when both are complete. On success `fullPath`
// holds the .gsd's full path.
static std::int32_t WriteGsdPair(CRmData& d, GsdWriter kind, const std::string& path,
                                 bool showMessages, std::int32_t realWidth, std::string* fullPath)
{
    const WriterMessages texts = MessagesOf(kind);
    const std::string gshPath = ReplaceExtension(path, ".gsh");
    const std::filesystem::path gsdNative = NativePath(path);
    const std::filesystem::path gshNative = NativePath(gshPath);
    auto failGsd = [&] {
        if (showMessages)
            msg::Report(texts.gsdOpen + path);
        return 0;
    };
    auto failGsh = [&] {
        if (showMessages)
            msg::Report(texts.gshOpen + gshPath);
        return 0;
    };

    const RmGeometry& src = d.m_geometry;
    const std::int32_t roiW = src.roiWidth, roiH = src.roiHeight;
    const std::int32_t W = src.width;
    // Columns taken from the frame in each row (the padded writer fills the
    // rest of the row with 0).
    const std::int32_t takeW =
        kind == GsdWriter::Padded ? std::clamp<std::int32_t>(realWidth, 0, roiW) : roiW;
    const std::int16_t* frames =
        kind == GsdWriter::Original
            ? (d.m_originalFrames.empty() ? nullptr : d.m_originalFrames.data())
            : d.m_frames;
    if (!frames || !d.m_background || !RoiInsideFrame(src, takeW) || roiW <= 0 || roiH <= 0)
        return failGsd();

    // Frames to write.
    std::int32_t first = 0, count = src.frameCount;
    if (kind == GsdWriter::FrameRange) {
        first = d.m_info.startFrame;
        const std::int32_t last = std::min<std::int32_t>(d.m_info.endFrame, src.frameCount - 1);
        if (first > last)
            return failGsd();
        count = last - first + 1;
    }
    if (kind == GsdWriter::Original &&
        d.m_originalFrames.size() < std::size_t(W) * src.height * src.frameCount)
        return failGsd();

    // Records as the file holds them.
    RmGeometry g = src;
    g.width = g.origRoiWidth = g.roiWidth;
    g.height = g.origRoiHeight = g.roiHeight;
    g.roiX = g.roiY = 0;
    g.origFrameCount = g.frameCount;
    RmAnalogLayout a = d.m_analogLayout;
    a.sourceColumn = 0;
    a.rowStride = 0;
    RmInfoBlock info = d.m_info;
    info.title = info.displayName = StemOf(path);
    if (kind == GsdWriter::FrameRange) {
        g.frameCount = g.origFrameCount = std::uint16_t(count);
        a.frameCount = std::uint16_t(count);
        info.startFrame = 0;
        info.endFrame = std::uint16_t(count - 1);
        for (auto& c : info.frameCursors) {
            if (c == -1)
                continue;
            c -= first;
            if (c < 0 || c > count - 1)
                c = 1;
        }
    } else if (a.channelCount > 0) {
        a.frameCount = g.frameCount;
    }

    // A folder in the way of either file would only show when the second
    // file is renamed; refuse it before anything is replaced.
    std::error_code ec;
    if (std::filesystem::is_directory(gsdNative, ec))
        return failGsd();
    if (std::filesystem::is_directory(gshNative, ec))
        return failGsh();

    std::vector<std::uint8_t> head(kGsdHeaderSize, 0);
    rec::PutChars(head, 0, kGshFieldSize, gshPath);
    g.Pack(std::span(head).subspan(256, RmGeometry::kSize));
    a.Pack(std::span(head).subspan(328, RmAnalogLayout::kSize));
    info.Pack(std::span(head).subspan(348, RmInfoBlock::kSize), 0);

    platform::AtomicFile gsd(gsdNative);
    if (!gsd.Ok() || !gsd.Write(head.data(), head.size()))
        return failGsd();

    // Background and frames: the region's rows, gathered per image.
    std::vector<std::int16_t> rows;
    if (!TryResize(rows, std::size_t(roiW) * roiH)) {
        msg::Report("Error[RM 0333]: memory error!");
        return 0;
    }
    const bool whole =
        src.roiX == 0 && src.roiY == 0 && roiW == W && roiH == src.height && takeW == roiW;
    auto writeImage = [&](const std::int16_t* image) {
        if (whole)
            return WriteI16(gsd, image, rows.size());
        for (std::int32_t y = 0; y < roiH; ++y) {
            const std::int16_t* from = image + std::size_t(src.roiY + y) * W + src.roiX;
            std::int16_t* to = rows.data() + std::size_t(y) * roiW;
            std::copy(from, from + takeW, to);
            std::fill(to + takeW, to + roiW, std::int16_t(0));
        }
        return WriteI16(gsd, rows.data(), rows.size());
    };
    const std::size_t frameValues = std::size_t(W) * src.height;
    bool ok = writeImage(d.m_background);
    for (std::int32_t k = 0; ok && k < count; ++k)
        ok = writeImage(frames + frameValues * std::size_t(first + k));

    // Analog samples: per channel the samples of the written frames.
    const std::int32_t C = std::max<std::int32_t>(a.channelCount, 0);
    const std::int32_t S = std::max<std::int32_t>(a.samplesPerFrame, 0);
    const std::size_t bufFrames = d.m_analogLayout.frameCount;
    for (std::int32_t c = 0; ok && c < C && S > 0; ++c) {
        const std::size_t from = (std::size_t(c) * bufFrames + first) * S;
        const std::size_t want = std::size_t(count) * S;
        const std::size_t have =
            d.m_analogData.size() > from ? std::min(want, d.m_analogData.size() - from) : 0;
        const std::size_t inChannel =
            bufFrames > std::size_t(first) ? std::min(want, (bufFrames - first) * S) : 0;
        const std::size_t n = std::min(have, inChannel);
        ok = (n == 0 || WriteI16(gsd, d.m_analogData.data() + from, n)) &&
             WriteZeros(gsd, (want - n) * 2);
    }
    if (!ok)
        return failGsd();

    // The header text of the source, gathered while the measurement still
    // has its previous path.
    std::string full = std::filesystem::absolute(gsdNative).lexically_normal().string();
    std::vector<std::string> header;
    d.GetHeaderText(header);

    std::vector<std::string> lines;
    lines.push_back(kProgramLine);
    lines.push_back("DataName = " + full);
    const bool dateLine = kind == GsdWriter::Whole || kind == GsdWriter::Original;
    if (dateLine && !g.acquisitionDate.empty())
        lines.push_back("AcquisitionDate = " + g.acquisitionDate);
    lines.push_back(text::FormatC("Data Size = (%d,%d)", g.width, g.height));
    lines.push_back(text::FormatC("Frame Size = %d", int(g.frameCount)));
    lines.push_back(text::FormatC("Sampling Time = %.2fmsec", double(g.samplingTime)));
    lines.push_back(text::FormatC("Averaging = %.2f", double(g.averaging)));
    lines.push_back("Cmt: " + info.comment);
    if (kind == GsdWriter::Whole && (d.m_state == DATA_STATE_DERIVED || d.m_dualMode != 0)) {
        if (d.m_dualMode == 1)
            lines.push_back("Dual Add ");
        else if (d.m_dualMode == 2)
            lines.push_back("Dual Division(Intensity)");
        else if (d.m_dualMode == 3)
            lines.push_back(text::FormatC("Dual Division(%%)"));
        lines.push_back(text::FormatC("Adjustment Pos =(%g,%g)", d.m_dualAdjX, d.m_dualAdjY));
        lines.push_back(text::FormatC("Adjustment Rotation =%g", d.m_dualRotation));
        lines.push_back(text::FormatC("Adjustment Gain =%g", d.m_dualGain));
    }
    if (kind != GsdWriter::Original && !d.m_history.empty()) {
        lines.push_back(kHistoryMarker);
        for (const auto& e : d.m_history) lines.push_back(e->GetText());
    }
    const auto marker = std::find(header.begin(), header.end(), kOriginalHeaderMarker);
    if (marker == header.end())
        lines.push_back(kOriginalHeaderMarker);
    lines.insert(lines.end(), marker == header.end() ? header.begin() : marker, header.end());

    const std::string gshBytes = text::JoinLines(lines, text::LineEnd::CrLf);
    platform::AtomicFile gsh(gshNative);
    if (!gsh.Ok() || !gsh.Write(gshBytes.data(), gshBytes.size()))
        return failGsh();
    if (!gsd.Commit())
        return failGsd();
    if (!gsh.Commit())
        return failGsh();
    if (fullPath)
        *fullPath = full;
    return 1;
}

std::int32_t CRmData::SaveGsd(std::string& path, std::int32_t showMessages)
{
    std::string full;
    if (WriteGsdPair(*this, GsdWriter::Whole, path, showMessages != 0, 0, &full) == 0)
        return 0;
    path = full;
    if (m_state != DATA_STATE_FILE) {
        SetPath(path);
        m_state = DATA_STATE_SAVED_GSD;
        m_extension = ".gsd";
    }
    m_dualMode = 0;
    return 1;
}

std::int32_t CRmData::SaveOriginalGsd(const std::string& path)
{
    return WriteGsdPair(*this, GsdWriter::Original, path, true, 0, nullptr);
}

std::int32_t CRmData::SaveGsdFrameRange(const std::string& path)
{
    return WriteGsdPair(*this, GsdWriter::FrameRange, path, true, 0, nullptr);
}

std::int32_t CRmData::SaveGsdPadded(const std::string& path, std::int32_t realWidth,
                                    std::int32_t paddedWidth)
{
    (void)paddedWidth;  // the caller has set roiWidth to it
    return WriteGsdPair(*this, GsdWriter::Padded, path, true, realWidth, nullptr);
}
