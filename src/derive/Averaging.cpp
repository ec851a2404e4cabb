/*
 * Combines several recordings of equal size into one new file. Each input first becomes an entry
 * with header texts and loaded data; RunAveraging then checks the output name and sizes, picks the
 * ticked entry with the fewest frames as base, and has AverageFiles add up the ticked entries. The
 * base is loaded afresh and serves as the container for the result, so its header and length carry
 * over to the output. Frames are stored as sums with the averaging counts added up, while analog
 * samples are divided by the number of ticked files.
 */
#include "derive/Averaging.h"

#include "data/CRmData.h"
#include "platform/ParallelWork.h"
#include "platform/RawFile.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "view/DataNaming.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace derive {
namespace {

// These are the largest signed and unsigned 16-bit values.
constexpr std::int32_t kMaxSide = 32767;
constexpr std::int32_t kMaxFrames = 65535;

// The first n bytes of a file; nullopt when it cannot be opened; fewer bytes
// when it is shorter.
std::optional<std::vector<std::uint8_t>> ReadHead(const std::string& path, std::size_t n)
{
    return RawFile::ReadHead(path, n);
}

bool Plausible(const AveragingHeader& h)
{
    return h.width >= 1 && h.width <= kMaxSide && h.height >= 1 && h.height <= kMaxSide &&
           h.frames >= 0 && h.frames <= kMaxFrames;
}


// Takes the frame count from the number of listed files, at 256 frames each, and the image size as
// a fixed 100 x 100.
std::optional<AveragingHeader> ReadRsh(const std::string& path)
{
    const std::string openText = "Error[DLG 0536]:Header File can not open!\n " + path;
    const auto lines = text::ReadHeaderLines(path);
    if (!lines) {
        msg::Report(openText);
        return std::nullopt;
    }
    AveragingHeader h;
    h.width = h.height = 100;
    std::size_t k = 0;
    for (; k < lines->size(); ++k) {
        const std::string& line = (*lines)[k];
        // The 8 skips "average=" itself. When several lines before the list hold it, the last one
        // counts.
        if (const auto at = line.find("average="); at != std::string::npos)
            h.averaging = text::AtoiC(text::Trim(std::string_view(line).substr(at + 8)));
        if (line == "Data-File-List")
            break;
    }
    // The line after the list's title is the reference file; the rest are frame files.
    const std::size_t files = k + 2 <= lines->size() ? lines->size() - (k + 2) : 0;
    const std::uint64_t frames = std::uint64_t(files) * 256;
    // The -1 makes Plausible refuse the header: 255 files give 65280 frames and pass, 256 give
    // 65536 and do not.
    h.frames = frames > std::uint64_t(kMaxFrames) ? -1 : std::int32_t(frames);
    if (!Plausible(h)) {
        msg::Report(openText);
        return std::nullopt;
    }
    return h;
}

// Derives the image size from mode bits instead of reading it. No range check is needed: the sides
// are fixed choices and a 16-bit frame count cannot exceed kMaxFrames.
std::optional<AveragingHeader> ReadDml(const std::string& path)
{
    const auto bytes = ReadHead(path, 4 + 128);
    if (!bytes) {
        msg::Report("Error[DLG 0537]:Header File can not open!\n " + path);
        return std::nullopt;
    }
    const std::string readText = "Error[DLG 0538]:Header File cann not read!\n" + path;
    // The size is tested before any field is read, because ReadHead returns fewer bytes for a
    // short file.
    if (bytes->size() < 4 + 128) {
        msg::Report(readText);
        return std::nullopt;
    }
    const std::span<const std::uint8_t> b(*bytes);
    AveragingHeader h;
    h.frames = rec::Get<std::uint16_t>(b, 2);
    const std::uint8_t mode = b[8];
    if (mode & 1) {
        h.width = 192;
        h.height = (mode & 4) ? 64 : 128;
    } else {
        h.width = 96;
        h.height = (mode & 4) ? 32 : 64;
    }
    // A word from 16 to 31 overrides the size chosen from the mode bits above, so this test has to
    // come after them.
    if (rec::Get<std::uint16_t>(b, 8) / 16 == 1) {
        h.width = 192;
        h.height = 128;
    }
    const std::uint16_t av = rec::Get<std::uint16_t>(b, 26);
    // A count of 0 falls back to a power of two from byte 10: a value of 5 there means 32.
    h.averaging = av != 0 ? double(av) : std::ldexp(1.0, b[10]);
    return h;
}

std::optional<AveragingHeader> ReadDmm(const std::string& path)
{
    const auto bytes = ReadHead(path, 4 + 152);
    if (!bytes) {
        msg::Report("Error[DLG 0539]:Header File can not open!\n " + path);
        return std::nullopt;
    }
    const std::string readText = "Error[DLG 0540]:Header File can not read!\n " + path;
    if (bytes->size() < 4 + 152) {
        msg::Report(readText);
        return std::nullopt;
    }
    const std::span<const std::uint8_t> b(*bytes);
    AveragingHeader h;
    h.frames = rec::Get<std::uint16_t>(b, 2);
    h.width = rec::Get<std::int16_t>(b, 130);
    h.height = rec::Get<std::int16_t>(b, 132);
    h.averaging = rec::Get<std::int16_t>(b, 26);
    // The sides are signed values straight from the file and may be zero or negative, so they are
    // checked before anyone uses them.
    if (!Plausible(h)) {
        msg::Report(readText);
        return std::nullopt;
    }
    return h;
}

std::optional<AveragingHeader> ReadGsdHead(const std::string& path)
{
    const std::string openText = "Error[DLG 0541]:Header File can not open!\n " + path;
    const auto bytes = ReadHead(path, 256 + RmGeometry::kSize);
    if (!bytes || bytes->size() < 256 + RmGeometry::kSize) {
        msg::Report(openText);
        return std::nullopt;
    }
    const RmGeometry g =
        RmGeometry::Unpack(std::span<const std::uint8_t>(*bytes).subspan(256, RmGeometry::kSize));
    AveragingHeader h;
    h.width = g.width;
    h.height = g.height;
    h.averaging = g.averaging;
    h.frames = std::int32_t(g.frameCount) + 1;
    // The averaging value is a float from the file; NaN or infinity is refused along with sizes
    // out of range.
    if (!Plausible(h) || !std::isfinite(h.averaging)) {
        msg::Report(openText);
        return std::nullopt;
    }
    return h;
}

// A unique mapping name made from a label ("Dummy##", "%s##%02d").
std::string ScratchMappingName(const std::string& label)
{
    return view::MakeUniqueDataName(label, {}, {});
}

// The two numbers of a size text "(%d,%d)".
std::pair<long, long> SizeOf(const std::string& sizeText)
{
    long w = 0, h = 0;
    // A text that does not parse gives (-1,-1), which no header accepted by the readers can have,
    // as their sides are at least 1.
    if (std::sscanf(sizeText.c_str(), "(%ld,%ld)", &w, &h) != 2)
        return {-1, -1};
    return {w, h};
}

}  // namespace

