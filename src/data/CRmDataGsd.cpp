// Opening a data file (dispatch by extension, the thinned read through
// "Read condensed data") and the program's own measurement file: the binary
// .gsd with its text companion .gsh, read whole or thinned by the .gsd reader
// (data/GsdReader.h) straight into the frame store, and written by the four
// writers.
//
// .gsd layout (little endian): 256-byte .gsh path, RmGeometry (72),
// RmAnalogLayout (20), RmInfoBlock (624), background W x H, frames F x W x H,
// analog samples C x F x S, all int16. Nothing follows.
#include "data/CRmData.h"
#include "data/ReaderRegistry.h"

#include "data/DataDialogs.h"
#include "data/FrameStoreTarget.h"
#include "data/GsdReader.h"
#include "data/UnsavedData.h"
#include "data/InformationLines.h"
#include "data/RecordedAveraging.h"
#include "data/SamplingTime.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"
#include "platform/OpenRecordings.h"
#include "platform/RawFile.h"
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
constexpr std::size_t kGsdHeaderSize = gsd::kHeaderSize;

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

std::filesystem::path NativePath(const std::string& path)
{
    return folders::MapWindowsPath(path);
}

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
    m_extension = folders::LowerExtension(m_path);
    const DataReader* reader = DataReaders().Find(m_extension);
    if (!reader || !reader->load)
        return -1;  // unknown extension

    // Every file the reader opens is one of the recording's files, whether
    // or not the read succeeds.
    OpenedFiles opened;
    struct KeepOpened {
        CRmData& d;
        OpenedFiles& opened;
        ~KeepOpened()
        {
            d.m_recordingFiles = opened.Names();
            if (d.m_extension == ".gsd")
                d.m_recordingFiles.push_back(gsd::HeaderFilePath(d.m_path));
            recordings::SourcesChanged();
        }
    } keepOpened{*this, opened};
    using Kind = DataReader::Outcome::Kind;
    const DataReader::Outcome outcome = reader->load(*this, cameraIndex);
    if (outcome.kind == Kind::Failed)
        return -1;
    std::int32_t result = outcome.value;
    // Every reader's sampling time and averaging, before anything is shown
    // or derived from them (a thinned read multiplies the time by its step).
    auto statedValuesValid = [this, reader] {
        if (!sampling::IsValid(m_geometry.samplingTime)) {
            msg::Report(sampling::InvalidText(reader->fileKind, m_geometry.samplingTime));
            return false;
        }
        if (!averaging::IsValid(m_geometry.averaging)) {
            msg::Report(averaging::FileInvalidText(reader->fileKind, m_geometry.averaging));
            return false;
        }
        return true;
    };

    if (outcome.kind == Kind::NeedsThinning) {
        // The thinned read needs the frame size; a reader that failed before
        // it knew it (or found the file inconsistent) fails the load here.
        if (!reader->loadThinned || m_geometry.width == 0 || m_geometry.height == 0)
            return -1;
        if (!statedValuesValid())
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
    if (!statedValuesValid())
        return -1;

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
    // A recorded time change sets the sampling time anew: the one the load
    // ends with passes the same check.
    if (ApplySavedSizeChange() == 0 || !statedValuesValid())
        return -1;
    return result;
}

// ---- .gsd reading ----------------------------------------------------------

namespace {

// The file goes straight into the measurement's frame store; a new store
// replaces the one before.
class FileIntoMeasurement : public FrameStoreTarget<gsd::GsdTarget> {
public:
    using FrameStoreTarget::FrameStoreTarget;

    bool AllocateFrames(int width, int height, int count) override
    {
        if (m_data.m_frames)
            m_data.ReleaseFrames();
        return Allocate(width, height, count);
    }
    bool AllocateAnalog(std::size_t values) override
    {
        return TryResize(m_data.m_analogData, values);
    }
    std::int16_t* Analog() override { return m_data.m_analogData.data(); }
    void Release(bool analogToo) override
    {
        m_data.ReleaseFrames();
        if (analogToo)
            std::vector<std::int16_t>().swap(m_data.m_analogData);
    }
};

}  // namespace

std::int32_t CRmData::ReadGsdFile()
{
    gsd::GsdFile file(NativePath(m_path).string());
    gsd::GsdRecords records;
    if (!file.ReadRecords(records))
        return 0;
    m_geometry = records.geometry;
    m_analogLayout = records.analog;
    const std::string mappingName = m_info.mappingName;
    m_info = records.info;
    m_info.mappingName = mappingName;
    m_info.displayName = mappingName;

    const std::int32_t F = m_geometry.frameCount;
    if (m_limit2048 && F > 2048)
        return ReadGsdFileThinned(0, F - 1, F / 2048);

    FileIntoMeasurement target(*this);
    return file.ReadData(m_geometry, m_analogLayout, target) ? 1 : 0;
}

std::int32_t CRmData::ReadGsdFileThinned(std::int32_t start, std::int32_t end, std::int32_t step)
{
    FileIntoMeasurement target(*this);
    const gsd::GsdThinnedResult r = gsd::ReadGsdThinned(
        NativePath(m_path).string(), start, end, step, m_geometry, m_analogLayout, target);
    if (r.geometrySet)
        m_info.endFrame = std::uint16_t(m_geometry.frameCount - 1);
    return r.read ? 1 : 0;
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
static std::int32_t WriteGsdPair(CRmData& d, GsdWriter kind, const std::string& named,
                                 bool showMessages, std::int32_t realWidth, std::string* fullPath)
{
    const WriterMessages texts = MessagesOf(kind);
    // The data file always ends in ".gsd" and its header lies beside it: a
    // name given without that extension gets it, so no other pair is touched.
    const std::string path = gsd::DataFilePath(named);
    const std::filesystem::path gsdNative = NativePath(path);
    // The frames go into the file a link names: the header goes beside that
    // file, so that the pair written is one pair.
    const std::filesystem::path gsdFinal = platform::FinalTarget(gsdNative);
    const std::string gshPath =
        gsdFinal == gsdNative ? gsd::HeaderFilePath(named) : gsd::HeaderFilePath(gsdFinal.string());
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
    if (!frames || !d.m_background || !gsd::RoiInsideFrame(src, takeW) || roiW <= 0 || roiH <= 0)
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

    // A measurement saved whole back onto its own file replaces that pair;
    // every other open recording's file is refused by the writer.
    platform::WriteRules own;
    if (kind == GsdWriter::Whole && recordings::SameFile(gsdNative.string(), d.GetPath()))
        own.mayReplace = {gsdNative.string(), gshNative.string()};
    platform::AtomicFile gsd(gsdNative, own);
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
        AppendAdjustmentLines(lines, d);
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
    platform::AtomicFile gsh(gshNative, own);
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
    rm::MarkFramesSaved(*this);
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
                                    std::int32_t paddedWidth, std::string* written)
{
    (void)paddedWidth;  // the caller has set roiWidth to it
    return WriteGsdPair(*this, GsdWriter::Padded, path, true, realWidth, written);
}
