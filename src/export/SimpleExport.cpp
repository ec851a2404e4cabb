#include "export/SimpleExport.h"

#include "export/ExportFrames.h"
#include "export/ExportText.h"

#include "kernels/WaveFilters.h"
#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"

#include <algorithm>
#include <charconv>

namespace exporting {
namespace {

constexpr const char* kBinaryOpenError = "Error[VIEW 0175]: Binary File Open Error :";
constexpr const char* kAsciiOpenError = "Error[VIEW0176]: ASCII File Open Error :";

std::int16_t Low16(std::int32_t v) { return std::int16_t(std::uint16_t(std::uint32_t(v))); }

// "Real": background + trunc(d / averaging); else trunc(-d / averaging); the
// quotient in single precision, the result kept in 16 bits.
inline std::int16_t Converted(std::int16_t background, std::int16_t d, bool real, float averaging)
{
    return real ? Low16(background + wavefilters::TruncF(float(d) / averaging))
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

// Writes a buffer through in pieces so that large exports never hold the
// whole text in memory.
class ChunkedWriter {
public:
    explicit ChunkedWriter(const std::string& path) : m_file(path) {}
    std::string& Buffer() { return m_buffer; }
    void MaybeFlush()
    {
        if (m_buffer.size() >= (1u << 20))
            Flush();
    }
    bool Finish()
    {
        Flush();
        return m_ok && m_file.Commit();
    }

private:
    void Flush()
    {
        if (!m_buffer.empty() && !m_file.Write(m_buffer.data(), m_buffer.size()))
            m_ok = false;
        m_buffer.clear();
    }
    platform::AtomicFile m_file;
    std::string m_buffer;
    bool m_ok = true;
};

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
    return true;
}

// The values of one block: the background (frame -1) or an export frame,
// stored or converted as the format asks, ROI rows from the top.
enum class BlockKind { Stored, Converted };

void FillBlock(const CRmData& d, std::int32_t frame, BlockKind kind, const SimpleExportOptions& o,
               std::int16_t* out)
{
    const RmGeometry& g = d.m_geometry;
    const std::size_t W = std::size_t(g.width);
    const int w = g.roiWidth, h = g.roiHeight;
    const float averaging = g.averaging;
    const bool real = d.m_info.real == 1;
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
        else
            for (int c = 0; c < w; ++c)
                to[c] = Converted(bg[c], v[c], real, averaging);
    }
    if (frame >= 0 && kind == BlockKind::Converted) {
        std::int16_t sample = 0;
        if (o.insertChannel1 && AnalogFirstSample(d, 1, frame, sample))
            out[0] = sample;
        if (o.insertChannel2 && h > 1 && AnalogFirstSample(d, 2, frame, sample))
            out[w] = sample;
    }
}

// Writes the background and the export frames block by block. Batches of
// blocks are made in parallel (each into its own bytes) and written in order.
template <typename Encode>
bool WriteBlocks(ChunkedWriter& out, const CRmData& d, const Layout& l, BlockKind kind,
                 const SimpleExportOptions& o, Encode encode)
{
    std::vector<std::int32_t> blocks{-1};
    blocks.insert(blocks.end(), l.frames.begin(), l.frames.end());
    const std::size_t values = std::size_t(l.w) * std::size_t(l.h);
    constexpr std::size_t kBatch = 64;
    std::vector<std::string> encoded(kBatch);
    for (std::size_t first = 0; first < blocks.size(); first += kBatch) {
        const std::size_t n = std::min(kBatch, blocks.size() - first);
#pragma omp parallel
        {
            std::vector<std::int16_t> block(values);
#pragma omp for schedule(dynamic)
            for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) {
                FillBlock(d, blocks[first + std::size_t(i)], kind, o, block.data());
                encoded[std::size_t(i)].clear();
                encode(block.data(), l.w, l.h, encoded[std::size_t(i)]);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            out.Buffer() += encoded[i];
            out.MaybeFlush();
        }
    }
    return out.Finish();
}

void EncodeBinary(const std::int16_t* v, int w, int h, std::string& out)
{
    const std::size_t n = std::size_t(w) * std::size_t(h);
    out.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {  // little endian, whatever the machine
        out[2 * i] = char(std::uint16_t(v[i]) & 0xff);
        out[2 * i + 1] = char(std::uint16_t(v[i]) >> 8);
    }
}

void EncodeAscii(const std::int16_t* v, int w, int h, std::string& out)
{
    out.resize(std::size_t(w) * std::size_t(h) * 7 + std::size_t(h) * 2 + 2);
    char* p = out.data();
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            p = std::to_chars(p, p + 6, v[std::size_t(r) * std::size_t(w) + std::size_t(c)]).ptr;
            *p++ = ',';
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    *p++ = '\r';
    *p++ = '\n';
    out.resize(std::size_t(p - out.data()));
}

}  // namespace

bool ExportSimpleBinary(const CRmData& d, const std::string& path, const SimpleExportOptions& o)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kBinaryOpenError, path);
    ChunkedWriter out(path);
    if (o.header) {
        const std::int16_t header[8] = {std::int16_t(l.w), std::int16_t(l.h),
                                        Low16(std::int32_t(l.frames.size()) + 1), SimpleExportInterval(d)};
        EncodeBinary(header, 8, 1, out.Buffer());
    }
    return WriteBlocks(out, d, l, BlockKind::Converted, o, EncodeBinary) || Failed(kBinaryOpenError, path);
}

bool ExportSimpleAscii(const CRmData& d, const std::string& path, const SimpleExportOptions& o)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kAsciiOpenError, path);
    ChunkedWriter out(path);
    if (o.header) {
        std::string& buf = out.Buffer();
        for (long long v : {(long long)l.w, (long long)l.h, (long long)Low16(std::int32_t(l.frames.size()) + 1),
                            (long long)SimpleExportInterval(d)}) {
            AppendInt(buf, v);
            buf += ',';
        }
        buf += "0,0,0,0,\r\n\r\n";
    }
    return WriteBlocks(out, d, l, BlockKind::Converted, o, EncodeAscii) || Failed(kAsciiOpenError, path);
}

bool ExportSimpleCsv(const CRmData& d, const std::string& path)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kAsciiOpenError, path);
    ChunkedWriter out(path);
    return WriteBlocks(out, d, l, BlockKind::Stored, {}, EncodeAscii) || Failed(kAsciiOpenError, path);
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