std::optional<AveragingHeader> ReadAveragingHeader(std::int32_t kind, const std::string& path)
{
    switch (kind) {
        case AVERAGE_KIND_RSH:
            return ReadRsh(path);
        case AVERAGE_KIND_DML:
            return ReadDml(path);
        case AVERAGE_KIND_DMM:
            return ReadDmm(path);
        case AVERAGE_KIND_GSD:
            return ReadGsdHead(path);
        default:
            msg::Report("Error[DLG 0535]: Sorry! This data is not supported!");
            return std::nullopt;
    }
}

// Reads the header before loading the data, so an unsupported or unreadable file is refused early.
// The size and frame texts made here are not just for display: CheckAveragingSizes and
// ChooseAveragingBase parse them back, so their formats must stay in step.
std::optional<AveragingEntry> MakeAveragingEntry(std::int32_t kind, const std::string& path,
                                                 std::int32_t position)
{
    const auto h = ReadAveragingHeader(kind, path);
    if (!h)
        return std::nullopt;
    AveragingEntry e;
    e.path = path;
    e.sizeText = text::FormatC("(%d,%d)", h->width, h->height);
    e.framesText = text::FormatC("%d", h->frames);
    e.averageText = text::FormatC("%f", h->averaging);
    e.ticked = true;
    e.data = std::make_unique<CRmData>(path);
    // The position goes into the label, for example "title##03", and the name is set before Load
    // runs.
    e.data->m_info.mappingName =
        ScratchMappingName(text::FormatC("%s##%02d", e.data->m_title.c_str(), position));
    if (e.data->Load(0) < 0)
        return std::nullopt;
    return e;
}

