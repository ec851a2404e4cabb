#include "export/SimpleExport.h"

#include "export/ExportFrames.h"
#include "export/ExportText.h"
#include "export/OrderedWriter.h"

#include "kernels/WaveFilters.h"
#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>

namespace exporting {
namespace {

constexpr const char* kBinaryOpenError = "Error[VIEW 0175]: Binary File Open Error :";
constexpr const char* kAsciiOpenError = "Error[VIEW0176]: ASCII File Open Error :";

std::int16_t Low16(std::int32_t v) { return std::int16_t(std::uint16_t(std::uint32_t(v))); }

// "Real": background + trunc(d / averaging); else trunc(-d / averaging); the
// quotient in single precision, the sum taken modulo 2^16 (a saturated
// quotient cannot overflow it), the result kept in 16 bits.
inline std::int16_t Converted(std::int16_t background, std::int16_t d, bool real, float averaging)
{
    return real ? Low16(std::int32_t(std::uint32_t(background) +
                                     std::uint32_t(wavefilters::TruncF(float(d) / averaging))))
                : Low16(wavefilters::TruncF(float(-d) / averaging));
}

// The first sample of `frame` in analog channel `channel` (1 or 2), or false
// when the measurement has no such sample.
bool AnalogFirstSample(const CRmData& d, int channel, std::int32_t frame, std::int16_t& out)
{
    const std::int64_t spf = d.m_analogLayout.samplesPerFrame;
    const std::int64_t frames = d.m_analogLayout.frameCount;
    if (d.m_analogLayout.channelCount < channel || spf <= 0 || frame < 0 || frame >= frames)
        return false;
    const std::int64_t index = (channel - 1) * frames * spf + std::int64_t(frame) * spf;
    if (index >= std::int64_t(d.m_analogData.size()))
        return false;
    out = d.m_analogData[std::size_t(index)];
    return true;
}

bool Failed(const char* message, const std::string& path)
{
    msg::Report(std::string(message) + path);
    return false;
}

}  // namespace

std::int16_t SimpleExportValue(const CRmData& d, std::int32_t frame, std::int32_t c,
                               std::int32_t r, const SimpleExportOptions& o)
{
    std::int16_t sample = 0;
    if (c == 0 && r == 0 && o.insertChannel1 && AnalogFirstSample(d, 1, frame, sample))
        return sample;
    if (c == 0 && r == 1 && o.insertChannel2 && AnalogFirstSample(d, 2, frame, sample))
        return sample;
    const RmGeometry& g = d.m_geometry;
    const std::size_t x = std::size_t(g.roiX + c), y = std::size_t(g.roiY + r);
    const std::size_t pixel = y * std::size_t(g.width) + x;
    const std::int16_t v = d.m_frames[std::size_t(frame) * std::size_t(g.width) * g.height + pixel];
    return Converted(d.m_background[pixel], v, d.m_info.real == 1, g.averaging);
}

std::int16_t SimpleExportInterval(const CRmData& d)
{
    const float step = float(std::max<std::int32_t>(1, d.m_info.movieStep));
    return Low16(wavefilters::TruncF(d.m_geometry.samplingTime * 10.0f * step));
}

namespace {

struct Layout {
    int w = 0, h = 0;
    std::vector<std::int32_t> frames;
    // The 16-bit quotient of Converted for every stored value (index v + 32768):
    // trunc(v / averaging), or trunc(-v / averaging) when not "Real". Adding
    // the background to it modulo 2^16 gives Converted's value.
    std::vector<std::uint16_t> quotient;
};

// The ROI and frames of an export, or nothing when the measurement has no
// frame store or its ROI lies outside the frames.
bool MakeLayout(const CRmData& d, Layout& l)
{
    const RmGeometry& g = d.m_geometry;
    if (!d.HasFrameStore() || g.roiWidth <= 0 || g.roiHeight <= 0 || g.roiX < 0 || g.roiY < 0 ||
        g.roiX + g.roiWidth > g.width || g.roiY + g.roiHeight > g.height)
        return false;
    l.w = g.roiWidth;
    l.h = g.roiHeight;
    l.frames = ExportFrameList(d.m_info, g);
    const bool real = d.m_info.real == 1;
    l.quotient.resize(65536);
    for (int v = -32768; v <= 32767; ++v)
        l.quotient[std::size_t(v + 32768)] =
            std::uint16_t(std::uint32_t(wavefilters::TruncF(float(real ? v : -v) / g.averaging)));
    return true;
}

// The values of one block: the background (frame -1) or an export frame,
// stored or converted as the format asks, ROI rows from the top.
enum class BlockKind { Stored, Converted };

void FillBlock(const CRmData& d, const Layout& l, std::int32_t frame, BlockKind kind,
               const SimpleExportOptions& o, std::int16_t* out)
{
    const RmGeometry& g = d.m_geometry;
    const std::size_t W = std::size_t(g.width);
    const int w = g.roiWidth, h = g.roiHeight;
    const bool real = d.m_info.real == 1;
    const std::uint16_t* q = l.quotient.data() + 32768;
    for (int r = 0; r < h; ++r) {
        const std::size_t row = std::size_t(g.roiY + r) * W + std::size_t(g.roiX);
        const std::int16_t* bg = d.m_background + row;
        std::int16_t* to = out + std::size_t(r) * std::size_t(w);
        if (frame < 0) {
            std::copy(bg, bg + w, to);
            continue;
        }
        const std::int16_t* v = d.m_frames + std::size_t(frame) * W * std::size_t(g.height) + row;
        if (kind == BlockKind::Stored)
            std::copy(v, v + w, to);
        else if (real)
            for (int c = 0; c < w; ++c)
                to[c] = std::int16_t(std::uint16_t(std::uint16_t(bg[c]) + q[v[c]]));
        else
            for (int c = 0; c < w; ++c)
                to[c] = std::int16_t(q[v[c]]);
    }
    if (frame >= 0 && kind == BlockKind::Converted) {
        std::int16_t sample = 0;
        if (o.insertChannel1 && AnalogFirstSample(d, 1, frame, sample))
            out[0] = sample;
        if (o.insertChannel2 && h > 1 && AnalogFirstSample(d, 2, frame, sample))
            out[w] = sample;
    }
}

// Writes `head`, then the background and the export frames block by block
// (made in parallel, written in order), and commits the file. Consecutive
// blocks are made and written together in pieces of about 256 KiB
// (`valueBytes`: about what a value takes in the file): one piece per
// block would hand the writer a few ten thousand bytes at a time, each
// with its wake-ups of the threads waiting on it. A ring of at most 32
// pieces keeps the makers ahead of the writer.
template <typename Encode>
bool WriteBlocks(const std::string& path, const std::string& head, const CRmData& d, const Layout& l,
                 BlockKind kind, const SimpleExportOptions& o, std::size_t valueBytes, Encode encode)
{
    std::vector<std::int32_t> blocks{-1};
    blocks.insert(blocks.end(), l.frames.begin(), l.frames.end());
    const std::size_t values = std::size_t(l.w) * std::size_t(l.h);
    constexpr std::size_t kPieceBytes = std::size_t(256) << 10;
    const std::size_t perPiece = std::max<std::size_t>(1, kPieceBytes / std::max<std::size_t>(1, values * valueBytes));
    const std::size_t pieces = (blocks.size() + perPiece - 1) / perPiece;
    platform::AtomicFile file(path);
    if (!file.Write(head.data(), head.size()))
        return false;
    const bool written = WriteInOrder(file, pieces, [&](std::size_t piece, std::string& bytes) {
        thread_local std::vector<std::int16_t> block;
        block.resize(values);
        const std::size_t end = std::min(blocks.size(), (piece + 1) * perPiece);
        bytes.reserve(perPiece * values * valueBytes);
        for (std::size_t i = piece * perPiece; i < end; ++i) {
            FillBlock(d, l, blocks[i], kind, o, block.data());
            encode(block.data(), l.w, l.h, bytes);  // appended
        }
        return true;
    }, std::min<std::size_t>(32, RingFor(values * valueBytes * perPiece)));
    return written && file.Commit();
}

// Appends the w x h values to `out`, little endian.
void EncodeBinary(const std::int16_t* v, int w, int h, std::string& out)
{
    const std::size_t n = std::size_t(w) * std::size_t(h);
    if constexpr (std::endian::native == std::endian::little) {
        out.append(reinterpret_cast<const char*>(v), 2 * n);
    } else {
        const std::size_t at = out.size();
        out.resize(at + 2 * n);
        for (std::size_t i = 0; i < n; ++i) {  // little endian, whatever the machine
            out[at + 2 * i] = char(std::uint16_t(v[i]) & 0xff);
            out[at + 2 * i + 1] = char(std::uint16_t(v[i]) >> 8);
        }
    }
}

// "<value>," of every int16 value as eight bytes (at most seven used) and its
// length, so that a value costs one eight-byte copy.
struct CommaTexts {
    std::vector<std::uint64_t> text;
    std::vector<std::uint8_t> length;
    CommaTexts() : text(65536), length(65536)
    {
        for (int v = -32768; v <= 32767; ++v) {
            char buf[8] = {};
            char* end = std::to_chars(buf, buf + 7, v).ptr;
            *end++ = ',';
            std::memcpy(&text[std::size_t(v + 32768)], buf, 8);
            length[std::size_t(v + 32768)] = std::uint8_t(end - buf);
        }
    }
};

// Appends the w x h values to `out` as text: each followed by a comma, each
// row and the block by CR LF.
void EncodeAscii(const std::int16_t* v, int w, int h, std::string& out)
{
    static const CommaTexts table;
    const std::uint64_t* text = table.text.data() + 32768;
    const std::uint8_t* length = table.length.data() + 32768;
    // Seven bytes at most per value, CR LF per row and at the end, and room for
    // the last eight-byte copy. The text is made in this thread's scratch
    // (never cleared: every byte taken is written first) and appended to
    // `out` at its length: a string grown to the longest case would be
    // zero-filled over it at every block first.
    const std::size_t most = std::size_t(w) * std::size_t(h) * 7 + std::size_t(h) * 2 + 2 + 8;
    thread_local std::unique_ptr<char[]> scratch;
    thread_local std::size_t scratchSize = 0;
    if (scratchSize < most) {
        scratch.reset(new char[most]);
        scratchSize = most;
    }
    char* p = scratch.get();
    for (int r = 0; r < h; ++r) {
        const std::int16_t* row = v + std::size_t(r) * std::size_t(w);
        for (int c = 0; c < w; ++c) {
            std::memcpy(p, &text[row[c]], 8);
            p += length[row[c]];
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    *p++ = '\r';
    *p++ = '\n';
    out.append(scratch.get(), std::size_t(p - scratch.get()));
}

}  // namespace

bool ExportSimpleBinary(const CRmData& d, const std::string& path, const SimpleExportOptions& o)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kBinaryOpenError, path);
    std::string head;
    if (o.header) {
        const std::int16_t header[8] = {std::int16_t(l.w), std::int16_t(l.h),
                                        Low16(std::int32_t(l.frames.size()) + 1), SimpleExportInterval(d)};
        EncodeBinary(header, 8, 1, head);
    }
    return WriteBlocks(path, head, d, l, BlockKind::Converted, o, 2, EncodeBinary) || Failed(kBinaryOpenError, path);
}

bool ExportSimpleAscii(const CRmData& d, const std::string& path, const SimpleExportOptions& o)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kAsciiOpenError, path);
    std::string buf;
    if (o.header) {
        for (long long v : {(long long)l.w, (long long)l.h, (long long)Low16(std::int32_t(l.frames.size()) + 1),
                            (long long)SimpleExportInterval(d)}) {
            AppendInt(buf, v);
            buf += ',';
        }
        buf += "0,0,0,0,\r\n\r\n";
    }
    return WriteBlocks(path, buf, d, l, BlockKind::Converted, o, 5, EncodeAscii) || Failed(kAsciiOpenError, path);
}

bool ExportSimpleCsv(const CRmData& d, const std::string& path)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kAsciiOpenError, path);
    return WriteBlocks(path, {}, d, l, BlockKind::Stored, {}, 5, EncodeAscii) || Failed(kAsciiOpenError, path);
}

SimpleExportFileKind SimpleBinaryFileKind(bool header)
{
    return header ? SimpleExportFileKind{"dhb", "dhb Files(*.dhb)|*.dhb|All Files(*.*)|*.*||"}
                  : SimpleExportFileKind{"dnb", "dnb Files(*.dnb)|*.dnb|All Files(*.*)|*.*||"};
}
SimpleExportFileKind SimpleAsciiFileKind(bool header)
{
    return header ? SimpleExportFileKind{"dha", "dha Files(*.dha)|*.dha|All Files(*.*)|*.*||"}
                  : SimpleExportFileKind{"dna", "dna Files(*.dna)|*.dna|All Files(*.*)|*.*||"};
}
SimpleExportFileKind SimpleCsvFileKind()
{
    return {"csv", "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||"};
}

}  // namespace exporting