bool CheckAveragingOutputName(const std::string& output)
{
    if (output.empty()) {
        msg::Report("Error[DLG 0530]: Please Input [Output File Name ]");
        return false;
    }
    const auto dot = output.rfind('.');
    if (dot == std::string::npos) {
        msg::Report("Error[DLG 0531]: Please Input [Output FileName] .gsd ");
        return false;
    }
    // The comparison is case-sensitive, so "out.GSD" is refused.
    if (output.substr(dot) != ".gsd") {
        msg::Report("Error[DLG 0532]: Please Input [Output FileName] .gsd ");
        return false;
    }
    return true;
}

bool CheckAveragingSizes(const std::vector<AveragingEntry>& entries)
{
    if (entries.empty())
        return true;
    const auto first = SizeOf(entries[0].sizeText);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].ticked && SizeOf(entries[i].sizeText) != first) {
            msg::Report("Error[DLG 0533]: Data Size Different ");
            return false;
        }
    }
    return true;
}

std::int32_t ChooseAveragingBase(const std::vector<AveragingEntry>& entries)
{
    std::int32_t best = -1;
    long fewest = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].ticked)
            continue;
        const long n = text::AtoiC(entries[i].framesText);
        // The strict comparison keeps the earlier entry on a tie: counts of 512, 256 and 256
        // choose index 1. The test for best < 0 lets the first ticked entry in whatever its count.
        if (best < 0 || n < fewest) {
            best = std::int32_t(i);
            fewest = n;
        }
    }
    return best;
}

// Returns 1 only when the result file was written, and 0 for a bad index, a failed load, a lack of
// memory or a failed save. Nothing is saved before all sums are finished, so the early returns
// leave no output behind.
std::int32_t AverageFiles(const std::vector<AveragingEntry>& entries, const std::string& output,
                          std::int32_t baseIndex, bool analog, bool personalMark)
{
    if (baseIndex < 0 || std::size_t(baseIndex) >= entries.size())
        return 0;
    // The base file is loaded a second time, apart from its own entry, because its frames are
    // overwritten with the result while the entry still supplies its samples to the sums.
    auto base = std::make_unique<CRmData>(entries[std::size_t(baseIndex)].path);
    base->m_info.mappingName = ScratchMappingName("Dummy##");
    if (base->Load(0) < 0) {
        msg::Report("Error[DLG 0542]: Base file read error");
        return 0;
    }
    const RmGeometry& bg = base->m_geometry;
    const std::int32_t W = bg.width, H = bg.height, N = bg.frameCount;
    const std::size_t image = std::size_t(std::max(0, W)) * std::size_t(std::max(0, H));
    // Sums need 32 bits: two samples of 20000 already exceed the 16-bit range.
    std::vector<std::int32_t> sums;
    try {
        sums.assign(image * std::size_t(N), 0);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[DLG 0543]: Memory Error in averaging");
        return 0;
    }

    double total = 0;
    std::int32_t ticked = 0;
    const std::int32_t baseMark = bg.personalMarkFrame;
    for (const AveragingEntry& e : entries) {
        if (!e.ticked || !e.data)
            continue;
        ++ticked;
        const CRmData& m = *e.data;
        const RmGeometry& mg = m.m_geometry;
        total += mg.averaging;
        // Lines up the marked frames: with a mark at 120 here and at 100 in the base, d is 20, so
        // output frame 100 takes this file's frame 120.
        const std::int32_t d = personalMark ? std::int32_t(mg.personalMarkFrame) - baseMark : 0;
        if (mg.width != W || mg.height != H || !m.m_frames)
            continue;
        const std::int32_t mf = mg.frameCount;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(N, double(image) * platform::kNsPerSampleMoved))
        // Each pass writes only to its own frame k of sums, so the threads need no lock. The files
        // themselves are added one after the other.
        for (std::int32_t k = 0; k < N; ++k) {
            const std::int32_t j = k + d;
            // An output frame whose shifted source does not exist gets nothing from this file:
            // with d = 20 and N = 256 that holds from k = 236 on.
            if (j < 0 || j >= N || j >= mf)
                continue;
            const std::int16_t* in = m.m_frames + std::size_t(j) * image;
            std::int32_t* out = sums.data() + std::size_t(k) * image;
            for (std::size_t p = 0; p < image; ++p) out[p] += in[p];
        }
    }
    base->m_geometry.averaging = float(total);
    // The sum is stored undivided and held to the 16-bit range: three samples of 1000 give 3000,
    // while 40000 becomes 32767 instead of wrapping to a negative value.
    for (std::size_t p = 0; p < sums.size(); ++p)
        base->m_frames[p] = std::int16_t(std::clamp(sums[p], -32768, 32767));

    if (analog) {
        const RmAnalogLayout& a = base->m_analogLayout;
        const std::int32_t C = std::max<std::int32_t>(0, a.channelCount);
        const std::int32_t S = std::max<std::int32_t>(0, a.samplesPerFrame);
        // Samples lie channel after channel, so channel c starts at c times len in asum, and at c
        // times mlen in an input file, whose length may differ.
        const std::int64_t len = std::int64_t(N) * S;  // samples per channel
        std::vector<std::int32_t> asum;
        try {
            asum.assign(std::size_t(C) * std::size_t(len), 0);
        } catch (const std::bad_alloc&) {
            msg::Report("Error[DLG 0544]: Memory Error in averaging");
            return 0;
        }
        for (const AveragingEntry& e : entries) {
            if (!e.ticked || !e.data)
                continue;
            const CRmData& m = *e.data;
            const RmAnalogLayout& ma = m.m_analogLayout;
            const std::int64_t mlen = std::int64_t(ma.frameCount) * ma.samplesPerFrame;
            const std::int32_t d =
                personalMark ? std::int32_t(m.m_geometry.personalMarkFrame) - baseMark : 0;
            for (std::int32_t c = 0; c < C && c < ma.channelCount; ++c) {
                const std::size_t mBase = std::size_t(c) * std::size_t(mlen);
                for (std::int64_t t = 0; t < len; ++t) {
                    // The mark shift counts frames and is turned into samples here: 20 frames at 4
                    // samples per frame move the source by 80.
                    const std::int64_t from = personalMark ? t + std::int64_t(d) * S : t;
                    // The last test compares with the samples really held, since the layout's
                    // counts alone do not prove that the vector is that long.
                    if (from < 0 || from >= len || from >= mlen ||
                        mBase + std::size_t(from) >= m.m_analogData.size())
                        continue;
                    asum[std::size_t(c) * std::size_t(len) + std::size_t(t)] +=
                        m.m_analogData[mBase + std::size_t(from)];
                }
            }
        }
        // asum is sized from the layout and the target from its own data, so only their common
        // length is written.
        const std::size_t n = std::min(asum.size(), base->m_analogData.size());
        // Integer division drops the fraction towards zero: a sum of -7 over 2 files gives -3. The
        // max keeps the divisor above zero when no entry was counted.
        for (std::size_t i = 0; i < n; ++i)
            base->m_analogData[i] = std::int16_t(asum[i] / std::max(1, ticked));
    }

    // The note adds 13 characters, so a comment that receives it ends up with at most 78; longer
    // ones stay as they are.
    if (base->m_info.comment.size() < 66)
        base->m_info.comment += ":average file";
    std::string path = output;
    return base->SaveGsd(path, 1) == 1 ? 1 : 0;
}

// Returns -1 when the run is refused before any averaging, 0 when AverageFiles failed and 1 on
// success.
std::int32_t RunAveraging(const std::vector<AveragingEntry>& entries, const std::string& output,
                          bool analog, bool personalMark,
                          const std::function<void(const std::string&)>& fileSaved)
{
    if (entries.empty())
        return -1;
    // The name is tested first, and the size check is skipped when it fails, so the user sees one
    // message at a time.
    if (!CheckAveragingOutputName(output) || !CheckAveragingSizes(entries))
        return -1;
    const std::int32_t base = ChooseAveragingBase(entries);
    if (base < 0)
        return -1;  // no ticked entry: nothing to average
    if (AverageFiles(entries, output, base, analog, personalMark) == 1) {
        msg::Report("Success Averaging File");
        // The callback is optional; calling an empty one would throw.
        if (fileSaved)
            fileSaved("file saved : " + output);
        return 1;
    }
    msg::Report("Error[DLG 0534]: Failure Averaging File");
    return 0;
}

}  // namespace derive
